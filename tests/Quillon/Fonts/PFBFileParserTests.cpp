// The Type 1 program parser over small programs made here: its two input forms, the
// private part's encryption, /FontName and /Encoding, the removal of unused glyphs, and
// damaged programs, which raise the unsupported-font error and nothing else.
#include "ErrorTestSupport.h"
#include "Fonts/PFBFileParser.h"
#include "Fonts/PhysicalFont.h"
#include "Tsl/Registry.h"
#include "Type1ProgramSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <string_view>

namespace {

using namespace Type1Test;
using Quillon::CPFBFileParser;

const std::string Unsupported = "ERR_QUILLON_UNSUPPORTED_FONT";

// Write sink that gathers the output in memory, so that a test can compare whole programs byte by
// byte. Writes are appended, so several calls in a row build one string, and the returned count
// tells the caller that nothing was left unwritten.
class CBuffer final : public Fonts::IWriteObject {
public:
    std::string bytes;
    int Write(const unsigned char* data, int count) override
    {
        bytes.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count));
        return count;
    }
};

// Returns a parser that holds the bytes but has read nothing yet. Parse or ParseProgram must come
// before any question about the font, which is why the damage tests make the parser outside or
// inside the checked lambda, depending on which call has to raise.
Tsl::CPtr<CPFBFileParser> Parser(const std::string& bytes)
{
    return Tsl::CPtr<CPFBFileParser>(new CPFBFileParser(Bytes(bytes), Tsl::CUnicodeString(u"Test")));
}

// The view refers to the segment's own bytes without a copy. It stays valid only while the parser
// lives and the segment is unchanged, so the tests that look at a subset result copy it into a
// std::string first.
std::string_view Part(const CPFBFileParser& parser, int index)
{
    const auto& data = parser.GetSegment(index).Data;
    return std::string_view(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
}

// Code 193 shows Aacute, which is put together from the StandardEncoding codes 65 (A) and 194
// (acute). The acute glyph has no entry in the encoding array, so it is reachable only as a
// component. The subset tests depend on that: acute has to go when Aacute goes and stay when
// Aacute stays.
CProgram AbcProgram()
{
    return MakeProgram("TestFont", ArrayEncoding({{32, "space"}, {65, "A"}, {66, "B"}, {67, "C"}, {193, "Aacute"}}),
                       {{".notdef", SimpleGlyph()},
                        {"space", SimpleGlyph()},
                        {"A", SimpleGlyph()},
                        {"B", SimpleGlyph()},
                        {"C", SimpleGlyph()},
                        {"acute", SimpleGlyph()},
                        {"Aacute", AccentedGlyph(65, 194)}});
}

// Lengths in the order the parts lie in the file: clear text, private part, trailer. The plain
// size serves for the encrypted part too, because the eexec cipher gives one byte for each byte it
// takes.
Tsl::CArray<std::int32_t> Lengths(const CProgram& program)
{
    Tsl::CArray<std::int32_t> lengths;
    lengths.Add(static_cast<std::int32_t>(program.clear.size()));
    lengths.Add(static_cast<std::int32_t>(program.privatePlain.size()));
    lengths.Add(static_cast<std::int32_t>(program.trailer.size()));
    return lengths;
}

PdfFonts::CGlyphIdSet Used(std::initializer_list<int> characters)
{
    PdfFonts::CGlyphIdSet set;
    for (const int c : characters)
        set.Add(c);
    return set;
}

// With a null length array the division into parts comes from the segment headers inside the data.
// The private part is compared with its plain text, since Parse leaves it decrypted in the
// segment. A single byte after the end marker makes the whole parse fail.
TEST(PFBFileParser, APfbOfThreeSegmentsParsesAndOneByteAfterTheEndFails)
{
    const CProgram program = AbcProgram();
    const std::string pfb = Pfb(program);
    Tsl::CPtr<CPFBFileParser> parser = Parser(pfb);
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    EXPECT_EQ(Part(*parser, 0), program.clear);
    EXPECT_EQ(Part(*parser, 1), program.privatePlain);
    EXPECT_EQ(Part(*parser, 2), program.trailer);
    EXPECT_EQ(parser->GetSegment(1).Length, program.privatePlain.size());
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(pfb + "x")->Parse(0, 0x7FFFFFFF, nullptr); });
}

