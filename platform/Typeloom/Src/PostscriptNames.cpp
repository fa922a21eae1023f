/*
 * Translates between PostScript glyph names and Unicode by binary search in generated tables,
 * falling back on names that spell the code point in hexadecimal. A name loses everything from its
 * first '.', is split at each '_', and each component appends its UTF-16 units to one text. The
 * single-value query reduces that text to a number, while the dingbat query searches a table of
 * its own and has no fallback. The way back searches a table ordered by value. No state is kept
 * between calls.
 */
#include "PostscriptNames.h"

#include "GlyphListTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Typeloom {
namespace {

// A glyph name longer than this is no name of any font; it is not looked at.
constexpr std::size_t MaxGlyphNameLength = 256;
constexpr unsigned MaxUnicode = 0x10FFFF;

bool IsSurrogate(unsigned value) { return value >= 0xD800 && value <= 0xDFFF; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // the glyph list's rule: upper-case digits only
}

bool ParseHex(std::string_view digits, unsigned& value)
{
    value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        // ComponentText passes at most six digits, so the value stays below 0x1000000 and cannot
        // overflow: "0041" gives 65.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

void Append(std::u16string& text, unsigned value)
{
    if (value > 0xFFFF) {
        // U+1F600 leaves 0xF600 here: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200,
        // give 0xDE00.
        value -= 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        text.push_back(static_cast<char16_t>(value));
    }
}

bool LookUpName(const CGlyphListEntry* table, std::size_t size, std::string_view name, unsigned& value)
{
    const CGlyphListEntry* end = table + size;
    // The search gives the first entry not below the name, so equality is still to be tested. It
    // needs the table in the byte order of its names.
    const CGlyphListEntry* found = std::lower_bound(
        table, end, name, [](const CGlyphListEntry& entry, std::string_view key) { return entry.Name() < key; });
    if (found == end || found->Name() != name)
        return false;
    value = found->value;
    return true;
}

// The text of one component: a listed name, "uni" with groups of four digits, or "u" with
// four to six digits. False when the component means nothing.
bool ComponentText(std::string_view component, std::u16string& text)
{
    unsigned value = 0;
    if (LookUpName(GlyphNameTable, GlyphNameTableSize, component, value)) {
        Append(text, value);
        return true;
    }
    if (component.size() >= 7 && component.substr(0, 3) == "uni" && (component.size() - 3) % 4 == 0) {
        // The groups are gathered apart, so that a bad one leaves `text` as it was: "uni0041D800"
        // adds nothing, not even the A.
        std::u16string values;
        for (std::size_t at = 3; at < component.size(); at += 4) {
            if (!ParseHex(component.substr(at, 4), value) || IsSurrogate(value))
                return false;
            Append(values, value);
        }
        text += values;
        return true;
    }
    if (component.size() >= 5 && component.size() <= 7 && component[0] == 'u') {
        if (!ParseHex(component.substr(1), value) || IsSurrogate(value) || value > MaxUnicode)
            return false;
        Append(text, value);
        return true;
    }
    return false;
}

} // namespace

Tsl::CUnicodeString CPostscriptNames::GetUnicodeText(const Tsl::CString& glyphName)
{
    std::string_view name(glyphName.Std());
    if (name.empty() || name.size() > MaxGlyphNameLength)
        return {};
    // Without a '.' the search gives npos, which the minimum turns into the whole length.
    // ".notdef" becomes empty and gives an empty text.
    name = name.substr(0, std::min(name.find('.'), name.size()));
    std::u16string text;
    bool known = false;
    while (!name.empty()) {
        const std::size_t cut = std::min(name.find('_'), name.size());
        // An unknown component is passed over and does not spoil the others: "A_" followed by an
        // unknown name still gives the text of A.
        if (ComponentText(name.substr(0, cut), text))
            known = true;
        // The last component has no '_' after it; the minimum keeps the removal within the name.
        name.remove_prefix(std::min(cut + 1, name.size()));
    }
    return known ? Tsl::CUnicodeString(std::move(text)) : Tsl::CUnicodeString();
}

Tsl::CUnicodeString CPostscriptNames::GetDingbatText(const Tsl::CString& glyphName)
{
    std::string_view name(glyphName.Std());
    name = name.substr(0, std::min(name.find('.'), name.size()));
    unsigned value = 0;
    if (!LookUpName(DingbatNameTable, DingbatNameTableSize, name, value))
        return {};
    std::u16string text;
    Append(text, value);
    return Tsl::CUnicodeString(std::move(text));
}

int CPostscriptNames::GetUnicode(const Tsl::CString& glyphName)
{
    const Tsl::CUnicodeString text = GetUnicodeText(glyphName);
    // A text of several characters has no single value and gives 0, as an unknown name does.
    return text.GetLength() == 1 ? static_cast<int>(text.Std()[0]) : 0;
}

Tsl::CString CPostscriptNames::GetGlyphName(int unicode)
{
    if (unicode <= 0 || static_cast<unsigned>(unicode) > MaxUnicode)
        return {};
    const unsigned value = static_cast<unsigned>(unicode);
    const CGlyphListEntry* end = GlyphValueTable + GlyphValueTableSize;
    const CGlyphListEntry* found = std::lower_bound(
        GlyphValueTable, end, value, [](const CGlyphListEntry& entry, unsigned key) { return entry.value < key; });
    if (found != end && found->value == value)
        return Tsl::CString(std::string(found->Name()));
    char name[16];
    // The digits are upper-case because HexDigit reads no others: an unlisted 0x1F600 gives
    // "u1F600".
    std::snprintf(name, sizeof name, value > 0xFFFF ? "u%X" : "uni%04X", value);
    return Tsl::CString(name);
}

} // namespace Typeloom
