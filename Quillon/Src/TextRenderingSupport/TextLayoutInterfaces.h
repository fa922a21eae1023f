// What an outside text-layout engine asks of the fonts it lays text out with: splitting
// text into runs by bidirectional level, the visual order of runs, shaping, placing and
// hit testing (TextRendering::IUniscribe), a font for a text style (IFontStorage), the
// metrics and glyphs of a font at a size (IFont); and the bidirectional order object.
// The records have the layouts of the script-processing records of the same roles.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace TextRendering {

// One run of a text: its first character, analysis word (bit 10 right to left) and
// state word (bits 0..4 the bidirectional level).
struct CScriptItem {
    std::int32_t FirstCharacter = 0;
    std::uint16_t Analysis = 0;
    std::uint16_t State = 0;
};

inline constexpr std::uint16_t AnalysisRightToLeft = 1u << 10;

// Logical attributes, one byte per character.
enum TLogicalAttribute : std::uint8_t {
    LA_SOFT_BREAK = 0x1,
    LA_WHITE_SPACE = 0x2,
    LA_CHARACTER_STOP = 0x4,
    LA_WORD_STOP = 0x8,
};

// Visual attributes, one u16 per glyph: bits 0..3 the justification class.
enum TVisualAttribute : std::uint16_t {
    VA_JUSTIFY_MASK = 0x000F,
    VA_JUSTIFY_NONE = 0,
    VA_JUSTIFY_ARABIC_BLANK = 1,
    VA_JUSTIFY_CHARACTER = 2,
    VA_JUSTIFY_BLANK = 4,
    VA_CLUSTER_START = 0x10,
    VA_DIACRITIC = 0x20,
    VA_ZERO_WIDTH = 0x40,
};

struct CGlyphOffset {
    std::int32_t du = 0;
    std::int32_t dv = 0;
};

struct CABCWidths {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// A scale {numerator, denominator}, denominator above 0.
struct CScale {
    std::int64_t Numerator = 1;
    std::int64_t Denominator = 1;
};

class IFont : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetEmHeight() = 0;
    virtual std::int32_t GetEmWidth() = 0;
    virtual std::int32_t GetAscent() = 0;
    virtual std::int32_t GetDescent() = 0;
    virtual std::int32_t GetLeading() = 0;
    virtual std::int32_t GetGlyphIndex(char16_t character) = 0;

protected:
    ~IFont() override = default;
};

// The engine's text style, asked at a character position.
class ITextStyle : public virtual Tsl::IObject {
public:
    virtual Tsl::CUnicodeString GetFamilyName(std::int32_t position) = 0;
    virtual bool IsItalic() = 0;
    virtual bool IsBold(std::int32_t position) = 0;
    // The size in the engine's units.
    virtual std::int32_t GetSize(std::int32_t position) = 0;
    // The width in thousandths of the normal width.
    virtual std::int32_t GetWidth(std::int32_t position) = 0;

protected:
    ~ITextStyle() override = default;
};

class IFontStorage : public virtual Tsl::IObject {
public:
    virtual void GetFont(Tsl::CPtr<IFont>& font, ITextStyle* style, std::int32_t position, bool vertical,
                         std::int32_t reserved, const CScale& scale) = 0;

protected:
    ~IFontStorage() override = default;
};

class IUniscribe : public virtual Tsl::IObject {
public:
    virtual void Itemize(const Tsl::CUnicodeString& text, Tsl::CArray<CScriptItem>& items,
                         Tsl::CArray<std::uint8_t>& logicalAttributes, std::int32_t direction) = 0;
    virtual void Layout(const Tsl::CArray<std::uint8_t>& levels, Tsl::CArray<std::int32_t>& visualPositions) = 0;
    virtual void Shape(IFont* font, const Tsl::CUnicodeString& text, std::uint16_t analysis,
                       Tsl::CArray<std::uint16_t>& glyphs, Tsl::CArray<std::uint16_t>& visualAttributes,
                       Tsl::CArray<std::uint16_t>& clusters) = 0;
    virtual void Place(IFont* font, std::int32_t reserved, const Tsl::CArray<std::uint16_t>& glyphs,
                       const Tsl::CArray<std::uint16_t>& visualAttributes, Tsl::CArray<CGlyphOffset>& offsets,
                       Tsl::CArray<std::int32_t>& advances, CABCWidths& run) = 0;
    virtual void GetGlyphABCWidth(IFont* font, std::uint16_t glyph, CABCWidths& widths) = 0;
    virtual std::int32_t CPtoX(std::int32_t position, bool trailing, const Tsl::CArray<std::uint16_t>& clusters,
                               std::int32_t reserved, const Tsl::CArray<std::int32_t>& advances,
                               std::uint16_t analysis) = 0;
    virtual std::int32_t XtoCP(std::int32_t x, bool trailing, const Tsl::CArray<std::uint16_t>& clusters,
                               std::int32_t reserved, const Tsl::CArray<std::int32_t>& advances,
                               std::uint16_t analysis) = 0;

protected:
    ~IUniscribe() override = default;
};

} // namespace TextRendering

namespace TextLayout {

inline constexpr char16_t BidiOrderHelperClassName[] = u"TextLayout.BidiOrderHelpper";

class IBidiOrderHelper : public virtual Tsl::IObject {
public:
    // One level per UTF-16 unit of the text.
    virtual void GetLevels(const Tsl::CUnicodeString& text, std::int32_t direction,
                           Tsl::CArray<std::uint8_t>& levels) = 0;
    // The run index at each visual position.
    virtual void GetVisualOrder(const Tsl::CArray<std::uint8_t>& levels, Tsl::CArray<std::int32_t>& order) = 0;

protected:
    ~IBidiOrderHelper() override = default;
};

} // namespace TextLayout
