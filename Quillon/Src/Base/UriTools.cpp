#include "Base/UriTools.h"

#include "Lexistra/Lexistra.h"
#include "Base/QuillonUtils.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillon::UriTools {

namespace {

constexpr char EscapeMark = '%';

constexpr char16_t HighSurrogateFirst = 0xD800;
constexpr char16_t HighSurrogateLast = 0xDBFF;
constexpr char16_t LowSurrogateFirst = 0xDC00;
constexpr char16_t LowSurrogateLast = 0xDFFF;

// Besides letters and digits: the unreserved marks and the delimiters and
// sub-delimiters that give a URI its structure.
constexpr std::u16string_view MarksKeptAsTheyStand = u"-_.~:/?#[]@!$&'()*+,;=";
// The delimiters among them, whose escapes decoding keeps.
constexpr std::string_view Delimiters = ":/?#[]@!$&'()*+,;=";
constexpr std::size_t EscapeLength = 3;

constexpr bool IsHighSurrogate(char16_t unit)
{
    return unit >= HighSurrogateFirst && unit <= HighSurrogateLast;
}

constexpr bool IsLowSurrogate(char16_t unit)
{
    return unit >= LowSurrogateFirst && unit <= LowSurrogateLast;
}

void AppendEscapedBytes(Tsl::CString& out, std::string_view bytes)
{
    for (const char byte : bytes) {
        out += EscapeMark;
        AppendByteAsHex(out, static_cast<BYTE>(byte));
    }
}

bool IsDelimiter(BYTE byte)
{
    return byte < 0x80 && Delimiters.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Whether the characters that follow a "%", taken one at a time from next,
// make it an escape that decoding keeps: the two hexadecimal digits of a
// delimiter, or those of "%" itself ("25") followed again by such digits
// ("%2526" is the text "%26", not the delimiter's escape "%26"). The same
// test serves the text that encoding reads and the decoded view of the
// bytes that decoding reads, so that each undoes the other.
template <typename NextChar> bool FollowsKeptEscape(NextChar next)
{
    for (;;) {
        char first = 0;
        char second = 0;
        BYTE byte = 0;
        if (!next(first) || !next(second) || !HexDigitsToByte(first, second, byte))
            return false;
        if (IsDelimiter(byte))
            return true;
        if (byte != static_cast<BYTE>(EscapeMark))
            return false;
    }
}

// The decoded view of bytes after an escape: an escape gives its byte.
bool FollowsKeptEscape(std::string_view bytes)
{
    return FollowsKeptEscape([&bytes](char& c) {
        if (bytes.empty())
            return false;
        c = bytes[0];
        std::size_t used = 1;
        if (c == EscapeMark) {
            BYTE byte = 0;
            if (bytes.size() < EscapeLength || !HexDigitsToByte(bytes[1], bytes[2], byte))
                return false;
            c = static_cast<char>(byte);
            used = EscapeLength;
        }
        bytes.remove_prefix(used);
        return true;
    });
}

bool FollowsKeptEscape(std::u16string_view units)
{
    return FollowsKeptEscape([&units](char& c) {
        if (units.empty() || units[0] >= 0x80)
            return false;
        c = static_cast<char>(units[0]);
        units.remove_prefix(1);
        return true;
    });
}

// Whether decoding keeps the escape of the byte as it stands, so that
// encoding the text gives the same bytes: a delimiter is data, not
// structure ("?q=a%26b" asks for "a&b"), and an escaped "%" stays when its
// decoded form would be taken for such an escape.
bool KeepsEscape(BYTE byte, std::string_view after)
{
    if (byte == static_cast<BYTE>(EscapeMark))
        return FollowsKeptEscape(after);
    return IsDelimiter(byte);
}

bool AppendRun(std::string_view run, Tsl::CUnicodeString& text)
{
    if (!IsWellFormedUtf8(run))
        return false;
    text += Tsl::CUnicodeString(Lexistra::Utf8ToUtf16(run));
    return true;
}

} // namespace

bool IsWellFormedUtf8(std::string_view bytes) noexcept
{
    constexpr unsigned char ContinuationMask = 0xC0;
    constexpr unsigned char ContinuationMark = 0x80;
    const auto isContinuation = [](unsigned char b) { return (b & ContinuationMask) == ContinuationMark; };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char secondLow = 0x80;
        unsigned char secondHigh = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                secondLow = 0xA0; // no overlong forms
            else if (lead == 0xED)
                secondHigh = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                secondLow = 0x90;
            else if (lead == 0xF4)
                secondHigh = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        if (bytes.size() - i < length)
            return false;
        if (length > 1) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            if (second < secondLow || second > secondHigh)
                return false;
            for (std::size_t k = 2; k < length; ++k) {
                if (!isContinuation(static_cast<unsigned char>(bytes[i + k])))
                    return false;
            }
        }
        i += length;
    }
    return true;
}

bool IsUriCharacter(char16_t unit) noexcept
{
    if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9'))
        return true;
    return MarksKeptAsTheyStand.find(unit) != std::u16string_view::npos;
}

Tsl::CString Utf16ToEscapedUtf8(char16_t unit)
{
    const std::string utf8 = Lexistra::Utf16ToUtf8(std::u16string_view(&unit, 1));
    if (utf8.empty())
        TSL_INTERNAL_ERROR();
    Tsl::CString escaped;
    AppendEscapedBytes(escaped, utf8);
    return escaped;
}

Tsl::CString EncodeUri(const Tsl::CUnicodeString& text)
{
    const std::u16string& units = text.Std();
    Tsl::CString bytes;
    bytes.Reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (IsUriCharacter(unit)) {
            bytes += static_cast<char>(unit);
        } else if (unit == static_cast<char16_t>(EscapeMark) &&
                   FollowsKeptEscape(std::u16string_view(units).substr(i + 1))) {
            // An escape the text holds already, as decoding keeps it; any
            // other "%" is text and is written "%25".
            bytes += EscapeMark;
        } else if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendEscapedBytes(bytes, Lexistra::Utf16ToUtf8(std::u16string_view(&units[i], 2)));
            ++i;
        } else {
            bytes += Utf16ToEscapedUtf8(unit);
        }
    }
    return bytes;
}

bool DecodeUri(const Tsl::CString& bytes, Tsl::CUnicodeString& text)
{
    const std::string_view all(bytes.Std());
    std::size_t position = 0;
    while (position < all.size()) {
        if (all[position] != EscapeMark) {
            std::size_t end = all.find(EscapeMark, position);
            if (end == std::string_view::npos)
                end = all.size();
            if (!AppendRun(all.substr(position, end - position), text))
                return false;
            position = end;
            continue;
        }
        std::string run;
        while (position < all.size() && all[position] == EscapeMark) {
            if (all.size() - position < EscapeLength)
                return false;
            BYTE byte = 0;
            if (!HexDigitsToByte(all[position + 1], all[position + 2], byte))
                return false;
            if (KeepsEscape(byte, all.substr(position + EscapeLength))) {
                if (!AppendRun(run, text))
                    return false;
                run.clear();
                text += Tsl::CUnicodeString::FromUtf8(all.substr(position, EscapeLength));
            } else {
                run += static_cast<char>(byte);
            }
            position += EscapeLength;
        }
        if (!AppendRun(run, text))
            return false;
    }
    return true;
}

} // namespace Quillon::UriTools
