// ToUnicode CMaps: the range-compressed character maps, the text maps, the
// program the object writes and what it reads back, the parser's bfchar and
// bfrange rules and its handling of damage.
#include "Fonts/CMapParser.h"
#include "Fonts/UnicodeCMapObject.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Typified/TypifiedStreamImpl.h"
#include "TypifiedTestSupport.h"

#include "DamagedTextSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;

// Parses a program given as text, with no stream attached, and hands back the filled map. The
// length is taken from the string and not from a terminator, so a program that is cut short
// reaches the parser exactly as written. Together with Program() it takes a test from text to map
// and back to text.
Tsl::CPtr<CUnicodeCMapObject> Loaded(const std::string& program)
{
    Tsl::CPtr<CUnicodeCMapObject> cmap(new CUnicodeCMapObject());
    cmap->LoadProgram(reinterpret_cast<const std::uint8_t*>(program.data()), program.size());
    return cmap;
}

// BuildProgram() only reads the map, so a test can call this in the middle of its checks. The
// plain string compares byte for byte with a literal, carriage returns included.
std::string Program(const CUnicodeCMapObject& cmap)
{
    return cmap.BuildProgram().Std();
}

// The fixed text in front of the first block. It ends in a carriage return, as the blocks do, so
// an exact comparison is simply Prologue + blocks + Epilogue. A change to the header the object
// writes has to be made here as well.
const std::string Prologue =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry(Adobe) "
    "/Ordering(UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\r";
const std::string Epilogue = "endcmap CMapName currentdict /CMap defineresource pop end end";

// The map keeps runs in which code and value rise together as one range, in a forward and a
// reverse list. The cases here check that both lists stay in step when entries are merged,
// replaced, split and removed.
TEST(BijectionIntegerMap, NeighboursMergeAndTheLastMappingOfAKeyWins)
{
    CBijectionIntegerMap map;
    map.Add(0x41, 'A');
    map.Add(0x43, 'C');
    // 0x42 arrives last and closes the gap between two single-code ranges. Code and value differ
    // by the same amount in all three entries, so one range from 0x41 to 0x43 is left, whatever
    // the order of the calls.
    map.Add(0x42, 'B');
    ASSERT_EQ(map.GetForwardRanges().size(), 1u);
    EXPECT_EQ(map.GetForwardRanges()[0].lastCode, 0x43u);
    EXPECT_EQ(map.GetReverseRanges().size(), 1u);
    std::uint16_t value = 0;
    ASSERT_TRUE(map.FindValue(0x42, value));
    EXPECT_EQ(value, 'B');

    // A later mapping of a code replaces the earlier one, both directions.
    CBijectionIntegerMap twice;
    twice.Add(5, 'A');
    // Replacing the value of code 5 must also drop the reverse entry of 'A'. Otherwise
    // FindCode('A') would lead to a code that now shows 'B'.
    twice.Add(5, 'B');
    ASSERT_TRUE(twice.FindValue(5, value));
    EXPECT_EQ(value, 'B');
    std::uint32_t code = 0;
    ASSERT_TRUE(twice.FindCode('B', code));
    EXPECT_EQ(code, 5u);
    EXPECT_FALSE(twice.FindCode('A', code));
    // Inside a range: the range splits around the code.
    map.Add(0x42, 'Z');
    // 'Z' does not continue the step from 'A' to 'C', so the single range becomes 0x41, 0x42 and
    // 0x43, one code each.
    EXPECT_EQ(map.GetForwardRanges().size(), 3u);
    for (const auto& [key, expected] : {std::pair<std::uint32_t, char16_t>{0x41, 'A'}, {0x42, 'Z'}, {0x43, 'C'}}) {
        ASSERT_TRUE(map.FindValue(key, value));
        EXPECT_EQ(value, expected);
    }
    // The split has to reach the reverse list too: 'B' lost its only code, while 'C', the upper
    // remainder of the old range, must still be found.
    EXPECT_FALSE(map.FindCode('B', code));
    ASSERT_TRUE(map.FindCode('C', code));
    EXPECT_EQ(code, 0x43u);
    map.Remove(0x41);
    EXPECT_FALSE(map.FindValue(0x41, value));
    EXPECT_FALSE(map.FindCode('A', code));

    CBijectionIntegerMap disagree;
    disagree.Add(5, 'A');
    // Two codes may share a value. Both keep it in the forward direction, but the reverse lookup
    // stays with the code that was added first, 5. Last one wins holds for a repeated code, not
    // for a repeated value.
    disagree.Add(6, 'A');
    ASSERT_TRUE(disagree.FindValue(6, value));
    EXPECT_EQ(value, 'A');
    ASSERT_TRUE(disagree.FindCode('A', code));
    EXPECT_EQ(code, 5u);
    // A range never runs past 0xFFFF.
    CBijectionIntegerMap top;
    top.Add(1, 0xFFFF);
    // In 16 bits 0xFFFF + 1 is 0, so a careless comparison would see code 2 with value 0 as the
    // continuation of code 1 with 0xFFFF. Two ranges show that the entries were not joined.
    top.Add(2, 0);
    EXPECT_EQ(top.GetForwardRanges().size(), 2u);
}

