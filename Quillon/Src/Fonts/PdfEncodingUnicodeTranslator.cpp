#include "Fonts/PdfEncodingUnicodeTranslator.h"

#include "Fonts/CodeTables.h"
#include "Typified.EncodingDict.h"
#include "Typified/GlyphMetrics.h"

#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Registry.h"

#include <algorithm>

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

CPdfEncodingWithDifferenceUnicodeTranslator::CPdfEncodingWithDifferenceUnicodeTranslator(AT::IEncodingDict* encoding,
                                                                                         std::int32_t baseEncoding)
{
    TSL_CHECK_INTERNAL(encoding != nullptr || baseEncoding != NoBaseEncoding);
    if (encoding) {
        // The array is read through its typed class, which leaves a dictionary
        // without /Differences as it was. A code and its names run on until the
        // next integer; other elements are passed over without taking a code.
        const Tsl::CPtr<const AT::IEncodingArray> differences = std::as_const(*encoding).GetDifferences();
        if (differences && differences->GetCount() > 0) {
            const Tsl::CPtr<Glyphmere::IPostscriptNames> names =
                Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
            for (const AT::TDifference& difference : AT::ReadDifferences(*differences)) {
                m_differences[difference.code] = static_cast<std::uint16_t>(names->GetUnicode(difference.name) & 0xFFFF);
                m_notdef[difference.code] = difference.name == ".notdef";
            }
        }
        baseEncoding = encoding->GetBaseEncoding();
    }
    const std::uint16_t* base = baseEncoding == MacRomanBase    ? MacRomanCodeTable
                                : baseEncoding == MacExpertBase ? MacExpertCodeTable
                                                                : WinAnsiCodeTable;
    std::copy(base, base + 256, m_base.begin());

    // A character reached through an unchanged base code maps back to that
    // code before any /Differences code; otherwise the lowest code wins.
    m_reverse.reserve(512);
    for (int code = 0; code < 256; ++code)
        if (m_differences[code] == 0 && !m_notdef[code])
            m_reverse.emplace(m_base[code], static_cast<std::uint8_t>(code));
    for (int code = 0; code < 256; ++code)
        m_reverse.emplace(m_differences[code], static_cast<std::uint8_t>(code));
}

Tsl::CUnicodeString CPdfEncodingWithDifferenceUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    if (code.TwoByte)
        return {};
    const int index = code.Value & 0xFF;
    if (m_notdef[index])
        return {};
    return TableEntryText(m_differences[index] ? m_differences[index] : m_base[index]);
}

CFontCode CPdfEncodingWithDifferenceUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    return FindOneByteCode(m_reverse, text);
}

} // namespace PdfFonts
