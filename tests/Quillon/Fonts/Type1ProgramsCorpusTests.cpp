// The Type 1 program parser over the programs of the URW fonts and over every /FontFile
// program of corpus files: each program reads, or raises the unsupported-font error where
// the font services cannot read it either, never anything else; a URW program subset and written again opens in
// FreeType with the glyphs kept. By default the corpus files whose bytes show a /FontFile key;
// QUILLON_TYPE1_FULL_CORPUS=1 opens every file.
#include "CorpusManifest.h"
#include "Fonts/FontOpener.h"
#include "Fonts/IFontServices.h"
#include "Fonts/PFBFileParser.h"
#include "Fonts/PhysicalFont.h"
#include "Objects/PdfObjectsManager.h"
#include "RoundTripSupport.h"
#include "Tsl/Registry.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontFile1Object.h"
#include "TypifiedTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace AT = Quillon::AutoTypified;

const char* const UrwFolder = "/usr/share/fonts/type1/urw-base35";

// Collects in memory what the parser writes. Write reports the full count back, so the writer
// never sees a short write.
class CBuffer final : public Fonts::IWriteObject {
public:
    Tsl::CArray<unsigned char> bytes;
    int Write(const unsigned char* data, int count) override
    {
        bytes.Append(data, static_cast<std::size_t>(count));
        return count;
    }
};

// A program counted in programs goes on to add to either read or unsupported, never to both.
struct CTally {
    int programs = 0;
    int read = 0;
    int unsupported = 0;
};

// The set handed to Subset is filled with character codes, 27 in all.
PdfFonts::CGlyphIdSet Latin()
{
    PdfFonts::CGlyphIdSet used;
    for (int c = 'A'; c <= 'Z'; ++c)
        used.Add(c);
    used.Add(0xE9); // e with acute, an accented glyph
    return used;
}

// Parses (in the form `parse` chooses) and runs every operation; false when the program
// raised the unsupported-font error.
template <class Parse>
bool Exercise(Quillon::CPFBFileParser& parser, Parse&& parse, const std::string& where, CBuffer* written = nullptr)
{
    try {
        // Parsing comes first because every later call works on the parsed program, and Subset
        // comes before WriteSegments so that the reduced program is what gets written. The name
        // and the encoding are not looked at here; the calls only have to finish without raising.
        parse();
        parser.GetFontName();
        Tsl::CUnicodeSet characters;
        Tsl::CString names[256];
        parser.GetEncoding(characters, names);
        parser.Subset(Latin());
        CBuffer sink;
        Tsl::CArray<std::int32_t> lengths;
        // The caller's buffer is filled when one is given, otherwise the bytes are dropped. The
        // three lengths are those of a Type 1 program's clear text, encrypted part and trailer.
        parser.WriteSegments(written ? *written : sink, lengths);
        // A wrong count marks the test as failed, yet the function still returns true, since
        // nothing was raised.
        EXPECT_EQ(lengths.GetSize(), 3u) << where;
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        // A check error with any other identifier fails the test here. The result is false either
        // way, so the caller cannot tell the two apart.
        EXPECT_EQ(std::string(e->GetError().GetId()), "ERR_QUILLON_UNSUPPORTED_FONT") << where;
    } catch (Tsl::CInternalException* e) {
        Tsl::CExceptionHolder holder(e);
        ADD_FAILURE() << where << ": internal error " << e->GetDescription().ToUtf8();
    }
    return false;
}

// Takes each program through parsing, subsetting and writing, then gives the written bytes to the
// font loader, an independent reader that would refuse a broken program.
TEST(Type1ProgramsCorpus, EveryUrwProgramReadsSubsetsAndOpensAgain)
{
    if (!std::filesystem::is_directory(UrwFolder))
        FAIL() << UrwFolder << " is missing: install fonts-urw-base35 (scripts/packages.sh)";
    Tsl::CPtr<Fonts::IFontServices> services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UrwFolder)) {
        if (entry.path().extension() != ".t1")
            continue;
        ++programs;
        const std::string where = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function, not a string.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Tsl::CArray<unsigned char> bytes;
        bytes.Append(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        Tsl::CPtr<Quillon::CPFBFileParser> parser(new Quillon::CPFBFileParser(bytes, Tsl::CUnicodeString(u"urw")));
        CBuffer written;
        // Has to be an ASSERT: the checks below use the written bytes, which are complete only
        // when every step succeeded.
        ASSERT_TRUE(Exercise(
            *parser, [&] { parser->ParseProgram(); }, where, &written));
        // Asked after Subset and WriteSegments, so it also shows that they leave the name alone.
        // The file D050000L.t1 must give "D050000L".
        EXPECT_EQ(parser->GetFontName().Std(), entry.path().stem().string()) << where;
        // The program written opens, smaller, with the glyphs of the set kept (its
        // encoding is StandardEncoding for the text fonts, which keeps every glyph).
        EXPECT_LE(written.bytes.GetSize(), bytes.GetSize()) << where;
        Tsl::CPtr<Fonts::IFont> reopened;
        services->GetFontLoader()->LoadFont(reopened, written.bytes, Tsl::CUnicodeString(u"written"), 0);
        ASSERT_TRUE(reopened) << where;
        // These two are the dingbats and symbol fonts, which have no glyph named "A". Comparing
        // rfind from position 0 with 0 tests how the name begins. The index must be above 0
        // because glyph 0 is .notdef.
        if (where.rfind("D050000L", 0) != 0 && where.rfind("StandardSymbols", 0) != 0) {
            EXPECT_GT(reopened->GetGlyphIndexByName(Tsl::CString("A")), 0) << where;
        }
    }
    // At least 31 programs must have been met, so an empty or half-filled folder cannot pass.
    EXPECT_GT(programs, 30);
}

