// Constructs that real producers write, each on a small page: the page is
// interpreted into high-level items, written back by the content transformer
// and saved (checked by qpdf), and pdftoppm and mutool draw it as they draw
// the original, up to anti-aliased edges.
#include "FactoryTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/MemoryFile.h"
#include "Typified.PageObject.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

// Pixels of a 300 x 200 page at 72 dpi that may differ after a round trip:
// the anti-aliased edges of glyphs and paths placed a fraction of a pixel
// apart.
constexpr std::int64_t EdgePixels = 40;

using QuillonTest::TObject;

// A 300 x 200 page whose resources hold the Helvetica font F1 (object 4) and
// the given entries; its content is object 5, further objects from 6 on.
std::string PageFile(const std::string& content, const std::string& resources = "",
                     const std::vector<TObject>& objects = {})
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> " +
                      resources + " >> /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "", content);
    std::int32_t size = 6;
    pdf.Objects(objects, size);
    pdf.Table("/Size " + std::to_string(size) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

TObject Form(std::int32_t number, const std::string& entries, const std::string& data)
{
    return QuillonTest::FormObject(number, entries, data);
}

// A red-to-blue axial shading along x from 50 to 250.
const char* const RedToBlue = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 250 0] /Function << "
                              "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>";

class ConstructRoundTrip : public PixelTest::CDrawingTest {
protected:
    ConstructRoundTrip() : CDrawingTest("quillon-construct-") {}

