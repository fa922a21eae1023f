// Tagged pages whose marked-content sequences span clip groups (q, a clip,
// what it clips, Q), as word processors and layout programs write them: one
// sequence around several clip groups, one nested in another with clip
// groups of both, sequences among unmarked clip groups, and sequences left
// open, each before a fill in its own clip. Written back as read, written
// back again with an edit on the same open document, and written back with
// the edit again after a reopen: each marked-content id is one sequence of
// the page's content every time, and pdftoppm and mutool draw each output
// as the input (or the input with the edit made).
#include "CorpusManifest.h"
#include "Objects/PdfObjectStream.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "RoundTripSupport.h"
#include "Typified.PageObject.h"
#include "WriteBackSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

// The colour a recoloured path is filled with (RewriteEdits.h), as rg.
const std::string Green = "0 0.878431 0 rg";

// A tagged page of 200 x 100 whose content draws MCIDs 0 to count - 1 under
// key 0, each the K of a P element of its own; "{C}" in the content is the
// first fill colour (red, or green for the page as the edit leaves it).
std::string TaggedPage(const std::string& content, std::int32_t count, bool recoloured = false)
{
    std::string drawn = content;
    drawn.replace(drawn.find("{C}"), 3, recoloured ? Green : "1 0 0 rg");
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /StructParents 0 /Contents 5 0 R "
                  "/Resources << /Font << /F1 4 0 R >> >> >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.Stream(5, "", drawn);
    std::string kids, entries;
    for (std::int32_t mcid = 0; mcid < count; ++mcid) {
        const std::string ref = std::to_string(10 + mcid) + " 0 R";
        kids += ref + " ";
        entries += ref + " ";
    }
    pdf.Object(6, "<< /Type /StructTreeRoot /K 7 0 R /ParentTree 8 0 R /ParentTreeNextKey 1 >>");
    pdf.Object(7, "<< /Type /StructElem /S /Document /P 6 0 R /K [" + kids + "] >>");
    pdf.Object(8, "<< /Nums [0 [" + entries + "]] >>");
    for (std::int32_t mcid = 0; mcid < count; ++mcid)
        pdf.Object(10 + mcid, "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K " + std::to_string(mcid) + " >>");
    pdf.Table("/Size " + std::to_string(10 + count) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The sequences that open with each MCID in the content stream.
std::map<std::int32_t, int> SequencesOfMcids(const std::string& data)
{
    // Each "/MCID n" followed, past the dictionary's end, by BDC.
    std::map<std::int32_t, int> found;
    for (std::size_t at = data.find("/MCID"); at != std::string::npos; at = data.find("/MCID", at + 5)) {
        std::size_t digits = at + 5;
        while (digits < data.size() && data[digits] == ' ')
            ++digits;
        const std::size_t close = data.find(">>", digits);
        std::size_t next = close == std::string::npos ? data.size() : close + 2;
        while (next < data.size() && std::isspace(static_cast<unsigned char>(data[next])))
            ++next;
        if (data.compare(next, 3, "BDC") == 0)
            ++found[std::atoi(data.c_str() + digits)];
    }
    return found;
}

// The decoded content of the first page of a saved file, read back.
std::string PageContentOf(const std::string& bytes)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    if (!opened.document)
        return "";
    Tsl::CPtr<AutoTypified::ITypifiedStream> stream = opened.document->GetPage(0)->GetContentsAt(0);
    auto* data = stream ? dynamic_cast<CPdfObjectStream*>(stream->GetStream()) : nullptr;
    CByteArray decoded;
    if (data)
        data->ReadDecodedData(decoded, 1 << 24);
    return std::string(decoded.begin(), decoded.end());
}

struct TShape {
    const char* name;
    std::string content;
    std::int32_t mcids;
};

// n sequences opened one in another and left open, each before a fill in a
// clip group of its own.
std::string UnclosedClipGroups(std::int32_t n)
{
    std::string content;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string x = std::to_string(5 * i);
        content += "/P <</MCID " + std::to_string(i) + ">> BDC q " + x + " 0 5 100 re W n " +
                   (i == 0 ? "{C}" : i % 2 ? "0 0 1 rg" : "1 0 0 rg") + " " + x + " 10 5 80 re f Q\n";
    }
    return content;
}

