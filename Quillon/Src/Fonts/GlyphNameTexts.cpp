#include "Fonts/GlyphNameTexts.h"

#include "Fonts/CodeTables.h"
#include "Fonts/PdfUnicodeTranslator.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace PdfFonts {
namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsHexLetter(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsHexDigit(char c)
{
    return IsDigit(c) || IsHexLetter(c);
}
bool IsAlphaNumeric(char c)
{
    return IsLetter(c) || IsDigit(c);
}

int DigitValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

// A name such as "G3A" or "3a": two hex digits, one of them a letter, after at
// most one letter. Such a name tells that the font spells its codes in hex.
bool LooksHex(std::string_view name)
{
    if (name.size() == 3 && IsLetter(name[0]) && IsHexDigit(name[1]) && IsHexDigit(name[2]))
        return IsHexLetter(name[1]) || IsHexLetter(name[2]);
    return name.size() == 2 && IsHexDigit(name[0]) && IsHexLetter(name[1]);
}

// The value a name spells: in hex two digits after at most one letter, else
// decimal digits after at most two letters; in a Type 3 font (`type3`) only
// decimal digits alone or at least two after an "a". Characters after the
// digits that are neither letters nor digits are passed over.
bool ReadNumericName(std::string_view name, bool hex, bool type3, unsigned& value)
{
    std::size_t at = 0;
    if (hex) {
        std::size_t length = 0;
        while (length < name.size() && IsAlphaNumeric(name[length]))
            ++length;
        if (length == 3 && IsLetter(name[0]))
            at = 1;
        else if (length != 2)
            return false;
    } else if (type3) {
        if (!name.empty() && IsLetter(name[0])) {
            if (name[0] != 'a' || name.size() < 3 || !IsDigit(name[1]) || !IsDigit(name[2]))
                return false;
            at = 1;
        }
    } else {
        while (at < 2 && at < name.size() && IsLetter(name[at]))
            ++at;
    }
    const unsigned base = hex ? 16 : 10;
    const std::size_t start = at;
    value = 0;
    while (at < name.size() && (hex ? IsHexDigit(name[at]) : IsDigit(name[at])) && at - start < 8) {
        value = value * base + static_cast<unsigned>(DigitValue(name[at]));
        ++at;
    }
    if (at == start)
        return false;
    while (at < name.size() && !IsAlphaNumeric(name[at]))
        ++at;
    return at == name.size();
}

} // namespace

void GlyphNamesToTexts(const CCodeNames& names, bool dingbats, bool type3, CCodeTexts& texts)
{
    const Tsl::CPtr<Glyphmere::IPostscriptNames> service =
        Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
    std::array<bool, 256> unknown{};
    bool hex = false;
    for (std::size_t code = 0; code < 256; ++code) {
        texts[code] = Tsl::CUnicodeString();
        const Tsl::CString& name = names[code];
        if (name.Std().empty() || name.Std() == ".notdef")
            continue;
        if (dingbats)
            texts[code] = service->GetDingbatText(name);
        if (texts[code].IsEmpty())
            texts[code] = service->GetUnicodeText(name);
        if (texts[code].IsEmpty()) {
            unknown[code] = true;
            hex = hex || (!type3 && LooksHex(name.Std()));
        }
    }
    for (std::size_t code = 0; code < 256; ++code) {
        unsigned value = 0;
        if (unknown[code] && ReadNumericName(names[code].Std(), hex, type3, value) && value != 0 && value <= 0x10FFFF &&
            (value < 0xD800 || value > 0xDFFF))
            texts[code] = CodePointText(value);
    }
}

namespace {

// The name of a /BaseFont without its subset tag.
std::string_view WithoutSubsetTag(const Tsl::CString& baseFont)
{
    std::string_view name(baseFont.Std());
    const std::size_t plus = name.find('+');
    if (plus != std::string_view::npos)
        name.remove_prefix(plus + 1);
    return name;
}

} // namespace

bool IsDingbatsFontName(const Tsl::CString& baseFont)
{
    const std::string_view name = WithoutSubsetTag(baseFont);
    return name == "ZapfDingbats" || name == "Dingbats" ||
           (name.size() > 12 && name.substr(name.size() - 12) == "ZapfDingbats");
}

const std::uint16_t* SymbolFontCodeTable(const Tsl::CString& baseFont)
{
    if (IsDingbatsFontName(baseFont))
        return ZapfDingbatsCodeTable;
    std::string_view name = WithoutSubsetTag(baseFont);
    name = name.substr(0, std::min(name.find(','), name.size()));
    return name == "Symbol" || name == "SymbolMT" ? SymbolCodeTable : nullptr;
}

} // namespace PdfFonts
