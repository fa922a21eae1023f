// Where the data of an inline image end: at the length its dictionary gives
// for unfiltered data, at the end marker of ASCII-encoded data, and else at
// the first EI that stands alone; and what a page whose image lacks its end
// marker looks like once its content is written back.
#include "Base/QuillonMessages.h"
#include "Content/ContentImpl.h"
#include "Content/ContentStreamParser.h"
#include "Content/PageContent.h"
#include "ContentListing.h"
#include "FileReaderTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/PdfDocument.h"
#include "Streams/CommonStreams.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Tsl/MemoryFile.h"
#include "Typified.PageObject.h"
#include "ValueTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;

struct TDataCase {
    const char* name;
    std::string stream;
    const char* listing;
};

const TDataCase DataCases[] = {
    // Unfiltered data are as long as the dictionary says, an EI with text
    // after it inside them included.
    {"KnownLengthHoldingEIAndText", "BI /W 4 /H 1 /BPC 8 /CS /G ID EI Q\nEI 1 w",
     "BI /W 4/H 1/BPC 8/CS/G ID (4 bytes) EI\n1 w\n"},
    {"OneBitRowsArePadded", "BI /W 3 /H 2 /BPC 1 /CS /G ID EI\nEI 1 w",
     "BI /W 3/H 2/BPC 1/CS/G ID (2 bytes) EI\n1 w\n"},
    {"MaskRowsArePadded", "BI /W 9 /H 2 /IM true ID EI Q\nEI 1 w", "BI /W 9/H 2/IM true ID (4 bytes) EI\n1 w\n"},
    {"IndexedSpace", "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <000000FFFFFF>] ID EI\nEI 1 w",
     "BI /W 2/H 1/BPC 8/CS[/I /RGB 1 (\\0\\0\\0\\377\\377\\377)] ID (2 bytes) EI\n1 w\n"},
    {"FullKeys", "BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray ID EI\nEI 1 w",
     "BI /Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray ID (2 bytes) EI\n1 w\n"},
    // A NUL is white space after EI.
    {"KnownLengthThenEIAndNul", std::string("BI /W 2 /H 1 /BPC 8 /CS /G ID \x80\x81\nEI\0 1 w", 41),
     "BI /W 2/H 1/BPC 8/CS/G ID (2 bytes) EI\n1 w\n"},
    {"SearchedEIThenNul", std::string("BI /W 2 /H 1 /F /Fl ID xy\nEI\0 1 w", 33),
     "BI /W 2/H 1/F/Fl ID (2 bytes) EI\n1 w\n"},
    // A length that white space and EI do not follow is not the data's: the
    // first EI that stands alone ends them.
    {"LengthThatDoesNotFit", "BI /W 5 /H 1 /BPC 8 /CS /G ID ab\nEI 1 w",
     "BI /W 5/H 1/BPC 8/CS/G ID (2 bytes) EI\n1 w\n"},
    {"LengthPastTheData", "BI /W 500 /H 1 /BPC 8 /CS /G ID ab\nEI 1 w",
     "BI /W 500/H 1/BPC 8/CS/G ID (2 bytes) EI\n1 w\n"},
    // ASCII-encoded data without their end marker end as unfiltered data do.
    {"HexWithoutMarker", "BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID 80\nEI Q 2 w",
     "BI /W 1/H 1/BPC 8/CS/G/F/AHx ID (2 bytes) EI\nQ\n2 w\n"},
    {"Ascii85WithoutMarker", "BI /W 1 /H 1 /F /A85 ID 9jqo^\nEI 1 w", "BI /W 1/H 1/F/A85 ID (5 bytes) EI\n1 w\n"},
    {"Ascii85WithMarkerHoldingEI", "BI /W 1 /H 1 /F /A85 ID 9jqo^EI\nBl~>\nEI 1 w",
     "BI /W 1/H 1/F/A85 ID (12 bytes) EI\n1 w\n"},
    // Inside a text object the image is kept as it stood, read as far.
    {"KnownLengthInsideText", "BT BI /W 2 /H 1 /BPC 8 /CS /G ID EI\nEI ET",
     "BT\n  BI /W 2 /H 1 /BPC 8 /CS /G ID\nEI\nEI\nET\n"},
};

class InlineDataEnd : public ::testing::TestWithParam<TDataCase> {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
};

TEST_P(InlineDataEnd, EndsWhereAReaderEndsIt)
{
    const std::string& text = GetParam().stream;
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    Image::CReadImageStreamPtr stream(
        new CHeldBytesReadStream(reinterpret_cast<const BYTE*>(text.data()), text.size(), u"test"));
    // A small window: the data of known length are looked past it.
    Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(stream.Get(), 16));
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CContentStreamParser parser(m_document.Get(), content.Get(), &supplier);
    parser.Parse();
    EXPECT_EQ(QuillonExample::ListContent(*content, m_document->GetTrailer()), GetParam().listing);
}

