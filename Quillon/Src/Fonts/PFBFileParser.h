// A Type 1 font program: its clear-text part, its private part (kept decrypted) and its
// trailer; its /FontName and /Encoding; the removal of glyphs a document does not use; and
// the parts written again for a /FontFile stream.
#pragma once

#include "Fonts/IFontSubsetter.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Array.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"
#include "Tsl/UnicodeSet.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace PdfFonts {
class CGlyphIdSet;
}

namespace Quillon {

inline constexpr char16_t PFBFileParserClassName[] = u"Quillon.IPFBFileParser";

// The error of a Type 1 program the parser cannot read; its parameter is the font name.
extern const Tsl::CError ERR_QUILLON_UNSUPPORTED_FONT;

class IPFBFileParser : public virtual Tsl::IObject {
public:
    // Takes a private copy of the program; the name is used in error texts.
    virtual void Load(const Tsl::CArray<unsigned char>& data, const Tsl::CUnicodeString& fontName) = 0;
    // Reads the program from `start` to `end` (0x7FFFFFFF: the end of the data): in PFB
    // form when `lengths` is null, else as three parts of the given lengths (/Length1,
    // /Length2, /Length3). Decrypts the private part.
    virtual void Parse(std::int32_t start, std::int32_t end, const Tsl::CArray<std::int32_t>* lengths) = 0;
    // Encrypts the private part and writes the clear-text and private parts; `lengths`
    // receives {clear-text length, private length, 0}. Once per parser.
    virtual void WriteSegments(Fonts::IWriteObject& target, Tsl::CArray<std::int32_t>& lengths) = 0;
    // The glyph names of the program's encoding by code and the characters they stand
    // for; false when the encoding is neither an array nor a known name.
    virtual bool GetEncoding(Tsl::CUnicodeSet& characters, Tsl::CString names[256]) = 0;

protected:
    ~IPFBFileParser() override = default;
};

// One part of a program: the header as read (or made) and the part's bytes.
struct CPFBSegment {
    std::uint8_t Marker = 0;
    std::uint8_t Type = 0;
    std::uint32_t Length = 0;
    Tsl::CArray<unsigned char> Data;
};

class CPFBFileParser final : public IPFBFileParser {
public:
    CPFBFileParser() = default;
    // As Load.
    CPFBFileParser(const Tsl::CArray<unsigned char>& data, const Tsl::CUnicodeString& fontName);

    void Load(const Tsl::CArray<unsigned char>& data, const Tsl::CUnicodeString& fontName) override;
    void Parse(std::int32_t start, std::int32_t end, const Tsl::CArray<std::int32_t>* lengths) override;
    void WriteSegments(Fonts::IWriteObject& target, Tsl::CArray<std::int32_t>& lengths) override;
    bool GetEncoding(Tsl::CUnicodeSet& characters, Tsl::CString names[256]) override;

    // Reads a program in any of its usual forms: PFB segments, or a clear-text part
    // followed by a binary or hexadecimal private part and the trailer (a .t1 or .pfa file).
    void ParseProgram();
    // Removes the glyphs whose characters are not in `used` (read as Unicode values),
    // keeping .notdef, space and the components of accented glyphs; a program with a
    // named encoding keeps every glyph. An empty set is an internal error.
    void Subset(const PdfFonts::CGlyphIdSet& used);
    // Removes the glyphs whose names (with their slash, "/Omega") are not among `names`, and
    // the encoding entries of the glyphs removed; .notdef, space and the components of
    // accented glyphs stay, and a program with a named encoding keeps every glyph. No name
    // is an internal error.
    void SubsetByNames(const std::set<std::string>& names);
    // The value of /FontName.
    Tsl::CString GetFontName();

    const CPFBSegment& GetSegment(int index) const { return m_segments[index]; }

private:
    ~CPFBFileParser() override = default;
    // Removes the glyphs whose names are not used and the encoding entries of the glyphs and
    // codes not used.
    void SubsetKeeping(const std::function<bool(std::string_view)>& nameUsed,
                       const std::function<bool(std::int64_t)>& codeUsed);
    // The glyph-name service, made on first use and kept with the parser.
    Glyphmere::IPostscriptNames& GlyphNames();

    Tsl::CArray<unsigned char> m_data;
    bool m_loaded = false;
    CPFBSegment m_segments[3];
    bool m_written = false;
    Tsl::CUnicodeString m_fontName;
    Tsl::CPtr<Glyphmere::IPostscriptNames> m_glyphNames;
};

// Registers "Quillon.IPFBFileParser", which makes an empty parser.
void RegisterPFBFileParserClass(Tsl::CRegistrationType type);

} // namespace Quillon