// Without segment headers the three lengths cut the bytes into parts. The data may run on for a
// line end of two bytes, but the three bytes of the last check are refused.
TEST(PFBFileParser, ThreePartsByTheirLengthsParseAlsoWithTwoBytesAfterThem)
{
    const CProgram program = AbcProgram();
    const std::string bytes = program.clear + program.PrivateEncrypted() + program.trailer;
    const Tsl::CArray<std::int32_t> lengths = Lengths(program);
    for (const std::string& tail : {std::string(), std::string("\r\n")}) {
        Tsl::CPtr<CPFBFileParser> parser = Parser(bytes + tail);
        parser->Parse(0, 0x7FFFFFFF, &lengths);
        EXPECT_EQ(Part(*parser, 1), program.privatePlain);
    }
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(bytes + "xyz")->Parse(0, 0x7FFFFFFF, &lengths); });
}

// The other tests have one byte after eexec. Here that byte is cut off and replaced by none, two
// or three, so the limit lies between two and three. Pfb builds the program anew for each case,
// which keeps the segment length in step with the changed clear text.
TEST(PFBFileParser, EexecMayEndThePartOrBeFollowedByTwoBytesButNotThree)
{
    CProgram program = AbcProgram();
    const std::string base = program.clear.substr(0, program.clear.size() - 1); // without its line end
    const struct {
        std::string after;
        bool parses;
    } cases[] = {{"", true}, {"\r\n", true}, {"\r\n\n", false}};
    for (const auto& c : cases) {
        program.clear = base + c.after;
        Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(program));
        if (c.parses)
            parser->Parse(0, 0x7FFFFFFF, nullptr);
        else
            ErrorTest::ExpectCheckError(Unsupported, [&] { parser->Parse(0, 0x7FFFFFFF, nullptr); });
    }
}

// The cipher has no state left over between reading and writing: encrypting the decrypted part
// again gives the original bytes. The trailer is not written, so its length is 0 and the output
// ends with the private part.
TEST(PFBFileParser, DecryptingAndEncryptingAgainWritesTheBytesRead)
{
    const CProgram program = AbcProgram();
    Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(program));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    CBuffer target;
    Tsl::CArray<std::int32_t> lengths;
    parser->WriteSegments(target, lengths);
    // The next lines index the array, so a wrong size has to stop the test here.
    ASSERT_EQ(lengths.GetSize(), 3u);
    EXPECT_EQ(lengths[0], static_cast<std::int32_t>(program.clear.size()));
    EXPECT_EQ(lengths[1], static_cast<std::int32_t>(program.privatePlain.size()));
    EXPECT_EQ(lengths[2], 0);
    EXPECT_EQ(target.bytes, program.clear + program.PrivateEncrypted());
    // A parser writes its segments once. A second call is a mistake of the caller and not a
    // damaged font, hence the internal error instead of the unsupported-font one.
    ErrorTest::ExpectInternalError([&] { parser->WriteSegments(target, lengths); });
}

// In the eexec cipher the key for a byte depends on the encrypted bytes before it. The cuts after
// bytes 10 and 60 therefore come out right only if the key runs on across the segment borders;
// starting afresh in each segment would garble the second and third.
TEST(PFBFileParser, SeveralBinarySegmentsMakeOnePrivatePart)
{
    const CProgram program = AbcProgram();
    const std::string secret = program.PrivateEncrypted();
    std::string pfb;
    AppendSegment(pfb, 1, program.clear);
    AppendSegment(pfb, 2, secret.substr(0, 10));
    AppendSegment(pfb, 2, secret.substr(10, 50));
    AppendSegment(pfb, 2, secret.substr(60));
    AppendSegment(pfb, 1, program.trailer);
    // The end marker is 0x80 followed by type 3, and unlike the other segment headers it carries
    // no length.
    pfb += "\x80\x03";
    Tsl::CPtr<CPFBFileParser> parser = Parser(pfb);
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    EXPECT_EQ(Part(*parser, 1), program.privatePlain);
    EXPECT_EQ(parser->GetFontName().Std(), "TestFont");
}