// A mapping is filed by two properties: the width of its code, one or two bytes, and its kind, one
// character or a longer text. A lookup in one place must not answer from another.
TEST(UnicodeCMapObject, LookupsKeepWidthsAndKindsApart)
{
    Tsl::CPtr<CUnicodeCMapObject> cmap(new CUnicodeCMapObject());
    cmap->AddCharMapping(0x41, u'A', false);
    // 0x41 and 0x0041 are the same number in C++. Only the last argument tells the widths apart,
    // and both mappings live side by side.
    cmap->AddCharMapping(0x0041, u'B', true);
    cmap->AddCharMapping(0x50, 0, false); // nothing for character 0
    cmap->AddTextMapping(0x60, u"fi", false);
    // The second text for 0x60 replaces the first as the answer of CodeToText().
    cmap->AddTextMapping(0x60, u"ffi", false);
    EXPECT_EQ(cmap->CodeToChar(0x41, false), u'A');
    EXPECT_EQ(cmap->CodeToChar(0x41, true), u'B');
    EXPECT_EQ(cmap->CodeToChar(0x50, false), 0);
    EXPECT_EQ(cmap->CodeToChar(0x60, false), 0);
    // A code with a character mapping has no text. CodeToText() answers empty here and not "A", so
    // a caller who wants whatever a code stands for has to ask both lookups.
    EXPECT_EQ(cmap->CodeToText(0x41, false), Tsl::CUnicodeString());
    EXPECT_EQ(cmap->CodeToText(0x60, false), Tsl::CUnicodeString(u"ffi"));
    std::uint32_t code = 0;
    // Starts out true so that the EXPECT_FALSE below proves the call wrote the flag and did not
    // merely leave it alone.
    bool twoByte = true;
    // The replaced text "fi" still leads to 0x60, although that code now reads "ffi". Text
    // mappings differ here from character mappings, where the replaced value is forgotten in the
    // reverse direction.
    ASSERT_TRUE(cmap->TextToCode(0, u"fi", code, twoByte));
    EXPECT_EQ(code, 0x60u);
    EXPECT_FALSE(twoByte);
    ASSERT_TRUE(cmap->TextToCode(0, u"ffi", code, twoByte));
    ASSERT_TRUE(cmap->CharToCode(u'B', code, twoByte));
    EXPECT_EQ(code, 0x41u);
    EXPECT_TRUE(twoByte);
    EXPECT_FALSE(cmap->CharToCode(u'Z', code, twoByte));
    // A text of one unit is refused as an internal error. Single characters belong to
    // AddCharMapping(), which keeps the two kinds apart.
    ValueTest::ExpectInternalError([&] { cmap->AddTextMapping(1, u"x", false); });

    Tsl::CDynamicBitSet oneChars, twoChars, oneTexts, twoTexts;
    // Bit 200 is set before the call and must survive it: GetCodeSets() adds to the sets it is
    // given and does not clear them. A caller who wants only this map's codes has to pass empty
    // sets.
    oneChars.Set(200);
    cmap->GetCodeSets(oneChars, twoChars, oneTexts, twoTexts);
    EXPECT_TRUE(oneChars.Test(0x41));
    EXPECT_TRUE(oneChars.Test(200));
    EXPECT_TRUE(twoChars.Test(0x41));
    EXPECT_TRUE(oneTexts.Test(0x60));
    EXPECT_EQ(twoTexts.CountSet(), 0u);
}