std::vector<TShape> Shapes()
{
    return {
        {"one sequence around clip groups",
         "/P <</MCID 0>> BDC q 0 0 100 100 re W n {C} 10 10 80 80 re f Q "
         "q 100 0 100 100 re W n 0 0 1 rg 110 10 80 80 re f Q q 0 0 200 50 re W n 0 1 1 rg 90 40 20 20 re f Q EMC",
         1},
        {"a sequence nested in another, both around clip groups",
         "/P <</MCID 0>> BDC q 0 0 200 100 re W n {C} 10 10 80 80 re f "
         "/Span <</MCID 1>> BDC q 100 0 100 100 re W n 0 0 1 rg 110 10 80 80 re f Q "
         "q 100 50 100 50 re W n 0 1 1 rg 120 60 60 30 re f Q EMC 1 1 0 rg 90 40 20 20 re f Q EMC",
         2},
        {"sequences among unmarked clip groups",
         "q 0 0 40 100 re W n {C} 0 0 40 100 re f Q /P <</MCID 0>> BDC q 40 0 40 100 re W n 0 0 1 rg 40 0 40 100 re f "
         "Q q 80 0 40 100 re W n 0 1 1 rg 80 0 40 100 re f Q EMC q 120 0 40 100 re W n 0.5 g 120 0 40 100 re f Q "
         "/P <</MCID 1>> BDC q 160 0 40 100 re W n 1 1 0 rg 160 0 40 100 re f Q q 150 40 50 20 re W n 1 0 1 rg "
         "0 0 200 100 re f Q EMC",
         2},
        {"sequences left open, each before a fill in its own clip", UnclosedClipGroups(40), 40},
        {"a sequence opened inside a clip group and closed after its Q",
         "q 0 0 100 100 re W n /P <</MCID 0>> BDC {C} 10 10 80 80 re f Q 0 0 1 rg 90 40 100 20 re f EMC", 1},
        {"the same with a Span nested inside the P",
         "q 0 0 100 100 re W n /P <</MCID 0>> BDC {C} 10 10 80 80 re f /Span <</MCID 1>> BDC 0 1 1 rg "
         "20 20 30 30 re f Q 1 1 0 rg 60 60 100 20 re f EMC 0 0 1 rg 90 40 100 20 re f EMC",
         2},
        {"a sequence opened in one clip group and closed inside the next",
         "q 0 0 100 100 re W n /P <</MCID 0>> BDC {C} 10 10 80 80 re f Q q 0 0 150 150 re W n 0 0 1 rg "
         "110 10 80 80 re f EMC Q",
         1},
        {"a sequence around a text clip",
         "/P <</MCID 0>> BDC BT 7 Tr /F1 80 Tf 10 20 Td (AB) Tj ET {C} 0 0 200 100 re f EMC 0 0 1 rg "
         "150 0 50 50 re f",
         1},
    };
}

// Every MCID of the shape once in the content.
std::map<std::int32_t, int> Once(std::int32_t count)
{
    std::map<std::int32_t, int> once;
    for (std::int32_t mcid = 0; mcid < count; ++mcid)
        once[mcid] = 1;
    return once;
}

class MarkedClipGroups : public PixelTest::CDrawingTest {
protected:
    MarkedClipGroups() : CDrawingTest("quillon-marked-clips-") {}

    // The bytes drawn as the expected bytes in both renderers.
    void ExpectDrawnAs(const std::string& bytes, const std::string& expected)
    {
        const fs::path a = folder / "expected.pdf";
        const fs::path b = folder / "written.pdf";
        std::ofstream(a, std::ios::binary) << expected;
        std::ofstream(b, std::ios::binary) << bytes;
        EXPECT_EQ(PixelTest::DifferingPixels(Draw(a, "expected"), Draw(b, "written")), 0) << "pdftoppm";
        EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(a, "expected"), DrawWithMutool(b, "written")), 0)
            << "mutool draw";
    }

    // Written back as read; then, on the same open document, written back
    // again with the first path recoloured; then reopened and written back
    // with the edit again: each MCID once in the page's content every time,
    // drawn as the input (or as the input recoloured).
    void CheckShape(const TShape& shape)
    {
        SCOPED_TRACE(shape.name);
        const std::string input = TaggedPage(shape.content, shape.mcids);
        const std::string edited = TaggedPage(shape.content, shape.mcids, true);
        ASSERT_EQ(SequencesOfMcids(PageContentOf(input)), Once(shape.mcids));
        const auto step = [&](IPdfDocument& document, bool recolour, const std::string& expected,
                              const char* name) {
            EXPECT_TRUE(WriteBack::RewritePage(document.GetPage(0), [&](HC::IContent& content) {
                if (recolour) {
                    EXPECT_TRUE(QuillonExample::RecolourFirstPath(content, document));
                }
            }));
            const fs::path path = folder / name;
            EXPECT_TRUE(WriteBack::SaveChecked(document, path));
            const std::string bytes = QuillonTest::ReadWholeFile(path);
            EXPECT_EQ(SequencesOfMcids(PageContentOf(bytes)), Once(shape.mcids)) << PageContentOf(bytes);
            ExpectDrawnAs(bytes, expected);
            return bytes;
        };
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(input);
        ASSERT_TRUE(opened.document);
        step(*opened.document, false, input, "first.pdf");
        const std::string again = step(*opened.document, true, edited, "second.pdf");
        PageListTest::TOpenedBytes reopened = PageListTest::OpenBytes(again);
        ASSERT_TRUE(reopened.document);
        step(*reopened.document, true, edited, "third.pdf");
    }
};