// ParseProgram gets neither a range nor lengths and has to find out the form by itself: segments
// with headers, the bare parts with a binary private part, or the bare parts with the private part
// as hexadecimal digits.
TEST(PFBFileParser, ProgramsInTheirFileFormsParse)
{
    const CProgram program = AbcProgram();
    std::string hex;
    const std::string secret = program.PrivateEncrypted();
    for (std::size_t i = 0; i < secret.size(); ++i) {
        static const char digits[] = "0123456789abcdef";
        // High half first, so the byte 0xA7 becomes "a7". The cast to unsigned char is needed
        // because a negative char would shift to a negative index into the digits.
        hex += digits[static_cast<unsigned char>(secret[i]) >> 4];
        hex += digits[static_cast<unsigned char>(secret[i]) & 15];
        // A line end after every 32 bytes, that is 64 digits, so the reader also has to skip white
        // space between the digits.
        if (i % 32 == 31)
            hex += '\n';
    }
    const std::string forms[] = {Pfb(program), program.clear + secret + "\n" + program.trailer,
                                 program.clear + hex + "\n" + program.trailer};
    for (const std::string& form : forms) {
        Tsl::CPtr<CPFBFileParser> parser = Parser(form);
        parser->ParseProgram();
        // Only the beginning is compared. The two forms without segment headers say nowhere where
        // the private part ends, so the segment may hold further bytes behind the private text.
        EXPECT_EQ(Part(*parser, 1).substr(0, program.privatePlain.size()), program.privatePlain);
        EXPECT_EQ(parser->GetFontName().Std(), "TestFont");
    }
}

// The name is either a PostScript name, given back without its slash, or a text in parentheses,
// which may contain a space. A tab before it and two spaces after it must not become part of it.
TEST(PFBFileParser, FontNameIsANameOrAParenthesisedText)
{
    const struct {
        std::string definition;
        std::string name;
    } cases[] = {{"/FontName /Times-Roman def", "Times-Roman"},
                 {"/FontName (Some Font) readonly def", "Some Font"},
                 {"/FontName\t/Tabbed  def", "Tabbed"}};
    for (const auto& c : cases) {
        CProgram program = AbcProgram();
        const std::size_t at = program.clear.find("/FontName /TestFont def");
        program.clear.replace(at, std::string("/FontName /TestFont def").size(), c.definition);
        Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(program));
        parser->Parse(0, 0x7FFFFFFF, nullptr);
        EXPECT_EQ(parser->GetFontName().Std(), c.name) << c.definition;
    }
    CProgram program = AbcProgram();
    // 23 is the length of the definition that is replaced. The new one opens a parenthesis and
    // does not close it. Parse still succeeds, because the name is read when it is asked for, and
    // the error comes from GetFontName.
    program.clear.replace(program.clear.find("/FontName /TestFont def"), 23, "/FontName (Open readonly def");
    Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(program));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    ErrorTest::ExpectCheckError(Unsupported, [&] { parser->GetFontName(); });
}