    // The content written to the page and the document saved (checked by
    // qpdf): the file's bytes.
    std::string WrittenBack(IPdfDocument& document, AutoTypified::IPageObject* page, HC::IContent* content)
    {
        Tsl::CPtr<HC::IContentTransformer> transformer =
            Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
        transformer->WriteToPage(content, Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        const fs::path output = folder / "written.pdf";
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        EXPECT_EQ(RoundTrip::Save(document, *params, output), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        return QuillonTest::ReadWholeFile(output);
    }

    // The bytes interpreted, written back and saved, `passes` times over.
    std::string RoundTripped(const std::string& bytes, int passes = 1)
    {
        std::string current = bytes;
        for (int pass = 0; pass < passes; ++pass) {
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(current);
            EXPECT_NE(opened.document, nullptr);
            if (!opened.document)
                return "";
            AutoTypified::IPageObject* page = opened.document->GetPage(0);
            Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
            Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
            current = WrittenBack(*opened.document, page, content.Get());
        }
        return current;
    }

    // The pixels that differ between the two files' pages as pdftoppm and
    // as mutool draw them.
    struct TDifference {
        std::int64_t poppler = -1;
        std::int64_t mupdf = -1;
    };
    TDifference Compare(const std::string& original, const std::string& written)
    {
        const fs::path a = folder / "original.pdf";
        const fs::path b = folder / "compared.pdf";
        std::ofstream(a, std::ios::binary) << original;
        std::ofstream(b, std::ios::binary) << written;
        TDifference difference;
        difference.poppler = PixelTest::DifferingPixels(Draw(a, "original"), Draw(b, "compared"));
        difference.mupdf = PixelTest::DifferingPixels(DrawWithMutool(a, "original"), DrawWithMutool(b, "compared"));
        return difference;
    }
};

// The renderers whose drawings of a construct are compared: where one draws
// the original otherwise than the other and the standard (it refuses the
// construct, or a quirk of its own shows), only the other is.
enum class TCompared { Both, MupdfOnly, PopplerOnly };

struct TConstruct {
    const char* name;
    std::string bytes;
    TCompared compared = TCompared::Both;
};

TEST_F(ConstructRoundTrip, PagesDrawAsTheyDidBefore)
{
    const std::vector<TConstruct> constructs = {
        {"a DeviceCMYK fill with no colour operator is black", PageFile("/DeviceCMYK cs 50 50 100 100 re f")},
        {"a TJ of numbers only moves the text matrix",
         PageFile("BT /F1 24 Tf 20 100 Td (AB) Tj [-4000] TJ (CD) Tj ET")},
        // pdftoppm refuses an sc or scn with more operands than the space
        // takes.
        {"sc with three operands in the initial grey space", PageFile("0.5 0.2 0.8 sc 50 50 100 100 re f"),
         TCompared::MupdfOnly},
        {"scn with three operands in a grey space",
         PageFile("/G cs 0.5 0.2 0.8 scn 50 50 100 100 re f", "/ColorSpace << /G /DeviceGray >>"),
         TCompared::MupdfOnly},
        {"a form's BBox and Matrix numbers by reference",
         PageFile("/X Do", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 200 7 0 R] /Matrix [1 0 0 1 8 0 R 20]", "0 0 1 rg 10 10 150 150 re f"),
                   {7, "150"},
                   {8, "40"}})},
        {"a colour space whose family name is a reference",
         PageFile(
             "/CS0 cs /P scn 50 50 200 100 re f", "/ColorSpace << /CS0 [9 0 R] >> /Pattern << /P 10 0 R >>",
             {{9, "/Pattern"}, {10, std::string("<< /Type /Pattern /PatternType 2 /Shading ") + RedToBlue + " >>"}})},
        {"a form that leaves a q open",
         PageFile("/X Do 0 0 1 rg 150 50 100 100 re f", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 200]", "q 1 0 0 rg 2 0 0 2 0 0 cm 10 10 20 20 re f")})},
        // pdftoppm drops what follows the Q in the form.
        {"a form with more Q than q",
         PageFile("q 0.5 0 0 0.5 0 0 cm /X Do 0 0 1 rg 20 20 40 40 re f Q", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 300]", "Q 1 0 0 rg 100 100 100 100 re f")}),
         TCompared::MupdfOnly},
        {"a font set by an ExtGState", PageFile("/G gs BT 20 100 Td (Hello) Tj ET", "/ExtGState << /G 6 0 R >>",
                                                {{6, "<< /Type /ExtGState /Font [4 0 R 24] >>"}})},
        {"a rule stroked inside a text object", PageFile("BT /F1 24 Tf 20 100 Td (Hello) Tj 20 95 m 120 95 l S ET")},
        {"an image painted inside a text object",
         PageFile("BT /F1 24 Tf 20 150 Td (Hi) Tj q 50 0 0 50 150 100 cm /Im Do Q (There) Tj ET",
                  "/XObject << /Im 6 0 R >>",
                  {{6,
                    "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                    "/Filter /ASCIIHexDecode",
                    "FF0000 00FF00 0000FF FFFF00>", true}})},
        // Text shown after it would stand where pdftoppm takes the path's
        // current point for the text position; mutool drops the text shown
        // before the clip.
        {"a shading painted under a clip inside a text object",
         PageFile("BT /F1 24 Tf 20 150 Td (Hi) Tj q 100 20 100 60 re W n /Sh sh Q ET", "/Shading << /Sh 7 0 R >>",
                  {{7, RedToBlue}}),
         TCompared::PopplerOnly},
        {"text shown outside a text object",
         PageFile("BT /F1 24 Tf 20 100 Td ET (Hello) Tj 1 0 0 1 50 50 Tm (World) Tj")},
        {"text shown before any text object", PageFile("/F1 24 Tf 30 0 Td (Hello) Tj")},
        {"a dash length by reference", PageFile("/G gs 10 100 m 290 100 l S", "/ExtGState << /G 6 0 R >>",
                                                {{6, "<< /Type /ExtGState /LW 6 /D [[20 7 0 R] 0] >>"}, {7, "12"}})},
        {"a dash phase by reference", PageFile("/G gs 10 100 m 290 100 l S", "/ExtGState << /G 6 0 R >>",
                                               {{6, "<< /Type /ExtGState /LW 6 /D [[20 12] 7 0 R] >>"}, {7, "15"}})},
        {"a dash array by reference", PageFile("/G gs 10 100 m 290 100 l S", "/ExtGState << /G 6 0 R >>",
                                               {{6, "<< /Type /ExtGState /LW 6 /D [7 0 R 5] >>"}, {7, "[20 12]"}})},
        // Clips compared with the clip in effect: the same clip set twice, set
        // again after a Q, written another way, or with the other rule.
        {"a clip set twice", PageFile("q 50 50 100 100 re W n 50 50 100 100 re W n 1 0 0 rg 0 0 300 200 re f Q "
                                      "q 50 50 100 100 re W n 0 0 1 rg 100 0 200 200 re f Q")},
        {"a clip set again in other path operators",
         PageFile("q 50 50 100 100 re W n 1 0 0 rg 0 0 300 200 re f Q "
                  "q 50 50 m 150 50 l 150 150 l 50 150 l h W n 0 0 1 rg 100 0 200 200 re f Q")},
        {"a clip set again by the even-odd rule", PageFile("q 50 50 100 100 re W* n 1 0 0 rg 0 0 300 200 re f Q "
                                                           "q 50 50 100 100 re W n 0 0 1 rg 100 0 200 200 re f Q")},
        {"a text clip set again", PageFile("q BT /F1 60 Tf 7 Tr 20 80 Td (AB) Tj ET 1 0 0 rg 0 0 300 200 re f Q "
                                           "q BT /F1 60 Tf 7 Tr 20 80 Td (AB) Tj ET 0 0 1 rg 0 0 150 200 re f Q")},
        {"a text clip of other glyphs after one",
         PageFile("q BT /F1 60 Tf 7 Tr 20 80 Td (AB) Tj ET 1 0 0 rg 0 0 300 200 re f Q "
                  "q BT /F1 60 Tf 7 Tr 150 80 Td (CD) Tj ET 0 0 1 rg 0 0 300 200 re f Q")},
        // A transparency group's form starts in the state in effect where it
        // is painted: a member at the default colour, line width or text
        // rendering mode is drawn so only when the form sets it.
        {"a transparency group's member in the default colour after another colour",
         PageFile("0 0 1 rg 200 100 50 50 re f /X Do", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 200] /Group << /S /Transparency >>",
                        "0 0 0 rg 10 10 50 50 re f 1 0 0 rg 100 10 50 50 re f")})},
        {"a transparency group's member at the default line width after another width",
         PageFile("6 w 10 180 m 290 180 l S /X Do", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 200] /Group << /S /Transparency >>", "1 w 10 20 m 290 20 l S")})},
        {"a transparency group's text in rendering mode 0 after text in mode 2",
         PageFile("BT /F1 24 Tf 2 Tr 20 150 Td (Wide) Tj ET /X Do", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 200] /Group << /S /Transparency >> /Resources << /Font << /F1 4 0 R >> >>",
                        "BT /F1 24 Tf 0 Tr 20 50 Td (Plain) Tj ET")})},
        // A form painted again as read shows text that sets no font in the
        // font in effect where it is painted; text after it is in the font
        // in effect before it.
        {"a transparency group's text in the font in effect where it is painted",
         PageFile("BT /F1 24 Tf ET /X Do 0 0 1 rg BT 20 20 Td (After) Tj ET", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 200] /Group << /S /Transparency >>", "BT 20 100 Td (Inherited) Tj ET")})},
        {"a tagged form's text in the font in effect where it is painted",
         PageFile("BT /F1 24 Tf ET /X Do", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 200] /StructParents 1", "BT 20 100 Td (Inherited) Tj ET")})},
        {"text after a transparency group with a font of its own",
         PageFile("BT /F1 24 Tf 20 150 Td (Before) Tj ET /X Do BT 20 20 Td (After) Tj ET", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 300 200] /Group << /S /Transparency >> /Resources << /Font << /F2 7 0 R >> >>",
                        "BT /F2 40 Tf 20 80 Td (Own) Tj ET"),
                   {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}})},
        {"a shading pattern in a transparency group under a scaled CTM",
         PageFile("q 0.5 0 0 0.5 40 20 cm /X Do Q", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 400 300] /Group << /S /Transparency >> /Resources << /Pattern << /P 7 0 R >> >>",
                        "/Pattern cs /P scn 0 0 400 300 re f"),
                   {7, std::string("<< /Type /Pattern /PatternType 2 /Shading ") + RedToBlue + " >>"}})},
        {"a shading pattern in a form under a scaled CTM",
         PageFile("q 0.5 0 0 0.5 40 20 cm /X Do Q", "/XObject << /X 6 0 R >>",
                  {Form(6, "/BBox [0 0 400 300] /Resources << /Pattern << /P 7 0 R >> >>",
                        "/Pattern cs /P scn 0 0 400 300 re f"),
                   {7, std::string("<< /Type /Pattern /PatternType 2 /Shading ") + RedToBlue + " >>"}})},
    };
    for (const TConstruct& construct : constructs) {
        SCOPED_TRACE(construct.name);
        const std::string written = RoundTripped(construct.bytes);
        const TDifference difference = Compare(construct.bytes, written);
        if (construct.compared != TCompared::MupdfOnly) {
            EXPECT_GE(difference.poppler, 0);
            EXPECT_LE(difference.poppler, EdgePixels);
        }
        if (construct.compared != TCompared::PopplerOnly) {
            EXPECT_GE(difference.mupdf, 0);
            EXPECT_LE(difference.mupdf, EdgePixels);
        }
    }
}

