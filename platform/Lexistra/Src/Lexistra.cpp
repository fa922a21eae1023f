/*
 * Converts text between UTF-8, UTF-16 and numbered code pages through ICU. Each conversion sizes
 * its result for long output, lets ICU fill it in one pass and then trims it to the length ICU
 * reports; a failed conversion gives an empty string. The code page functions turn the number into
 * a converter name and open a converter of their own for each call, so calls share no state here.
 */
#include "Lexistra/Lexistra.h"

#include <unicode/ustring.h>

namespace Lexistra {

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    // One unit per byte is enough: a four-byte sequence becomes a surrogate pair, two units, and a
    // replaced bad sequence takes at least one byte.
    std::u16string result(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), static_cast<int32_t>(result.size()), &length,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    // A result that fills the buffer exactly leaves no room for a terminator, which ICU reports as
    // a warning; U_SUCCESS accepts warnings, so the text is kept.
    result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return result;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    // A single unit needs at most three bytes, as does the U+FFFD put in place of an unpaired
    // surrogate; a surrogate pair needs four for its two units.
    std::string result(utf16.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length,
                       reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()), 0xFFFD,
                       nullptr, &status);
    result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return result;
}

}  // namespace Lexistra

#include <unicode/ucnv.h>

#include <memory>

namespace Lexistra {
namespace {

std::string ConverterName(int codePage)
{
    if (codePage == 0)
        codePage = 1252;
    if (codePage == 65001)
        return "UTF-8";
    // The part number is the distance from 28590: 28591 gives ISO-8859-1 and 28605 gives
    // ISO-8859-15.
    if (codePage >= 28591 && codePage <= 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 20127)
        return "US-ASCII";
    if (codePage == 932)
        return "windows-932";
    if (codePage == 936)
        return "windows-936";
    if (codePage == 949)
        return "windows-949";
    if (codePage == 950)
        return "windows-950";
    if ((codePage >= 1250 && codePage <= 1258) || codePage == 874)
        return "windows-" + std::to_string(codePage);
    // Other numbers are passed on as IBM code pages, 437 as "ibm-437"; whether ICU knows the name
    // shows only on opening.
    return "ibm-" + std::to_string(codePage);
}

struct CConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using CConverter = std::unique_ptr<UConverter, CConverterCloser>;

// Null when ICU cannot open the converter, so callers test the pointer and need no status.
CConverter OpenConverter(int codePage)
{
    UErrorCode status = U_ZERO_ERROR;
    CConverter converter(ucnv_open(ConverterName(codePage).c_str(), &status));
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

}  // namespace

std::u16string CodePageToUnicode(std::string_view bytes, int codePage)
{
    CConverter converter = OpenConverter(codePage);
    // Without a converter the length is kept, with one U+FFFD for each byte.
    if (!converter)
        return std::u16string(bytes.size(), u'\xFFFD');
    std::u16string result(bytes.size() * 2 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(result.data()),
                                   static_cast<int32_t>(result.size()), bytes.data(), static_cast<int32_t>(bytes.size()),
                                   &status);
    result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return result;
}

std::string UnicodeToCodePage(std::u16string_view text, int codePage, bool* lossy)
{
    if (lossy)
        *lossy = false;
    CConverter converter = OpenConverter(codePage);
    if (!converter)
        return std::string(text.size(), '?');
    std::string result(text.size() * 4 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_fromUChars(converter.get(), result.data(), static_cast<int32_t>(result.size()),
                                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                     &status);
    result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return result;
}

}  // namespace Lexistra
