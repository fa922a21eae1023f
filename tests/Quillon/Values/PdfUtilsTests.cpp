/*
 * Pins down the exact bytes that the low-level PDF writing helpers produce: numbers, names,
 * strings, hex digits, big-endian fields, copied file ranges and whole direct value trees. Most
 * tests run a table of inputs against expected text, with the edge cases as rows. Bad arguments
 * must raise an internal error, while a name that cannot be written raises a check error with a
 * message code. The tests share no state, so their order does not matter.
 */
#include "Values/PdfUtils.h"
#include "Base/QuillonMessages.h"
#include "Base/QuillonUtils.h"
#include "Tsl/MemoryFile.h"
#include "ValueTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;

std::string Text(const Tsl::CString& text)
{
    return text.Std();
}

std::string Bytes(const CByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// Takes a view with its own length, so zero bytes inside the text are kept.
CByteArray ByteArray(std::string_view bytes)
{
    CByteArray array;
    for (char c : bytes)
        array.Add(static_cast<BYTE>(c));
    return array;
}

// One row for both FormatReal tests; text stays null in the rows where the call must fail.
struct RealCase {
    double value;
    int precision;
    const char* text;
};

// Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, and a carry can reach the integer
// part: 0.999755859375 at 3 digits gives 1. A negative value that rounds to nothing keeps its sign
// (-0.0001 gives -0), yet negative zero itself gives 0. The last two rows hold the largest doubles
// below 2^63 in magnitude, which must come out to the last digit.
TEST(FormatReal, RoundsHalfAwayAndDropsTrailingZeros)
{
    const RealCase cases[] = {
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.25, 1, "1.3"},
        {0.125, 2, "0.13"},
        {3.0, 3, "3"},
        {100.5, 3, "100.5"},
        {0.999755859375, 3, "1"},
        {0.05, 3, "0.05"},
        {-0.0001, 3, "-0"},
        {-0.0, 3, "0"},
        {0.0, 0, "0"},
        {7, 0, "7"},
        {0.4, 0, "0"},
        {-1.5, 0, "-2"},
        {12.3456, 2, "12.35"},
        {1.5, 9, "1.5"},
        {0.9999999996, 9, "1"},
        {1e-10, 9, "0"},
        {0.123456789, 9, "0.123456789"},
        {-0.000000001, 9, "-0.000000001"},
        {1e15 + 0.5, 1, "1000000000000000.5"},
        {9223372036854774784.0, 0, "9223372036854774784"},
        {-9223372036854774784.0, 9, "-9223372036854774784"},
    };
    for (const RealCase& c : cases)
        EXPECT_EQ(Text(FormatReal(c.value, c.precision)), c.text) << c.value << " at " << c.precision;
}

// Precision must lie in 0 to 9, and the magnitude must stay below 2^63: 9223372036854775808 is
// exactly 2^63 and is refused with either sign, as are NaN and both infinities.
TEST(FormatReal, RefusesPrecisionsAndMagnitudesItCannotWrite)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const RealCase cases[] = {
        {1, 10, nullptr},
        {1, -1, nullptr},
        {9223372036854775808.0, 0, nullptr},
        {-9223372036854775808.0, 3, nullptr},
        {std::nan(""), 3, nullptr},
        {infinity, 3, nullptr},
        {-infinity, 3, nullptr},
    };
    for (const RealCase& c : cases)
        ExpectInternalError([&] { FormatReal(c.value, c.precision); });
}

// Bytes from '!' (0x21) to '~' (0x7E) stand as they are unless they are delimiters or '#'; the
// rest become '#' and two upper-case hex digits. '#' needs this too, since it starts an escape: "A
// B#" becomes /A#20B#23. An empty name is still written as a lone slash.
TEST(EscapeNameForPdf, WritesEveryByteThatIsNotRegularAsHex)
{
    const std::pair<std::string, const char*> cases[] = {
        {"Type", "/Type"},
        {"", "/"},
        {"A B#", "/A#20B#23"},
        {"a/b", "/a#2Fb"},
        {"()<>[]{}%", "/#28#29#3C#3E#5B#5D#7B#7D#25"},
        {"\t\n\f\r", "/#09#0A#0C#0D"},
        {"\x01\x7F", "/#01#7F"},
        {"\x80\xFF", "/#80#FF"},
        {"!~", "/!~"},
        {"Lab.1-2_3", "/Lab.1-2_3"},
    };
    // The text form and the byte form of the function must agree on each row.
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(Text(EscapeNameForPdf(name)), text);
        CNameBytes bytes;
        for (char c : name)
            bytes.Add(static_cast<BYTE>(c));
        EXPECT_EQ(Text(EscapeNameBytesForPdf(bytes)), text);
    }
}