// Goes through the objects of one file, picks the font descriptors with a /FontFile, and runs each
// program through the parser in two ways. A file that does not open is left without a failure and
// adds nothing to the tally.
void WalkType1Programs(const QuillonTest::TCorpusFile& file, CTally& tally)
{
    RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
    if (!opened.document)
        return;
    Quillon::CPdfObjectsManager& objects = Tsl::CheckedCast<Quillon::IDocument>(opened.document.Get())
                                               ->GetTypifiedFactory()
                                               ->GetDocument()
                                               ->GetObjectsManager();
    // The highest number comes from the file, and the cap bounds the walk when it is huge.
    const std::int32_t highest = std::min(objects.GetMaxObjectNumber(), 200000);
    // Object 0 heads the list of free objects in a PDF and is never a real one, so the walk starts
    // at 1.
    for (std::int32_t number = 1; number <= highest; ++number) {
        Tsl::CPtr<AT::IFontFile1Object> program;
        Tsl::CPtr<AT::IFontDescriptorDict> descriptor;
        Tsl::CArray<unsigned char> data;
        try {
            Tsl::CPtr<Quillon::CPdfObject> object = objects.GetObject(number, 0);
            const Tsl::CPtr<Quillon::CPdfValue> value = object ? object->GetValue() : nullptr;
            if (!value || value->GetType() != Quillon::PdfValueDictionary)
                continue;
            // Looking at the plain /Type first keeps the typified object from being built for
            // every dictionary. A descriptor without /Type is passed over too.
            const Quillon::CPdfValue* type = value->AsDictionary()->Lookup(Tsl::CString("Type"));
            if (!type || type->GetType() != Quillon::PdfValueName ||
                type->AsName()->GetName().Std() != "FontDescriptor")
                continue;
            descriptor =
                TypifiedTest::ItemOf<AT::IFontDescriptorDict>(*opened.document, u"Typified.FontDescriptorDict", number);
            program = descriptor ? descriptor->GetFontFile() : nullptr;
            if (!program || !program->GetStream())
                continue;
            // The decoded program, as the fonts read it (the stream's /Length is that of
            // its encoded data).
            const PdfFonts::CFontOpener opener(descriptor.Get());
            data = opener.GetData();
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            continue; // a damaged object or stream is the reader's to report
        }
        const std::string where = file.name + " object " + std::to_string(number);
        // Counted only once the data is decoded, so damaged streams do not appear in the tally.
        ++tally.programs;
        Tsl::CArray<std::int32_t> lengths;
        // These are the lengths the stream's dictionary states, and they may disagree with the
        // data. That is why the program is also parsed without them below.
        lengths.Add(static_cast<std::int32_t>(program->GetLength1()));
        lengths.Add(static_cast<std::int32_t>(program->GetLength2()));
        lengths.Add(static_cast<std::int32_t>(program->GetLength3()));
        Tsl::CPtr<Quillon::CPFBFileParser> byLengths(new Quillon::CPFBFileParser(data, Tsl::CUnicodeString(u"corpus")));
        const bool read = Exercise(
            *byLengths, [&] { byLengths->Parse(0, 0x7FFFFFFF, &lengths); }, where);
        // A second parser is needed because Exercise has already subset the first one.
        Tsl::CPtr<Quillon::CPFBFileParser> whole(new Quillon::CPFBFileParser(data, Tsl::CUnicodeString(u"corpus")));
        // Runs even when the first form succeeded, so an internal error in either form is
        // reported.
        const bool wholeRead = Exercise(
            *whole, [&] { whole->ParseProgram(); }, where);
        // One form that reads is enough; the program is unsupported only if both refuse it.
        if (read || wholeRead) {
            ++tally.read;
            continue;
        }
        ++tally.unsupported;
        // A program the font services read must read here too.
        PdfFonts::CFontOpener opener(descriptor.Get());
        // Opening the same descriptor through the font services settles whether the refusal was
        // fair: if they read the program, the parser should have done so.
        EXPECT_FALSE(opener.Open()) << where << ": FreeType reads the program, the parser refuses it";
    }
}

TEST(Type1ProgramsCorpus, EveryFontFileProgramReadsOrIsUnsupported)
{
    const bool full = QuillonTest::EnvIsOne("QUILLON_TYPE1_FULL_CORPUS");
    std::vector<QuillonTest::TCorpusFile> files;
    for (const auto& file : QuillonTest::CorpusFiles()) {
        if (!file.QpdfOpens() || file.password == "?")
            continue;
        if (!full) {
            const std::string bytes = QuillonTest::ReadWholeFile(file.path);
            bool shows = false;
            // The key is nine characters long, so the byte at offset 9 tells /FontFile from
            // /FontFile2 and /FontFile3. The search goes on past those, and a file holding
            // "/FontFile2 5 0 R" and later "/FontFile 9 0 R" is taken. Only raw bytes are seen: a
            // key inside a compressed object stream is found by the full walk alone.
            for (std::size_t at = bytes.find("/FontFile"); at != std::string::npos && !shows;
                 at = bytes.find("/FontFile", at + 1))
                shows = at + 9 < bytes.size() && bytes[at + 9] != '2' && bytes[at + 9] != '3';
            if (!shows)
                continue;
        }
        files.push_back(file);
    }
    CTally tally;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        WalkType1Programs(file, tally);
    }
    std::printf("files %zu, Type 1 programs %d, read %d, unsupported %d\n", files.size(), tally.programs, tally.read,
                tally.unsupported);
    // Refused programs do not fail the test by themselves, so this makes sure that the parser read
    // at least one.
    EXPECT_GT(tally.read, 0);
}

} // namespace
