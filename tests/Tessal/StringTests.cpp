/*
 * Tests byte strings and UTF-16 strings: order, hashing, formatting, number texts, code pages,
 * UTF-8 and access by index. Where both string classes offer an operation, the same cases are
 * often run through both, with FromAscii making the wide texts from the narrow ones. Many tests
 * are tables of input and expected text, and the input is printed on failure.
 */
#include "../Support/ErrorTestSupport.h"
#include "../Support/StringTestSupport.h"
#include "Tsl/String.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using ErrorTest::ExpectInternalError;

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not on its size.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(CString, ComparesBytesAsUnsigned)
{
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "abc", 0},   {"abc", "abd", -1}, {"ab", "abc", -1},
        {"", "a", -1},       {"\x80", "z", 1}, // above 0x7F sorts after ASCII
        {"\xFF", "\x80", 1}, {"a\xE9", "az", 1}, {"B", "a", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(Tsl::CString(c.a).Compare(c.b)), c.sign) << c.a << " / " << c.b;
        // Swapping the operands must flip the sign; this catches an order that depends on which
        // side is shorter.
        EXPECT_EQ(Sign(Tsl::CString(c.b).Compare(c.a)), -c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(Tsl::CString(c.a) < Tsl::CString(c.b), c.sign < 0);
    }
    // Zero bytes are part of the string.
    EXPECT_EQ(Sign(Tsl::CString("a\0b", 3).Compare(Tsl::CString("a\0a", 3))), 1);
    // The explicit length makes the zero byte count: the second string has two bytes, and a prefix
    // sorts before the longer string.
    EXPECT_EQ(Sign(Tsl::CString("a", 1).Compare(Tsl::CString("a\0", 2))), -1);
}

TEST(CString, CompareNoCaseFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(Tsl::CString("FlateDecode").CompareNoCase("flatedecode"), 0);
    EXPECT_NE(Tsl::CString("\xC4").CompareNoCase("\xE4"), 0); // 1252 letters keep their case
    // These differ by 0x20, just as 'A' and 'a' do, so folding by that bit without a range check
    // would make them equal.
    EXPECT_NE(Tsl::CString("@").CompareNoCase("`"), 0);       // the neighbours of the letters
    // Without folding, 'a' (0x61) would sort after 'B' (0x42).
    EXPECT_EQ(Sign(Tsl::CString("a").CompareNoCase("B")), -1);
    EXPECT_EQ(Sign(Tsl::CString("\x80").CompareNoCase("Z")), 1);
}

TEST(CUnicodeString, ComparesCodeUnits)
{
    EXPECT_EQ(Sign(Tsl::CUnicodeString(u"\u00E9").Compare(u"z")), 1);
    // Whole units are compared. Comparing memory byte by byte on a little-endian machine would
    // start with 0xAC against 0xFF and give the opposite order.
    EXPECT_EQ(Sign(Tsl::CUnicodeString(u"\u20AC").Compare(u"\u00FF")), 1);
    // UTF-16 code-unit order: a surrogate pair sorts before U+E000..U+FFFF.
    EXPECT_EQ(Sign(Tsl::CUnicodeString(u"\xD83D\xDE00").Compare(u"\uFFFD")), -1);
    EXPECT_EQ(Tsl::CUnicodeString(u"ab").Compare(u"ab"), 0);
    EXPECT_TRUE(Tsl::CUnicodeString(u"a") < Tsl::CUnicodeString(u"ab"));
}

// Hashes are stored in files (cache names): a change of the function must be seen.
TEST(Hash, IsFixed)
{
    EXPECT_EQ(Tsl::CString("").Hash(), 0x811C9DC5u);
    EXPECT_EQ(Tsl::CString("Catalog").Hash(), 0xA6A0FBB8u);
    EXPECT_EQ(Tsl::CString("\xFF\x80").Hash(), 0xEE1EEA4Au);
    // The same letters as the byte string above, but a different hash, so the two classes cannot
    // share stored hashes.
    EXPECT_EQ(Tsl::CUnicodeString(u"Catalog").Hash(), 0x3ACA922Eu);
    EXPECT_EQ(Tsl::CUnicodeString(u"\u20AC").Hash(), 0x8892CC71u);
    // The standard hash must agree with Hash, as the number is the same as for "Catalog" above.
    EXPECT_EQ(std::hash<Tsl::CString>()(Tsl::CString("Catalog")), 0xA6A0FBB8u);
}

