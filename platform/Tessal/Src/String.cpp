/*
 * Implements the byte string and the UTF-16 string, each over the standard string it holds in m_s.
 * Comparing, hashing, template filling and number formatting sit in shared helpers, so both kinds
 * follow the same rules and the members mostly wrap the results. Conversions between encodings are
 * left to Lexistra, and printf-style text is built as bytes, then widened for the UTF-16 kind.
 * Positions and lengths count storage units, not characters. A bad index or radix raises an
 * internal error, while a search or slice starting beyond the end gives -1 or an empty string.
 */
#include "Tsl/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Lexistra/Lexistra.h"
#include "Tsl/Object.h"

namespace Tsl {
namespace {

// FNV-1a over the bytes: fixed across machines and runs.
template <class Char>
std::uint32_t FixedHash(const Char* data, std::size_t length) noexcept
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(data[i]));
        // Bytes are taken low first by shifting, not by reading memory, so the machine's byte
        // order has no effect: u'A' feeds 0x41 and then 0x00, while 'A' feeds 0x41 alone.
        for (std::size_t b = 0; b < sizeof(Char); ++b) {
            hash ^= (unit >> (8 * b)) & 0xFFu;
            hash *= 16777619u;
        }
    }
    return hash;
}

// Orders by unsigned unit value, and a string that is a prefix of another comes first. Bytes from
// 0x80 up therefore sort after ASCII even where char is signed. In UTF-16 this is unit order, not
// code point order: U+1F600 starts with 0xD83D and sorts before U+FF01.
template <class S>
int CompareUnits(const S& a, const S& b) noexcept
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto ca = static_cast<std::make_unsigned_t<typename S::value_type>>(a[i]);
        auto cb = static_cast<std::make_unsigned_t<typename S::value_type>>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string VFormat(const char* format, va_list args)
{
    char small[256];
    va_list copy;
    // The measuring pass uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        TSL_INTERNAL_ERROR();
    // The length excludes the terminator: 255 characters still fit the stack buffer, 256 take the
    // second pass.
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    // One extra character gives vsnprintf room for its terminator, which the resize below cuts off
    // again.
    std::string result(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<std::size_t>(needed));
    return result;
}

// "%0".."%9" templates shared by both string kinds.
template <class S, class Arg>
S ApplyTemplate(const S& templ, const Arg* args, std::size_t count)
{
    S result;
    result.reserve(templ.size());
    for (std::size_t i = 0; i < templ.size(); ++i) {
        auto c = templ[i];
        if (c == '%' && i + 1 < templ.size()) {
            auto next = templ[i + 1];
            if (next >= '0' && next <= '9') {
                auto index = static_cast<std::size_t>(next - '0');
                // Arguments count from zero, and a placeholder without an argument vanishes: with
                // two arguments, "%0-%5" gives the first one and a dash. Inserted text goes
                // straight to the result, so a percent sign inside an argument is not expanded.
                if (index < count)
                    result += args[index].Std();
                // Steps over the digit. Only one digit belongs to a placeholder, so "%12" is
                // argument 1 followed by the character 2.
                ++i;
                continue;
            }
            if (next == '%') {
                result += c;
                ++i;
                continue;
            }
        }
        // Also reached by a percent sign that ends the template or stands before any other
        // character, which is kept as it is.
        result += c;
    }
    return result;
}

