// The translator of a simple font's /Encoding: a base table (MacRoman,
// MacExpert or WinAnsi) with the glyph names of /Differences over it.
#pragma once

#include "Fonts/PdfUnicodeTranslator.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace Quillon::AutoTypified {
class IEncodingDict;
}

namespace PdfFonts {

class CPdfEncodingWithDifferenceUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // Base encoding values as the /BaseEncoding enumeration gives them.
    static constexpr std::int32_t NoBaseEncoding = -1;
    static constexpr std::int32_t MacRomanBase = 0;
    static constexpr std::int32_t MacExpertBase = 1;
    static constexpr std::int32_t WinAnsiBase = 2;

    // The encoding dictionary (or null) and the base encoding of a name
    // /Encoding (or NoBaseEncoding); both absent is an internal error. A
    // dictionary's own /BaseEncoding replaces the value given (WinAnsi when
    // it has none). Reading the dictionary changes nothing in it.
    CPdfEncodingWithDifferenceUnicodeTranslator(Quillon::AutoTypified::IEncodingDict* encoding,
                                                std::int32_t baseEncoding);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;
    bool MapsToNoCharacter(CFontCode code) override { return !code.TwoByte && m_notdef[code.Value & 0xFF]; }

private:
    ~CPdfEncodingWithDifferenceUnicodeTranslator() override = default;

    std::array<std::uint16_t, 256> m_base{};
    std::array<std::uint16_t, 256> m_differences{};
    // Codes /Differences names /.notdef: no character, whatever the base says.
    std::array<bool, 256> m_notdef{};
    std::unordered_map<std::uint16_t, std::uint8_t> m_reverse;
};

} // namespace PdfFonts