// A range never runs past the last byte of its first character, and never over a code
// that was not given a character.
TEST(UnicodeCMapObject, WrittenRangesStopAtACharacterByteBoundaryAndAtGaps)
{
    Tsl::CPtr<CUnicodeCMapObject> boundary(new CUnicodeCMapObject());
    // Codes 0x10 to 0x13 and values 0xFE to 0x101 both run without a gap, yet two ranges are
    // expected: the low byte of the value goes from FF to 00 between 0x11 and 0x12. The code space
    // is not affected and stays one piece, <10><13>.
    boundary->AddCharMapping(0x10, u'\u00FE', false);
    boundary->AddCharMapping(0x11, u'\u00FF', false);
    boundary->AddCharMapping(0x12, u'\u0100', false);
    boundary->AddCharMapping(0x13, u'\u0101', false);
    EXPECT_EQ(Program(*boundary), Prologue +
                                      "1 begincodespacerange\r<10><13>\rendcodespacerange\r"
                                      "2 beginbfrange\r<10> <11> <00FE>\r<12> <13> <0100>\rendbfrange\r" +
                                      Epilogue);

    Tsl::CPtr<CUnicodeCMapObject> gap(new CUnicodeCMapObject());
    gap->AddCharMapping(0x41, u'A', false);
    gap->AddCharMapping(0x42, u'B', false);
    // 0x43 is left out on purpose. The code space runs from the lowest to the highest code and so
    // includes it, but the range ends at 0x42 and the lone 0x44 is written as a bfchar line.
    gap->AddCharMapping(0x44, u'D', false);
    const std::string program = Program(*gap);
    EXPECT_EQ(program, Prologue +
                           "1 begincodespacerange\r<41><44>\rendcodespacerange\r"
                           "1 beginbfrange\r<41> <42> <0041>\rendbfrange\r"
                           "1 beginbfchar\r<44> <0044>\rendbfchar\r" +
                           Epilogue);
    // Read back, the code in the gap has no text.
    Tsl::CPtr<CUnicodeCMapObject> read = Loaded(program);
    // Had the writer stretched the range over the gap, 0x43 would come back as 'C', a character
    // nobody mapped.
    EXPECT_EQ(read->CodeToChar(0x43, false), u'\0');
    EXPECT_EQ(read->CodeToChar(0x42, false), u'B');
}

// Exact comparisons of the output. They pin the order of the parts: code spaces first, then the
// mappings, with the two-byte codes ahead of the one-byte ones.
TEST(UnicodeCMapObject, TheWrittenProgram)
{
    Tsl::CPtr<CUnicodeCMapObject> empty(new CUnicodeCMapObject());
    // With no mapping no block is written, not even an empty code space.
    EXPECT_EQ(Program(*empty), Prologue + Epilogue);

    Tsl::CPtr<CUnicodeCMapObject> split(new CUnicodeCMapObject());
    // The codes run from 0xFE to 0x101 and the values from 0x1FE to 0x201, so both cross a
    // low-byte boundary at the same step. The code space is split there as well: <00FE><00FF> and
    // <0100><0101> each keep one high byte.
    for (std::uint32_t code = 0xFE; code <= 0x101; ++code)
        split->AddCharMapping(code, static_cast<char16_t>(0x100 + code), true);
    EXPECT_EQ(Program(*split), Prologue +
                                   "2 begincodespacerange\r<00FE><00FF>\r<0100><0101>\rendcodespacerange\r"
                                   "2 beginbfrange\r<00FE> <00FF> <01FE>\r<0100> <0101> <0200>\rendbfrange\r" +
                                   Epilogue);

    Tsl::CPtr<CUnicodeCMapObject> gap(new CUnicodeCMapObject());
    gap->AddCharMapping(0x41, u'A', false);
    gap->AddCharMapping(0x43, u'C', false);
    // The text is added between characters, yet the output is sorted by code and mixes both kinds
    // in one block: 20, 30, 41, 43. No two codes are neighbours, so there is no bfrange block. The
    // text "ff" becomes its two units, <00660066>.
    gap->AddTextMapping(0x20, u"ff", false);
    gap->AddCharMapping(0x30, u'x', false);
    EXPECT_EQ(Program(*gap), Prologue +
                                 "1 begincodespacerange\r<20><43>\rendcodespacerange\r"
                                 "4 beginbfchar\r<20> <00660066>\r<30> <0078>\r<41> <0041>\r<43> <0043>\rendbfchar\r" +
                                 Epilogue);

    // A map whose only code is 0 still has a code space that holds it, in either width and
    // for a character or a text.
    const struct {
        std::uint32_t code;
        // The length decides the call used below: one unit is added as a character, more as a
        // text.
        const char16_t* text;
        bool twoByte;
        std::string expected;
    } onlyCodes[] = {
        {0, u"A", false, "1 begincodespacerange\r<00><00>\rendcodespacerange\r1 beginbfchar\r<00> <0041>\rendbfchar\r"},
        {0, u"A", true,
         "1 begincodespacerange\r<0000><0000>\rendcodespacerange\r1 beginbfchar\r<0000> <0041>\rendbfchar\r"},
        {0, u"fi", false,
         "1 begincodespacerange\r<00><00>\rendcodespacerange\r1 beginbfchar\r<00> <00660069>\rendbfchar\r"},
        {5, u"A", false, "1 begincodespacerange\r<05><05>\rendcodespacerange\r1 beginbfchar\r<05> <0041>\rendbfchar\r"},
    };
    for (const auto& only : onlyCodes) {
        Tsl::CPtr<CUnicodeCMapObject> single(new CUnicodeCMapObject());
        const std::u16string text(only.text);
        if (text.size() == 1)
            single->AddCharMapping(only.code, text[0], only.twoByte);
        else
            single->AddTextMapping(only.code, Tsl::CUnicodeString(text), only.twoByte);
        // The code and the width are printed on failure, since code 0 occurs in several rows.
        EXPECT_EQ(Program(*single), Prologue + only.expected + Epilogue) << only.code << " " << only.twoByte;
    }
    // Codes 0 of both widths: each width has its own code space.
    Tsl::CPtr<CUnicodeCMapObject> zeros(new CUnicodeCMapObject());
    // The one-byte code is added first but written last, which shows that the order of the blocks
    // depends on the width and not on the order of the calls.
    zeros->AddCharMapping(0, u'A', false);
    zeros->AddCharMapping(0, u'B', true);
    EXPECT_EQ(Program(*zeros), Prologue +
                                   "1 begincodespacerange\r<0000><0000>\rendcodespacerange\r"
                                   "1 begincodespacerange\r<00><00>\rendcodespacerange\r"
                                   "1 beginbfchar\r<0000> <0042>\rendbfchar\r1 beginbfchar\r<00> <0041>\rendbfchar\r" +
                                   Epilogue);

    // Blocks of at most 100 lines.
    const auto countBlocks = [](const std::string& text, const std::string& begin) {
        std::vector<int> counts;
        // The keyword is passed with its leading space, so a match begins right behind the number
        // that announces the size of the block.
        for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
            // The number stands between the previous carriage return and the keyword. The first
            // block has such a return in front of it too, since other output always precedes it.
            const std::size_t start = text.rfind('\r', at) + 1;
            counts.push_back(std::stoi(text.substr(start, at - start)));
        }
        return counts;
    };
    Tsl::CPtr<CUnicodeCMapObject> many(new CUnicodeCMapObject());
    // Codes step by 2 and values by 7, so no two entries can join into a range. All 250 stay
    // single lines and have to be spread over blocks of 100, 100 and 50.
    for (std::uint32_t i = 0; i < 250; ++i)
        many->AddCharMapping(i * 2, static_cast<char16_t>(0x4E00 + i * 7), true);
    EXPECT_EQ(countBlocks(Program(*many), " beginbfchar"), (std::vector<int>{100, 100, 50}));
    Tsl::CPtr<CUnicodeCMapObject> hundred(new CUnicodeCMapObject());
    // The exact limit: 100 lines fill one block, and no empty second block may follow.
    for (std::uint32_t i = 0; i < 100; ++i)
        hundred->AddCharMapping(i * 2, static_cast<char16_t>(0x4E00 + i * 7), true);
    EXPECT_EQ(countBlocks(Program(*hundred), " beginbfchar"), (std::vector<int>{100}));
}