// An encoding given by name has no array in the program, so the names come from a built-in table.
// Code 39 tells this table from ASCII: StandardEncoding has quoteright there. Codes without a
// glyph, such as 0, give an empty name.
TEST(PFBFileParser, AStandardEncodingKeepsEveryGlyphAndAnswersTheTable)
{
    CProgram program = MakeProgram("Std", "StandardEncoding",
                                   {{".notdef", SimpleGlyph()}, {"A", SimpleGlyph()}, {"B", SimpleGlyph()}});
    Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(program));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    Tsl::CUnicodeSet characters;
    Tsl::CString names[256];
    EXPECT_TRUE(parser->GetEncoding(characters, names));
    EXPECT_EQ(names[65].Std(), "A");
    EXPECT_EQ(names[39].Std(), "quoteright");
    EXPECT_EQ(names[0].Std(), "");
    EXPECT_TRUE(characters.Contains(u'A'));
    EXPECT_EQ(characters.GetCount(), 149u);
    // B is not in the set and still stays: under a predefined encoding Subset leaves the private
    // part byte for byte as it was.
    parser->Subset(Used({'A'}));
    EXPECT_EQ(Part(*parser, 1), program.privatePlain);

    program = MakeProgram("Iso", "ISOLatin1Encoding", {{".notdef", SimpleGlyph()}});
    parser = Parser(Pfb(program));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    // A fresh array, so that no name of the first table can pass for one of the second. Codes 45
    // and 173 are where ISOLatin1Encoding has minus and hyphen.
    Tsl::CString latin[256];
    EXPECT_TRUE(parser->GetEncoding(characters, latin));
    EXPECT_EQ(latin[45].Std(), "minus");
    EXPECT_EQ(latin[173].Std(), "hyphen");
    EXPECT_EQ(latin[146].Std(), "");
    int named = 0;
    for (const Tsl::CString& name : latin)
        named += name.Std().empty() ? 0 : 1;
    EXPECT_EQ(named, 200);

    // An encoding name that the parser has no table for is answered with false and raises nothing;
    // the caller has to look at the result before it uses the names.
    program = MakeProgram("Other", "MacRomanEncoding", {{".notdef", SimpleGlyph()}});
    parser = Parser(Pfb(program));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    EXPECT_FALSE(parser->GetEncoding(characters, latin));
}

// Subset works on both parts: it takes charstrings out of the private part and the matching "dup
// ... put" lines out of the clear part. The names .notdef and space stay though the set holds only
// A and B. The blank behind each searched name keeps "/A " from matching "/Aacute ".
TEST(PFBFileParser, SubsetKeepsTheUsedGlyphsNotdefAndSpace)
{
    Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(AbcProgram()));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    parser->Subset(Used({'A', 'B'}));
    const std::string secret(Part(*parser, 1));
    const std::string clear(Part(*parser, 0));
    for (const char* kept : {"/.notdef ", "/space ", "/A ", "/B "})
        EXPECT_NE(secret.find(kept), std::string::npos) << kept;
    for (const char* removed : {"/C ", "/Aacute ", "/acute "})
        EXPECT_EQ(secret.find(removed), std::string::npos) << removed;
    EXPECT_NE(clear.find("dup 32 /space put"), std::string::npos);
    EXPECT_NE(clear.find("dup 65 /A put"), std::string::npos);
    EXPECT_EQ(clear.find("dup 67 /C put"), std::string::npos);
    // Length is stored apart from the data, and both have to shrink together.
    EXPECT_EQ(parser->GetSegment(1).Length, secret.size());
    EXPECT_EQ(parser->GetSegment(0).Length, clear.size());
    // The rest still reads: the program's name and its write.
    EXPECT_EQ(parser->GetFontName().Std(), "TestFont");
    CBuffer target;
    Tsl::CArray<std::int32_t> lengths;
    parser->WriteSegments(target, lengths);
    EXPECT_EQ(target.bytes.size(), clear.size() + secret.size());
}

