// Predefined CMaps: lookups of the model, the source-text parser, the archive
// form and the on-disk cache, over small CMap texts written by the tests.
#include "Fonts/PdfCMap.h"
#include "Fonts/PdfCMapCache.h"
#include "Objects/Mutex.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include "DamagedTextSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Quillon;
namespace fs = std::filesystem;

// A creator over texts held in memory, for the parser's usecmap.
class CTextCreator final : public IPdfCMapCreator {
public:
    // Source text by CMap name, filled by the test, and beside it the CMaps already parsed. The
    // second map holds a reference to each CMap, so the plain pointers that GetCMap returns stay
    // valid as long as the creator lives.
    std::map<std::string, std::string> texts;
    std::map<std::string, Tsl::CPtr<CPdfCMap>> built;

    // Answers from the built CMaps first and parses a text on its first request. An entry is added
    // only after its parse has succeeded, so a corrupted text leaves nothing behind. For the same
    // reason the texts must not name each other in a circle, as the lookup would go round without
    // end.
    IPdfCMap* GetCMap(const Tsl::CString& name) override
    {
        auto found = built.find(name.Std());
        if (found != built.end())
            return found->second.Get();
        auto text = texts.find(name.Std());
        if (text == texts.end())
            Tsl::GenerateCheck(Tsl::ERR_FILE, name.ToUnicode());
        // The creator passes itself on, so a usecmap inside this text is looked up among the same
        // texts.
        Tsl::CPtr<CPdfCMap> cmap(new CPdfCMap(name, this));
        cmap->ParseSourceText(text->second.data(), text->second.size(), name.ToUnicode());
        built[name.Std()] = cmap;
        return cmap.Get();
    }
};

// Without a creator a text with usecmap cannot be resolved and counts as corrupted. The tests that
// need a parent pass their own creator.
Tsl::CPtr<CPdfCMap> Parse(const std::string& text, IPdfCMapCreator* creator = nullptr)
{
    Tsl::CPtr<CPdfCMap> cmap(new CPdfCMap("Test", creator));
    cmap->ParseSourceText(text.data(), text.size(), u"Test");
    return cmap;
}

// The error identifier that parsing the text raises, empty for none.
std::string ParseError(const std::string& text, IPdfCMapCreator* creator = nullptr)
{
    // Only check exceptions are turned into an identifier; anything else passes through and fails
    // the test. They are thrown as pointers, and the identifier is copied into the returned string
    // before the holder goes out of scope.
    try {
        Parse(text, creator);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return e->GetError().GetId();
    }
    return {};
}

const std::string Header = "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n"
                           "/CIDSystemInfo 3 dict dup begin\n  /Registry (Adobe) def\n  /Ordering (Japan1) def\n"
                           "  /Supplement 6 def\nend def\n";

TEST(PdfCMap, SingleMappingsWinOverRangesAndGapsAreNotFound)
{
    // A range gives first value plus distance from its low code: 0x7E lies 0x5E above 0x20, so its
    // CID is 0x5E + 1 = 0x5F. By its range 0x8150 would be 633 + 16 = 649, but the line with equal
    // bounds gives 9.
    Tsl::CPtr<CPdfCMap> cmap = Parse(Header +
                                     "2 begincodespacerange\n<00> <80>\n<8140> <FEFE>\nendcodespacerange\n"
                                     "3 begincidrange\n<20> <7e> 1\n<8140> <817e> 633\n<8150> <8150> 9\n"
                                     "endcidrange\n1 begincidchar\n<25> 500\nendcidchar\n");
    EXPECT_EQ(cmap->GetRegistry(), "Adobe");
    EXPECT_EQ(cmap->GetOrdering(), "Japan1");
    EXPECT_EQ(cmap->GetSupplement(), "6");
    // -1 stands for a program without /CIDCount.
    EXPECT_EQ(cmap->GetCIDCount(), -1);
    EXPECT_EQ(cmap->CodeToCID(0x20), 1);
    EXPECT_EQ(cmap->CodeToCID(0x7E), 0x5F);
    EXPECT_EQ(cmap->CodeToCID(0x25), 500);   // the cidchar line beats the range
    EXPECT_EQ(cmap->CodeToCID(0x8150), 9);   // equal bounds: a single mapping
    EXPECT_EQ(cmap->CodeToCID(0x8141), 634);
    EXPECT_EQ(cmap->CodeToCID(0x1F), -1);    // below the first range
    EXPECT_EQ(cmap->CodeToCID(0x100), -1);   // between the ranges
    EXPECT_EQ(cmap->CodeToCID(0x817F), -1);  // above the last
    // Three range lines but two ranges: the one with equal bounds is stored among the single
    // mappings.
    EXPECT_EQ(cmap->GetValueRanges().size(), 2u);
    EXPECT_EQ(cmap->CIDToCode(634), 0x8141);
    EXPECT_EQ(cmap->CIDToCode(500), 0x25);
    // The way back through a range: CID 5 is 4 above the range's first value 1, so the code is
    // 0x20 + 4 = 0x24.
    EXPECT_EQ(cmap->CIDToCode(5), 0x24);
    EXPECT_EQ(cmap->CIDToCode(99999), -1);
    ASSERT_EQ(cmap->GetCodeSpaceRanges().size(), 2u);
    EXPECT_EQ(cmap->GetCodeSpaceRanges()[0].byteCount, 1);
    EXPECT_EQ(cmap->GetCodeSpaceRanges()[1].byteCount, 2);
    // The byte count is part of the question. The value 0x20 is a code when read from one byte,
    // but the two bytes 00 20 lie in no two-byte range.
    EXPECT_TRUE(cmap->IsInCodeSpace(0x20, 1));
    EXPECT_FALSE(cmap->IsInCodeSpace(0x20, 2));
    EXPECT_TRUE(cmap->IsInCodeSpace(0x8140, 2));
}

