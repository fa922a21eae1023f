/*
 * Builds one small PDF in memory and checks which embedded font program PdfFonts::CFontOpener
 * takes from a font descriptor, what it gives when the program is unusable, and which warnings the
 * host receives. Fixture writes the file, Open parses it with a recording callback, and Descriptor
 * fetches the numbered descriptor handed to the opener. The document is opened once and shared, so
 * its warnings pile up across tests. A test that checks warnings therefore notes the message count
 * first and looks at what came after it.
 */
#include "Fonts/FontOpener.h"

#include "ErrorTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "TypifiedTestSupport.h"
#include "Typified.FontDescriptorDict.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace AT = Quillon::AutoTypified;

// Reads the bytes unchanged in binary mode. A file that cannot be opened gives an empty string,
// not an error, so a missing font shows up only in the tests that need the program.
std::string FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& TrueTypeProgram()
{
    // Read once and kept, since both the fixture and the size checks use the same bytes.
    static const std::string program = FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    return program;
}

// Records the messages of the warnings the document reports.
class CWarnings final : public Quillon::IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage& message) override
    {
        // Messages are kept in the order reported, which the comparisons with whole lists rely on.
        messages.push_back(message.GetId());
        return 0;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return Quillon::PdfPasswordGiveUp; }
    std::vector<std::string> messages;

private:
    ~CWarnings() override = default;
};

// Members are destroyed in reverse order, so this reference to the document goes before those to
// the callback and the file it was opened with.
struct COpened {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<CWarnings> warnings;
    Tsl::CPtr<Quillon::IPdfDocument> document;
};

COpened Open(const std::string& bytes)
{
    COpened opened;
    opened.file = new Tsl::CMemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    opened.warnings = new CWarnings();
    auto parsing = Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    opened.document = RoundTrip::Services().OpenDocument(opened.file.Get(), parsing.Get(), opened.warnings.Get(),
                                                         nullptr, nullptr, nullptr, nullptr);
    return opened;
}