std::string IntegerText(std::int64_t value, int radix)
{
    if (radix < 2 || radix > 36)
        TSL_INTERNAL_ERROR();
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    bool negative = value < 0;
    // Work on the unsigned magnitude so that the smallest value does not overflow.
    std::uint64_t magnitude = negative ? (~static_cast<std::uint64_t>(value) + 1) : static_cast<std::uint64_t>(value);
    // The longest text is the smallest value in radix 2: 64 digits and a sign, 65 characters.
    char buffer[72];
    std::size_t pos = sizeof buffer;
    // Digits come out lowest first, so the buffer is filled from its end: 255 in radix 16 writes
    // f, then f. Testing after the first digit makes zero come out as "0".
    do {
        buffer[--pos] = digits[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    if (negative)
        buffer[--pos] = '-';
    return std::string(buffer + pos, sizeof buffer - pos);
}

std::string RealText(double value)
{
    char buffer[64];
    // At most 15 significant digits, without trailing zeros: 0.5 gives "0.5" and 1e20 gives
    // "1e+20". Values that differ only beyond that share one text, as 0.1 + 0.2 and 0.3 do.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

}  // namespace

char CString::GetAt(std::size_t i) const
{
    if (i >= m_s.size())
        TSL_INTERNAL_ERROR();
    return m_s[i];
}

void CString::SetAt(std::size_t i, char c)
{
    if (i >= m_s.size())
        TSL_INTERNAL_ERROR();
    m_s[i] = c;
}

int CString::Compare(const CString& other) const noexcept
{
    return CompareUnits(m_s, other.m_s);
}

// Folds only the ASCII letters, whatever the locale; other bytes compare by value. Folding goes to
// lower case, which matters for the characters between the two cases: '_' (95) sorts before 'A',
// taken as 97, although Compare puts it after.
int CString::CompareNoCase(const CString& other) const noexcept
{
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    std::size_t n = m_s.size() < other.m_s.size() ? m_s.size() : other.m_s.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char a = lower(static_cast<unsigned char>(m_s[i]));
        unsigned char b = lower(static_cast<unsigned char>(other.m_s[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return m_s.size() == other.m_s.size() ? 0 : (m_s.size() < other.m_s.size() ? -1 : 1);
}

std::uint32_t CString::Hash() const noexcept
{
    return FixedHash(m_s.data(), m_s.size());
}

CString CString::Mid(std::size_t start, std::size_t count) const
{
    // substr would throw for a start beyond the end. A start equal to the length is valid and
    // gives an empty string, and a count that is too large stops at the end.
    if (start > m_s.size())
        return CString();
    return CString(m_s.substr(start, count));
}

std::ptrdiff_t CString::Find(const CString& pattern, std::size_t start) const noexcept
{
    // A start beyond the end finds nothing, and an empty pattern matches at start itself when that
    // is within the string.
    auto pos = m_s.find(pattern.m_s, start);
    return pos == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(pos);
}

std::ptrdiff_t CString::Find(char c, std::size_t start) const noexcept
{
    auto pos = m_s.find(c, start);
    return pos == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(pos);
}

CString CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    return CString(std::move(text));
}

CString CString::FormatTemplate(const CString& templ, const CString* args, std::size_t count)
{
    return CString(ApplyTemplate(templ.m_s, args, count));
}

CUnicodeString CString::ToUnicode(int codePage) const
{
    return CUnicodeString(Lexistra::CodePageToUnicode(m_s, codePage));
}

CUnicodeString CUnicodeString::FromUtf8(std::string_view utf8)
{
    return CUnicodeString(Lexistra::Utf8ToUtf16(utf8));
}

CUnicodeString CUnicodeString::FromAscii(const char* text)
{
    if (!text)
        return CUnicodeString();
    std::u16string result;
    std::size_t length = std::strlen(text);
    result.reserve(length);
    bool plain = true;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            plain = false;
            break;
        }
        result.push_back(c);
    }
    // One byte from 0x80 up discards what was widened so far, and the whole text is converted
    // again through the code page, so the result never mixes the two ways.
    if (!plain)
        return CUnicodeString(Lexistra::CodePageToUnicode(std::string_view(text, length), 0));
    return CUnicodeString(std::move(result));
}

char16_t CUnicodeString::GetAt(std::size_t i) const
{
    if (i >= m_s.size())
        TSL_INTERNAL_ERROR();
    return m_s[i];
}

int CUnicodeString::Compare(const CUnicodeString& other) const noexcept
{
    return CompareUnits(m_s, other.m_s);
}

std::uint32_t CUnicodeString::Hash() const noexcept
{
    return FixedHash(m_s.data(), m_s.size());
}

CUnicodeString CUnicodeString::Mid(std::size_t start, std::size_t count) const
{
    if (start > m_s.size())
        return CUnicodeString();
    return CUnicodeString(m_s.substr(start, count));
}

std::ptrdiff_t CUnicodeString::Find(const CUnicodeString& pattern, std::size_t start) const noexcept
{
    auto pos = m_s.find(pattern.m_s, start);
    return pos == std::u16string::npos ? -1 : static_cast<std::ptrdiff_t>(pos);
}

CUnicodeString CUnicodeString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    // The formatted bytes are read as UTF-8, so text passed for a %s has to be UTF-8 as well.
    return FromUtf8(text);
}

CUnicodeString CUnicodeString::FormatTemplate(const CUnicodeString& templ, const CUnicodeString* args,
                                              std::size_t count)
{
    return CUnicodeString(ApplyTemplate(templ.m_s, args, count));
}

std::string CUnicodeString::ToUtf8() const
{
    return Lexistra::Utf16ToUtf8(m_s);
}

CString CUnicodeString::ToCodePage(int codePage) const
{
    return CString(Lexistra::UnicodeToCodePage(m_s, codePage));
}

CString Str(std::int64_t value, int radix)
{
    return CString(IntegerText(value, radix));
}

CString Str(double value)
{
    return CString(RealText(value));
}

CUnicodeString UnicodeStr(std::int64_t value, int radix)
{
    // Digits, letters and the minus sign are all ASCII, so this takes the plain widening path of
    // FromAscii.
    return CUnicodeString::FromAscii(IntegerText(value, radix).c_str());
}

CUnicodeString UnicodeStr(double value)
{
    return CUnicodeString::FromAscii(RealText(value).c_str());
}

}  // namespace Tsl
