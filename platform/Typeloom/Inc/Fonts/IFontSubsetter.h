// Writing font programs: the byte sink a program is written into, and the TrueType
// subsetter that keeps only the glyphs a document uses.
#pragma once

#include "Fonts/IFont.h"

#include <cstdint>

namespace Fonts {

// Where a font program's bytes go (a PDF stream's data, a buffer).
class IWriteObject : public virtual Tsl::IObject {
public:
    // Writes `count` bytes; answers the number written.
    virtual int Write(const unsigned char* bytes, int count) = 0;

protected:
    ~IWriteObject() override = default;
};

// The glyph indexes of a written subset by those of the whole program.
class IGlyphRemapping : public virtual Tsl::IObject {
public:
    // The glyph's index in the subset; -1 for a glyph the subset does not hold.
    virtual int GetNewGlyphIndex(int glyph) const = 0;
    // The number of glyphs of the subset.
    virtual int GetGlyphCount() const = 0;

protected:
    ~IGlyphRemapping() override = default;
};

// Makes a TrueType or OpenType program that holds only the used glyphs (and the glyphs
// they are built of), with glyph 0 first.
class ITrueTypeSubsetter : public virtual Tsl::IObject {
public:
    // The glyphs to keep (indexes of the whole program; others are dropped) and the
    // characters whose character-map entries the subset keeps.
    virtual void SetUsedGlyphs(const Tsl::CArray<std::uint16_t>& glyphs, const Tsl::CArray<char32_t>& characters) = 0;
    // Makes the subset (once) and answers its glyph remapping; a check error when the
    // program cannot be subset.
    virtual Tsl::CPtr<IGlyphRemapping> GetResult() = 0;
    // Writes the subset made by GetResult (making it first when needed) and answers its
    // length in bytes.
    virtual int Write(IWriteObject& target) = 0;
    // Keeps every glyph at its index (the glyphs dropped leave empty slots) instead of
    // renumbering; asked before the subset is made.
    virtual void SetRetainGlyphIndexes(bool retain) = 0;
    // Writes one table of the subset (a CFF program's "CFF " table) and answers its length;
    // a check error when the subset has no such table.
    virtual int WriteTable(std::uint32_t tag, IWriteObject& target) = 0;

protected:
    ~ITrueTypeSubsetter() override = default;
};

} // namespace Fonts
