/*
 * Checks the conversion between the byte strings of PDF text and UTF-16 text in both directions. A
 * table read from a data file is the outside reference for the single-byte encoding, and the first
 * two tests compare every code with it, reading and writing. Tables of fixed cases then pin down
 * when the writer turns to UTF-16 and how the reader treats byte-order marks, odd lengths and
 * unpaired surrogates. The last tests send text out and back, and sweep pairs of code units
 * through the reader.
 */
#include "../Support/StringTestSupport.h"
#include "Varnet/TextStrings.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Marks an undefined code in the table and is also what the reader must return for one, so the
// reading test needs no special case.
constexpr char16_t kReplacement = u'\uFFFD';

// The 256 codes of pdfdocencoding.tsv; U+FFFD where the standard defines none.
std::vector<char16_t> StandardPdfDocEncoding()
{
    std::ifstream file(QUILLON_TESTS_DIR "/data/pdfdocencoding.tsv");
    std::vector<char16_t> table(256, u'\0');
    // Kept apart from the table because a zero there could be either a missing row or a row that
    // maps to U+0000.
    std::vector<bool> seen(256, false);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("0x", 0) != 0)
            continue;
        const auto tab = line.find('\t');
        // Both numbers are hexadecimal behind a two-character prefix. For a row "0x80", tab,
        // "U+2022", the tab is at 4, so "80" gives code 128 and "2022" gives the character 0x2022.
        const unsigned long code = std::strtoul(line.substr(2, tab - 2).c_str(), nullptr, 16);
        const std::string value = line.substr(tab + 1);
        // A code above 255 throws here instead of writing outside the table.
        table.at(code) =
            value == "undefined" ? kReplacement : static_cast<char16_t>(std::strtoul(value.c_str() + 2, nullptr, 16));
        seen.at(code) = true;
    }
    // A data file that does not open leaves every code unseen and so fails here 256 times. EXPECT
    // is used because ASSERT cannot stand in a function that returns a value.
    for (unsigned code = 0; code < 256; ++code)
        EXPECT_TRUE(seen[code]) << "no row for code " << code;
    return table;
}

// The length comes from the list, not from a terminator, so the zero bytes of UTF-16 text are
// kept.
Tsl::CString Bytes(std::initializer_list<unsigned char> bytes)
{
    return Tsl::CString(reinterpret_cast<const char*>(std::data(bytes)), bytes.size());
}

TEST(PdfDocEncoding, EveryCodeReadsAsTheStandardSays)
{
    const std::vector<char16_t> standard = StandardPdfDocEncoding();
    for (unsigned code = 0; code < 256; ++code) {
        const unsigned char byte = static_cast<unsigned char>(code);
        const Tsl::CUnicodeString text = Varnet::BytesToUnicodeString(&byte, 1);
        // Must stop the test on failure, since the next line reads the first unit.
        ASSERT_EQ(text.GetLength(), 1u) << code;
        EXPECT_EQ(static_cast<int>(text[0]), static_cast<int>(standard[code])) << "code " << code;
    }
}

TEST(PdfDocEncoding, EveryDefinedCharacterWritesAsItsCode)
{
    const std::vector<char16_t> standard = StandardPdfDocEncoding();
    for (unsigned code = 0; code < 256; ++code) {
        // Undefined codes share U+FFFD, so that character has no single code to be written as.
        if (standard[code] == kReplacement)
            continue;
        Tsl::CString bytes;
        // False means that the single-byte form was chosen, not that the call failed.
        EXPECT_FALSE(Varnet::UnicodeStringToBytes(Tsl::CUnicodeString(std::u16string(1, standard[code])), false, bytes))
            << code;
        EXPECT_EQ(bytes, Tsl::CString(1, static_cast<char>(code))) << code;
    }
}