// Glyphs whose names the glyph list reads as another character than the one they show
// (/Omega as U+2126 OHM SIGN where the text shows U+03A9, /Delta as U+2206 where it shows
// U+0394, /mu as U+00B5 where it shows U+03BC), and a glyph two characters share (/Delta
// shows both U+0394 and U+2206). The writer names the glyphs its encoding uses, so the
// subset by names keeps exactly those; the subset by characters keeps a glyph for each
// character the glyph list reads its name as. Both keep the codes of the glyphs kept in
// the encoding and remove the glyphs nothing asks for.
TEST(PFBFileParser, SubsetKeepsAGlyphForEveryCharacterItShows)
{
    const CProgram program = MakeProgram(
        "Greek", ArrayEncoding({{65, "A"}, {66, "B"}, {68, "Delta"}, {87, "Omega"}, {109, "mu"}}),
        {{".notdef", SimpleGlyph()},
         {"space", SimpleGlyph()},
         {"A", SimpleGlyph()},
         {"B", SimpleGlyph()},
         {"Delta", SimpleGlyph()},
         {"Omega", SimpleGlyph()},
         {"mu", SimpleGlyph()}});
    // Each row uses one of two ways to subset: an empty character list selects SubsetByNames, any
    // other selects Subset. The names given to SubsetByNames carry their slash, while those in the
    // kept list do not.
    const struct {
        const char* shown;
        std::vector<int> characters; // kept through Subset when not empty
        std::set<std::string> names; // kept through SubsetByNames otherwise ("/Omega")
        std::vector<std::string> kept;
    } cases[] = {
        {"Omega by its name", {}, {"/Omega"}, {"Omega"}},
        {"Delta by its name", {}, {"/Delta"}, {"Delta"}},
        {"mu by its name", {}, {"/mu"}, {"mu"}},
        {"Greek and Latin by their names", {}, {"/Omega", "/Delta", "/mu", "/A"}, {"Omega", "Delta", "mu", "A"}},
        {"the glyph list's own characters", {0x2126, 0x2206, 0x00B5}, {}, {"Omega", "Delta", "mu"}},
        {"Delta and increment, Delta first", {0x0394, 0x2206}, {}, {"Delta"}},
        {"increment alone", {0x2206}, {}, {"Delta"}},
        {"micro and mu", {0x00B5, 0x03BC, 'A'}, {}, {"mu", "A"}},
    };
    const std::vector<std::string> names = {"A", "B", "Delta", "Omega", "mu"};
    const std::map<std::string, int> codes = {{"A", 65}, {"B", 66}, {"Delta", 68}, {"Omega", 87}, {"mu", 109}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // A new parser for each row, since a subset changes the segments and the next row needs
        // the full program again.
        Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(program));
        parser->Parse(0, 0x7FFFFFFF, nullptr);
        if (c.characters.empty()) {
            parser->SubsetByNames(c.names);
        } else {
            PdfFonts::CGlyphIdSet used;
            for (const int character : c.characters)
                used.Add(character);
            parser->Subset(used);
        }
        const std::string secret(Part(*parser, 1));
        const std::string clear(Part(*parser, 0));
        for (const char* always : {"/.notdef ", "/space "})
            EXPECT_NE(secret.find(always), std::string::npos) << always;
        for (const std::string& name : names) {
            // Checked in both directions: a glyph in the kept list must be found, any other must
            // be gone. The charstring and the encoding line have to agree, for example "/Omega "
            // in the private part and "dup 87 /Omega put" in the clear part.
            const bool kept = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
            EXPECT_EQ(secret.find("/" + name + " ") != std::string::npos, kept) << name;
            const std::string entry = "dup " + std::to_string(codes.at(name)) + " /" + name + " put";
            EXPECT_EQ(clear.find(entry) != std::string::npos, kept) << entry;
        }
    }
}

// The set names only 0xC1, the code of Aacute. A and acute are kept because the charstring of
// Aacute refers to them; without them the accented glyph could not be drawn. B and C are neither
// asked for nor referred to.
TEST(PFBFileParser, SubsetKeepsTheComponentsOfAnAccentedGlyph)
{
    Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(AbcProgram()));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    parser->Subset(Used({0xC1})); // A with acute, drawn from A and acute
    const std::string secret(Part(*parser, 1));
    for (const char* kept : {"/Aacute ", "/A ", "/acute ", "/.notdef "})
        EXPECT_NE(secret.find(kept), std::string::npos) << kept;
    for (const char* removed : {"/B ", "/C "})
        EXPECT_EQ(secret.find(removed), std::string::npos) << removed;
}

