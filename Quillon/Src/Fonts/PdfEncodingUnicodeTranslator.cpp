#include "Fonts/PdfEncodingUnicodeTranslator.h"

#include "Fonts/CodeTables.h"
#include "Typified.EncodingDict.h"
#include "Typified/GlyphMetrics.h"

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

CPdfEncodingWithDifferenceUnicodeTranslator::CPdfEncodingWithDifferenceUnicodeTranslator(
    AT::IEncodingDict* encoding, std::int32_t baseEncoding, const CImplicitEncodingBase& implicitBase)
{
    TSL_CHECK_INTERNAL(encoding != nullptr || baseEncoding != NoBaseEncoding || implicitBase.Table ||
                       implicitBase.Names);
    // The array is read through its typed class, which leaves a dictionary
    // without /Differences as it was. A code and its names run on until the
    // next integer; other elements are passed over without taking a code.
    CCodeNames differenceNames;
    if (encoding) {
        if (const Tsl::CPtr<const AT::IEncodingArray> differences = std::as_const(*encoding).GetDifferences()) {
            if (differences->GetCount() > 0) {
                for (const AT::TDifference& difference : AT::ReadDifferences(*differences)) {
                    differenceNames[static_cast<std::size_t>(difference.code)] = difference.name;
                    m_notdef[static_cast<std::size_t>(difference.code)] = difference.name == ".notdef";
                }
            }
        }
        baseEncoding = encoding->GetBaseEncoding();
    }
    const bool named = baseEncoding == MacRomanBase || baseEncoding == MacExpertBase || baseEncoding == WinAnsiBase;
    const std::uint16_t* table = baseEncoding == MacRomanBase    ? MacRomanCodeTable
                                 : baseEncoding == MacExpertBase ? MacExpertCodeTable
                                 : named || !implicitBase.Table  ? WinAnsiCodeTable
                                                                 : implicitBase.Table;
    const CCodeNames* programNames = named ? nullptr : implicitBase.Names;

    // Every glyph name of the font is read at once: whether its names spell
    // codes in hex is the font's, not one name's.
    CCodeNames allNames;
    for (std::size_t code = 0; code < 256; ++code) {
        if (!differenceNames[code].Std().empty())
            allNames[code] = differenceNames[code];
        else if (programNames)
            allNames[code] = (*programNames)[code];
    }
    CCodeTexts texts;
    GlyphNamesToTexts(allNames, implicitBase.Dingbats, implicitBase.Type3, texts);
    CCodeTexts programTexts;
    if (programNames)
        GlyphNamesToTexts(*programNames, implicitBase.Dingbats, implicitBase.Type3, programTexts);
    // A program's encoding is the whole base: a code it leaves empty shows nothing.
    for (std::size_t code = 0; code < 256; ++code) {
        if (!differenceNames[code].Std().empty())
            m_differences[code] = texts[code];
        m_base[code] = programNames ? programTexts[code] : TableEntryText(table[code]);
        // A glyph name no rule reads, where the base has no character either,
        // stands for the code itself, as pdftotext reads it.
        const std::string& name = allNames[code].Std();
        if (m_differences[code].IsEmpty() && m_base[code].IsEmpty() && !name.empty() && name != ".notdef")
            m_base[code] = TableEntryText(static_cast<std::uint16_t>(code));
    }

    // A text reached through an unchanged base code maps back to that code
    // before any /Differences code; otherwise the lowest code wins.
    m_reverse.reserve(512);
    for (std::size_t code = 0; code < 256; ++code)
        if (m_differences[code].IsEmpty() && !m_notdef[code])
            m_reverse.emplace(m_base[code].Std(), static_cast<std::uint8_t>(code));
    for (std::size_t code = 0; code < 256; ++code)
        m_reverse.emplace(m_differences[code].Std(), static_cast<std::uint8_t>(code));
}

Tsl::CUnicodeString CPdfEncodingWithDifferenceUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    if (code.TwoByte)
        return {};
    const std::size_t index = code.Value & 0xFF;
    if (m_notdef[index])
        return {};
    return m_differences[index].IsEmpty() ? m_base[index] : m_differences[index];
}

CFontCode CPdfEncodingWithDifferenceUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    if (text.IsEmpty())
        return CFontCode::NoCode();
    const auto found = m_reverse.find(text.Std());
    return found == m_reverse.end() ? CFontCode::NoCode() : CFontCode(found->second, false);
}

} // namespace PdfFonts