// How many bytes of two drawings of one renderer differ (0: every pixel is
// the same; -1: drawings of other sizes or none).
std::int64_t ExactlyDiffering(const std::string& first, const std::string& second)
{
    if (first.size() != second.size() || first.empty())
        return -1;
    std::int64_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i] ? 1 : 0;
    return differing;
}

// Each image's cm is written from the state it was read in, not as a product
// with the CTM of the image before it: written to nine digits, such a
// product draws the image a row and a column larger in pdftoppm. Both
// renderers draw every pixel as before.
TEST_F(ConstructRoundTrip, ImagesAreWrittenAtTheMatrixTheyWereReadAt)
{
    const auto image = [](std::int32_t number, const char* samples) {
        return TObject(number,
                       "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                       "/Filter /ASCIIHexDecode",
                       samples, true);
    };
    const std::vector<TObject> images = {image(6, "FF0000 00FF00 0000FF FFFF00>"),
                                         image(7, "00FFFF FF00FF 000000 808080>")};
    const std::string names = "/XObject << /Im1 6 0 R /Im2 7 0 R >>";
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"an image after a scaled image", "q 30 0 0 60 10 10 cm /Im2 Do Q q 40 0 0 40 150 10 cm /Im1 Do Q"},
        {"three images of three scales",
         "q 30 0 0 60 10 10 cm /Im2 Do Q q 40 0 0 40 60 10 cm /Im1 Do Q q 70 0 0 30 110 110 cm /Im2 Do Q"},
        {"an image moved from the one before",
         "q 30 0 0 60 10 10 cm /Im2 Do Q q 30 0 0 60 73.3333 10 cm /Im1 Do Q"},
        {"images under a scaled CTM of the page",
         "0.75 0 0 0.75 0 0 cm q 30 0 0 60 10 10 cm /Im2 Do Q q 40 0 0 40 150 10 cm /Im1 Do Q"},
        {"an image after a path", "0 0 1 rg 5 5 20 20 re f q 40 0 0 40 150 10 cm /Im1 Do Q"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string original = PageFile(each.content, names, images);
        const std::string written = RoundTripped(original);
        const fs::path a = folder / "original.pdf";
        const fs::path b = folder / "compared.pdf";
        std::ofstream(a, std::ios::binary) << original;
        std::ofstream(b, std::ios::binary) << written;
        EXPECT_EQ(ExactlyDiffering(Draw(a, "original"), Draw(b, "compared")), 0) << "pdftoppm";
        EXPECT_EQ(ExactlyDiffering(DrawWithMutool(a, "original"), DrawWithMutool(b, "compared")), 0) << "mutool";
    }
}