// Fills a map with a mixture of entries, writes it, parses the result and compares the two maps
// code by code, so writer and parser check each other.
TEST(UnicodeCMapObject, WhatIsWrittenReadsBackEqual)
{
    Tsl::CPtr<CUnicodeCMapObject> source(new CUnicodeCMapObject());
    // A long run in which the value equals the code, which is written as a range.
    for (std::uint32_t code = 0x20; code < 0x7F; ++code)
        source->AddCharMapping(code, static_cast<char16_t>(code), false);
    source->AddCharMapping(0x90, u'\u20AC', false);
    // One character to a reader, but two UTF-16 units, so it has to go in as a text.
    source->AddTextMapping(0x91, u"\U0001F600", false);
    // A step of 3 keeps the entries apart, and the codes pass through the high bytes 01, 02 and
    // 03, so more than one code space is needed.
    for (std::uint32_t code = 0x100; code < 0x400; code += 3)
        source->AddCharMapping(code, static_cast<char16_t>(0x3000 + code), true);
    source->AddTextMapping(0x500, u"ffl", true);
    Tsl::CPtr<CUnicodeCMapObject> back = Loaded(Program(*source));
    EXPECT_TRUE(back->IsLoaded());
    for (std::uint32_t code = 0; code < 0x600; ++code) {
        for (bool twoByte : {false, true}) {
            // A one-byte code ends at 0xFF; above that only the two-byte lookup makes sense.
            if (!twoByte && code > 0xFF)
                continue;
            // A range as written also covers the codes between its mapped
            // ones: only the codes the source maps are compared.
            if (source->CodeToChar(code, twoByte) != 0) {
                EXPECT_EQ(back->CodeToChar(code, twoByte), source->CodeToChar(code, twoByte)) << code;
            }
            if (!source->CodeToText(code, twoByte).IsEmpty()) {
                EXPECT_EQ(back->CodeToText(code, twoByte), source->CodeToText(code, twoByte)) << code;
            }
        }
    }
}