// Descriptors 10 to 15 over programs 20 to 25.
std::string Fixture()
{
    QuillonTest::CPdfTextBuilder pdf("1.7");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // FontFile2 before FontFile3, whatever the order of the keys.
    pdf.Object(10, "<< /Type /FontDescriptor /FontName /DejaVuSansMono /FontFile3 21 0 R /FontFile2 20 0 R >>");
    // Object 21 is plain text of 22 bytes: it reads without trouble, but is no font.
    pdf.Object(11, "<< /Type /FontDescriptor /FontName /Junk /FontFile2 21 0 R >>");
    pdf.Object(12, "<< /Type /FontDescriptor /FontName /Broken /FontFile2 22 0 R >>");
    pdf.Object(13, "<< /Type /FontDescriptor /FontName /Huge /FontFile2 23 0 R >>");
    // No object 99 is written, so the key is there but its reference leads to nothing.
    pdf.Object(14, "<< /Type /FontDescriptor /FontName /None /FontFile2 99 0 R >>");
    // #E9 in a PDF name is the single byte E9, here the last letter of the name.
    pdf.Object(15, "<< /Type /FontDescriptor /FontName /Caf#E9 >>");
    pdf.Stream(20, "", TrueTypeProgram());
    pdf.Stream(21, "", "no font program at all");
    pdf.Stream(22, "/Filter /FlateDecode", "these bytes do not inflate");
    // Run-length data that decodes to 64 MiB and 128 bytes: past the limit.
    std::string runs;
    // A length byte of 0x81 (129) repeats the next byte 257 - 129 = 128 times. 64 MiB / 128 is
    // 524288 runs, and one more goes over. The explicit length 2 keeps the zero byte, at which a C
    // string would end.
    for (int i = 0; i < (64 << 20) / 128 + 1; ++i)
        runs.append("\x81\x00", 2);
    // 0x80 marks the end of run-length data.
    runs += "\x80";
    pdf.Stream(23, "/Filter /RunLengthDecode", runs);
    pdf.Table("/Size 100 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Opened at the first call and then shared by the tests, so no test may count on an empty message
// list.
const COpened& Document()
{
    static const COpened opened = Open(Fixture());
    return opened;
}

Tsl::CPtr<AT::IFontDescriptorDict> Descriptor(std::int32_t number)
{
    auto descriptor =
        TypifiedTest::ItemOf<AT::IFontDescriptorDict>(*Document().document, u"Typified.FontDescriptorDict", number);
    EXPECT_TRUE(descriptor);
    return descriptor;
}

TEST(FontOpener, OpensTheTrueTypeProgramBeforeTheOthers)
{
    PdfFonts::CFontOpener opener(Descriptor(10).Get());
    EXPECT_EQ(opener.GetFontName().Std(), u"DejaVuSansMono");
    // Object 21, under FontFile3, has 22 bytes, so the size tells which of the two programs was
    // taken.
    EXPECT_EQ(opener.GetData().GetSize(), TrueTypeProgram().size());
    const Tsl::CPtr<Fonts::IFont> font = opener.Open();
    ASSERT_TRUE(font);
    // The family name with spaces comes from the program; the descriptor's name has none.
    EXPECT_EQ(font->GetFamilyName().Std(), u"DejaVu Sans Mono");
    // Glyph 0 is the missing glyph in TrueType, so a greater index means the letter was found.
    EXPECT_GT(font->GetGlyphIndex(u'A', 0), 0);
}

TEST(FontOpener, AProgramThatCannotBeOpenedGivesNoFont)
{
    const std::size_t before = Document().warnings->messages.size();
    PdfFonts::CFontOpener opener(Descriptor(11).Get());
    EXPECT_EQ(opener.GetData().GetSize(), 22u);
    EXPECT_FALSE(opener.Open());
    // The recoverer refuses the bytes too: they stay as read, and the tolerant load is
    // tried and fails as well.
    opener.Repair();
    EXPECT_EQ(opener.GetData().GetSize(), 22u);
    EXPECT_FALSE(opener.Open());
    opener.RepairWithGlyphMap({{1, 1}});
    EXPECT_EQ(opener.GetData().GetSize(), 22u);
    // The font goes without its program, which the host hears of once.
    const std::vector<std::string>& messages = Document().warnings->messages;
    // Keeps the slice below valid: begin() + before must not lie past the end.
    ASSERT_GE(messages.size(), before);
    EXPECT_EQ(std::vector<std::string>(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end()),
              std::vector<std::string>{"MSG_QUILLON_DAMAGED_FONT_PROGRAM"});
}

TEST(FontOpener, AProgramThatOpensIsNoWarning)
{
    const std::size_t before = Document().warnings->messages.size();
    PdfFonts::CFontOpener opener(Descriptor(10).Get());
    opener.Repair();
    EXPECT_TRUE(opener.Open());
    EXPECT_EQ(Document().warnings->messages.size(), before);
}

TEST(FontOpener, ARepairedProgramStillOpens)
{
    PdfFonts::CFontOpener opener(Descriptor(10).Get());
    // An empty map, a map of equal pairs and a plain repair follow each other on one opener, and
    // the length must survive all three.
    opener.RepairWithGlyphMap({});
    opener.RepairWithGlyphMap({{0, 0}, {36, 36}});
    opener.Repair();
    EXPECT_EQ(opener.GetData().GetSize(), TrueTypeProgram().size());
    EXPECT_TRUE(opener.Open());
}

TEST(FontOpener, AProgramThatDoesNotDecodeOrIsTooLongIsNoProgram)
{
    // Flate data that does not inflate is damaged stream data as well, which
    // its decoding reports first.
    const struct {
        std::int32_t number;
        std::vector<std::string> warnings;
    } cases[] = {
        {12, {"MSG_QUILLON_DAMAGED_STREAM", "MSG_QUILLON_DAMAGED_FONT_PROGRAM"}},
        {13, {"MSG_QUILLON_DAMAGED_FONT_PROGRAM"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Taken before the opener is made, so that warnings from its constructor count as well as
        // those from GetData and Open.
        const std::size_t before = Document().warnings->messages.size();
        PdfFonts::CFontOpener opener(Descriptor(c.number).Get());
        EXPECT_EQ(opener.GetData().GetSize(), 0u);
        EXPECT_FALSE(opener.Open());
        const std::vector<std::string>& messages = Document().warnings->messages;
        ASSERT_GE(messages.size(), before);
        EXPECT_EQ(std::vector<std::string>(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end()),
                  c.warnings);
    }
}

TEST(FontOpener, ADescriptorWithoutAProgramGivesNoFont)
{
    // 14 has a key whose object does not exist, 15 has no program key; both must end the same way.
    for (std::int32_t number : {14, 15}) {
        PdfFonts::CFontOpener opener(Descriptor(number).Get());
        EXPECT_EQ(opener.GetData().GetSize(), 0u);
        EXPECT_FALSE(opener.Open());
    }
    // The name is read in code page 0.
    EXPECT_EQ(PdfFonts::CFontOpener(Descriptor(15).Get()).GetFontName().Std(), u"Caf\u00e9");
}

TEST(FontOpener, ANullDescriptorIsAnInternalError)
{
    // The constructor runs inside the lambda, so the helper is what meets the error.
    ErrorTest::ExpectInternalError([] { PdfFonts::CFontOpener opener(nullptr); });
}

} // namespace