// A page that paints a transparency group: written again and again, it
// keeps one form and one clip of its box, as after the first round trip.
TEST_F(ConstructRoundTrip, SixRoundTripsOfAGroupLeaveThePageAsOneDoes)
{
    const std::string original =
        PageFile("q 1 0 0 1 50 0 cm /X Do Q", "/XObject << /X 6 0 R >>",
                 {Form(6, "/BBox [0 0 200 200] /Group << /S /Transparency >>", "0 0 1 rg 10 10 100 100 re f")});
    const std::string once = RoundTripped(original);
    const std::string sixTimes = RoundTripped(original, 6);
    // The file as qpdf writes it out plainly, its objects numbered anew,
    // without the file identifier that each save makes anew.
    const auto plain = [&](const std::string& file) {
        const fs::path path = folder / "plain.pdf";
        std::ofstream(path, std::ios::binary) << file;
        std::string text = RoundTrip::RunTool({RoundTrip::Qpdf(), "--qdf", "--object-streams=disable",
                                               "--no-original-object-ids", path.string(), "-"},
                                              RoundTrip::ToolSeconds)
                               .out;
        const std::size_t id = text.find("/ID [");
        if (id != std::string::npos)
            text.erase(id, text.find(']', id) + 1 - id);
        return text;
    };
    const std::string first = plain(once);
    EXPECT_EQ(plain(sixTimes), first);
    EXPECT_EQ(first.find("re W n"), std::string::npos) << "the box of the form is its BBox, not a clip in it";
    const TDifference difference = Compare(original, sixTimes);
    EXPECT_LE(difference.poppler, EdgePixels);
    EXPECT_LE(difference.mupdf, EdgePixels);
}

