// What a page inherits when it is first fetched: a Resources entry of
// another kind is read as none, with a warning, so that the page is drawn,
// extracted and saved with what its ancestors hand down, as other readers do.
#include "OpenedBytesSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "ProcessTestSupport.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Page 1 (object 4) holds the Resources given; page 2 (5) is sound, with a
// font of its own. With `parentFont`, the root's Resources hold font F1.
std::string DamagedResources(const std::string& resources, bool parentFont)
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, std::string("<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 200]") +
                      (parentFont ? " /Resources << /Font << /F1 3 0 R >> >>" : "") + " >>");
    pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Resources " + resources + " /Contents 6 0 R >>");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 7 0 R >>");
    pdf.Stream(6, "", "0 0 1 RG 4 w 10 10 m 290 190 l S BT /F1 12 Tf 20 100 Td (Page A) Tj ET");
    pdf.Stream(7, "", "BT /F1 12 Tf 20 100 Td (Page B) Tj ET");
    pdf.Object(8, "42");
    pdf.Table("/Size 9 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

struct TResourcesCase {
    const char* name;
    std::string resources;
};

const std::vector<TResourcesCase>& Cases()
{
    static const std::vector<TResourcesCase> cases{
        {"a number", "42"},
        {"an array", "[1 2]"},
        {"a name", "/Nope"},
        {"a reference to a number", "8 0 R"},
    };
    return cases;
}

const char* const ResourcesWarning = "MSG_QUILLON_RESOURCES_OF_ANOTHER_KIND";

// The page fetched, warned of, takes the root's Resources (or new empty
// ones), and the file saved holds them: qpdf finds it clean and pdftotext
// reads page 1's text where the root gives its font.
TEST(PageTreeInheritance, ResourcesOfAnotherKindAreReadAsNoneWithAWarning)
{
    RoundTrip::CTempDir dir("inherited-resources");
    ASSERT_TRUE(dir.IsValid());
    for (const TResourcesCase& test : Cases()) {
        for (const bool parentFont : {true, false}) {
            SCOPED_TRACE(std::string(test.name) + (parentFont ? ", the root giving F1" : ", nothing above"));
            const QuillonTest::TOpenedBytes opened = QuillonTest::OpenBytes(DamagedResources(test.resources, parentFont));
            ASSERT_TRUE(opened.document);
            Quillon::AutoTypified::IPageObject* page = opened.document->GetPage(0);
            ASSERT_TRUE(page);
            const std::vector<std::string>& warnings = opened.callback->warnings;
            EXPECT_NE(std::find(warnings.begin(), warnings.end(), ResourcesWarning), warnings.end());
            Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = page->GetResources();
            ASSERT_TRUE(resources);
            auto& item = *Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(resources.Get());
            EXPECT_EQ(item.HasKey(Tsl::CString("Font")), parentFont);

            const std::filesystem::path saved = dir.Path() / "saved.pdf";
            Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
            ASSERT_EQ(RoundTrip::Save(*opened.document, *params, saved), "");
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(saved, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            EXPECT_EQ(check.pages, 2);
            const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(saved, "");
            ASSERT_EQ(texts.pages.size(), 2U);
            EXPECT_EQ(texts.pages[0], parentFont ? "Page A\n\n" : "");
            EXPECT_EQ(texts.pages[1], "Page B\n\n");
        }
    }
}

// A sound page is fetched without a warning.
TEST(PageTreeInheritance, SoundResourcesAreTakenWithoutAWarning)
{
    const QuillonTest::TOpenedBytes opened = QuillonTest::OpenBytes(DamagedResources("<< >>", true));
    ASSERT_TRUE(opened.document);
    ASSERT_TRUE(opened.document->GetPage(0));
    ASSERT_TRUE(opened.document->GetPage(1));
    const std::vector<std::string>& warnings = opened.callback->warnings;
    EXPECT_EQ(std::find(warnings.begin(), warnings.end(), ResourcesWarning), warnings.end());
}

// Page 1's Resources name an object the file holds damaged where it is
// read, in an object stream (8) whose header does not parse or lacks the
// object's index; the root's Resources give font F1.
std::string ResourcesInADamagedObjectStream(const std::string& streamData, std::int32_t index)
{
    QuillonTest::CPdfTextBuilder pdf("1.5");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 200] "
                  "/Resources << /Font << /F1 3 0 R >> >> >>");
    pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Resources 9 0 R /Contents 6 0 R >>");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
    pdf.Stream(6, "", "BT /F1 12 Tf 20 100 Td (Page A) Tj ET");
    pdf.Stream(7, "", "BT /F1 12 Tf 20 100 Td (Page B) Tj ET");
    pdf.Stream(8, "/Type /ObjStm /N 1 /First 5", streamData);
    pdf.XrefStream(10, "/Root 1 0 R",
                   {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9, 'c', 8, index}, {10}});
    pdf.StartXref();
    return pdf.Text();
}

