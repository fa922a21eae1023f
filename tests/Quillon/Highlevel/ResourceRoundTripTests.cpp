// The resources of a page written back. Written again and again, saved and
// read each time as a host does, the page names the resources the first
// writing named: a state written as `/ca 1` reads back as the integer 1,
// which serves for the real 1 of the next writing, and an entry the page
// holds already serves for a value that paints alike. Written with its
// resources replaced, a form painted as read keeps what it takes from the
// resources it inherits. pdftoppm and mutool draw each output as the input.
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "WriteBackSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

// Pixels of a 200 x 200 page at 72 dpi that may differ (anti-aliased edges).
constexpr std::int64_t EdgePixels = 30;

using QuillonTest::TObject;

// One 200 x 200 page with the resources and the content (object 5): object
// 4 is Helvetica, object 6 an uncoloured tiling pattern, further objects
// from 7 on.
std::string PageFile(const std::string& resources, const std::string& content, const std::vector<TObject>& objects = {})
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources +
                      " >> /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "", content);
    pdf.Stream(6,
               "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Resources << >>",
               "0 0 5 5 re f\n");
    std::int32_t size = 7;
    pdf.Objects(objects, size);
    pdf.Table("/Size " + std::to_string(size) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

struct TCase {
    const char* name;
    std::string bytes;
    int passes;
    // Each pass adds a watermark (as quillon-rewrite --edit watermark does).
    bool watermark;
};

class ResourceRoundTrip : public PixelTest::CDrawingTest {
protected:
    ResourceRoundTrip() : CDrawingTest("quillon-resources-") {}

    // The page interpreted, written back (with a watermark added when asked;
    // its resources replaced when asked) and saved, qpdf finding the output
    // clean: its bytes.
    std::string Pass(const std::string& bytes, bool watermark, bool replaceResources = false,
                     const std::function<void(HC::IContent&, IPdfDocument&)>& edit = {})
    {
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(opened.document, nullptr);
        if (!opened.document)
            return "";
        AutoTypified::IPageObject* page = opened.document->GetPage(0);
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
        EXPECT_NE(content, nullptr);
        if (!content)
            return "";
        if (watermark) {
            EXPECT_TRUE(QuillonExample::AddWatermark(*content, *page));
        }
        if (edit)
            edit(*content, *opened.document);
        Tsl::CPtr<HC::IContentTransformer> transformer =
            Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
        transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), replaceResources);
        const fs::path output = folder / "pass.pdf";
        EXPECT_TRUE(WriteBack::SaveChecked(*opened.document, output));
        return QuillonTest::ReadWholeFile(output);
    }

    // The pixels that pdftoppm and mutool draw otherwise on the two files'
    // pages, as "renderer: pixels" beyond the edges.
    std::vector<std::string> Differing(const std::string& first, const std::string& second)
    {
        const fs::path a = folder / "first.pdf";
        const fs::path b = folder / "second.pdf";
        std::ofstream(a, std::ios::binary) << first;
        std::ofstream(b, std::ios::binary) << second;
        std::vector<std::string> differing;
        const std::int64_t poppler = PixelTest::DifferingPixels(Draw(a, "first"), Draw(b, "second"));
        const std::int64_t mupdf = PixelTest::DifferingPixels(DrawWithMutool(a, "first"), DrawWithMutool(b, "second"));
        m_poppler = {Draw(a, "first"), Draw(b, "second")};
        m_mupdf = {DrawWithMutool(a, "first"), DrawWithMutool(b, "second")};
        if (poppler < 0 || poppler > EdgePixels)
            differing.push_back("pdftoppm: " + std::to_string(poppler));
        if (mupdf < 0 || mupdf > EdgePixels)
            differing.push_back("mutool: " + std::to_string(mupdf));
        return differing;
    }

    // The drawings Differing compared last: the first file's, the second's.
    std::pair<std::string, std::string> m_poppler;
    std::pair<std::string, std::string> m_mupdf;
};

TEST_F(ResourceRoundTrip, EveryPassNamesTheResourcesTheFirstNamed)
{
    const TCase cases[] = {
        {"a fill alpha of one half and one of one (/H gs, /O gs)",
         PageFile("/ExtGState << /H << /Type /ExtGState /ca 0.5 >> /O << /Type /ExtGState /ca 1 >> >>",
                  "/H gs 1 0 0 rg 10 10 100 100 re f /O gs 0 0 1 rg 90 90 100 100 re f\n"),
         6, false},
        {"a watermark added on a page whose stroke alpha is .3",
         PageFile("/ExtGState << /S << /Type /ExtGState /CA .3 >> >>", "/S gs 0 0 1 RG 8 w 20 20 160 160 re S\n"), 4,
         true},
        {"an uncoloured tiling pattern in [/Pattern /DeviceRGB]",
         PageFile("/ColorSpace << /P0 [/Pattern /DeviceRGB] >> /Pattern << /H 6 0 R >>",
                  "/P0 cs 0 0 1 /H scn 10 10 80 80 re f 1 0 0 /H scn 110 110 80 80 re f\n"),
         4, false},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.name);
        std::string current = each.bytes;
        std::string first;
        std::vector<std::string> once;
        for (int pass = 1; pass <= each.passes; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            current = Pass(current, each.watermark);
            if (pass == 1) {
                first = current;
                once = WriteBack::ResourceNames(current);
            } else {
                EXPECT_EQ(WriteBack::ResourceNames(current), once);
            }
        }
        // Each watermark pass paints one more watermark over the others.
        if (!each.watermark) {
            EXPECT_EQ(Differing(each.bytes, first), std::vector<std::string>{});
            EXPECT_EQ(Differing(first, current), std::vector<std::string>{});
        }
    }
}