TEST(EscapeNameForPdf, RefusesANameHoldingZero)
{
    // The explicit length 3 makes the zero part of the name; without it the literal would end
    // after A.
    ExpectCheckError([] { EscapeNameForPdf(Tsl::CString("A\0B", 3)); }, ERR_QUILLON_INVALID_FILE);
}

// Octal escapes are as short as the next byte allows. Byte 1 before '7' needs all three digits,
// \001, because a reader would otherwise take the 7 into the escape; before 'A' or '8', which are
// not octal digits, \1 is enough. Byte 0x7F is written raw, but 0x80 and 0xFF are escaped.
TEST(PdfStringText, LiteralFormEscapesWhatAReaderWouldChange)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "()"},
        {"plain text", "(plain text)"},
        {"\b\t\n\f\r", "(\\b\\t\\n\\f\\r)"},
        {"(a)\\", "(\\(a\\)\\\\)"},
        {std::string("\x01\x37", 2), "(\\0017)"},
        {std::string("\x01\x41", 2), "(\\1A)"},
        {std::string("\x01\x38", 2), "(\\18)"},
        {"\xFF", "(\\377)"},
        {"\x7F", "(\x7F)"},
        {std::string("\0", 1), "(\\0)"},
        {std::string("\0"
                     "5",
                     2),
         "(\\0005)"},
        {"\x0B\x1F", "(\\13\\37)"},
        {"\x80", "(\\200)"},
    };
    for (const auto& [bytes, text] : cases) {
        CStringBytes stringBytes;
        for (char c : bytes)
            stringBytes.Add(static_cast<BYTE>(c));
        Tsl::CString literal;
        AppendLiteralString(literal, stringBytes.GetData(), stringBytes.GetSize());
        EXPECT_EQ(Text(literal), text);
    }
}

TEST(PdfStringText, HexFormUsesUpperCaseDigits)
{
    Tsl::CString text;
    const BYTE bytes[] = {0x00, 0xAB, 0x7F, 0x0c};
    AppendHexString(text, bytes, sizeof bytes);
    EXPECT_EQ(Text(text), "<00AB7F0C>");
    // A null pointer is accepted when the size is 0.
    Tsl::CString empty;
    AppendHexString(empty, nullptr, 0);
    EXPECT_EQ(Text(empty), "<>");
}

// Both literal modes escape parentheses, backslash, \r and \n and leave 0xFF and 0x01 raw. The
// escaped mode also covers \b, \t, \f and zero, and writes zero with three digits, so the bytes 0
// and \n become \000\n.
TEST(EncodePdfString, KeepsArbitraryBytesAndEscapesControlsOnlyInMode2)
{
    struct Case {
        std::string bytes;
        std::int32_t mode;
        std::string encoded;
    };
    const Case cases[] = {
        {std::string("\0\n", 2), PdfStringLiteralEscaped, "(\\000\\n)"},
        {std::string("\0\n", 2), PdfStringLiteral, std::string("(\0\\n)", 5)},
        {"\b\t\f", PdfStringLiteralEscaped, "(\\b\\t\\f)"},
        {"\b\t\f", PdfStringLiteral, "(\b\t\f)"},
        {"(\\)\r", PdfStringLiteral, "(\\(\\\\\\)\\r)"},
        {"\xFF\x01", PdfStringLiteralEscaped, "(\xFF\x01)"},
        {"\xFF\x01", PdfStringHex, "<FF01>"},
        {"", PdfStringHex, "<>"},
    };
    for (const Case& c : cases) {
        // The output starts non-empty to show that the result replaces the old content instead of
        // being appended to it.
        CByteArray out = ByteArray("left over");
        EncodePdfString(ByteArray(c.bytes), out, c.mode);
        EXPECT_EQ(Bytes(out), c.encoded) << "mode " << c.mode;
    }
}

// The value is right-aligned in the field: 0x0102 in four bytes gives 0, 0, 1, 2, overwriting the
// 0xEE filler. A field that is too narrow keeps the low bytes without an error, so 0x010203 in two
// bytes leaves 2, 3.
TEST(WriteBigEndian, ClearsTheFieldAndDropsHighBytes)
{
    BYTE buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    WriteBigEndian(0x0102, buffer, 4);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), (std::vector<BYTE>{0, 0, 1, 2}));
    WriteBigEndian(0x010203, buffer, 2);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 2), (std::vector<BYTE>{2, 3}));
    WriteBigEndian(0, buffer, 3);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 3), (std::vector<BYTE>{0, 0, 0}));
    // Negative values, a null buffer and a negative width are refused rather than cut down.
    ExpectInternalError([&] { WriteBigEndian(-1, buffer, 4); });
    ExpectInternalError([&] { WriteBigEndian(1, nullptr, 4); });
    ExpectInternalError([&] { WriteBigEndian(1, buffer, -1); });
}