TEST(PFBFileParser, CharstringsTakeEverySpellingOfTheirKeywords)
{
    // The keywords the format allows, and names the program defines for them.
    const std::string defined = "/XR{string currentfile exch readstring pop}executeonly def\n"
                                "/XN { noaccess def } executeonly def\n";
    // One spelling of the words around a charstring's bytes: read stands before them and end
    // behind. With define set, the program itself defines the words XR and XN, and the same two
    // words without that definition must be refused.
    struct TRow {
        const char* read;
        const char* end;
        bool define;
        bool readable;
    };
    const TRow rows[] = {
        {"RD", "ND", false, true},  {"-|", "|-", false, true},
        {"XR", "XN", true, true},   {"RD", "noaccess def", false, true},
        {"-|", "ND", false, true},  {"XR", "XN", false, false},
        {"QQ", "ND", false, false}, {"RD", "noaccess put", false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.read) + " " + row.end);
        CProgram program =
            MakeProgram("Bars", ArrayEncoding({{65, "A"}, {66, "B"}}),
                        {{".notdef", SimpleGlyph()}, {"A", SimpleGlyph()}, {"B", SimpleGlyph()}}, row.read, row.end);
        // The first four bytes of the private part are the random ones of the eexec cipher, so the
        // definitions are inserted behind them. At offset 5 they also stand before the charstrings
        // that use them.
        if (row.define)
            program.privatePlain.insert(5, defined);
        Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(program));
        parser->Parse(0, 0x7FFFFFFF, nullptr);
        // Parse accepts the unknown words as well, because the charstrings are looked at only when
        // the program is subset.
        if (!row.readable) {
            ErrorTest::ExpectCheckError(Unsupported, [&] { parser->Subset(Used({'A'})); });
            continue;
        }
        parser->Subset(Used({'A'}));
        const std::string secret(Part(*parser, 1));
        EXPECT_NE(secret.find("/A "), std::string::npos);
        EXPECT_EQ(secret.find("/B "), std::string::npos);
        EXPECT_NE(secret.find("/.notdef "), std::string::npos);
    }
}

// Damage anywhere raises the unsupported-font error: never a read out of bounds, never an
// internal error.
TEST(PFBFileParser, DamagedProgramsRaiseTheUnsupportedFontError)
{
    const CProgram good = AbcProgram();
    const std::string pfb = Pfb(good);
    std::string longSegment = pfb;
    // Bytes 2 to 5 of a segment header are its length, lowest byte first. Setting the lowest to
    // 0xFF and the highest to 0x7F gives about two thousand million, far beyond the data but still
    // positive as a signed number, so a check for negative lengths alone would not catch it.
    longSegment[2] = '\xFF'; // the first segment's length beyond the data
    longSegment[5] = '\x7F';
    std::string noMarker = pfb;
    noMarker[0] = 'x';
    // Puts the damage inside a program that is otherwise well formed: Pfb encrypts the new text
    // and writes fitting segment lengths, so Parse gets through and the fault is met where the
    // charstrings are read.
    const auto withPrivate = [&](const std::string& plain) {
        CProgram program = good;
        program.privatePlain = plain;
        return Pfb(program);
    };
    const auto withClear = [&](const std::string& from, const std::string& to) {
        CProgram program = good;
        program.clear.replace(program.clear.find(from), from.size(), to);
        return Pfb(program);
    };
    // Four ways for the dictionary to be wrong: a length beyond the data, a negative length, a
    // count of zero, and a text that stops after one of three announced glyphs.
    const std::string longCharstring = withPrivate("wxyz\n/CharStrings 1 dict dup begin\n/A 99999 RD xx ND\nend\n");
    const std::string negativeCharstring = withPrivate("wxyz\n/CharStrings 1 dict dup begin\n/A -5 RD xx ND\nend\n");
    const std::string zeroCount = withPrivate("wxyz\n/CharStrings 0 dict dup begin\nend\nend\n");
    const std::string unterminated = withPrivate("wxyz\n/CharStrings 3 dict dup begin\n/A 1 RD x ND");
    const std::string negativeCode = withClear("dup 65 /A put", "dup -65 /A put");
    // 4294967296 is 2 to the power 32. Cut to 32 bits it would turn into code 0 and look valid, so
    // the overflow itself has to be noticed.
    const std::string hugeCode = withClear("dup 65 /A put", "dup 4294967296 /A put");
    const std::string bigCode = withClear("dup 65 /A put", "dup 70000 /A put");
    const std::string noEexec = withClear("eexec", "eexex");

    // These faults concern the division into parts, so Parse itself raises: a segment that is too
    // long, a missing marker, no eexec, data cut after 40 bytes, and a negative start or length.
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(longSegment)->Parse(0, 0x7FFFFFFF, nullptr); });
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(noMarker)->Parse(0, 0x7FFFFFFF, nullptr); });
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(noEexec)->Parse(0, 0x7FFFFFFF, nullptr); });
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(pfb.substr(0, 40))->Parse(0, 0x7FFFFFFF, nullptr); });
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(pfb)->Parse(-1, 0x7FFFFFFF, nullptr); });
    Tsl::CArray<std::int32_t> negative;
    negative.Add(-1);
    negative.Add(10);
    negative.Add(0);
    ErrorTest::ExpectCheckError(Unsupported, [&] { Parser(pfb)->Parse(0, 0x7FFFFFFF, &negative); });
    for (const std::string* damaged : {&longCharstring, &negativeCharstring, &zeroCount, &unterminated}) {
        Tsl::CPtr<CPFBFileParser> parser = Parser(*damaged);
        parser->Parse(0, 0x7FFFFFFF, nullptr);
        ErrorTest::ExpectCheckError(Unsupported, [&] { parser->Subset(Used({'A'})); });
    }
    // Codes outside 0..255 are read and bounded: no name is stored for them, and the
    // program subsets.
    for (const std::string* odd : {&negativeCode, &bigCode}) {
        Tsl::CPtr<CPFBFileParser> parser = Parser(*odd);
        parser->Parse(0, 0x7FFFFFFF, nullptr);
        Tsl::CUnicodeSet characters;
        Tsl::CString names[256];
        EXPECT_TRUE(parser->GetEncoding(characters, names));
        // The entry for A was moved to a code outside the table, so place 65 stays empty while the
        // rest of the encoding is still answered.
        EXPECT_EQ(names[65].Std(), "");
        parser->Subset(Used({'B'}));
    }
    // The number that does not fit is met when the encoding is read: Parse passes and GetEncoding
    // raises.
    Tsl::CPtr<CPFBFileParser> parser = Parser(hugeCode);
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    Tsl::CUnicodeSet characters;
    Tsl::CString names[256];
    ErrorTest::ExpectCheckError(Unsupported, [&] { parser->GetEncoding(characters, names); });
}