TEST(Format, WritesStandardConversions)
{
    // A variadic call does not convert its arguments, so the 64-bit value is cast to the type that
    // %lld reads. %5.2f pads 3.14 to five characters, hence the space.
    EXPECT_EQ(Tsl::CString::Format("%d|%5.2f|%s|%lld|%x|%c", -7, 3.14159, "pdf",
                                   static_cast<long long>(std::numeric_limits<std::int64_t>::min()), 255u, 'Q'),
              "-7| 3.14|pdf|-9223372036854775808|ff|Q");
    EXPECT_EQ(Tsl::CString::Format("%s", ""), "");
    // Longer than the first buffer.
    const std::string longText(1000, 'x');
    EXPECT_EQ(Tsl::CString::Format("<%s>", longText.c_str()), "<" + longText + ">");
    // The wide version still takes a narrow format and narrow %s arguments.
    EXPECT_EQ(Tsl::CUnicodeString::Format("%d %s", 42, "objects"), Tsl::CUnicodeString(u"42 objects"));
    EXPECT_EQ(Tsl::CUnicodeString::Format("%s", longText.c_str()).GetLength(), 1000u);
}

TEST(FormatTemplate, ReplacesNumberedPlaceholders)
{
    // The last argument looks like a placeholder itself, to show that inserted text is not scanned
    // again.
    const Tsl::CString args[] = {"zero", "one", "%1"};
    struct {
        const char* templ;
        // Limits which arguments may be used, not the array's size: with a count of 2, %2 gives
        // nothing although args has a third entry.
        std::size_t count;
        const char* text;
    } cases[] = {
        {"%0 and %1", 2, "zero and one"},
        {"%1%0%1", 2, "onezeroone"},
        {"[%2]", 3, "[%1]"},       // an argument is not expanded again
        {"[%2] [%9]", 2, "[] []"}, // missing arguments give nothing
        {"100%% of %0", 1, "100% of zero"},
        {"%%0", 1, "%0"},
        {"50% off", 0, "50% off"},
        {"ends with %", 0, "ends with %"},
        {"", 3, ""},
    };
    for (const auto& c : cases) {
        // In "%%0" the pair %% is taken first and gives one percent sign, so the 0 after it is
        // plain text. A percent sign followed by neither a digit nor another one stays as it is.
        EXPECT_EQ(Tsl::CString::FormatTemplate(c.templ, args, c.count), c.text) << c.templ;
        const Tsl::CUnicodeString unicodeArgs[] = {Tsl::CUnicodeString::FromAscii(args[0].c_str()),
                                                   Tsl::CUnicodeString::FromAscii(args[1].c_str()),
                                                   Tsl::CUnicodeString::FromAscii(args[2].c_str())};
        EXPECT_EQ(Tsl::CUnicodeString::FormatTemplate(Tsl::CUnicodeString::FromAscii(c.templ), unicodeArgs, c.count),
                  Tsl::CUnicodeString::FromAscii(c.text))
            << c.templ;
    }
    // With a count of zero the argument array is not read, so it may be null.
    EXPECT_EQ(Tsl::CString::FormatTemplate("%0", nullptr, 0), "");
}

TEST(Str, WritesIntegersInEveryRadix)
{
    // Its magnitude does not fit in a positive 64-bit integer, so the digits cannot be made by
    // simply negating the value. Negative numbers get a minus sign in any radix: -255 is "-ff",
    // not a two's complement pattern.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct {
        std::int64_t value;
        int radix;
        const char* text;
    } cases[] = {
        {0, 10, "0"},
        {-1, 10, "-1"},
        {255, 16, "ff"},
        {-255, 16, "-ff"},
        {5, 2, "101"},
        {8, 8, "10"},
        {35, 36, "z"},
        {36, 36, "10"},
        {kMax, 10, "9223372036854775807"},
        {kMin, 10, "-9223372036854775808"},
        {kMin, 16, "-8000000000000000"},
        {kMin, 2, "-1000000000000000000000000000000000000000000000000000000000000000"},
        {kMin, 36, "-1y2p0ij32e8e8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tsl::Str(c.value, c.radix), c.text) << c.text;
        EXPECT_EQ(Tsl::UnicodeStr(c.value, c.radix), Tsl::CUnicodeString::FromAscii(c.text)) << c.text;
    }
    // The values just outside 2 to 36, as well as zero and a negative one; the table above covers
    // both ends of the accepted range.
    for (int radix : {-1, 0, 1, 37})
        ExpectInternalError([&] { Tsl::Str(1, radix); });
}

