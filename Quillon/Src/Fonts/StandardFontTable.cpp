/*
 * Matches a /BaseFont name against a fixed row table and opens the font that stands in for the
 * row. The name search yields an index, the index picks the row, and the row's family and style
 * drive the lookup in the font collection. A caller has to test for the -1 of a failed search
 * first, because the row and load functions treat it as an internal error.
 */
#include "Fonts/StandardFontTable.h"

#include "Fonts/IFontServices.h"

#include "Lexistra/Lexistra.h"
#include "Tsl/Registry.h"

namespace PdfFonts {

// ZapfDingbats is measured with the Dingbats font: the Symbol font has none of its glyphs.
const CStandardFontRow StandardFontRows[StandardFontCount] = {
    {0, "Courier", u"AdobeStd#Courier", 0, TStandardEncoding::Standard},
    {1, "Courier-Bold", u"AdobeStd#Courier", 1, TStandardEncoding::Standard},
    {2, "Courier-BoldOblique", u"AdobeStd#Courier", 3, TStandardEncoding::Standard},
    {3, "Courier-Oblique", u"AdobeStd#Courier", 2, TStandardEncoding::Standard},
    {4, "Helvetica", u"AdobeStd#Helvetica", 0, TStandardEncoding::Standard},
    {5, "Helvetica-Bold", u"AdobeStd#Helvetica", 1, TStandardEncoding::Standard},
    {6, "Helvetica-BoldOblique", u"AdobeStd#Helvetica", 3, TStandardEncoding::Standard},
    {7, "Helvetica-Oblique", u"AdobeStd#Helvetica", 2, TStandardEncoding::Standard},
    {8, "Times-Bold", u"AdobeStd#Times", 1, TStandardEncoding::Standard},
    {9, "Times-BoldItalic", u"AdobeStd#Times", 3, TStandardEncoding::Standard},
    {10, "Times-Italic", u"AdobeStd#Times", 2, TStandardEncoding::Standard},
    {11, "Times-Roman", u"AdobeStd#Times", 0, TStandardEncoding::Standard},
    {12, "Symbol", u"AdobeStd#Symbol", 0, TStandardEncoding::Symbol},
    {13, "ZapfDingbats", u"AdobeStd#ZapfDingbats", 0, TStandardEncoding::ZapfDingbats},
};

namespace {

// Folds A to Z only, so the comparison does not depend on a locale; any other character has to
// match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

} // namespace

std::int32_t GetStandardFontIndex(const Tsl::CString& name)
{
    const std::u16string text = Lexistra::CodePageToUnicode(name.Std(), 0);
    for (const CStandardFontRow& row : StandardFontRows) {
        const std::string_view standard(row.name);
        // Whole names are compared: "courier-bold" gives 1, while "Courier-Bo" has no row of its
        // length and spelling and gives -1.
        if (standard.size() != text.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i)
            same = Lower(text[i]) == Lower(static_cast<char16_t>(standard[i]));
        if (same)
            return row.index;
    }
    return -1;
}

const CStandardFontRow& GetStandardFontRow(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < StandardFontCount);
    // The index serves as the array position, so a row must stand at the place its index field
    // names.
    return StandardFontRows[index];
}

Tsl::CPtr<Fonts::IFont> LoadStandardFont(std::int32_t index)
{
    const CStandardFontRow& row = GetStandardFontRow(index);
    const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    const Tsl::CPtr<Fonts::IFontCollection> collection = services->GetFontCollection(1);
    TSL_CHECK_INTERNAL(collection != nullptr);
    Tsl::CPtr<Fonts::IFont> font;
    collection->FindFont(font, row.family, row.style, 2);
    TSL_CHECK_INTERNAL(font != nullptr);
    return font;
}

} // namespace PdfFonts