// The sizes of the Tf operators of the file's page content, in order.
std::vector<double> FontSizes(const std::string& file, const fs::path& folder)
{
    const fs::path path = folder / "sizes.pdf";
    std::ofstream(path, std::ios::binary) << file;
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--qdf", "--object-streams=disable", path.string(), "-"}, RoundTrip::ToolSeconds);
    // The number before each Tf.
    std::vector<double> sizes;
    for (std::size_t at = run.out.find("Tf"); at != std::string::npos; at = run.out.find("Tf", at + 2)) {
        std::size_t end = at;
        while (end > 0 && std::isspace(static_cast<unsigned char>(run.out[end - 1])))
            --end;
        std::size_t start = end;
        while (start > 0 && std::strchr("0123456789.-", run.out[start - 1]))
            --start;
        if (start < end)
            sizes.push_back(std::stod(run.out.substr(start, end - start)));
    }
    return sizes;
}

// The runs one call makes each own their state: written to a page, each
// keeps the size its matrix gives it, and so does a second writing.
TEST_F(ConstructRoundTrip, TextRunsOfOneCallKeepTheirSizesWhenWritten)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageFile(""));
    ASSERT_NE(opened.document, nullptr);
    AutoTypified::IPageObject* page = opened.document->GetPage(0);
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
    Tsl::CPtr<HC::IContentItemFactory> factory =
        Tsl::CreateObject<HC::IContentItemFactory>(HC::ContentItemFactoryClassName);
    factory->SetDocument(content->GetDocument());
    Tsl::CPtr<HC::IGraphicState> state = FactoryTest::NewState(1.0);
    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> runs;
    factory->CreateTextRuns(state.Get(), u"ABC", FactoryTest::Request(u"Liberation Sans"), 0x409,
                            CPdfMatrix{{20, 0, 0, 20, 30, 100}}, 0, 0, runs);
    ASSERT_EQ(runs.GetSize(), 3u);
    for (const Tsl::CPtr<HC::ITextRun>& run : runs)
        content->InsertAt(run.Get(), content->GetSize(), false);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::vector<double> sizes = FontSizes(WrittenBack(*opened.document, page, content.Get()), folder);
        ASSERT_FALSE(sizes.empty());
        for (double size : sizes)
            EXPECT_DOUBLE_EQ(size, 20.0);
        EXPECT_EQ(state->GetFontSize(), 1.0) << "the caller's state is the caller's";
    }
}