TEST(UnicodeStringToBytes, UsesUtf16OnlyWhenNeeded)
{
    struct {
        std::u16string text;
        bool preferUtf16;
        Tsl::CString bytes;
        // The expected return value. One character outside the single-byte encoding moves the
        // whole text to UTF-16: "a" with U+4E2D takes two bytes of mark and two for each unit, six
        // in all.
        bool utf16;
    } cases[] = {
        {u"Hello", false, "Hello", false},
        {u"", false, "", false},
        {u"\u20AC \u2013 \u201Cx\u201D \u00E9", false, Bytes({0xA0, ' ', 0x85, ' ', 0x8D, 'x', 0x8E, ' ', 0xE9}),
         false},
        {u"\u4E2D", false, Bytes({0xFE, 0xFF, 0x4E, 0x2D}), true},
        {u"a\u4E2D", false, Bytes({0xFE, 0xFF, 0x00, 'a', 0x4E, 0x2D}), true},
        {u"A", true, Bytes({0xFE, 0xFF, 0x00, 'A'}), true},
        {u"", true, Bytes({0xFE, 0xFF}), true},
        {u"\xD83D\xDE00", false, Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), true},
        {u"\xD83D", false, Bytes({0xFE, 0xFF, 0xD8, 0x3D}), true}, // written as it stands
        // Characters that PDFDocEncoding cannot hold, though Latin-1 can.
        {u"\u00A0", false, Bytes({0xFE, 0xFF, 0x00, 0xA0}), true},
        {u"\u00AD", false, Bytes({0xFE, 0xFF, 0x00, 0xAD}), true},
        {u"\u007F", false, Bytes({0xFE, 0xFF, 0x00, 0x7F}), true},
        {u"\u0018", false, Bytes({0xFE, 0xFF, 0x00, 0x18}), true},
        {u"\uFFFD", false, Bytes({0xFE, 0xFF, 0xFF, 0xFD}), true},
        // Text that would begin like a byte-order mark.
        {u"\u00FE\u00FFx", false, Bytes({0xFE, 0xFF, 0x00, 0xFE, 0x00, 0xFF, 0x00, 'x'}), true},
        {u"\u00FF\u00FE", false, Bytes({0xFE, 0xFF, 0x00, 0xFF, 0x00, 0xFE}), true},
        {u"\u00EF\u00BB\u00BF", false, Bytes({0xFE, 0xFF, 0x00, 0xEF, 0x00, 0xBB, 0x00, 0xBF}), true},
        {u"\u00FE", false, Bytes({0xFE}), false},
        {u"\u00EF\u00BB", false, Bytes({0xEF, 0xBB}), false},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a writer that appends, or leaves its output alone for empty
        // text, is caught.
        Tsl::CString bytes("left over");
        EXPECT_EQ(Varnet::UnicodeStringToBytes(c.text, c.preferUtf16, bytes), c.utf16) << c.bytes.c_str();
        EXPECT_EQ(bytes, c.bytes);
        // The array form that string values use, past its inline room too.
        Varnet::CTextStringBytes array;
        // Longer than any expected result, so the comparison also shows that the call sets the
        // size itself.
        array.SetSize(40);
        EXPECT_EQ(Varnet::UnicodeStringToBytes(c.text, c.preferUtf16, array), c.utf16);
        EXPECT_EQ(Tsl::CString(reinterpret_cast<const char*>(array.GetData()), array.GetSize()), c.bytes);
    }
}