// Resources the file holds damaged where they are read are read past as
// those of another kind are: the page is fetched, the host told, and the
// full and linearised saves write the page with what the root hands down.
TEST(PageTreeInheritance, ResourcesThatCannotBeReadAreReadAsNoneWithAWarning)
{
    struct TCase {
        const char* name;
        const char* streamData;
        std::int32_t index;
    };
    const TCase cases[] = {
        {"a header that does not parse", "x 0 << /Font << >> >>", 0},
        {"an index the header lacks", "11 0 << /Font << >> >>", 3},
    };
    RoundTrip::CTempDir dir("unreadable-resources");
    ASSERT_TRUE(dir.IsValid());
    for (const TCase& row : cases) {
        for (const bool linearize : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (linearize ? ", linearised" : ""));
            const QuillonTest::TOpenedBytes opened =
                QuillonTest::OpenBytes(ResourcesInADamagedObjectStream(row.streamData, row.index));
            ASSERT_TRUE(opened.document);
            Quillon::AutoTypified::IPageObject* page = opened.document->GetPage(0);
            ASSERT_TRUE(page);
            const std::vector<std::string>& warnings = opened.callback->warnings;
            EXPECT_NE(std::find(warnings.begin(), warnings.end(), "MSG_QUILLON_NULL_OBJECT"), warnings.end());
            Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = page->GetResources();
            ASSERT_TRUE(resources);
            EXPECT_TRUE(Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(resources.Get())->HasKey(
                Tsl::CString("Font")));

            const std::filesystem::path saved = dir.Path() / "saved.pdf";
            Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
            params->SetLinearize(linearize);
            ASSERT_EQ(RoundTrip::Save(*opened.document, *params, saved), "");
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(saved, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            EXPECT_EQ(check.pages, 2);
            const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(saved, "");
            ASSERT_EQ(texts.pages.size(), 2U);
            EXPECT_EQ(texts.pages[0], "Page A\n\n");
            EXPECT_EQ(texts.pages[1], "Page B\n\n");
        }
    }
}

class PageTreeInheritanceHosts : public PixelTest::CDrawingTest {
protected:
    PageTreeInheritanceHosts() : CDrawingTest("inherited-resources-hosts") {}
};

// The hosts read past the damage: the content of page 1 is listed, its path
// recoloured, and both pages extracted, drawn as pdftoppm draws the input.
TEST_F(PageTreeInheritanceHosts, HostsReadAPageWhoseResourcesAreOfAnotherKind)
{
    const std::filesystem::path in = folder / "in.pdf";
    const std::filesystem::path out = folder / "out.pdf";
    for (const TResourcesCase& test : Cases()) {
        for (const bool parentFont : {true, false}) {
            SCOPED_TRACE(std::string(test.name) + (parentFont ? ", the root giving F1" : ", nothing above"));
            std::ofstream(in, std::ios::binary) << DamagedResources(test.resources, parentFont);
            const std::vector<std::string> texts{parentFont ? "Page A\n\n" : "", "Page B\n\n"};

            const ProcessTest::TRun items =
                ProcessTest::Run({QUILLON_CONTENT_PATH, in.string(), "1", "--items"}, 60.0);
            EXPECT_EQ(items.exitCode, 0) << items.out << items.err;
            EXPECT_EQ(items.out.find("error"), std::string::npos) << items.out;
            EXPECT_NE(items.out.find("\npath "), std::string::npos) << items.out;
            EXPECT_NE(items.err.find(ResourcesWarning), std::string::npos) << items.err;

            std::filesystem::remove(out);
            const ProcessTest::TRun rewrite = ProcessTest::Run(
                {QUILLON_REWRITE_PATH, in.string(), out.string(), "--edit", "recolour-path"}, 60.0);
            EXPECT_EQ(rewrite.exitCode, 0) << rewrite.out << rewrite.err;
            RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(out, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            EXPECT_EQ(RoundTrip::PageTexts(out, "").pages, texts);
            // The path drawn green, where the input draws it blue.
            EXPECT_GT(PixelTest::DifferingPixels(PixelTest::DrawPage(in, folder / "in", 1),
                                                 PixelTest::DrawPage(out, folder / "out", 1)),
                      100);

            std::filesystem::remove(out);
            const ProcessTest::TRun extract =
                ProcessTest::Run({QUILLON_PAGES_PATH, "extract", in.string(), out.string(), "1-2"}, 60.0);
            EXPECT_EQ(extract.exitCode, 0) << extract.out << extract.err;
            check = RoundTrip::QpdfCheck(out, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            EXPECT_EQ(check.pages, 2);
            EXPECT_EQ(RoundTrip::PageTexts(out, "").pages, texts);
            for (const int page : {1, 2}) {
                SCOPED_TRACE("page " + std::to_string(page));
                EXPECT_EQ(PixelTest::DifferingPixels(PixelTest::DrawPage(in, folder / "in", page),
                                                     PixelTest::DrawPage(out, folder / "out", page)),
                          0);
            }
        }
    }
}

} // namespace