// Written with its resources replaced, as WriteToPage(..., true) does (no
// host asks for it), a form painted as read, which has no resources of its
// own, keeps everything it names from those it inherits: its states, spaces,
// patterns, the forms it paints (and what they name in turn) and the font in
// effect where it is painted. A form with resources of its own takes none.
TEST_F(ResourceRoundTrip, AFormPaintedAsReadKeepsWhatItInheritsWhenTheResourcesAreReplaced)
{
    const std::string group = "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>";
    const std::string inherited = "/ExtGState << /GM << /Type /ExtGState /ca 0.5 >> >> "
                                  "/ColorSpace << /CSA [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] "
                                  "/P0 [/Pattern /DeviceRGB] >> /Pattern << /H 6 0 R >> /Font << /F1 4 0 R >>";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a group without resources of its own using /GM gs /CSA cs",
         PageFile(inherited + " /XObject << /G 7 0 R >>", "/G Do\n",
                  {{7, group, "/GM gs /CSA cs 1 0 0 sc 20 20 120 120 re f", true}})},
        {"a group painting an uncoloured pattern and a nested form, neither with resources",
         PageFile(
             inherited + " /XObject << /G 7 0 R /N 8 0 R >>", "/G Do\n",
             {{7, group, "/P0 cs 0 0 1 /H scn 20 20 60 60 re f /N Do", true},
              {8, "/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "/GM gs 0 1 0 rg 100 100 80 80 re f", true}})},
        {"a group whose text uses the font in effect where it is painted",
         PageFile(inherited + " /XObject << /G 7 0 R >>", "BT /F1 30 Tf ET /G Do\n",
                  {{7, group, "BT 20 100 Td (Inherited) Tj ET", true}})},
        {"a group with resources of its own",
         PageFile(inherited + " /XObject << /G 7 0 R >>", "/G Do\n",
                  {{7, group + " /Resources << /ExtGState << /GM << /ca 0.25 >> >> >>",
                    "/GM gs 1 0 0 rg 20 20 120 120 re f", true}})},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string written = Pass(each.bytes, false, true);
        EXPECT_EQ(Differing(each.bytes, written), std::vector<std::string>{});
    }
}

// A group written anew (one of its members recoloured) paints the group
// inside it as read, which has no resources of its own: the new form's
// resources hold what that group takes from the resources it inherits,
// those the outer group was read under.
TEST_F(ResourceRoundTrip, AFormWrittenAnewKeepsWhatAFormInItInherits)
{
    const std::string group = "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>";
    const std::string bytes =
        PageFile("/XObject << /G 7 0 R >>", "/G Do\n",
                 {{7, group + " /Resources << /ExtGState << /GM << /ca 0.5 >> >> /XObject << /N 8 0 R >> >>",
                   "1 0 0 rg 10 10 60 60 re f /N Do", true},
                  {8, group, "/GM gs 0 0 1 rg 100 100 80 80 re f", true}});
    const std::string written = Pass(bytes, false, false, [](HC::IContent& content, IPdfDocument& document) {
        ASSERT_GE(content.GetSize(), 2);
        ASSERT_EQ(content.GetAt(0)->GetType(), HC::ContentItemKind_Group);
        ASSERT_TRUE(QuillonExample::RecolourFirstPath(content, document));
    });
    // The recoloured square differs; the inner group's half-transparent blue
    // square is drawn as before.
    const std::vector<std::string> differing = Differing(bytes, written);
    EXPECT_EQ(differing.size(), 2u);
    for (const auto* drawings : {&m_poppler, &m_mupdf}) {
        const PixelTest::TPixel before = PixelTest::PixelAt(drawings->first, 140, 200 - 1 - 140);
        const PixelTest::TPixel after = PixelTest::PixelAt(drawings->second, 140, 200 - 1 - 140);
        EXPECT_NEAR(after.r, before.r, 8);
        EXPECT_NEAR(after.g, before.g, 8);
        EXPECT_NEAR(after.b, before.b, 8);
        EXPECT_GT(before.r, 100) << "half transparent";
    }
}

} // namespace
