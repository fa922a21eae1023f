// The translator of a simple font's /Encoding: a base encoding with the glyph
// names of /Differences over it.
#pragma once

#include "Fonts/GlyphNameTexts.h"
#include "Fonts/PdfUnicodeTranslator.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Quillon::AutoTypified {
class IEncodingDict;
}

namespace PdfFonts {

// The base a simple font takes where it names none: the glyph names of its
// program's own encoding (null for none) over a code table (null for
// WinAnsi); and how the font's glyph names read: whether it is the dingbats
// font, and whether it is a Type 3 font.
struct CImplicitEncodingBase {
    const std::uint16_t* Table = nullptr;
    const CCodeNames* Names = nullptr;
    bool Dingbats = false;
    bool Type3 = false;
};

class CPdfEncodingWithDifferenceUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // Base encoding values as the /BaseEncoding enumeration gives them.
    static constexpr std::int32_t NoBaseEncoding = -1;
    static constexpr std::int32_t MacRomanBase = 0;
    static constexpr std::int32_t MacExpertBase = 1;
    static constexpr std::int32_t WinAnsiBase = 2;

    // The encoding dictionary (or null) and the base encoding of a name
    // /Encoding (or NoBaseEncoding). A dictionary's own /BaseEncoding replaces
    // the value given; where neither names a base, the implicit base serves.
    // No dictionary, no base encoding and no implicit base is an internal
    // error. Reading the dictionary changes nothing in it.
    CPdfEncodingWithDifferenceUnicodeTranslator(Quillon::AutoTypified::IEncodingDict* encoding,
                                                std::int32_t baseEncoding,
                                                const CImplicitEncodingBase& implicitBase = CImplicitEncodingBase());

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;
    bool MapsToNoCharacter(CFontCode code) override { return !code.TwoByte && m_notdef[code.Value & 0xFF]; }

private:
    ~CPdfEncodingWithDifferenceUnicodeTranslator() override = default;

    CCodeTexts m_base;
    CCodeTexts m_differences;
    std::unordered_map<std::u16string, std::uint8_t> m_reverse;
    // Codes /Differences names /.notdef: no character, whatever the base says.
    std::array<bool, 256> m_notdef{};
};

} // namespace PdfFonts
