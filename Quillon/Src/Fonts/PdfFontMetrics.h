// The font-wide metrics of a font: ascent, descent, box, matrix, the font
// descriptor's values and flag word, names and style bytes.
#pragma once

#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <functional>

namespace Fonts {
class IFont;
}

namespace PdfFonts {

class IPdfFont;

// The box in the order left, top, right, bottom; from a PDF [llx lly urx ury]
// left = llx, top = ury, right = urx, bottom = lly, as they stand.
using CFontBox = Quillon::CPdfRect;

// [a b c d e f].
struct CFontMatrix {
    double Elements[6] = {0.001, 0.0, 0.0, 0.001, 0.0, 0.0};
};

class IPdfFontMetrics : public virtual Tsl::IObject {
public:
    virtual double GetAscent() const = 0;
    virtual double GetDescent() const = 0;
    virtual const CFontBox& GetFontBBox() const = 0;
    virtual std::uint8_t IsVertical() const = 0;
    virtual std::uint8_t IsBold() const = 0;
    virtual std::uint8_t IsItalic() const = 0;
    virtual const CFontMatrix& GetFontMatrix() const = 0;
    virtual double GetExtraMetric1() const = 0;
    virtual double GetCapHeight() const = 0;
    virtual double GetXHeight() const = 0;
    virtual double GetStemV() const = 0;
    virtual double GetStemH() const = 0;
    virtual double GetExtraMetric2() const = 0;
    virtual double GetExtraMetric3() const = 0;
    virtual double GetMissingWidth() const = 0;
    virtual std::int32_t GetFlags() const = 0;
    virtual Tsl::CUnicodeString GetName() const = 0;
    virtual Tsl::CUnicodeString GetDisplayName() const = 0;
    virtual Tsl::CUnicodeString GetNormalizedName() const = 0;
    virtual std::uint8_t IsFontAvailable() const = 0;
    virtual std::int32_t GetStyle() const = 0;
    virtual std::int32_t GetTypeCode() const = 0;
    virtual std::uint8_t IsItalicStyle() const = 0;
    virtual std::uint8_t IsBoldStyle() const = 0;
};

class CPdfFontMetrics : public IPdfFontMetrics {
public:
    static constexpr double Epsilon = 0.001;
    static constexpr double Limit = 2600.0;
    static constexpr double DefaultAscent = 950.0;
    static constexpr double DefaultDescent = -250.0;

    // Empty metrics: every number 0, type code -1, names empty, the matrix
    // [0.001 0 0 0.001 0 0].
    CPdfFontMetrics() = default;
    // Metrics of an outside font of the font services, in thousandths of
    // the em; a null font is an internal error.
    CPdfFontMetrics(Fonts::IFont* font, std::uint8_t vertical);

    // The dominant stem width, in thousandths of the em, usual for a weight class.
    static double EstimateStemWidth(std::int32_t weight);

    double GetAscent() const override { return Ascent; }
    double GetDescent() const override { return Descent; }
    const CFontBox& GetFontBBox() const override { return FontBBox; }
    std::uint8_t IsVertical() const override { return Vertical; }
    std::uint8_t IsBold() const override { LookedUp(LNF_STYLE); return Bold; }
    std::uint8_t IsItalic() const override { LookedUp(LNF_STYLE); return Italic; }
    const CFontMatrix& GetFontMatrix() const override { return FontMatrix; }
    double GetExtraMetric1() const override { return m_extraMetric1; }
    double GetCapHeight() const override { return m_capHeight; }
    double GetXHeight() const override { return m_xHeight; }
    double GetStemV() const override { return m_stemV; }
    double GetStemH() const override { return m_stemH; }
    double GetExtraMetric2() const override { return m_extraMetric2; }
    double GetExtraMetric3() const override { return m_extraMetric3; }
    double GetMissingWidth() const override { return m_missingWidth; }
    std::int32_t GetFlags() const override { return m_flags; }
    Tsl::CUnicodeString GetName() const override { LookedUp(LNF_NAMES); return m_name; }
    Tsl::CUnicodeString GetDisplayName() const override { LookedUp(LNF_NAMES); return m_displayName; }
    Tsl::CUnicodeString GetNormalizedName() const override { LookedUp(LNF_NORMALIZED_NAME); return m_normalizedName; }
    std::uint8_t IsFontAvailable() const override { LookedUp(LNF_AVAILABLE); return m_fontAvailable; }
    std::int32_t GetStyle() const override { LookedUp(LNF_STYLE); return m_style; }
    std::int32_t GetTypeCode() const override { return m_typeCode; }
    std::uint8_t IsItalicStyle() const override { return m_italicStyle; }
    std::uint8_t IsBoldStyle() const override { return m_boldStyle; }