// A picture moved under a text clip gets a clip of its own: the other
// picture under the clip, and a copy of the content made before, keep
// theirs; written back, the unmoved picture is drawn as before.
TEST_F(ConstructRoundTrip, MovingAnItemUnderATextClipLeavesTheOtherItemsClip)
{
    const std::string original =
        PageFile("BT /F1 120 Tf 7 Tr 20 40 Td (HH) Tj ET q 100 0 0 100 20 50 cm /Im Do Q q 100 0 0 100 150 50 cm "
                 "/Im Do Q",
                 "/XObject << /Im 6 0 R >>",
                 {{6,
                   "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   "/Filter /ASCIIHexDecode",
                   "FF0000 00FF00 0000FF FFFF00>", true}});
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(original);
    ASSERT_NE(opened.document, nullptr);
    AutoTypified::IPageObject* page = opened.document->GetPage(0);
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
    std::vector<HC::IContentItem*> pictures;
    for (std::int32_t i = 0; i < content->GetSize(); ++i)
        if (content->GetAt(i)->GetType() == HC::ContentItemKind_Picture)
            pictures.push_back(content->GetAt(i));
    ASSERT_EQ(pictures.size(), 2u);
    const auto box = [](HC::IContentItem* item) {
        CPdfRect rect;
        item->GetGraphicState()->GetClipRegion()->GetBoundingRect(rect);
        return std::vector<double>{rect.Left, rect.Top, rect.Right, rect.Bottom};
    };
    const std::vector<double> before = box(pictures[1]);
    ASSERT_GT(before[2] - before[0], 10.0);
    Tsl::CPtr<HC::IContent> copy = content->Clone();
    pictures[0]->Transform(CPdfMatrix{{1, 0, 0, 1, 0, -30}});
    EXPECT_EQ(box(pictures[1]), before);
    for (std::int32_t i = 0; i < copy->GetSize(); ++i) {
        if (copy->GetAt(i)->GetType() == HC::ContentItemKind_Picture) {
            EXPECT_EQ(box(copy->GetAt(i)), before) << i;
        }
    }
    const std::vector<double> moved = box(pictures[0]);
    EXPECT_NEAR(moved[1], before[1] - 30.0, 1e-6);

    const fs::path output = folder / "moved.pdf";
    std::ofstream(output, std::ios::binary) << WrittenBack(*opened.document, page, content.Get());
    // The right half of the page, where the unmoved picture is, is drawn as
    // before.
    const fs::path input = folder / "unmoved.pdf";
    std::ofstream(input, std::ios::binary) << original;
    const auto rightHalf = [](const std::string& ppm) {
        const PixelTest::TPpmHeader header = PixelTest::ReadPpmHeader(ppm);
        const int from = header.width / 2;
        std::string cropped =
            "P6\n" + std::to_string(header.width - from) + " " + std::to_string(header.height) + "\n255\n";
        for (int y = 0; y < header.height; ++y)
            cropped += ppm.substr(header.samplesAt + 3 * (static_cast<std::size_t>(y) * header.width + from),
                                  3 * static_cast<std::size_t>(header.width - from));
        return cropped;
    };
    EXPECT_LE(PixelTest::DifferingPixels(rightHalf(Draw(input, "unmoved")), rightHalf(Draw(output, "moved"))),
              EdgePixels);
    EXPECT_LE(PixelTest::DifferingPixels(rightHalf(DrawWithMutool(input, "unmoved")),
                                         rightHalf(DrawWithMutool(output, "moved"))),
              EdgePixels);
}

// The seconds the renderer takes over a page of 3000 small squares drawn
// under `clips` round clips.
double RenderSeconds(int clips)
{
    const auto n = [](double v) { return std::to_string(v); };
    std::string content;
    for (int i = 0; i < clips; ++i) {
        const double r = 140.0 - 0.1 * i;
        content += "150 " + n(100 - r) + " m " + n(150 + r) + " " + n(100 - r) + " " + n(150 + r) + " " + n(100 + r) +
                   " 150 " + n(100 + r) + " c " + n(150 - r) + " " + n(100 + r) + " " + n(150 - r) + " " + n(100 - r) +
                   " 150 " + n(100 - r) + " c h W n\n";
    }
    for (int i = 0; i < 3000; ++i)
        content += std::to_string(100 + i % 100) + " " + std::to_string(50 + i / 100) + " 1 1 re f\n";
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageFile(content));
    EXPECT_NE(opened.document, nullptr);
    const auto start = std::chrono::steady_clock::now();
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> rendered = renderer->RenderPage(opened.document->GetPage(0));
    EXPECT_EQ(rendered->GetSize(), 3000);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The items under one clip, however many paths it holds, are put into the