INSTANTIATE_TEST_SUITE_P(Streams, InlineDataEnd, ::testing::ValuesIn(DataCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InlineDataEndLexer, DataLongerThanTheWindowAreReadByLength)
{
    // Unfiltered data of 3000 bytes, each pair of them "EI" with a space after
    // every tenth, read through a window of 256 bytes.
    std::string data;
    for (int i = 0; i < 1500; ++i)
        data += i % 5 == 4 ? "I " : "EI";
    data.resize(3000);
    const std::string text = "ID\n" + data + "\nEI Q";
    Image::CReadImageStreamPtr stream(
        new CHeldBytesReadStream(reinterpret_cast<const BYTE*>(text.data()), text.size(), u"test"));
    Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(stream.Get(), 256));
    ASSERT_EQ(lexer->GetNextLexeme()->GetCommand(), KW_ID);
    lexer->SetInlineDataLength(3000);
    const CPdfLexeme* lexeme = lexer->GetNextLexeme();
    ASSERT_EQ(lexeme->m_kind, LK_ByteStream);
    const auto* bytes = static_cast<const CPdfByteStreamLexeme*>(lexeme);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize()), data);
    EXPECT_EQ(lexer->GetNextLexeme()->GetCommand(), KW_EI);
    EXPECT_EQ(lexer->GetNextLexeme()->GetCommand(), KW_Q);
    EXPECT_EQ(lexer->GetUnterminatedInlineDataCount(), 0);
}

// A page that draws a grey inline image whose hexadecimal data lack their
// end marker, then a black square; 100 x 100 points.
std::string UnterminatedHexPage()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>");
    pdf.Stream(4, "",
               "q 40 0 0 40 10 10 cm BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID 80\nEI Q\n"
               "0 g 60 60 30 30 re f\n");
    pdf.Table("/Size 5 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class InlineDataRoundTrip : public PixelTest::CDrawingTest {
protected:
    InlineDataRoundTrip() : CDrawingTest("quillon-inline-data-") {}

    std::string DrawWithMutool(const fs::path& file, const std::string& stem)
    {
        const fs::path image = folder / (stem + ".ppm");
        const RoundTrip::TToolRun run = RoundTrip::RunTool(
            {PixelTest::Mutool(), "draw", "-q", "-r", "72", "-o", image.string(), file.string(), "1"}, 60.0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QuillonTest::ReadWholeFile(image);
    }
};

TEST_F(InlineDataRoundTrip, ImageWithoutEndMarkerIsToldAndThePageWrittenBackLooksTheSame)
{
    const std::string bytes = UnterminatedHexPage();
    const fs::path input = folder / "input.pdf";
    std::ofstream(input, std::ios::binary) << bytes;
    const fs::path output = folder / "written.pdf";
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback(new QuillonTest::CRecordingCallback());
    {
        Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end())));
        Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
        Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().OpenDocument(file.Get(), parsing.Get(), callback.Get(),
                                                                              nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(document, nullptr);
        CPageContent contents(*document->GetPage(0));
        Tsl::CPtr<IContent> content = contents.Parse();
        ASSERT_NE(content, nullptr);
        const std::string listing = QuillonExample::ListContent(*content, document->GetTrailer());
        EXPECT_NE(listing.find("ID (2 bytes) EI"), std::string::npos) << listing;
        EXPECT_NE(listing.find("re\nf"), std::string::npos) << listing;
        contents.Store(*content);
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        ASSERT_EQ(RoundTrip::Save(*document, *params, output), "");
    }
    EXPECT_NE(std::find(callback->warnings.begin(), callback->warnings.end(), "MSG_QUILLON_DAMAGED_INLINE_IMAGE"),
              callback->warnings.end());
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // Both readers draw the written page as they draw the original: the grey
    // image and the black square.
    const std::string before = Draw(input, "before");
    const std::string after = Draw(output, "after");
    EXPECT_EQ(after, before);
    const PixelTest::TPixel grey = PixelTest::PixelAt(after, 30, 70);
    EXPECT_EQ(grey.r, 0x80);
    const PixelTest::TPixel black = PixelTest::PixelAt(after, 75, 25);
    EXPECT_EQ(black.r, 0);
    EXPECT_EQ(DrawWithMutool(output, "after-mutool"), DrawWithMutool(input, "before-mutool"));
    EXPECT_EQ(PixelTest::PixelAt(DrawWithMutool(output, "after-mutool2"), 30, 70).r, 0x80);
}

} // namespace