    virtual void SetExtraMetric1(double value) { m_extraMetric1 = value; }
    virtual void SetCapHeight(double value) { m_capHeight = value; }
    virtual void SetXHeight(double value) { m_xHeight = value; }
    virtual void SetStemV(double value) { m_stemV = value; }
    virtual void SetStemH(double value) { m_stemH = value; }
    virtual void SetExtraMetric2(double value) { m_extraMetric2 = value; }
    virtual void SetExtraMetric3(double value) { m_extraMetric3 = value; }
    virtual void SetMissingWidth(double value) { m_missingWidth = value; }
    virtual void SetFlags(std::int32_t value) { m_flags = value; }
    virtual void SetName(const Tsl::CUnicodeString& value) { LookedUp(LNF_NAMES); m_name = value; }
    virtual void SetDisplayName(const Tsl::CUnicodeString& value) { LookedUp(LNF_NAMES); m_displayName = value; }
    virtual void SetNormalizedName(const Tsl::CUnicodeString& value)
    {
        LookedUp(LNF_NORMALIZED_NAME);
        m_normalizedName = value;
    }
    virtual void SetFontAvailable(std::uint8_t value) { LookedUp(LNF_AVAILABLE); m_fontAvailable = value; }
    virtual void SetStyle(std::int32_t value) { LookedUp(LNF_STYLE); m_style = value; }

    // The fields a look-up of the installed font for the font's name sets (names, the
    // found flag, the style and the bold and italic bytes), given as a mask of
    // TLateNameFields.
    enum TLateNameFields : unsigned {
        LNF_NAMES = 1,           // the name and the display name
        LNF_NORMALIZED_NAME = 2, // the normalized name
        LNF_AVAILABLE = 4,       // the font-available byte
        LNF_STYLE = 8,           // the style, bold and italic
    };
    // Leaves the look-up to the first read or write of one of the fields it sets: finding
    // an installed font loads the system's font configuration, which most readers of a
    // page never need. Until then the fields hold what they hold now; the look-up sets
    // them as it would have at once. The builders call it last (Bold and Italic are
    // written directly, so they must be written before).
    void SetLateNameLookup(unsigned fields, std::function<void(CPdfFontMetrics&)> lookup);
    virtual void SetTypeCode(std::int32_t value) { m_typeCode = value; }
    virtual void SetItalicStyle(std::uint8_t value) { m_italicStyle = value; }
    virtual void SetBoldStyle(std::uint8_t value) { m_boldStyle = value; }

    // Mends metrics made from a descriptor or a Type 3 box: an empty box
    // takes the ascent and descent (950 and -250 when they are missing); a
    // missing or out-of-range ascent or descent takes the box's; when they
    // are still beyond the limit the font's program decides, or 950 and -250.
    static void RepairMetrics(CPdfFontMetrics& metrics, IPdfFont& font);

    // Written directly by the builders of the font model.
    double Ascent = 0.0;
    double Descent = 0.0;
    CFontBox FontBBox;
    std::uint8_t Vertical = 0;
    std::uint8_t Bold = 0;
    std::uint8_t Italic = 0;
    CFontMatrix FontMatrix;

protected:
    ~CPdfFontMetrics() override = default;

private:
    // Runs the late look-up when it sets any of the fields (once; the look-up's own writes
    // then go straight to the fields).
    void LookedUp(unsigned fields) const;

    mutable unsigned m_lateFields = 0;
    mutable std::function<void(CPdfFontMetrics&)> m_lateLookup;
    double m_extraMetric1 = 0.0;
    double m_capHeight = 0.0;
    double m_xHeight = 0.0;
    double m_stemV = 0.0;
    double m_stemH = 0.0;
    double m_extraMetric2 = 0.0;
    double m_extraMetric3 = 0.0;
    double m_missingWidth = 0.0;
    std::int32_t m_flags = 0;
    Tsl::CUnicodeString m_name;
    Tsl::CUnicodeString m_displayName;
    Tsl::CUnicodeString m_normalizedName;
    std::uint8_t m_fontAvailable = 0;
    std::int32_t m_style = 0;
    std::int32_t m_typeCode = -1;
    std::uint8_t m_italicStyle = 0;
    std::uint8_t m_boldStyle = 0;
};

} // namespace PdfFonts