TEST(PdfCMap, TheLaterOfTwoSingleMappingsOfACodeIsFound)
{
    // As pdftotext and mutool read a program: its later definition of a code
    // replaces the earlier.
    Tsl::CPtr<CPdfCMap> cmap = Parse("1 begincidchar\n<41> 7\nendcidchar\n1 begincidchar\n<41> 8\nendcidchar\n"
                                     "1 beginbfchar\n<42> <0009>\nendbfchar\n");
    EXPECT_EQ(cmap->CodeToCID(0x41), 8);
    // 7 is no value of the CMap any more.
    EXPECT_EQ(cmap->CIDToCode(7), -1);
    // Lookups by value and the collected sets have to follow the replacement too. If the earlier
    // mapping were merely hidden from CodeToCID, CID 7 would still lead to code 0x41.
    EXPECT_EQ(cmap->CIDToCode(8), 0x41);
    Tsl::CUnicodeSet codes;
    Tsl::CUnicodeSet values;
    cmap->GetCodeSets(codes, values);
    EXPECT_FALSE(values.Contains(7));
    EXPECT_TRUE(values.Contains(8));
    EXPECT_TRUE(values.Contains(9));
    // The same in an embedded program, and over the CMap usecmap names:
    // UniJIS-UCS2-H maps <0041> to CID 34.
    const Tsl::CPtr<IPdfCMapCreator> creator = Tsl::CreateObject<IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
    Tsl::CPtr<CPdfCMap> embedded(new CPdfCMap(Tsl::CString("embedded"), creator.Get()));
    // Several entries stand on one line here, and the block keywords share the line with them.
    // ParseEmbeddedProgram has to take such a layout, whereas ParseSourceText goes by lines.
    const std::string program = "/UniJIS-UCS2-H usecmap\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "2 begincidchar <0042> 700 <0042> 701 endcidchar\n"
                                "1 begincidchar <0041> 999 endcidchar\n";
    EXPECT_TRUE(embedded->ParseEmbeddedProgram(reinterpret_cast<const std::uint8_t*>(program.data()), program.size()));
    ASSERT_NE(embedded->GetParent(), nullptr);
    EXPECT_EQ(embedded->GetParent()->CodeToCID(0x41), 34);
    // The program's own mapping wins over the parent's 34 for the same code. Code 0x43 has no
    // mapping of its own and falls through to the parent.
    EXPECT_EQ(embedded->CodeToCID(0x41), 999);
    EXPECT_EQ(embedded->CodeToCID(0x42), 701);
    EXPECT_EQ(embedded->CodeToCID(0x43), embedded->GetParent()->CodeToCID(0x43));
}

