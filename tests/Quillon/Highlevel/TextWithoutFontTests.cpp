// Text shown with a font name the resources do not give a font for (a name
// they lack, or one naming a number): the renderer shows nothing for it, says
// so once through the document's warning callback, and places the text that
// follows as before. The pages are drawn by pdftoppm and mutool before and
// after they are written back.
#include "FileReaderTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Typified.PageObject.h"
#include "WriteBackSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

constexpr const char* TextWithoutFont = "MSG_QUILLON_TEXT_WITHOUT_FONT";

// A one-page file whose resources name Helvetica /F1 and, after it, the
// entries `fonts`; object 6 is `object6` and object 7 a form showing
// `formContent` with the resources `formResources`.
std::string PageFile(const std::string& fonts, const std::string& content, const std::string& object6 = "null",
                     const std::string& formContent = "", const std::string& formResources = "<< >>")
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R " + fonts +
                      " >> /XObject << /X 7 0 R >> >> /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "", content);
    pdf.Object(6, object6);
    pdf.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources " + formResources, formContent);
    pdf.Table("/Size 8 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// A string shown with /F9, then on the same line and on the next one strings
// shown with /F1.
const std::string FollowedByRealText = "BT /F9 24 Tf 20 150 Td (Lost) Tj /F1 24 Tf (Same) Tj 0 -80 Td (Next) Tj ET\n";

struct TCase {
    const char* name;
    std::string bytes;
    int warnings; // of TextWithoutFont
    int runs;
    // pdftoppm takes a form's fonts from the page's resources where the
    // form's own lack them.
    bool drawnByPdftoppm = false;
};

std::vector<TCase> Cases()
{
    return {
        {"font name the resources lack", PageFile("", FollowedByRealText), 1, 2},
        {"font name naming a number", PageFile("/F9 6 0 R", FollowedByRealText, "42"), 1, 2},
        {"font name naming a direct number", PageFile("/F9 42", FollowedByRealText), 1, 2},
        {"text before any Tf", PageFile("", "BT 20 150 Td (Lost) Tj /F1 24 Tf 0 -80 Td (Next) Tj ET\n"), 1, 1},
        {"several strings, one warning",
         PageFile("", "BT /F9 24 Tf 20 150 Td (A) Tj (B) Tj ET BT /F8 12 Tf 200 150 Td (C) Tj /F1 24 Tf -180 -80 Td "
                      "(Next) Tj ET\n"),
         1, 1},
        {"inside a form whose resources hold no font",
         PageFile("", "/X Do BT /F1 24 Tf 20 70 Td (Next) Tj ET\n", "null", "BT /F1 24 Tf 20 150 Td (Lost) Tj ET\n"), 1,
         1, true},
        {"every font found", PageFile("", "BT /F1 24 Tf 20 150 Td (Kept) Tj 0 -80 Td (Next) Tj ET\n"), 0, 2},
    };
}

class TextWithoutFontTest : public PixelTest::CDrawingTest {
protected:
    TextWithoutFontTest() : CDrawingTest("quillon-fontless-") {}
};

struct TOpened {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback;
    Tsl::CPtr<IPdfDocument> document;
};

TOpened Open(const std::string& bytes)
{
    TOpened opened;
    opened.file = new Tsl::CMemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    opened.callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    opened.document = RoundTrip::Services().OpenDocument(opened.file.Get(), parsing.Get(), opened.callback.Get(),
                                                         nullptr, nullptr, nullptr, nullptr);
    return opened;
}

int Count(const std::vector<std::string>& warnings, const char* id)
{
    return static_cast<int>(std::count(warnings.begin(), warnings.end(), std::string(id)));
}

// The rows [top, bottom) of a binary PPM, as a PPM of their own.
std::string Rows(const std::string& ppm, int top, int bottom)
{
    const PixelTest::TPpmHeader header = PixelTest::ReadPpmHeader(ppm);
    const std::size_t row = 3 * static_cast<std::size_t>(header.width);
    if (header.width <= 0 || ppm.size() < header.samplesAt + row * static_cast<std::size_t>(bottom))
        return "";
    return "P6\n" + std::to_string(header.width) + " " + std::to_string(bottom - top) + "\n255\n" +
           ppm.substr(header.samplesAt + row * static_cast<std::size_t>(top),
                      row * static_cast<std::size_t>(bottom - top));
}

TEST_F(TextWithoutFontTest, DroppedTextIsReportedOncePerInterpretation)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TOpened opened = Open(c.bytes);
        ASSERT_NE(opened.document, nullptr);
        const std::size_t before = opened.callback->warnings.size();
        Tsl::CPtr<HC::IContent> content =
            Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)->RenderPage(opened.document->GetPage(0));
        ASSERT_NE(content, nullptr);
        const std::vector<std::string> heard(opened.callback->warnings.begin() + static_cast<std::ptrdiff_t>(before),
                                             opened.callback->warnings.end());
        EXPECT_EQ(Count(heard, TextWithoutFont), c.warnings);
        EXPECT_EQ(static_cast<int>(heard.size()), c.warnings);
        int runs = 0;
        for (std::int32_t i = 0; i < content->GetSize(); ++i)
            runs += content->GetAt(i)->GetType() == HC::ContentItemKind_TextRun ? 1 : 0;
        EXPECT_EQ(runs, c.runs);
        // Each interpretation reports what it drops.
        Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)->RenderPage(opened.document->GetPage(0));
        EXPECT_EQ(Count(opened.callback->warnings, TextWithoutFont), 2 * c.warnings);
    }
}

TEST_F(TextWithoutFontTest, TextAfterTheDroppedTextIsDrawnWhereItWas)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << c.bytes;
        const std::string before = Draw(input, "before");
        const std::string beforeMutool = DrawWithMutool(input, "before");

        TOpened opened = Open(c.bytes);
        ASSERT_NE(opened.document, nullptr);
        ASSERT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0)));
        const fs::path output = folder / "written.pdf";
        ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, output));
        const std::string after = Draw(output, "after");
        const std::string afterMutool = DrawWithMutool(output, "after");

        // pdftoppm shows nothing for such text and leaves the text matrix
        // where it was: the page draws the same before and after.
        if (!c.drawnByPdftoppm) {
            EXPECT_EQ(PixelTest::DifferingPixels(before, after), 0);
        }
        // mutool shows it in a font of its own, and the text after it on the
        // same line further on; the next line, below y = 100, is drawn the
        // same by both.
        EXPECT_EQ(PixelTest::DifferingPixels(Rows(before, 100, 200), Rows(after, 100, 200)), 0);
        EXPECT_EQ(PixelTest::DifferingPixels(Rows(beforeMutool, 100, 200), Rows(afterMutool, 100, 200)), 0);
        // The text on the next line is drawn at all.
        int dark = 0;
        for (int y = 100; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                dark += PixelTest::PixelAt(after, x, y).r < 128 ? 1 : 0;
        EXPECT_GT(dark, 50);
    }
}

} // namespace