TEST_F(MarkedClipGroups, EachSequenceIsWrittenOnceAroundItsClipGroups)
{
    for (const TShape& shape : Shapes())
        CheckShape(shape);
}

// Sequences that paint nothing (a PDF writer's empty /Link sequences, a
// sequence holding only state or a clip) stand where they were read, each
// MCID once, however the items around them are written.
std::vector<TShape> UnpaintedShapes()
{
    return {
        {"BDC EMC before a painted sequence", "/P <</MCID 0>> BDC EMC /P <</MCID 1>> BDC {C} 10 10 80 80 re f EMC", 2},
        {"a sequence holding only state",
         "/P <</MCID 0>> BDC 0 0 1 rg 4 w [2 2] 0 d EMC /P <</MCID 1>> BDC {C} 10 10 80 80 re f EMC", 2},
        {"a sequence holding only a clip",
         "/P <</MCID 0>> BDC 0 0 100 100 re W n EMC /P <</MCID 1>> BDC {C} 10 10 180 80 re f EMC", 2},
        {"a sequence holding only a clip group",
         "/P <</MCID 0>> BDC q 0 0 50 50 re W n Q EMC /P <</MCID 1>> BDC {C} 10 10 180 80 re f EMC", 2},
        {"nested sequences that paint nothing",
         "/Sect <</MCID 0>> BDC /P <</MCID 1>> BDC EMC /Span <</MCID 2>> BDC /Link <</MCID 3>> BDC EMC EMC EMC "
         "/P <</MCID 4>> BDC {C} 10 10 80 80 re f EMC",
         5},
        {"at the start and at the end", "/P <</MCID 0>> BDC EMC {C} 10 10 80 80 re f /P <</MCID 1>> BDC EMC", 2},
        {"inside a text object",
         "BT /F1 30 Tf /P <</MCID 0>> BDC 10 50 Td (A) Tj EMC /Link <</MCID 1>> BDC EMC /P <</MCID 2>> BDC (B) Tj "
         "EMC /Link <</MCID 3>> BDC EMC ET {C} 100 10 80 80 re f",
         4},
        {"BMC sequences",
         "/Artifact BMC EMC /P <</MCID 0>> BDC /Span BMC EMC {C} 10 10 80 80 re f EMC /Artifact BMC EMC", 1},
        {"inside a sequence, between its fills",
         "/P <</MCID 0>> BDC {C} 10 10 80 80 re f /Link <</MCID 1>> BDC EMC 0 0 1 rg 110 10 80 80 re f EMC", 2},
        {"inside a clip group, after its fill",
         "q 0 0 100 100 re W n /P <</MCID 0>> BDC {C} 10 10 80 80 re f EMC /Link <</MCID 1>> BDC EMC Q "
         "/P <</MCID 2>> BDC 0 0 1 rg 110 10 80 80 re f EMC",
         3},
        {"inside a sequence opened after a clip group",
         "q 0 0 100 100 re W n {C} 10 10 80 80 re f Q /Sect <</MCID 0>> BDC /Link <</MCID 1>> BDC EMC "
         "0 0 1 rg 110 10 80 80 re f EMC",
         2},
        {"inside a sequence, in a clip group of its own",
         "/Sect <</MCID 0>> BDC q 0 0 100 100 re W n {C} 10 10 80 80 re f /Link <</MCID 1>> BDC EMC Q EMC "
         "0 0 1 rg 110 10 80 80 re f",
         2},
        {"left open at the end", "/P <</MCID 0>> BDC {C} 10 10 80 80 re f EMC /P <</MCID 1>> BDC /Span <</MCID 2>> BDC",
         3},
        {"holding points",
         "/P <</MCID 0>> BDC /Note MP /Link <</MCID 1>> BDC /Note <</Kind 1>> DP EMC EMC "
         "/P <</MCID 2>> BDC {C} 10 10 80 80 re f EMC",
         3},
        {"before a clip the next item is drawn in",
         "/Link <</MCID 0>> BDC EMC /Sect <</MCID 1>> BDC q 0 0 100 100 re W n {C} 10 10 180 80 re f Q EMC", 2},
    };
}

TEST_F(MarkedClipGroups, SequencesThatPaintNothingAreWrittenWhereTheyStood)
{
    for (const TShape& shape : UnpaintedShapes())
        CheckShape(shape);
}

} // namespace