TEST(PdfCMap, CodesAreCutByTheCodeSpace)
{
    // Identity-H: two-byte codes only, so 30 42 is one code.
    Tsl::CPtr<CPdfCMap> identity = Parse("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                                         "1 begincidrange\n<0000> <ffff> 0\nendcidrange\n");
    const std::uint8_t text[] = {0x30, 0x42, 0x00, 0x41};
    std::int32_t cid = 0;
    // The return value is the number of bytes used, by which a caller moves on through the text.
    // The high byte comes first, so 30 42 is the code 0x3042.
    EXPECT_EQ(identity->ReadCID(text, 4, cid), 2u);
    EXPECT_EQ(cid, 0x3042);
    EXPECT_EQ(identity->ReadCID(text + 2, 2, cid), 2u);
    EXPECT_EQ(cid, 0x41);
    // A lone last byte is a code of one byte outside the codespace.
    EXPECT_EQ(identity->ReadCID(text, 1, cid), 1u);
    EXPECT_EQ(cid, -1);

    // Mixed one- and two-byte codes (Shift-JIS like).
    Tsl::CPtr<CPdfCMap> mixed = Parse("2 begincodespacerange\n<00> <80>\n<8140> <9ffc>\nendcodespacerange\n"
                                      "2 begincidrange\n<20> <7e> 1\n<8140> <817e> 633\nendcidrange\n");
    // Cut as 41, 81 41, 42. The first byte decides: 0x41 lies in the one-byte range up to 0x80,
    // while 0x81 needs a second byte and gives code 0x8141, CID 633 + 1 = 634.
    const std::uint8_t sjis[] = {0x41, 0x81, 0x41, 0x42};
    std::int32_t code = 0;
    bool inSpace = false;
    EXPECT_EQ(mixed->ReadCode(sjis, 4, code, inSpace), 1u);
    EXPECT_EQ(code, 0x41);
    EXPECT_TRUE(inSpace);
    EXPECT_EQ(mixed->ReadCID(sjis + 1, 3, cid), 2u);
    EXPECT_EQ(cid, 634);
    EXPECT_EQ(mixed->ReadCID(sjis + 3, 1, cid), 1u);
    EXPECT_EQ(cid, 0x42 - 0x20 + 1);
    // Bytes that no range holds move on by the shortest byte count.
    const std::uint8_t outside[] = {0xFF, 0xFF};
    // The shortest range has one byte, so of two bytes outside the codespace just the first is
    // skipped and the second gets its own chance to start a code.
    EXPECT_EQ(mixed->ReadCode(outside, 2, code, inSpace), 1u);
    EXPECT_FALSE(inSpace);
}

TEST(PdfCMap, DestinationsBeyondTheBasicPlaneAreKept)
{
    Tsl::CPtr<CPdfCMap> cmap = Parse("3 beginbfchar\n<0001> <d840dc0b>\n<0002> <0030fe00>\n<0003> <00410042>\n"
                                     "endbfchar\n1 beginbfrange\n<0010> <0012> <d83dde00>\nendbfrange\n"
                                     "1 beginbfchar\n<0004> <123456789>\nendbfchar\n");
    // The destination is UTF-16, and D840 DC0B is a surrogate pair: 0x10000 + 0x40 * 0x400 + 0x0B
    // = 0x2000B. Of a destination with several characters the first is kept, so <00410042> gives
    // 0x41.
    EXPECT_EQ(cmap->CodeToCID(1), 0x2000B);
    EXPECT_EQ(cmap->CodeToCID(2), 0x30); // a digit with its variation selector: the digit
    EXPECT_EQ(cmap->CodeToCID(3), 0x41);
    // The range starts at D83D DE00, which is U+1F600, and code 0x11 is its second. The distance
    // is added to the decoded character and not to the digits as they were written.
    EXPECT_EQ(cmap->CodeToCID(0x11), 0x1F601);
    // A destination that cannot be read drops this one mapping and leaves the rest of the text
    // valid.
    EXPECT_EQ(cmap->CodeToCID(4), -1); // nine digits are no text
    Tsl::CUnicodeSet codes;
    Tsl::CUnicodeSet values;
    cmap->GetCodeSets(codes, values);
    EXPECT_TRUE(values.Contains(0x30));
    EXPECT_FALSE(values.Contains(0x000B)); // no reduced form of U+2000B
    EXPECT_TRUE(codes.Contains(1));
}

TEST(PdfCMap, MalformedTextIsCorrupted)
{
    // The source parser is strict about lines. Inside a block each line has to be an entry, so an
    // empty line or a line with only a comment corrupts the text, while a comment behind an entry
    // and an empty line between blocks are allowed. A missing endcmap does no harm, but a block
    // that is not closed does.
    const struct {
        const char* text;
        bool corrupted;
    } cases[] = {
        {"/CIDCount 10 def\n/CIDCount 10 def\n", true},
        {"/CIDCount x def\n", true},
        {"1 begincidrange\n<20> <30> 1\n\n<40> <50> 2\nendcidrange\n", true}, // empty line inside
        {"1 begincidrange\n<20> <30> 1\n% note\nendcidrange\n", true},
        {"1 begincidrange\n<20> <30> 1\nendcidrange\n\n1 begincidrange\n<40> <50> 2\nendcidrange\n", false},
        {"1 begincidrange\n<30> <20> 1\nendcidrange\n", true},       // first above last
        {"1 begincidrange\n<20> <30> one\nendcidrange\n", true},
        {"1 begincidrange\n<2g> <30> 1\nendcidrange\n", true},
        {"1 begincidrange\n<20> <30> 1\n", true},                    // ends inside a block
        {"1 begincidrange\n<20> <30> 1\nendcidrange\n", false},      // no endcmap is fine
        {"1 beginbfrange\n<0030> <0020> <12345>\nendbfrange\n", false}, // dropped before the order check
        {"1 beginbfrange\n<10000> <10001> <0041>\nendbfrange\n", true},
        {"1 beginbfchar\n<20>\nendbfchar\n", true},
        {"/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\nx\nend def\n", true},
        {"/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n", true},
        {"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> def\nx\n", false},
        {"1 begincidrange\n<20> <30> 1 % a comment after a line\nendcidrange\n", false},
        {"/Parent usecmap\n", true}, // no creator
        {"Parent usecmap\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty identifier means that the parse raised nothing, so each row checks either the
        // one expected error or a clean read.
        EXPECT_EQ(ParseError(c.text), c.corrupted ? "ERR_QUILLON_CMAP_CORRUPTED" : "");
    }
}

TEST(PdfCMap, CodeSpaceLinesAndSystemInfoOnOneLine)
{
    // The system info may stand on one line between << and >> as well as on lines of its own. A
    // codespace line holds one range: the line with four codes is passed over without an error,
    // and only <A1A1> <FEFE> is stored.
    Tsl::CPtr<CPdfCMap> cmap =
        Parse("/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> def\n"
              "2 begincodespacerange\n<00> <80> <8140> <FEFE>\n<A1A1> <FEFE>\nendcodespacerange\n/CIDCount 30000 def\n");
    EXPECT_EQ(cmap->GetOrdering(), "GB1");
    EXPECT_EQ(cmap->GetSupplement(), "2");
    EXPECT_EQ(cmap->GetCIDCount(), 30000);
    // A line with two ranges is skipped.
    ASSERT_EQ(cmap->GetCodeSpaceRanges().size(), 1u);
    EXPECT_EQ(cmap->GetCodeSpaceRanges()[0].low, 0xA1A1);
}

TEST(PdfCMap, TheParentIsConsultedButNotItsTexts)
{
    CTextCreator creator;
    creator.texts["Parent"] = Header + "/CIDCount 20 def\n1 begincodespacerange\n<00> <ff>\nendcodespacerange\n"
                                       "1 begincidrange\n<20> <2f> 100\nendcidrange\n";
    // The child has just the codes 0x30 to 0x3F and no codespace of its own. Code 0x21 is
    // therefore answered by the parent, as 100 + 1 = 101, and so is the question whether 0x41 is
    // in the codespace.
    Tsl::CPtr<CPdfCMap> child = Parse("/Parent usecmap\n1 begincidrange\n<30> <3f> 200\nendcidrange\n", &creator);
    EXPECT_EQ(child->GetParentName(), "Parent");
    EXPECT_EQ(child->CodeToCID(0x21), 101);
    EXPECT_EQ(child->CodeToCID(0x31), 201);
    EXPECT_EQ(child->CIDToCode(101), 0x21);
    EXPECT_TRUE(child->IsInCodeSpace(0x41, 1));
    // Registry and CID count describe one program and are not taken from the parent, though the
    // parent's text has both.
    EXPECT_EQ(child->GetRegistry(), "");
    EXPECT_EQ(child->GetCIDCount(), -1);
    Tsl::CUnicodeSet codes;
    Tsl::CUnicodeSet values;
    // A code that neither CMap has, put in beforehand, shows that GetCodeSets adds to the sets it
    // is given.
    codes.Add(0x7777);
    child->GetCodeSets(codes, values);
    EXPECT_TRUE(codes.Contains(0x7777)); // extended, not cleared
    EXPECT_TRUE(codes.Contains(0x20));
    EXPECT_TRUE(codes.Contains(0x3F));
    EXPECT_TRUE(values.Contains(100));
    EXPECT_TRUE(values.Contains(215));
    // 16 codes of the parent, 16 of the child and the one put in before make 33.
    EXPECT_EQ(codes.GetCount(), 33u);
    // A second usecmap is corrupted text.
    EXPECT_EQ(ParseError("/Parent usecmap\n/Parent usecmap\n", &creator), "ERR_QUILLON_CMAP_CORRUPTED");
}

// The archive lives in an inner block and is closed there, so all its bytes are in the file before
// they are read. The result is a copy because the file ends with this function.
std::vector<unsigned char> Store(CPdfCMap& cmap)
{
    Tsl::CMemoryFile file;
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        cmap.Serialize(archive);
        archive.Close();
    }
    return std::vector<unsigned char>(file.GetData(), file.GetData() + file.GetLength());
}

// The same Serialize reads and writes, and the mode of the archive decides which. Callers pass a
// CMap that was just made, so what it answers afterwards comes from the archive or its parent.
void LoadInto(CPdfCMap& cmap, const std::vector<unsigned char>& bytes)
{
    Tsl::CMemoryFile file(bytes.data(), static_cast<std::int64_t>(bytes.size()), u"archive");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    cmap.Serialize(archive);
}

TEST(PdfCMap, TheArchiveFormGivesEqualLookups)
{
    CTextCreator creator;
    creator.texts["Parent"] = "1 begincidrange\n<20> <2f> 100\nendcidrange\n";
    Tsl::CPtr<CPdfCMap> source = Parse(Header + "/Parent usecmap\n/CIDCount 9 def\n1 begincodespacerange\n<00> <ff>\n"
                                                "endcodespacerange\n1 begincidrange\n<30> <3f> 200\nendcidrange\n"
                                                "1 begincidchar\n<40> 7\nendcidchar\n",
                                       &creator);
    const std::vector<unsigned char> bytes = Store(*source);
    // The archive holds the parent by name, so the loading CMap needs a creator that knows this
    // name. With the same creator both CMaps end up with the very same parent object, which is
    // compared below.
    Tsl::CPtr<CPdfCMap> loaded(new CPdfCMap("Test", &creator));
    LoadInto(*loaded, bytes);
    // The codes up to 0x4F cover the parent's range, the child's range, the single mapping at 0x40
    // and the gaps around them.
    for (std::int32_t code = 0; code < 0x50; ++code)
        EXPECT_EQ(loaded->CodeToCID(code), source->CodeToCID(code)) << code;
    EXPECT_EQ(loaded->GetCIDCount(), 9);
    EXPECT_EQ(loaded->GetOrdering(), "Japan1");
    EXPECT_TRUE(loaded->IsInCodeSpace(0x41, 1));
    EXPECT_EQ(loaded->GetParent(), source->GetParent());

    // Version 1: no codespace ranges (and no writing mode).
    std::vector<unsigned char> version1 = Store(*Parse("1 begincidchar\n<40> 7\nendcidchar\n"));
    ASSERT_EQ(version1[0], 3);
    version1[0] = 1;
    // The last 8 bytes are the count of codespace ranges and the writing mode, 4 bytes each. The
    // cut fits only because this text has no codespace range; otherwise the ranges themselves
    // would also have to go.
    version1.resize(version1.size() - 8);
    Tsl::CPtr<CPdfCMap> old(new CPdfCMap("Old", nullptr));
    LoadInto(*old, version1);
    EXPECT_EQ(old->CodeToCID(0x40), 7);
    EXPECT_TRUE(old->GetCodeSpaceRanges().empty());

    // Damage: negative and huge counts, a cut archive, a parent without creator.
    const auto archiveError = [](const std::vector<unsigned char>& damaged, IPdfCMapCreator* with) {
        Tsl::CPtr<CPdfCMap> target(new CPdfCMap("Damaged", with));
        try {
            LoadInto(*target, damaged);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            return std::string(e->GetError().GetId());
        }
        return std::string();
    };
    std::vector<unsigned char> plain = Store(*Parse("1 begincidrange\n<30> <3f> 200\nendcidrange\n"));
    // version, parent name (empty), flag, CID count: the single count at 7.
    std::vector<unsigned char> negative = plain;
    // Four bytes 0xFF make the count -1.
    negative[7] = negative[8] = negative[9] = negative[10] = 0xFF;
    EXPECT_EQ(archiveError(negative, nullptr), std::string(Tsl::ERR_BAD_ARCHIVE.GetId()));
    std::vector<unsigned char> huge = plain;
    // The lowest byte comes first, so this count is 0x0FFFFFFF, more than 268 million. It is
    // positive, so it passes a check for negative numbers, but the few bytes of the archive cannot
    // hold that many entries.
    huge[7] = huge[8] = huge[9] = 0xFF;
    huge[10] = 0x0F;
    EXPECT_EQ(archiveError(huge, nullptr), std::string(Tsl::ERR_BAD_ARCHIVE.GetId()));
    // Twelve bytes end just one byte after the count at 7 to 10, in the middle of what follows.
    std::vector<unsigned char> cut(plain.begin(), plain.begin() + 12);
    EXPECT_EQ(archiveError(cut, nullptr), std::string(Tsl::ERR_BAD_ARCHIVE.GetId()));
    // This archive is sound but names a parent, and without a creator the parent cannot be found.
    // Loading has to fail, since a CMap without its parent would answer wrongly for the parent's
    // codes.
    EXPECT_EQ(archiveError(bytes, nullptr), std::string(Tsl::ERR_BAD_ARCHIVE.GetId()));
}

// The writing mode is the last /WMode of the program; a program without one
// writes vertically when its name ends in -V. It survives the archive form;
// an archive of version 2, which has no place for it, gives the name's.
TEST(PdfCMap, TheWritingModeIsTheProgramsOrTheNames)
{
    struct TCase {
        const char* name;
        const char* text;
        bool vertical;
    };
    // The /WMode of the program beats the name in both directions, and of two the last counts.
    // Without one the name must end in exactly "-V": "Some-HV" does not.
    const TCase cases[] = {
        {"Some-H", "/WMode 1 def\n", true},     {"Some-V", "/WMode 0 def\n", false},
        {"Some-V", "", true},                   {"Some-H", "", false},
        {"V", "/WMode 1 def\n", true},          {"Some-V", "/WMode 1 def\n/WMode 0 def\n", false},
        {"Some-HV", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        const std::string text = Header + c.text + "1 begincidchar\n<40> 7\nendcidchar\n";
        Tsl::CPtr<CPdfCMap> cmap(new CPdfCMap(c.name, nullptr));
        cmap->ParseSourceText(text.data(), text.size(), u"Test");
        EXPECT_EQ(cmap->IsVertical(), c.vertical);
        EXPECT_EQ(cmap->CodeToCID(0x40), 7);
        const std::vector<unsigned char> bytes = Store(*cmap);
        Tsl::CPtr<CPdfCMap> loaded(new CPdfCMap(c.name, nullptr));
        LoadInto(*loaded, bytes);
        EXPECT_EQ(loaded->IsVertical(), c.vertical);
        // Version 2: the mode is the name's.
        std::vector<unsigned char> version2 = bytes;
        // Turned into a version 2 archive by its version byte and by cutting off the writing mode,
        // the last 4 bytes.
        version2[0] = 2;
        version2.resize(version2.size() - 4);
        Tsl::CPtr<CPdfCMap> old(new CPdfCMap(c.name, nullptr));
        LoadInto(*old, version2);
        // What the program said is lost in version 2. "Some-H" with /WMode 1 is vertical when
        // parsed and when loaded from the current form, but horizontal from this one.
        EXPECT_EQ(old->IsVertical(), std::string(c.name).ends_with("-V"));
        EXPECT_EQ(old->CodeToCID(0x40), 7);
    }
    // A parent's mode is not the child's.
    CTextCreator creator;
    creator.texts["Parent-H"] = "/WMode 1 def\n1 begincidrange\n<20> <2f> 100\nendcidrange\n";
    // Parse names the child "Test", which does not end in -V, so the parent's mode would be the
    // only source for a vertical answer.
    EXPECT_FALSE(Parse("/Parent-H usecmap\n", &creator)->IsVertical());
    // An embedded program says it the same way.
    const std::string program = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /WMode 1 def endcmap";
    Tsl::CPtr<CPdfCMap> embedded(new CPdfCMap("embedded", nullptr));
    EXPECT_TRUE(embedded->ParseEmbeddedProgram(reinterpret_cast<const std::uint8_t*>(program.data()), program.size()));
    EXPECT_TRUE(embedded->IsVertical());
}

// ---------------------------------------------------------------------------
// The cache, over CMap texts of a folder of the test's own, with
// XDG_CACHE_HOME pointed at a temporary folder.

class PdfCMapCacheTest : public ::testing::Test {
protected:
    // Gives each test an empty cache and its own sources. Source folder, mutex timeout and
    // environment belong to the whole process, so everything set here or in a test has to be put
    // back by TearDown.
    void SetUp() override
    {
        // mkdtemp writes the chosen name into this array, so it must be a writable copy and not a
        // pointer to the literal.
        char pattern[] = "/tmp/quillon-cmap-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "source" / "Adobe-Test");
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // that getenv returned. The flag is kept apart because a variable that is set but empty is
        // not the same as one that is not set.
        const char* previous = std::getenv("XDG_CACHE_HOME");
        hadCache = previous != nullptr;
        if (previous)
            savedCache = previous;
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        CPdfCMapCache::SetSourceFolder(Tsl::CUnicodeString::FromUtf8((root / "source").string()));
        // Base-H lies in a subfolder and the others directly in the source folder, yet all are
        // requested by their bare names, so the cache has to search below the folder.
        WriteSource("Adobe-Test/Base-H", Header + "1 begincodespacerange\n<00> <ff>\nendcodespacerange\n"
                                                   "1 begincidrange\n<20> <7e> 1\nendcidrange\n");
        WriteSource("Child-H", "/Base-H usecmap\n1 begincidchar\n<41> 900\nendcidchar\n");
        // Two CMaps that name each other as parent, for the test of loops.
        WriteSource("Loop-A", "/Loop-B usecmap\n");
        WriteSource("Loop-B", "/Loop-A usecmap\n");
        // The range line lacks its first CID, which makes the text corrupted.
        WriteSource("Broken-H", "1 begincidrange\n<20> <7e>\nendcidrange\n");
    }
    void TearDown() override
    {
        CPdfCMapCache::SetSourceFolder({});
        CPdfCMapCache::SetMutexTimeout(CPdfCMapCache::DefaultMutexTimeoutMilliseconds);
        if (hadCache)
            setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // fail a test that has passed.
        std::error_code error;
        fs::remove_all(root, error);
    }
    void WriteSource(const std::string& name, const std::string& text)
    {
        std::ofstream(root / "source" / name, std::ios::binary) << text;
    }
    // Cache files lie side by side under the bare CMap name, wherever the source was:
    // Adobe-Test/Base-H becomes Base-H.cmapdata.
    fs::path CacheFile(const std::string& name) const { return root / "cache" / "VarnetCache" / (name + ".cmapdata"); }
    static std::string ErrorOf(CPdfCMapCache& cache, const char* name)
    {
        try {
            cache.GetCMap(name);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            return e->GetError().GetId();
        }
        return {};
    }

    fs::path root;
    bool hadCache = false;
    std::string savedCache;
};

TEST_F(PdfCMapCacheTest, TheFirstRequestParsesAndWritesTheNextProcessLoads)
{
    Tsl::CPtr<CPdfCMapCache> first(new CPdfCMapCache());
    IPdfCMap* child = first->GetCMap("Child-H");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->CodeToCID(0x41), 900);
    // 0x42 is not in Child-H itself. The parent's range gives 0x42 - 0x20 + 1 = 0x23.
    EXPECT_EQ(child->CodeToCID(0x42), 0x23);
    // A repeated request returns the same object, and the counts below show that it was neither
    // parsed nor written again.
    EXPECT_EQ(first->GetCMap("Child-H"), child);
    EXPECT_EQ(first->GetStatistics().sourceParses, 2); // the parent too
    EXPECT_EQ(first->GetStatistics().cacheWrites, 2);
    ASSERT_TRUE(fs::exists(CacheFile("Child-H")));
    ASSERT_TRUE(fs::exists(CacheFile("Base-H")));
    struct stat info {};
    ASSERT_EQ(stat((root / "cache" / "VarnetCache").c_str(), &info), 0);
    // The cache folder is open to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // No temporary file is left.
    std::size_t files = 0;
    // Any other extension would be a temporary file that was not renamed or removed. The count
    // shows that there is one file for the child and one for its parent.
    for (const auto& entry : fs::directory_iterator(root / "cache" / "VarnetCache")) {
        EXPECT_EQ(entry.path().extension(), ".cmapdata");
        ++files;
    }
    EXPECT_EQ(files, 2u);
    // The cache file starts with the magic numbers.
    std::ifstream stream(CacheFile("Child-H"), std::ios::binary);
    unsigned char magic[8] = {};
    stream.read(reinterpret_cast<char*>(magic), 8);
    const unsigned char expected[8] = {0x08, 0x40, 0xA6, 0x32, 0x66, 0x7D, 0x07, 0x68};
    EXPECT_EQ(std::memcmp(magic, expected, 8), 0);

    // A second cache (another process) loads both files without parsing.
    Tsl::CPtr<CPdfCMapCache> second(new CPdfCMapCache());
    // A new cache object has nothing in memory, so it must go to the files. Loading the child
    // brings in the parent as well, hence two loads for one request.
    IPdfCMap* again = second->GetCMap("Child-H");
    EXPECT_EQ(second->GetStatistics().sourceParses, 0);
    EXPECT_EQ(second->GetStatistics().cacheLoads, 2);
    for (std::int32_t code = 0; code < 0x100; ++code)
        EXPECT_EQ(again->CodeToCID(code), child->CodeToCID(code)) << code;
    EXPECT_EQ(again->GetRegistry(), "");
    EXPECT_EQ(second->GetCMap("Base-H")->GetRegistry(), "Adobe");
}

TEST_F(PdfCMapCacheTest, DamagedOrStaleFilesAreRebuilt)
{
    {
        // Writes the cache file that the rest of the test damages. This cache is gone before that
        // begins, and each later check uses a new one, so that no answer can come from memory.
        Tsl::CPtr<CPdfCMapCache> cache(new CPdfCMapCache());
        cache->GetCMap("Base-H");
    }
    std::ifstream in(CacheFile("Base-H"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 60u);
    // Puts the given bytes in place of the cache file and requests the CMap. The lookups must be
    // right in either case; the result tells whether the file was refused, which shows as one
    // parse and one write.
    const auto rebuiltFrom = [&](const std::string& bytes) {
        std::ofstream(CacheFile("Base-H"), std::ios::binary | std::ios::trunc) << bytes;
        Tsl::CPtr<CPdfCMapCache> cache(new CPdfCMapCache());
        IPdfCMap* cmap = cache->GetCMap("Base-H");
        EXPECT_EQ(cmap->CodeToCID(0x21), 2);
        EXPECT_TRUE(cmap->IsInCodeSpace(0x21, 1));
        return cache->GetStatistics().sourceParses == 1 && cache->GetStatistics().cacheWrites == 1;
    };
    std::string wrongMagic = good;
    wrongMagic[0] = 0x09;
    EXPECT_TRUE(rebuiltFrom(wrongMagic));
    EXPECT_TRUE(rebuiltFrom(good.substr(0, 5)));
    EXPECT_TRUE(rebuiltFrom(good.substr(0, 70))); // cut after the header
    std::string flipped = good;
    // One changed bit near the end leaves the header as it was, so the damage has to be found
    // through the content.
    flipped[flipped.size() - 3] ^= 0x40; // the checksum no longer fits
    EXPECT_TRUE(rebuiltFrom(flipped));
    EXPECT_FALSE(rebuiltFrom(good)); // the rebuilt file is good again: loaded
    // A source that changed makes the file stale.
    WriteSource("Adobe-Test/Base-H", Header + "1 begincodespacerange\n<00> <ff>\nendcodespacerange\n"
                                               "1 begincidrange\n<20> <7e> 1\nendcidrange\n% changed\n");
    // The same bytes that were loaded just before are refused now. The added comment changes no
    // mapping, so what decides is the source file and not the CMap it describes.
    EXPECT_TRUE(rebuiltFrom(good));
}

TEST_F(PdfCMapCacheTest, BadNamesLoopsAndMissingSourcesFailAndAddNothing)
{
    Tsl::CPtr<CPdfCMapCache> cache(new CPdfCMapCache());
    // Names that would lead out of the source folder get the same error as a missing file.
    EXPECT_EQ(ErrorOf(*cache, "..\\x"), std::string(Tsl::ERR_FILE.GetId()));
    EXPECT_EQ(ErrorOf(*cache, "../x"), std::string(Tsl::ERR_FILE.GetId()));
    EXPECT_EQ(ErrorOf(*cache, ".."), std::string(Tsl::ERR_FILE.GetId()));
    EXPECT_EQ(ErrorOf(*cache, "Missing-H"), std::string(Tsl::ERR_FILE.GetId()));
    // Failing requests are made twice: the second must give the same error, not a half-built CMap
    // that the first one left in the cache. For Loop-A it also shows that the mark of a CMap under
    // construction, if set, does not change the answer.
    EXPECT_EQ(ErrorOf(*cache, "Missing-H"), std::string(Tsl::ERR_FILE.GetId()));
    EXPECT_EQ(ErrorOf(*cache, "Loop-A"), "ERR_QUILLON_CMAP_CORRUPTED");
    EXPECT_EQ(ErrorOf(*cache, "Loop-A"), "ERR_QUILLON_CMAP_CORRUPTED");
    EXPECT_EQ(ErrorOf(*cache, "Broken-H"), "ERR_QUILLON_CMAP_CORRUPTED");
    EXPECT_FALSE(fs::exists(CacheFile("Broken-H")));
    EXPECT_FALSE(fs::exists(CacheFile("Loop-A")));
    // After all the failures the same cache object still serves a good CMap.
    EXPECT_EQ(ErrorOf(*cache, "Base-H"), "");
}

TEST_F(PdfCMapCacheTest, AMutexHeldElsewhereTimesOutAndTheCMapIsBuiltInMemory)
{
    // A short wait, because the lock stays held and the request has to run into the timeout.
    // TearDown puts the default back.
    CPdfCMapCache::SetMutexTimeout(50);
    const Tsl::CUnicodeString mutexName = CPdfCMapCache::GetMutexName("Base-H");
    EXPECT_EQ(mutexName.Mid(0, 13), Tsl::CUnicodeString(u"PdfCMapCache."));
    // Another process holds the lock for the whole test.
    int ready[2];
    // The pipe gives the order: the child writes its byte once the mutex object exists, and the
    // parent's read blocks until then. Without it the parent could request the CMap before the
    // lock is taken.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Cobbet::CMutex held(mutexName, true, nullptr);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        // Keeps the process and with it the lock alive until the parent kills it. Should pause
        // return, _exit ends the child without running the rest of the tests or the parent's exit
        // handlers a second time.
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    Tsl::CPtr<CPdfCMapCache> cache(new CPdfCMapCache());
    IPdfCMap* cmap = cache->GetCMap("Base-H");
    EXPECT_EQ(cmap->CodeToCID(0x21), 2);
    // The timeout costs the cache file but not the answer: the CMap is parsed and used, and
    // nothing is written without the lock.
    EXPECT_EQ(cache->GetStatistics().mutexTimeouts, 1);
    EXPECT_FALSE(fs::exists(CacheFile("Base-H")));
    kill(child, SIGKILL);
    // Collects the killed child so that it does not remain as a zombie for the rest of the test
    // run.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(PdfCMapCacheRegistration, TheCreatorIsMadeByNameAndIsOnePerProcess)
{
    Tsl::CPtr<IPdfCMapCreator> creator = Tsl::CreateObject<IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
    ASSERT_TRUE(creator);
    // The registry hands out the one cache of the process and not a new object. The cast brings
    // both pointers to the interface type before they are compared.
    EXPECT_EQ(creator.Get(), static_cast<IPdfCMapCreator*>(CPdfCMapCache::GetInstance().Get()));
    EXPECT_TRUE(Tsl::IsClassRegistered(u"Varnet.IUnicodeCMapObject"));
}

} // namespace

namespace {

// Damaged texts (bytes of a good one changed, cut or repeated) read or are
// corrupted text; nothing else comes out of the parser.
TEST(PdfCMap, DamagedTextsReadOrAreCorrupted)
{
    // The good text has a codespace, single CIDs, and both kinds of ranges, one of them with a
    // surrogate pair, so that damage can hit each of these readers.
    const std::string good = Header + "2 begincodespacerange\n<00> <80>\n<8140> <FEFE>\nendcodespacerange\n"
                                      "/CIDCount 8000 def\n3 begincidrange\n<20> <7e> 1\n<8140> <817e> 633\n"
                                      "<8150> <8150> 9\nendcidrange\n1 begincidchar\n<25> 500\nendcidchar\n"
                                      "2 beginbfrange\n<0001> <0005> <0041>\n<0010> <0012> <d83dde00>\nendbfrange\n";
    for (const std::string& text : QuillonTest::DamagedCopies(good, "<>\n %f09-/", 12345, 400)) {
        SCOPED_TRACE(text);
        // No creator is passed, so a damaged text cannot reach other CMaps. An exception that is
        // not a check exception is not caught in ParseError and fails the test.
        const std::string error = ParseError(text);
        EXPECT_TRUE(error.empty() || error == "ERR_QUILLON_CMAP_CORRUPTED") << error;
    }
}

} // namespace