// Every row is a complete small program without header or code space, which the parser accepts,
// and asks for a single code of it.
TEST(UnicodeCMapObject, ParserEntries)
{
    const struct {
        // Rows worth tracing: the array [<0041>] is shorter than its range <10> to <12>, and the
        // last string counts on, so 0x12 gives 'A' + 2 = 'C'. <0000> as the start of a range gives
        // 0x20 nothing, but 0x21 still gets U+0001. The range up to <FFFF> has to end there and
        // not wrap around to 0.
        const char* program;
        std::uint32_t code;
        // The width follows from the digits in the program: <01> is a one-byte code and <0001> a
        // two-byte code, though both have the value 1.
        bool twoByte;
        std::u16string expected; // one unit: a character mapping; more: a text
    } cases[] = {
        {"1 beginbfchar <01> <0041> endbfchar", 1, false, u"A"},
        {"1 beginbfchar <0001> <00410042> endbfchar", 1, true, u"AB"},
        {"1 beginbfchar <02> <0000> endbfchar", 2, false, u""},
        {"1 beginbfchar <02> <004100> endbfchar", 2, false, u""},   // odd: dropped
        {"1 beginbfchar <02> <00410000> endbfchar", 2, false, u""}, // a zero unit: dropped
        {"1 beginbfchar <0003> <D83DDE00> endbfchar", 3, true, u"\U0001F600"},
        {"1 beginbfchar <04> /space endbfchar", 4, false, u" "}, // through the glyph-name service
        {"1 beginbfchar <04> /f_i endbfchar", 4, false, u"fi"},
        {"1 beginbfchar <04> /no-such-glyph endbfchar", 4, false, u""},
        {"1 beginbfchar <04> /uni0042 endbfchar", 4, false, u"B"},
        {"1 beginbfchar <04> /u1F600 endbfchar", 4, false, u"\U0001F600"},
        {"1 beginbfchar <04> / endbfchar", 4, false, u""},
        {"1 beginbfrange <20> <22> <0000> endbfrange", 0x20, false, u""},
        {"1 beginbfrange <20> <22> <0000> endbfrange", 0x21, false, u"\u0001"},
        {"1 beginbfrange <20> <22> <0000> endbfrange", 0x22, false, u"\u0002"},
        {"1 beginbfrange <FFFE> <FFFF> <0041> endbfrange", 0xFFFF, true, u"B"},
        {"1 beginbfrange <10> <12> [<0041> <0062> <0063>] endbfrange", 0x11, false, u"b"},
        {"1 beginbfrange <10> <12> [<0041>] endbfrange", 0x12, false, u"C"},
        {"1 beginbfrange <10> <10> [<00660069>] endbfrange", 0x10, false, u"fi"},
        // A destination of four bytes: the last unit goes on, a pair stays a pair.
        {"1 beginbfrange <0010> <0012> <00660066> endbfrange", 0x12, true, u"fh"},
        {"1 beginbfrange <0010> <0012> <D83DDE00> endbfrange", 0x12, true, u"\U0001F602"},
        {"1 beginbfrange <0010> <0012> <D83DDFFF> endbfrange", 0x11, true, u"\U0001F800"},
        {"1 beginbfrange <0010> <0011> <D83DDE00> endbfrange", 0x10, true, u"\U0001F600"},
    };
    // In a range whose target is a surrogate pair, the count goes by character and not by unit:
    // after <D83DDFFF>, which is U+1F7FF, comes U+1F800, whose first unit is already D83E. Adding
    // 1 to the last unit alone would give E000 and break the pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Tsl::CPtr<CUnicodeCMapObject> cmap = Loaded(c.program);
        const char16_t character = cmap->CodeToChar(c.code, c.twoByte);
        const Tsl::CUnicodeString text = cmap->CodeToText(c.code, c.twoByte);
        // One unit must be filed as a character and leave the text empty. Otherwise the character
        // is 0 and the text holds everything; an empty expectation lands there as well and so
        // demands that neither lookup answers.
        if (c.expected.size() == 1) {
            EXPECT_EQ(character, c.expected[0]);
            EXPECT_TRUE(text.IsEmpty());
        } else {
            EXPECT_EQ(character, 0);
            EXPECT_EQ(text.Std(), c.expected);
        }
    }
}

