/*
 * Compares, joins, converts and inspects texts that are held in one of two widths. Each operation
 * first asks which side is in use, and work that mixes the widths is done in UTF-16, with the
 * 8-bit text converted. Append keeps one side empty, which the emptiness and equality tests rely
 * on because they look at both.
 */
#include "Xml/StringValue.h"

#include "Tsl/Object.h"
#include "Xml/XmlName.h"

#include <string_view>

namespace ExportUtils {

namespace {

// The significant-space rule over any text: a space first, a space last (of
// two characters or more), or two spaces in a row between the second and the
// next-to-last character (of four characters or more).
template <class Text, class IsSpace> bool HasSignificantSpacesIn(const Text& text, IsSpace isSpace)
{
    const std::size_t length = text.GetLength();
    if (length == 0)
        return false;
    if (isSpace(text[0]))
        return true;
    if (length >= 2 && isSpace(text[length - 1]))
        return true;
    if (length >= 4) {
        // Both ends are known not to be spaces by now, so only pairs strictly inside are tested:
        // in "a  b" the single pair at 1 and 2 is found, while "a b c" has none.
        for (std::size_t i = 1; i + 2 < length; ++i) {
            if (isSpace(text[i]) && isSpace(text[i + 1]))
                return true;
        }
    }
    return false;
}

} // namespace

bool IsXmlSpace8(char character) noexcept
{
    return character != '\0' && std::string_view(XmlWhiteSpace8).find(character) != std::string_view::npos;
}

bool IsUnicodeSpace(char16_t c) noexcept
{
    // No surrogate is in these ranges, so half of a pair never counts as a space.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int CStringValue::Compare(const CStringValue& a, const CStringValue& b)
{
    // An empty value against a filled one gives 0 - 1 = -1, and two empty ones give 0.
    if (a.IsEmpty() || b.IsEmpty())
        return (a.IsEmpty() ? 0 : 1) - (b.IsEmpty() ? 0 : 1);
    if (!a.IsUnicode() && !b.IsUnicode())
        return Tsl::CString::Cmp(a.m_text8, b.m_text8);
    // Only the characters count here, so the result can be 0 for values that operator== tells
    // apart by their width.
    return Tsl::CUnicodeString::Cmp(a.ToUnicode(), b.ToUnicode());
}

void CStringValue::Append(CStringValue& destination, const CStringValue& source)
{
    if (source.IsUnicode()) {
        if (!destination.m_text8.IsEmpty()) {
            // The 8-bit text moves in front and its side is emptied: "ab" followed by UTF-16 "c"
            // becomes UTF-16 "abc".
            destination.m_text16 = destination.m_text8.ToUnicode(0) + destination.m_text16;
            destination.m_text8.Empty();
        }
        destination.m_text16 += source.m_text16;
    } else if (!destination.IsUnicode()) {
        destination.m_text8 += source.m_text8;
    } else {
        destination.m_text16 += source.m_text8.ToUnicode(0);
    }
}

void CStringValue::AppendSpace()
{
    if (IsUnicode())
        m_text16 += u' ';
    else
        m_text8 += ' ';
}

Tsl::CString CStringValue::ToString8() const
{
    if (!IsUnicode())
        return m_text8;
    // Checked before converting, so that no character can be lost in the code page.
    if (!IsAscii(m_text16))
        TSL_INTERNAL_ERROR();
    return m_text16.ToCodePage(0);
}

Tsl::CUnicodeString CStringValue::ToUnicode() const
{
    return IsUnicode() ? m_text16 : m_text8.ToUnicode(0);
}

bool CStringValue::HasSignificantSpaces() const
{
    if (IsUnicode())
        return HasSignificantSpacesIn(m_text16, IsUnicodeSpace);
    return HasSignificantSpacesIn(m_text8, IsXmlSpace8);
}

bool CStringValue::IsAscii(const Tsl::CString& text) noexcept
{
    for (std::size_t i = 0; i < text.GetLength(); ++i) {
        // Without the cast, a byte such as 0xE9 would be negative where char is signed and would
        // pass as ASCII.
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

bool CStringValue::IsAscii(const Tsl::CUnicodeString& text) noexcept
{
    for (std::size_t i = 0; i < text.GetLength(); ++i) {
        if (!IsAscii(text[i]))
            return false;
    }
    return true;
}

} // namespace ExportUtils