TEST(BytesToUnicodeString, ReadsEveryByteOrderMark)
{
    struct {
        Tsl::CString bytes;
        std::u16string text;
    } cases[] = {
        {Bytes({0xFE, 0xFF, 0x00, 'A', 0x4E, 0x2D}), u"A\u4E2D"},
        {Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), u"\xD83D\xDE00"},
        {Bytes({0xFE, 0xFF, 0x00, 'A', 0x00}), u"A"}, // odd last byte dropped
        {Bytes({0xFE, 0xFF, 0x00}), u""},
        {Bytes({0xFE, 0xFF}), u""},
        {Bytes({0xFE, 0xFF, 0xD8, 0x3D}), u"\uFFFD"},             // lead surrogate at the end
        {Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0x00, 'A'}), u"\uFFFDA"}, // lead before a plain unit
        {Bytes({0xFE, 0xFF, 0xDE, 0x00, 0x00, 'A'}), u"\uFFFDA"}, // lone trail surrogate
        {Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}), u"\uFFFD\xD83D\xDE00"},
        {Bytes({0xFE, 0xFF, 0xFE, 0xFF, 0x00, 'A'}), u"\uFEFFA"}, // a second mark is text
        {Bytes({0xFF, 0xFE, 'A', 0x00, 0x3D, 0xD8, 0x00, 0xDE}), u"A\xD83D\xDE00"},
        {Bytes({0xFF, 0xFE, 'A'}), u""},
        {Bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), u"\u00E9"},
        {Bytes({0xEF, 0xBB, 0xBF, 0xFF, 'a'}), u"\uFFFDa"},
        {Bytes({0xEF, 0xBB}), u"\u00EF\u00BB"}, // no mark: PDFDocEncoding
        {Bytes({0xFE}), u"\u00FE"},
        {Bytes({0x00, 'A'}), std::u16string(u"\0A", 2)},
        {"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Varnet::BytesToUnicodeString(c.bytes), Tsl::CUnicodeString(c.text));
    // Null data gives empty text even with a length that is not zero.
    EXPECT_EQ(Varnet::BytesToUnicodeString(nullptr, 4), Tsl::CUnicodeString());
}

// Surrogates here come only in pairs: a lone one is written as it stands but reads back as U+FFFD,
// so it could not survive the trip.
TEST(TextStrings, RoundTrip)
{
    const std::u16string texts[] = {
        u"Plain title",        u"Caf\u00E9 \u2014 \u0141\u00F3d\u017A \u2122",
        u"\u65E5\u672C\u8A9E", u"\xD83D\xDE00 ok",
        u"\u00FE\u00FF",       u"\u00FF\u00FE\u00EF\u00BB\u00BF",
        u"tab\tnew\nline\r",   u"\u02D8\u02DC\u2022\u20AC",
    };
    for (const auto& text : texts) {
        for (bool preferUtf16 : {false, true}) {
            Tsl::CString bytes;
            // The returned form is ignored because it varies with the text and the preference;
            // only the text read back counts.
            Varnet::UnicodeStringToBytes(text, preferUtf16, bytes);
            EXPECT_EQ(Varnet::BytesToUnicodeString(bytes), Tsl::CUnicodeString(text));
            Varnet::CTextStringBytes array;
            Varnet::UnicodeStringToBytes(text, preferUtf16, array);
            EXPECT_EQ(Varnet::BytesToUnicodeString(array), Tsl::CUnicodeString(text));
        }
    }
}

TEST(BytesToUnicodeString, TakesAnyTwoUnitsAfterTheMark)
{
    // Every pair of code units, read without reading past the buffer.
    for (unsigned first : {0x0041u, 0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0xFFFFu}) {
        // The step gives 256 values with equal high and low bytes, from 0x0000 to 0xFFFF, so the
        // high byte takes every value, surrogate ranges included. The counter must be wider than
        // 16 bits, or it would wrap and the loop would not end.
        for (unsigned second = 0; second <= 0xFFFF; second += 0x0101) {
            const std::vector<unsigned char> bytes = {0xFE,
                                                      0xFF,
                                                      static_cast<unsigned char>(first >> 8),
                                                      static_cast<unsigned char>(first),
                                                      static_cast<unsigned char>(second >> 8),
                                                      static_cast<unsigned char>(second)};
            const Tsl::CUnicodeString text = Varnet::BytesToUnicodeString(bytes.data(), bytes.size());
            // Only the length is checked: two units may join or be replaced, but never vanish or
            // grow in number.
            EXPECT_GE(text.GetLength(), 1u);
            EXPECT_LE(text.GetLength(), 2u);
        }
    }
}

} // namespace
