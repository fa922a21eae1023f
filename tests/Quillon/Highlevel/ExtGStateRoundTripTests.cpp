// ExtGState entries that the graphic state has no field for (transfer
// functions, black generation, undercolour removal, halftones, keys of no
// known meaning) kept through a page interpreted and written back: an item
// drawn under such a gs keeps it, an item after the state is restored or
// after another gs replaced the entry does not, and forms and transparency
// groups drawn under it keep it. pdftoppm applies transfer functions, so the
// page draws as it did only when the written gs carries them; MuPDF draws
// both pages alike either way.
#include "PdfTextBuilder.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Highlevel/GraphicStateImpl.h"
#include "PixelTestSupport.h"
#include "ValueTestSupport.h"
#include "Values/PdfEntities.h"
#include "WriteBackSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Height = 100;

// A page of the content over these resources: ExtGStates R (transfer to red:
// the red channel's function is 1 everywhere), B (to blue), I (TR /Identity),
// D (TR2 /Default), O (black generation, undercolour removal, a halftone,
// a key of no known meaning and a flatness, none of which changes a fill in
// RGB), K and L (that key alone, 12 and 13); the forms F (a black square) and
// G (a transparency group of two black squares); the font F1 (Helvetica).
std::string Page(const std::string& content)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /ExtGState << "
                  "/R << /TR [6 0 R 7 0 R 7 0 R 7 0 R] >> /B << /TR [7 0 R 7 0 R 6 0 R 7 0 R] >> "
                  "/I << /Type /ExtGState /TR /Identity >> /D << /TR2 /Default >> "
                  "/O << /BG 7 0 R /UCR2 7 0 R /HT /Default /QuillonTestKey 12 /FL 5 >> "
                  "/K << /QuillonTestKey 12 >> /L << /QuillonTestKey 13 >> >> "
                  "/XObject << /F 8 0 R /G 9 0 R >> /Font << /F1 10 0 R >> >> /Contents 5 0 R >>");
    pdf.Stream(5, "", content);
    pdf.Object(6, "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [1] /N 1 >>");
    pdf.Object(7, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    pdf.Stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 300 100]", "0 g 10 60 20 20 re f\n");
    pdf.Stream(9, "/Type /XObject /Subtype /Form /BBox [0 0 300 100] /Group << /S /Transparency >>",
               "0 g 40 60 20 20 re f 70 60 20 20 re f\n");
    pdf.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Table("/Size 11 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class ExtGStateRoundTrip : public PixelTest::CDrawingTest {
protected:
    ExtGStateRoundTrip() : CDrawingTest("quillon-extgstate-") {}

    // The page of the bytes written back (checked by qpdf); the original and
    // the written page drawn by pdftoppm.
    bool DrawBeforeAndAfter(const std::string& bytes, std::string& before, std::string& after)
    {
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << bytes;
        if (!WriteBack::RewriteFirstPage(bytes, output))
            return false;
        before = Draw(input, "before");
        after = Draw(output, "after");
        return true;
    }

    const fs::path output = folder / "written.pdf";

    // The file as qpdf writes it uncompressed, for its dictionaries and
    // content as text.
    std::string AsText(const fs::path& file)
    {
        const RoundTrip::TToolRun run =
            RoundTrip::RunTool({RoundTrip::Qpdf(), "--qdf", "--object-streams=disable", file.string(), "-"}, 60.0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }
};

// The colour of the page drawn at 72 dpi at (x, y) in page space: 'r', 'b',
// 'k' (black), 'w' (white) or '?'.
char ColourAt(const std::string& ppm, int x, int y)
{
    const PixelTest::TPixel p = PixelTest::PixelAt(ppm, x, Height - 1 - y);
    const auto high = [](int v) { return v > 200; };
    const auto low = [](int v) { return v < 60; };
    if (high(p.r) && low(p.g) && low(p.b))
        return 'r';
    if (low(p.r) && low(p.g) && high(p.b))
        return 'b';
    if (low(p.r) && low(p.g) && low(p.b))
        return 'k';
    if (high(p.r) && high(p.g) && high(p.b))
        return 'w';
    return '?';
}

TEST_F(ExtGStateRoundTrip, EntriesWithoutAFieldStayInEffectWhereTheyWere)
{
    struct TRow {
        const char* what;
        std::string content;
        // The colours pdftoppm draws the original in, at the centres of the
        // squares at x = 10, 40, 70, ... (y 10) and of the forms (y 60).
        std::string expected;
    };
    // Squares 20 wide at x = 10 + 30 k, y = 10; their centres at 20 + 30 k.
    const auto square = [](int k) { return std::to_string(10 + 30 * k) + " 10 20 20 re f\n"; };
    const TRow rows[] = {
        {"an item under the gs keeps it", "0 g /R gs " + square(0), "r"},
        {"an item after the state is restored does not",
         "0 g q /R gs " + square(0) + "Q " + square(1), "rk"},
        {"another gs replaces the entry, and TR /Identity and TR2 /Default end it",
         "0 g /R gs " + square(0) + "/B gs " + square(1) + "/I gs " + square(2) + "/R gs " + square(3) + "/D gs " +
             square(4),
         "rbkrk"},
        {"two items under different states, then none",
         "0 g q /R gs " + square(0) + "Q q /B gs " + square(1) + "Q " + square(2), "rbk"},
        {"the state restored where a clip ends",
         "0 g q 0 0 40 100 re W n /R gs " + square(0) + "Q " + square(1), "rk"},
        {"the state restored, then a clip opened",
         "0 g q /R gs " + square(0) + "Q 40 0 200 100 re W n " + square(1), "rk"},
        {"entries of no field beside the transfer function",
         "0 g /O gs /R gs " + square(0) + "q /O gs " + square(1) + "Q " + square(2), "rrr"},
        {"a form and a transparency group under it", "/R gs /F Do /G Do q 0 g " + square(0) + "Q", "r"},
        {"a form under it and a group after the state is restored",
         "q /R gs /F Do Q /G Do 0 g " + square(0), "k"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::string before, after;
        ASSERT_TRUE(DrawBeforeAndAfter(Page(row.content), before, after));
        for (std::size_t k = 0; k < row.expected.size(); ++k)
            EXPECT_EQ(ColourAt(before, 20 + 30 * static_cast<int>(k), 20), row.expected[k]) << "square " << k;
        EXPECT_EQ(PixelTest::DifferingPixels(before, after), 0) << "pdftoppm";
        EXPECT_EQ(
            PixelTest::DifferingPixels(DrawWithMutool(folder / "input.pdf", "before"), DrawWithMutool(output, "after")),
            0)
            << "mutool draw";
    }
}

// The forms drawn under the transfer function draw in red as before; the
// written ExtGStates hold the entries of no field with their values.
TEST_F(ExtGStateRoundTrip, FormsUnderTheGsAndEntriesOfNoFieldAreWritten)
{
    std::string before, after;
    ASSERT_TRUE(DrawBeforeAndAfter(Page("/O gs /R gs /F Do /G Do"), before, after));
    for (int x : {20, 50, 80}) {
        EXPECT_EQ(ColourAt(before, x, 70), 'r') << x;
        EXPECT_EQ(ColourAt(after, x, 70), 'r') << x;
    }
    // Each entry stands in a written ExtGState beside the page's own (how many
    // are written depends on whether the forms are painted as read and on
    // equal states sharing one entry).
    const std::string text = AsText(output);
    const std::string original = AsText(folder / "input.pdf");
    const auto count = [](const std::string& in, const std::string& entry) {
        std::size_t found = 0;
        for (std::size_t at = in.find(entry); at != std::string::npos; at = in.find(entry, at + 1))
            ++found;
        return found;
    };
    for (const char* entry : {"/BG ", "/UCR2 ", "/HT /Default", "/QuillonTestKey 12"})
        EXPECT_GT(count(text, entry), count(original, entry)) << entry;
    // The flatness is the content's own operator.
    EXPECT_NE(text.find("5 i"), std::string::npos);
}

// The value of the key of no known meaning under which each path and each
// text run of the page is painted, as the renderer reads it: "-" for none.
std::vector<std::string> KeyValues(const std::string& bytes)
{
    std::vector<std::string> values;
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    EXPECT_NE(opened.document, nullptr);
    if (!opened.document)
        return values;
    Tsl::CPtr<Quillon::IPdfRenderer> renderer = Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
    Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(opened.document->GetPage(0));
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        HighlevelContent::IContentItem* item = content->GetAt(i);
        if (item->GetType() != HighlevelContent::ContentItemKind_VectorGraphics &&
            item->GetType() != HighlevelContent::ContentItemKind_TextRun)
            continue;
        auto* state = dynamic_cast<HighlevelContent::CGraphicStateImpl*>(item->GetGraphicState());
        HighlevelContent::CExtGStateEntries* entries = state ? state->GetOtherExtGStateEntries() : nullptr;
        Quillon::CPdfValue* value = entries ? entries->Find(Tsl::CString("QuillonTestKey")) : nullptr;
        values.push_back(value && value->GetType() == Quillon::PdfValueInt
                             ? std::to_string(value->AsInt()->GetValue())
                             : std::string("-"));
    }
    return values;
}

// No gs can end a key of no known meaning: where an item is not under it,
// the written content ends it with a Q, and where it is, the key stays.
TEST_F(ExtGStateRoundTrip, AKeyOfNoKnownMeaningEndsWhereTheStateIsRestored)
{
    const auto square = [](int k) { return std::to_string(10 + 30 * k) + " 10 20 20 re f\n"; };
    struct TRow {
        const char* what;
        std::string content;
        std::vector<std::string> values;
    };
    const TRow rows[] = {
        {"restored", "q /K gs " + square(0) + "Q " + square(1), {"12", "-"}},
        {"replaced", "/K gs " + square(0) + "/L gs " + square(1), {"12", "13"}},
        {"restored, then a clip opened", "q /K gs " + square(0) + "Q 40 0 200 100 re W n " + square(1), {"12", "-"}},
        {"restored where a clip ends", "q 0 0 40 100 re W n /K gs " + square(0) + "Q " + square(1), {"12", "-"}},
        {"two states, then none", "q /K gs " + square(0) + "Q q /L gs " + square(1) + "Q " + square(2),
         {"12", "13", "-"}},
        {"moved under it", "q /K gs 1 0 0 1 5 0 cm " + square(0) + "Q " + square(1) + "q /K gs " + square(2) + "Q",
         {"12", "-", "12"}},
        {"a group under it", "q /K gs /G Do Q 0 g " + square(0), {"12", "12", "-"}},
        // The text object that the second run would join ends before the q
        // of the level that the key needs.
        {"a text run under it after one that is not",
         "BT /F1 20 Tf 10 50 Td (a) Tj ET q BT /F1 20 Tf /K gs 60 50 Td (b) Tj ET Q " + square(0),
         {"-", "12", "-"}},
        {"a text run under it, then one that is not",
         "q BT /F1 20 Tf /K gs 10 50 Td (a) Tj ET Q BT /F1 20 Tf 60 50 Td (b) Tj ET " + square(0),
         {"12", "-", "-"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string bytes = Page(row.content);
        EXPECT_EQ(KeyValues(bytes), row.values) << "the original";
        ASSERT_TRUE(WriteBack::RewriteFirstPage(bytes, output));
        EXPECT_EQ(KeyValues(QuillonTest::ReadWholeFile(output)), row.values) << "written back";
    }
}

// An item copied through its archive form keeps the entries of no field
// of its state: written back in place of the item it was copied from, it is
// drawn as that one was (in red, under the transfer function).
TEST_F(ExtGStateRoundTrip, AnItemCopiedThroughTheArchiveKeepsTheEntries)
{
    const std::string bytes = Page("0 g /O gs /R gs 10 10 20 20 re f 0 g 40 10 20 20 re f");
    const fs::path input = folder / "input.pdf";
    std::ofstream(input, std::ios::binary) << bytes;
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    ASSERT_NE(opened.document, nullptr);
    Quillon::AutoTypified::IPageObject* page = opened.document->GetPage(0);
    Tsl::CPtr<Quillon::IPdfRenderer> renderer = Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
    Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(page);
    ASSERT_EQ(content->GetSize(), 2);
    // Each item is replaced by its copy, the first (under the entries) and
    // the last.
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        Tsl::CPtr<HighlevelContent::IContentItem> copy =
            ValueTest::LoadObject<HighlevelContent::IContentItem>(ValueTest::StoreObject(content->GetAt(i)));
        ASSERT_NE(copy, nullptr);
        content->DeleteAt(i);
        content->InsertAt(copy.Get(), i, false);
    }
    Tsl::CPtr<HighlevelContent::IContentTransformer> transformer =
        Tsl::CreateObject<HighlevelContent::IContentTransformer>(HighlevelContent::ContentTransformerClassName);
    transformer->WriteToPage(content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(page), false);
    ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, output));
    const std::string before = Draw(input, "before");
    const std::string after = Draw(output, "after");
    EXPECT_EQ(ColourAt(before, 20, 20), 'r');
    EXPECT_EQ(ColourAt(after, 20, 20), 'r');
    EXPECT_EQ(ColourAt(after, 50, 20), 'r') << "the gs stays in effect for the last square too";
    EXPECT_EQ(PixelTest::DifferingPixels(before, after), 0) << "pdftoppm";
    EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(input, "before"), DrawWithMutool(output, "after")), 0)
        << "mutool draw";
}

} // namespace