TEST(HexDigits, ConvertBothWays)
{
    BYTE value = 0x11;
    EXPECT_TRUE(HexDigitsToByte('a', 'F', value));
    EXPECT_EQ(value, 0xAF);
    // When either digit is bad the function returns false and leaves the output alone, so value
    // still holds 0xAF from the first call.
    EXPECT_FALSE(HexDigitsToByte('G', '0', value));
    EXPECT_FALSE(HexDigitsToByte('0', ' ', value));
    EXPECT_EQ(value, 0xAF);
    EXPECT_EQ(NibbleToHexDigit(10), 'A');
    EXPECT_EQ(Text(ByteToHexString(0x5c)), "5C");
    ExpectInternalError([] { NibbleToHexDigit(16); });
    Tsl::CString hex;
    // Each UTF-16 unit takes four digits, so A becomes 0041.
    UnicodeToHexString(u"A\u00E9\uFFFF", hex);
    EXPECT_EQ(Text(hex), "<004100E9FFFF>");
}

// The component is scaled by 255 and rounded: 0.5 gives 127.5 and so 128. Nothing is clamped:
// -0.004 gives -1.02 and comes back as -1, so a caller must handle results outside 0 to 255.
TEST(ColorComponentToByte, RoundsHalfAwayFromZero)
{
    const std::pair<double, std::int32_t> cases[] = {{0.0, 0}, {1.0, 255}, {0.5, 128}, {0.2, 51}, {-0.004, -1}};
    for (const auto& [component, byte] : cases)
        EXPECT_EQ(ColorComponentToByte(component), byte) << component;
}

// An array of n entries must hold 0 to n-1 once each. The empty array passes; {0, 0, 1} repeats an
// index, and {1, 2} has an index beyond its size.
TEST(IsPermutation, HoldsEachIndexOnce)
{
    EXPECT_TRUE(IsPermutation(Tsl::CArray<std::int32_t>{2, 0, 1}));
    EXPECT_TRUE(IsPermutation(Tsl::CArray<std::int32_t>{}));
    EXPECT_FALSE(IsPermutation(Tsl::CArray<std::int32_t>{0, 0, 1}));
    EXPECT_FALSE(IsPermutation(Tsl::CArray<std::int32_t>{1, 2}));
}

TEST(AppendFileRange, CopiesInChunksToTheEnd)
{
    std::vector<unsigned char> data(200000);
    // The bytes vary with their position, so data taken from a slightly wrong offset would not
    // match.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    Tsl::CMemoryFile source(data);
    Tsl::CMemoryFile target(std::vector<unsigned char>{'a', 'b', 'c'});
    AppendFileRange(target, source, 3, 150000);
    ASSERT_EQ(target.GetLength(), 150003);
    EXPECT_EQ(std::vector<unsigned char>(target.GetData(), target.GetData() + 3),
              (std::vector<unsigned char>{'a', 'b', 'c'}));
    EXPECT_TRUE(std::equal(data.begin() + 3, data.begin() + 150003, target.GetData() + 3));
    // Bytes 199990 to 200010 would run past the 200000 in the source, and a short range is an
    // error, not a partial copy.
    ExpectInternalError([&] { AppendFileRange(target, source, 199990, 20); });
}

// A space follows each key and separates array elements, but none stands between a value and the
// next key, as in /Type /Page/Count 3. Only direct values can be written: a reference is refused
// even when it sits inside an array.
TEST(PdfValueToString, WritesDirectTreesOnOneLine)
{
    CPdfValueCreator creator;
    ValueTest::CValues v(creator);
    using V = ValueTest::CValues;
    const std::pair<Tsl::CPtr<CPdfValue>, const char*> cases[] = {
        {v.Dictionary({{"Type", v.Name("Page")}, {"Count", V::Int(3)}}), "<</Type /Page/Count 3>>"},
        {v.Array(), "[]"},
        {v.Dictionary(), "<<>>"},
        {v.Dictionary({{"A B", V::Null()}}), "<</A#20B null>>"},
        {v.Array({V::Int(-1), V::Real(0.5), V::Bool(true), v.String("x(", true), v.Array({v.Name("N")})}),
         "[-1 0.5 true (x\\() [/N]]"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Text(PdfValueToString(value.Get())), text);
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateEmpty(reference);
    ExpectInternalError([&] { PdfValueToString(v.Array({reference}).Get()); });
}

} // namespace