TEST(UnicodeCMapObject, DamageEndsTheParseAndKeepsWhatCameBefore)
{
    // The damage sits in the second block: its array has two strings for the three codes <10> to
    // <12>. The block before it is whole, and so is the one after it, which makes clear where
    // reading stops.
    Tsl::CPtr<CUnicodeCMapObject> cmap =
        Loaded("2 beginbfchar <01> <0041> <02> <0042> endbfchar\n"
               "2 beginbfrange <10> <12> [<0061> <0062>] <20> <21> <0030> endbfrange\n"
               "1 beginbfchar <03> <0043> endbfchar");
    EXPECT_EQ(cmap->CodeToChar(1, false), u'A');
    EXPECT_EQ(cmap->CodeToChar(2, false), u'B');
    // 0x10 had a string of its own in the short array and still gets nothing from the range that
    // failed.
    EXPECT_EQ(cmap->CodeToChar(0x10, false), 0);
    // Code 3 is well formed but comes after the damage, and the parser does not pick up again at
    // the next block.
    EXPECT_EQ(cmap->CodeToChar(3, false), 0);
    // Loaded and damaged are separate answers: a program that broke off still counts as loaded,
    // and what was read up to that point can be used.
    EXPECT_TRUE(cmap->IsLoaded());
    EXPECT_TRUE(cmap->IsDamaged());
    EXPECT_FALSE(Loaded("2 beginbfchar <01> <0041> <02> <0042> endbfchar")->IsDamaged());
    // Cut in the middle of a block, codes of five bytes, a wrong end keyword.
    for (const char* program : {"1 beginbfchar <01> <0041> <02>", "1 beginbfchar <0102030405> <0041> endbfchar",
                                "1 beginbfchar <01> <0041> endbfrange <02> <0042>", "beginbfrange <01> [",
                                "beginbfrange <01> <05> [ ] endbfrange", "beginbfchar <01> 5 endbfchar"}) {
        SCOPED_TRACE(program);
        Tsl::CPtr<CUnicodeCMapObject> damaged = Loaded(program);
        EXPECT_TRUE(damaged->IsLoaded());
        EXPECT_TRUE(damaged->IsDamaged());
        // Code 2 occurs in two of these programs, once without its target and once behind the
        // wrong end keyword. In neither case may it end up mapped.
        EXPECT_EQ(damaged->CodeToChar(2, false), 0);
    }
}

// What Lookup answers for a code of a byte count: its text, "-" for no
// character, "?" when the program does not map it.
std::u16string LookedUp(const CUnicodeCMapObject& cmap, std::uint32_t code, std::int32_t byteCount)
{
    // Used only for Lookup_Text; for the other two answers the content of the string is ignored.
    Tsl::CUnicodeString text;
    switch (cmap.Lookup(code, byteCount, text)) {
    case IUnicodeCMapObject::Lookup_Text:
        return text.Std();
    case IUnicodeCMapObject::Lookup_NoCharacter:
        return u"-";
    case IUnicodeCMapObject::Lookup_NotMapped:
        break;
    }
    return u"?";
}

// Lookup() takes the number of bytes of a code, from 1 to 4 here, where CodeToChar() knows only
// one or two. It also tells a code mapped to nothing from a code that is not mapped.
TEST(UnicodeCMapObject, ProgramsOfEveryWidthAsReadersReadThem)
{
    const struct {
        const char* program;
        std::uint32_t code;
        // The width of the code asked for, which may differ from the one in the program. <41>
        // answers 0x0041 in two bytes because the values are equal, while 0x4100 is another value
        // and stays unmapped.
        std::int32_t byteCount;
        std::u16string expected;
    } cases[] = {
        // Codes of three and four bytes.
        {"1 beginbfchar <E38182> <3042> endbfchar", 0xE38182, 3, u"\u3042"},
        {"1 beginbfrange <E38182> <E38184> <3042> endbfrange", 0xE38184, 3, u"\u3044"},
        {"1 beginbfchar <F0808081> <D83DDE00> endbfchar", 0xF0808081, 4, u"\U0001F600"},
        // A shorter source code matches the code's value, and a longer one.
        {"1 beginbfchar <41> <0051> endbfchar", 0x0041, 2, u"Q"},
        {"1 beginbfchar <0041> <0051> endbfchar", 0x41, 1, u"Q"},
        {"1 beginbfchar <41> <0051> endbfchar", 0x4100, 2, u"?"},
        // The last mapping of a code wins, over a range and over a text.
        {"1 beginbfchar <41> <0058> endbfchar 1 beginbfchar <41> <0059> endbfchar", 0x41, 1, u"Y"},
        {"1 beginbfrange <41> <43> <0061> endbfrange 1 beginbfchar <42> <0058> endbfchar", 0x42, 1, u"X"},
        {"1 beginbfrange <41> <43> <0061> endbfrange 1 beginbfchar <42> <0058> endbfchar", 0x43, 1, u"c"},
        {"1 beginbfchar <41> <00660069> endbfchar 1 beginbfchar <41> <0058> endbfchar", 0x41, 1, u"X"},
        {"1 beginbfchar <41> <0058> endbfchar 1 beginbfchar <41> <00660069> endbfchar", 0x41, 1, u"fi"},
        // <0000> and /.notdef: no character, also after a mapping.
        {"1 beginbfchar <42> <0000> endbfchar", 0x42, 1, u"-"},
        {"1 beginbfchar <42> /.notdef endbfchar", 0x42, 1, u"-"},
        {"1 beginbfchar <42> <0041> endbfchar 1 beginbfchar <42> <0000> endbfchar", 0x42, 1, u"-"},
        {"1 beginbfrange <20> <22> <0000> endbfrange", 0x20, 1, u"-"},
        // cid entries: their numbers are the Unicode values.
        {"1 begincidchar <0001> 36 endcidchar", 1, 2, u"$"},
        {"1 begincidrange <0002> <0003> 37 endcidrange", 3, 2, u"&"},
        // usecmap of a predefined UCS2 CMap answers the rest.
        {"/Adobe-Japan1-UCS2 usecmap 1 beginbfchar <0022> <005A> endbfchar", 0x22, 2, u"Z"},
        {"/Adobe-Japan1-UCS2 usecmap 1 beginbfchar <0022> <005A> endbfchar", 0x23, 2, u"B"},
        {"/No-Such-CMap usecmap", 0x23, 2, u"?"},
        // Blocks on one line and tokens that touch.
        {"1 begincodespacerange<00><FF>endcodespacerange 1 beginbfchar<41><0051>endbfchar", 0x41, 1, u"Q"},
    };
    // For the cid rows, the number counts on through the range: <0002> has 37, so <0003> has 38,
    // which is '&'. With usecmap the program's own entry goes first: 0x22 gives 'Z' from the
    // bfchar block, and 0x23 falls through to the named CMap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(LookedUp(*Loaded(c.program), c.code, c.byteCount), c.expected);
    }
    EXPECT_TRUE(Loaded("")->MapsNothing());
    // A code space alone only declares codes and maps none of them.
    EXPECT_TRUE(Loaded("1 begincodespacerange <00> <FF> endcodespacerange")->MapsNothing());
    // <0000> gives no character but is still an entry. A caller who takes MapsNothing() as a sign
    // to look elsewhere would not do so here.
    EXPECT_FALSE(Loaded("1 beginbfchar <42> <0000> endbfchar")->MapsNothing());
}

