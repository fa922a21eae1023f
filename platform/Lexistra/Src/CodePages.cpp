// Conversion between Unicode and Windows code pages, over ICU converters.
#include "IcuLibrary.h"
#include "Lexistra/Lexistra.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

namespace Lexistra {

namespace {

// The code below passes char16_t buffers straight to ICU, which is valid only while the two types
// are the same.
static_assert(std::is_same_v<UChar, char16_t>, "ICU must use char16_t for UChar");

constexpr int kDefaultCodePage = 1252;
constexpr int kUtf8CodePage = 65001;
constexpr int kUtf16LittleEndianCodePage = 1200;
constexpr int kUtf16BigEndianCodePage = 1201;
constexpr int kAsciiCodePage = 20127;
constexpr int kFirstIsoCodePage = 28591; // ISO-8859-1
constexpr int kLastIsoCodePage = 28605;  // ISO-8859-15
// One below the first page, so that 28591 - 28590 gives part 1 and 28605 gives part 15.
constexpr int kIsoPartBase = kFirstIsoCodePage - 1;
constexpr int kFirstWindowsCodePage = 1250;
constexpr int kLastWindowsCodePage = 1258;
constexpr int kThaiCodePage = 874;

// ICU's converters stop at 2^31 units; big texts go through in pieces, the
// converter keeping the state of a sequence cut between two pieces.
constexpr std::size_t kSourcePiece = std::size_t{1} << 16;
// Keeps the room above zero even for an empty last piece, where the converter may still have
// output to flush.
constexpr std::size_t kTargetSlack = 16;

constexpr char16_t kSubstitute[] = u"?";

// Gives the ICU converter name for a code page, with 0 taken as 1252. Numbers outside the listed
// pages and ranges become IBM names, so 437 gives "ibm-437"; whether such a converter exists shows
// only when OpenConverter tries it.
std::string ConverterName(int codePage)
{
    if (codePage == 0)
        codePage = kDefaultCodePage;
    switch (codePage) {
    case kUtf8CodePage:
        return "UTF-8";
    case kUtf16LittleEndianCodePage:
        return "UTF-16LE";
    case kUtf16BigEndianCodePage:
        return "UTF-16BE";
    case kAsciiCodePage:
        return "US-ASCII";
    case 932:
    case 936:
    case 949:
    case 950:
    case kThaiCodePage:
        return "windows-" + std::to_string(codePage);
    default:
        break;
    }
    if (codePage >= kFirstIsoCodePage && codePage <= kLastIsoCodePage)
        return "ISO-8859-" + std::to_string(codePage - kIsoPartBase);
    if (codePage >= kFirstWindowsCodePage && codePage <= kLastWindowsCodePage)
        return "windows-" + std::to_string(codePage);
    return "ibm-" + std::to_string(codePage);
}

// Whether the code page gives the ASCII characters their own codes, one byte
// each, as ICU's converter of it does: text of those characters alone needs no
// converter (nor ICU loaded).
bool KeepsAscii(int codePage)
{
    // The UTF-16 pages must stay out, as they use two bytes for each ASCII character. Pages left
    // out, such as 874 and 932, just take the converter path.
    return codePage == 0 || codePage == kUtf8CodePage || codePage == kAsciiCodePage ||
           (codePage >= kFirstIsoCodePage && codePage <= kLastIsoCodePage) ||
           (codePage >= kFirstWindowsCodePage && codePage <= kLastWindowsCodePage);
}

template <class Unit> bool IsAscii(std::basic_string_view<Unit> text)
{
    // A negative char becomes a huge unsigned value, so byte E9 (hex) fails the test whether char
    // is signed or not.
    return std::all_of(text.begin(), text.end(), [](Unit unit) { return static_cast<std::uint32_t>(unit) < 0x80; });
}

struct CConverterCloser {
    void operator()(UConverter* converter) const noexcept { Icu().ucnv_close(converter); }
};
using CConverter = std::unique_ptr<UConverter, CConverterCloser>;

// Returns null for a negative number or a name ICU cannot open. Callers test for that and use
// their own replacement result.
CConverter OpenConverter(int codePage)
{
    if (codePage < 0)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    CConverter converter(Icu().ucnv_open(ConverterName(codePage).c_str(), &status));
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

// Feeds the source through one direction of a converter piece by piece.
// `unitsPerSource` is the usual most target units one source unit gives; a
// piece that needs more room is taken again where it stopped.
template <class Target, class Source, class Step>
std::basic_string<Target> Pump(const Source* source, const Source* end, std::size_t unitsPerSource, Step step)
{
    // `step` moves both the source and target pointers, so each pass starts where the last one
    // stopped. A text of 100000 units goes through as 65536 units without flush, then 34464 with
    // it. The flush tells the converter that no more input follows, so a sequence cut off at the
    // end is dealt with then.
    std::basic_string<Target> result;
    for (;;) {
        const Source* limit = source + std::min<std::size_t>(static_cast<std::size_t>(end - source), kSourcePiece);
        const bool flush = limit == end;
        // A full piece at one target unit per source unit gets 65536 + 16 units of room.
        const std::size_t room = static_cast<std::size_t>(limit - source) * unitsPerSource + kTargetSlack;
        const std::size_t written = result.size();
        result.resize(written + room);
        Target* target = result.data() + written;
        UErrorCode status = U_ZERO_ERROR;
        step(&target, target + room, &source, limit, flush, &status);
        // Cuts off the unused room, so that the next pass appends right after the last unit
        // written.
        result.resize(static_cast<std::size_t>(target - result.data()));
        // Tested before `flush`, and before the general failure test, since ICU counts overflow as
        // a failure: a last piece that ran out of room still has output to come. The next pass
        // makes new room and goes on.
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        // On a real error the text converted so far is returned, and the error itself is not
        // passed on.
        if (U_FAILURE(status) || flush)
            break;
    }
    return result;
}

// What the substitution callback reports back.
struct CSubstitution {
    // Set at the first replaced character and not cleared again during the conversion.
    bool lossy = false;
    // Above 0 while a nearest character is being written, which is how the nested call knows not
    // to look for another.
    int depth = 0;
};

// A character the code page cannot hold becomes its nearest character, which
// goes through the converter again; when that one cannot be held either (the
// nested call), the converter's substitute "?" is written.
void SubstituteNearest(const void* context, UConverterFromUnicodeArgs* args, const UChar* /*units*/, int32_t /*length*/,
                       UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* status)
{
    // The other reasons (reset, close, clone) concern the converter and not a character. This test
    // must come before `context` is used: ucnv_close also calls back, and by then the
    // CSubstitution in UnicodeToCodePage, declared after the converter, is already gone.
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    auto* substitution = static_cast<CSubstitution*>(const_cast<void*>(context));
    substitution->lossy = true;
    *status = U_ZERO_ERROR;
    // NearestCharacter takes a single UTF-16 unit, so a code point above U+FFFF goes straight to
    // "?".
    if (substitution->depth == 0 && codePoint <= 0xFFFF) {
        const char16_t nearest = NearestCharacter(static_cast<char16_t>(codePoint));
        // A character that is its own nearest form would only fail again. For U+00E9 in code page
        // 1251 the nearest is 'e', which the page holds, so 'e' is written and the text still
        // counts as lossy.
        if (nearest != codePoint) {
            ++substitution->depth;
            const UChar* from = &nearest;
            Icu().ucnv_cbFromUWriteUChars(args, &from, from + 1, 0, status);
            --substitution->depth;
            return;
        }
    }
    Icu().ucnv_cbFromUWriteSub(args, 0, status);
}

} // namespace

std::u16string CodePageToUnicode(std::string_view bytes, int codePage)
{
    // Below 0x80 byte and character values are equal, so widening each byte is the whole
    // conversion.
    if (KeepsAscii(codePage) && IsAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end());
    CConverter converter = OpenConverter(codePage);
    // With no converter the length is kept: one U+FFFD for each byte.
    if (!converter)
        return std::u16string(bytes.size(), u'\xFFFD');
    return Pump<char16_t>(bytes.data(), bytes.data() + bytes.size(), 1,
                          [&](char16_t** target, char16_t* targetLimit, const char** source, const char* sourceLimit,
                              bool flush, UErrorCode* status) {
                              Icu().ucnv_toUnicode(converter.get(), target, targetLimit, source, sourceLimit, nullptr,
                                                   flush, status);
                          });
}

std::string UnicodeToCodePage(std::u16string_view text, int codePage, bool* lossy)
{
    // Set first, so that the ASCII shortcut below returns with a valid answer.
    if (lossy)
        *lossy = false;
    if (KeepsAscii(codePage) && IsAscii(text))
        return std::string(text.begin(), text.end());
    CConverter converter = OpenConverter(codePage);
    if (!converter) {
        if (lossy)
            *lossy = !text.empty();
        return std::string(text.size(), '?');
    }
    CSubstitution substitution;
    UErrorCode status = U_ZERO_ERROR;
    // Replaces the converter's own substitute, which for many code pages is a control character
    // and not "?".
    Icu().ucnv_setSubstString(converter.get(), kSubstitute, 1, &status);
    Icu().ucnv_setFromUCallBack(converter.get(), SubstituteNearest, &substitution, nullptr, nullptr, &status);
    // One test covers both calls, because ICU functions do nothing when the status passed in is
    // already a failure.
    if (U_FAILURE(status)) {
        if (lossy)
            *lossy = !text.empty();
        return std::string(text.size(), '?');
    }
    // The most bytes one UTF-16 unit can give, used to size the target; replacements that need
    // more are covered by the overflow pass in Pump.
    const auto bytesPerCharacter = static_cast<std::size_t>(Icu().ucnv_getMaxCharSize(converter.get()));
    std::string result = Pump<char>(text.data(), text.data() + text.size(), bytesPerCharacter,
                                    [&](char** target, char* targetLimit, const char16_t** source,
                                        const char16_t* sourceLimit, bool flush, UErrorCode* pieceStatus) {
                                        Icu().ucnv_fromUnicode(converter.get(), target, targetLimit, source,
                                                               sourceLimit, nullptr, flush, pieceStatus);
                                    });
    // Valid only after Pump has returned, as the callback sets the flag during the conversion.
    if (lossy)
        *lossy = substitution.lossy;
    return result;
}

bool CanEncode(char16_t character, int codePage)
{
    // Half of a surrogate pair is no character by itself, so it is refused even for the Unicode
    // code pages.
    if (U_IS_SURROGATE(character))
        return false;
    if (KeepsAscii(codePage) && character < 0x80)
        return true;
    CConverter converter = OpenConverter(codePage);
    if (!converter)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The stop callback turns a character the page lacks into an error. With the default callback
    // a substitute would be written and the call would succeed.
    Icu().ucnv_setFromUCallBack(converter.get(), Icu().UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // The macro allows (1 + 10) * 4 = 44 bytes, ample for one character, so a failure does not
    // come from lack of room.
    char bytes[UCNV_GET_MAX_BYTES_FOR_STRING(1, 4)];
    Icu().ucnv_fromUChars(converter.get(), bytes, sizeof bytes, &character, 1, &status);
    return U_SUCCESS(status);
}

} // namespace Lexistra