// Calls in a wrong state count as program errors and not as damaged fonts: parsing without any
// bytes loaded, and a subset that asks for no glyph at all.
TEST(PFBFileParser, MisuseIsAnInternalError)
{
    Tsl::CPtr<CPFBFileParser> empty(new CPFBFileParser());
    ErrorTest::ExpectInternalError([&] { empty->Parse(0, 0x7FFFFFFF, nullptr); });
    Tsl::CPtr<CPFBFileParser> parser = Parser(Pfb(AbcProgram()));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    ErrorTest::ExpectInternalError([&] { parser->Subset(PdfFonts::CGlyphIdSet()); });
}

TEST(PFBFileParser, IsCreatedByItsRegisteredName)
{
    Tsl::CPtr<Quillon::IPFBFileParser> parser =
        Tsl::CreateObject<Quillon::IPFBFileParser>(Quillon::PFBFileParserClassName);
    ASSERT_TRUE(parser);
    // An object made through the registry has no data until Load is called. The failed Parse
    // leaves it usable, as the Load and Parse that follow show.
    ErrorTest::ExpectInternalError([&] { parser->Parse(0, 0x7FFFFFFF, nullptr); });
    const CProgram program = AbcProgram();
    parser->Load(Bytes(Pfb(program)), Tsl::CUnicodeString(u"Named"));
    parser->Parse(0, 0x7FFFFFFF, nullptr);
    Tsl::CUnicodeSet characters;
    Tsl::CString names[256];
    EXPECT_TRUE(parser->GetEncoding(characters, names));
    // Names read from an encoding array keep their slash, unlike those from the predefined tables,
    // where code 65 gives "A". SubsetByNames takes names in this slashed form.
    EXPECT_EQ(names[193].Std(), "/Aacute");
    EXPECT_TRUE(characters.Contains(u'\u00C1'));
}

} // namespace