TEST(UnicodeCMapObject, WritingModeIsReadNotWritten)
{
    Tsl::CPtr<CUnicodeCMapObject> vertical = Loaded("/WMode 1 def 1 beginbfchar <01> <0041> endbfchar");
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_EQ(vertical->CodeToChar(1, false), u'A');
    // The header that is written is fixed and has no /WMode, so the writing mode is lost when a
    // vertical map goes out and is read again.
    EXPECT_EQ(Program(*vertical).find("WMode"), std::string::npos);
    Tsl::CPtr<CUnicodeCMapObject> horizontal = Loaded("/WMode 0 def");
    EXPECT_FALSE(horizontal->IsVertical());
}

// Supplies a document for the tests that need a real stream object. The tests above do without one
// and hand their programs straight to the map.
class UnicodeCMapStream : public ::testing::Test, public TypifiedTest::CTypifiedDocument {
protected:
    Tsl::CPtr<CTypifiedStreamImpl> NewStream()
    {
        // Each call takes a fresh object number, so two streams of one test never share an object.
        CPdfObject* object = AddObject(next++, values.Dictionary());
        return Factory()->CreateStream(object);
    }
    std::int32_t next = 10;
};

TEST_F(UnicodeCMapStream, WriteFillsTheStreamAndLoadReadsItOnce)
{
    Tsl::CPtr<CTypifiedStreamImpl> stream = NewStream();
    // Content from before, exactly eight bytes, so that the checks below can tell replacing from
    // appending.
    stream->Write("old data", 8);
    // Created by its registered name and used through the interface, unlike the maps above, which
    // are built directly from the class.
    Tsl::CPtr<IUnicodeCMapObject> writer =
        Tsl::CreateObject<IUnicodeCMapObject>(u"Varnet.IUnicodeCMapObject");
    ASSERT_TRUE(writer);
    writer->Attach(stream.Get());
    // Attaching is allowed once; a second call is an internal error even with the very same
    // stream.
    ValueTest::ExpectInternalError([&] { writer->Attach(stream.Get()); });
    writer->AddCharMapping(3, u'a', true);
    writer->AddTextMapping(4, u"st", true);
    writer->Write();
    writer->Write(); // each call replaces the data
    std::string data(static_cast<std::size_t>(stream->GetLength()), '\0');
    stream->Read(0, data.data(), static_cast<std::int32_t>(data.size()));
    // With a start position of 0, rfind() can match only at the beginning, so this asks whether
    // the data starts with the header.
    EXPECT_EQ(data.rfind(Prologue, 0), 0u);
    EXPECT_EQ(data.find("old data"), std::string::npos);

    // A second object starts without mappings, so what it answers can only come from the stream.
    Tsl::CPtr<IUnicodeCMapObject> reader =
        Tsl::CreateObject<IUnicodeCMapObject>(u"Varnet.IUnicodeCMapObject");
    reader->Attach(stream.Get());
    reader->Load();
    EXPECT_EQ(reader->CodeToChar(3, true), u'a');
    EXPECT_EQ(reader->CodeToText(4, true), Tsl::CUnicodeString(u"st"));
    // A second Load does nothing, also after the data changed.
    stream->SetLength(0);
    // Had this call read the stream again, it would have found it empty and 'a' would be gone.
    reader->Load();
    EXPECT_EQ(reader->CodeToChar(3, true), u'a');
    // Reading changed nothing.
    EXPECT_EQ(stream->GetLength(), 0);

    // A stream object without data: not loaded.
    Tsl::CPtr<CUnicodeCMapObject> unloaded(new CUnicodeCMapObject(NewStream().Get()));
    // A stream that holds no data is an ordinary case: Load() returns quietly and IsLoaded() stays
    // false. Calling Load() or Write() with no stream attached is a mistake of the caller and
    // raises an internal error.
    unloaded->Load();
    EXPECT_FALSE(unloaded->IsLoaded());
    Tsl::CPtr<CUnicodeCMapObject> unattached(new CUnicodeCMapObject());
    ValueTest::ExpectInternalError([&] { unattached->Load(); });
    ValueTest::ExpectInternalError([&] { unattached->Write(); });
}

} // namespace

