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
            constexpr std::size_t EscapeLength = 3;
            if (all.size() - position < EscapeLength)
                return false;
            BYTE byte = 0;
            if (!HexDigitsToByte(all[position + 1], all[position + 2], byte))
                return false;
            run += static_cast<char>(byte);
            position += EscapeLength;
        }
        if (!AppendRun(run, text))
            return false;
    }
    return true;
}

} // namespace Quillon::UriTools