// content without measuring and comparing its paths again for each item; the
// time is only guarded against a walk that never ends (its growth is for the
// benchmarks to measure).
TEST(ClipStorage, ItemsUnderManyClipPathsAreInterpreted)
{
    const double many = RenderSeconds(300);
    EXPECT_LT(many, 120.0) << "300 clip paths: " << many << " s";
}

class CCountingCallback final : public IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override
    {
        ++warnings;
        return 0;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return PdfPasswordGiveUp; }
    int warnings = 0;

private:
    ~CCountingCallback() override = default;
};

struct TInterpreted {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<CCountingCallback> callback;
    Tsl::CPtr<IPdfDocument> document;
    Tsl::CPtr<HC::IContent> content;
};

TInterpreted Interpret(const std::string& bytes)
{
    TInterpreted result;
    result.file = new Tsl::CMemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    result.callback = new CCountingCallback();
    Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    result.document = RoundTrip::Services().OpenDocument(result.file.Get(), parsing.Get(), result.callback.Get(),
                                                         nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(result.document, nullptr);
    if (!result.document)
        return result;
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    result.content = renderer->RenderPage(result.document->GetPage(0));
    return result;
}

// sc and scn with more operands than a grey space takes keep the space and
// take the first, as readers do, and say so.
TEST(ColourOperands, ExtraOperandsOfAGreySpaceAreDroppedWithAWarning)
{
    const TInterpreted interpreted =
        Interpret(PageFile("0.5 0.2 0.8 sc 0 0 10 10 re f /G cs 0.25 0.2 0.8 scn 0 0 10 10 re f 0.75 sc 0 0 10 10 re f",
                           "/ColorSpace << /G /DeviceGray >>"));
    ASSERT_NE(interpreted.content, nullptr);
    ASSERT_EQ(interpreted.content->GetSize(), 3);
    const double expected[] = {0.5, 0.25, 0.75};
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        HC::IColor* fill = interpreted.content->GetAt(i)->GetGraphicState()->GetFillColor();
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->GetColorSpace()->GetFamily(), HC::ColorFamily_DeviceGray);
        const HC::CColorValue value = fill->GetColorValue();
        ASSERT_EQ(value.Components.GetSize(), 1u);
        EXPECT_EQ(value.Components[0], expected[i]);
    }
    EXPECT_EQ(interpreted.callback->warnings, 2);
}

// What a form leaves open stays in the form: the items after it have the
// page's state and marked content, and a Q or EMC too many in the form does
// not reach the page's.
TEST(NestedForms, AFormLeavesTheStacksAsItFoundThem)
{
    const TInterpreted interpreted = Interpret(PageFile(
        "/P BMC q 2 0 0 2 0 0 cm /X Do 0 0 10 10 re f Q /Y Do 0 0 10 10 re f EMC", "/XObject << /X 6 0 R /Y 7 0 R >>",
        {Form(6, "/BBox [0 0 100 100]", "q 3 0 0 3 0 0 cm /T BMC 0 0 1 1 re f"),
         Form(7, "/BBox [0 0 100 100]", "Q EMC EMC 0 0 1 1 re f")}));
    ASSERT_NE(interpreted.content, nullptr);
    ASSERT_EQ(interpreted.content->GetSize(), 4);
    const auto scale = [&](std::int32_t i) { return interpreted.content->GetAt(i)->GetGraphicState()->GetCTM()[0]; };
    const auto marked = [&](std::int32_t i) {
        return interpreted.content->GetAt(i)->GetMarkedContentItems()->GetSize();
    };
    EXPECT_EQ(scale(0), 6.0);
    EXPECT_EQ(marked(0), 2);
    EXPECT_EQ(scale(1), 2.0);
    EXPECT_EQ(marked(1), 1);
    EXPECT_EQ(scale(2), 1.0) << "the Q in the form is not the page's";
    EXPECT_EQ(marked(2), 1) << "the EMCs in the form are not the page's";
    EXPECT_EQ(scale(3), 1.0);
    EXPECT_EQ(marked(3), 1);
}

} // namespace