namespace {

// Damaged programs load what they can and never raise anything.
TEST(UnicodeCMapObject, ARangeEndOfMoreBytesStopsAtTheLastCodeOfItsWidth)
{
    // <23> <267A>: one-byte codes from 0x23 to 0xFF, written back as one-byte codes.
    for (const char* block :
         {"1 beginbfrange <23> <267A> <0061> endbfrange", "1 begincidrange <23> <267A> 97 endcidrange"}) {
        SCOPED_TRACE(block);
        // The range sits between a code space and a later two-byte entry, so the test also sees
        // whether reading goes on behind it.
        Tsl::CPtr<CUnicodeCMapObject> cmap = Loaded(std::string("1 begincodespacerange <00> <FF> endcodespacerange\n") +
                                                    block + "\n1 beginbfchar <0100> <0042> endbfchar");
        // The overlong end is cut back to 0xFF and does not count as damage, which is why the
        // bfchar block that follows is still read.
        EXPECT_FALSE(cmap->IsDamaged());
        EXPECT_EQ(LookedUp(*cmap, 0x23, 1), u"a");
        // The last one-byte code: 0xFF - 0x23 is 0xDC, and 0x61 + 0xDC gives U+013D.
        EXPECT_EQ(LookedUp(*cmap, 0xFF, 1), std::u16string(1, static_cast<char16_t>(0x61 + 0xFF - 0x23)));
        EXPECT_EQ(LookedUp(*cmap, 0x100, 2), u"B");
        std::string program;
        ASSERT_NO_THROW(program = Program(*cmap));
        // The range read as one piece is written in parts. From <23> with 0x61 the low byte of the
        // value reaches FF at code 0xC1, since 0xC1 - 0x23 is 0x9E and 0x61 + 0x9E is 0xFF; the
        // next part has to start at <C2>.
        EXPECT_NE(program.find("<23> <C1> <0061>"), std::string::npos) << program;
    }
}

TEST(UnicodeCMapObject, DamagedProgramsLoad)
{
    // A valid program that touches many paths at once: codes of both widths, a text, an array, a
    // surrogate pair as the start of a range, and the writing mode. Damaged copies of it therefore
    // hit the parser in many different places.
    const std::string good = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /WMode 1 def\n"
                             "2 beginbfchar <01> <0041> <0002> <00660069> endbfchar\n"
                             "3 beginbfrange <10> <12> [<0061> <0062> <0063>] <0020> <0030> <D83DDE00>\n"
                             "<40> <4f> <0041> endbfrange endcmap";
    for (const std::string& program : QuillonTest::DamagedCopies(good, "<>[] ()/0f", 777, 400)) {
        SCOPED_TRACE(program);
        Tsl::CPtr<CUnicodeCMapObject> cmap;
        EXPECT_NO_THROW(cmap = Loaded(program));
        // Ends the test if the load threw and left the pointer empty, before it is used below.
        ASSERT_TRUE(cmap);
        EXPECT_TRUE(cmap->IsLoaded());
        // Whatever codes and texts the damage left in the map, writing them out must not throw
        // either.
        EXPECT_NO_THROW(cmap->BuildProgram());
    }
}

} // namespace