TEST(Str, WritesRealsShortest)
{
    EXPECT_EQ(Tsl::Str(0.1), "0.1");
    EXPECT_EQ(Tsl::Str(-2.5), "-2.5");
    // A whole number gets no decimal point, and a large one such as 1e20 goes over to an exponent.
    EXPECT_EQ(Tsl::Str(3.0), "3");
    EXPECT_EQ(Tsl::Str(1e20), "1e+20");
    EXPECT_EQ(Tsl::UnicodeStr(0.25), Tsl::CUnicodeString(u"0.25"));
}

TEST(CodePageZero, ConvertsThroughWindows1252)
{
    // 0x80 and 0x9F tell 1252 from Latin-1, where they would be control characters; 0xE9 and 0xFF
    // have the same code in both.
    const Tsl::CString bytes("A\x80\x9F\xE9\xFF");
    const Tsl::CUnicodeString text(u"A\u20AC\u0178\u00E9\u00FF");
    EXPECT_EQ(bytes.ToUnicode(), text);
    EXPECT_EQ(bytes.ToUnicode(0), text);
    EXPECT_EQ(text.ToCodePage(), bytes);
    // Despite its name, FromAscii accepts bytes above 0x7F and reads them as 1252.
    EXPECT_EQ(Tsl::CUnicodeString::FromAscii("caf\xE9"), Tsl::CUnicodeString(u"caf\u00E9"));
    // Characters that 1252 cannot hold: the nearest one, else '?'.
    EXPECT_EQ(Tsl::CUnicodeString(u"\u0141\u03A9").ToCodePage(0), "L?");
    // Another code page when asked for.
    EXPECT_EQ(Tsl::CString("\xC0").ToUnicode(1251), Tsl::CUnicodeString(u"\u0410"));
}

TEST(Utf8, RoundTripsAndReplacesInvalidBytes)
{
    const Tsl::CUnicodeString text(u"\u00E9\xD83D\xDE00");
    // The surrogate pair must be joined into one character of four bytes, F0 9F 98 80, and not
    // written as two sequences of three.
    EXPECT_EQ(text.ToUtf8(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Tsl::CUnicodeString::FromUtf8(text.ToUtf8()), text);
    EXPECT_EQ(Tsl::CUnicodeString::FromUtf8("a\xFF"), Tsl::CUnicodeString(u"a\uFFFD"));
}

TEST(Access, ChecksIndexesAndClampsRanges)
{
    const Tsl::CString bytes("abc");
    // The length itself is already out of range: for "abc" the valid indexes are 0 to 2, and the
    // terminator cannot be read this way.
    ExpectInternalError([&] { bytes.GetAt(3); });
    // Works on a temporary copy, since bytes is const.
    ExpectInternalError([&] { Tsl::CString(bytes).SetAt(3, 'x'); });
    ExpectInternalError([&] { Tsl::CUnicodeString(u"abc").GetAt(3); });
    EXPECT_EQ(bytes.Mid(1), "bc");
    EXPECT_EQ(bytes.Mid(3), "");
    // Unlike GetAt, Mid takes a start past the end and gives an empty string, and cuts a count
    // that is too long.
    EXPECT_EQ(bytes.Mid(4), "");
    EXPECT_EQ(bytes.Mid(1, 100), "bc");
    EXPECT_EQ(bytes.Find("c"), 2);
    // A start at or past the end finds nothing and is no error.
    EXPECT_EQ(bytes.Find("c", 3), -1);
    EXPECT_EQ(bytes.Find('a', 100), -1);
    EXPECT_EQ(Tsl::CUnicodeString(u"abc").Mid(5), Tsl::CUnicodeString());
    // The match at 1 lies before the start and is skipped; the result 3 counts from the beginning
    // of the string, not from the start position.
    EXPECT_EQ(Tsl::CUnicodeString(u"abcbc").Find(u"bc", 2), 3);
}

} // namespace
