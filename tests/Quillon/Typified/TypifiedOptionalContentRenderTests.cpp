// An optional content group made through the typed classes around a page's
// content (BDC /OC ... EMC with the page's Properties resource, the catalog's
// optional content properties with the group in the default configuration's
// ON or OFF list): the file passes qpdf, and pdftoppm and mutool draw the
// group's content when it is on and leave it out when it is off.
#include "PixelTestSupport.h"
#include "SaveTestSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.OptionalContentConfigurationDict.h"
#include "Typified.OptionalContentGroupDict.h"
#include "Typified.OptionalContentPropertiesDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace PixelTest;

// A page of 100 by 100 points, white, with a red square inside the group
// and a blue one outside it; saved with the group on or off, checked by
// qpdf and drawn by pdftoppm and mutool: the two images.
std::vector<std::string> DrawWithGroup(bool on)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    IPageObject* page = document->CreatePage();
    EXPECT_TRUE(page);
    if (!page)
        return {};
    page->SetMediaBox(CPdfRect{0, 100, 100, 0});

    Tsl::CPtr<ICatalogDict> catalog = document->GetTrailer()->GetRoot();
    EXPECT_TRUE(catalog);
    Tsl::CPtr<IOptionalContentPropertiesDict> properties = catalog->GetOrCreateOCProperties(false);
    Tsl::CPtr<IOptionalContentGroupDict> group = properties->CreateOCGsElement(true);
    group->SetName(Tsl::CUnicodeString(u"Red square"));
    Tsl::CPtr<IOptionalContentConfigurationDict> defaults = properties->GetOrCreateD(false);
    defaults->SetName(Tsl::CUnicodeString(u"Default"));
    if (on)
        defaults->AppendON(group.Get());
    else
        defaults->AppendOFF(group.Get());
    defaults->AppendOrderAsOptionalContentGroupDict(group.Get());

    Tsl::CPtr<IResourceDict> resources = page->GetOrCreateResources(false);
    // The content names the group through the page's properties: a reference
    // to the group object the catalog lists, so that its state applies.
    const auto& objects = dynamic_cast<CTypifiedItem&>(*resources).GetObjectManager();
    resources->SetPropertiesEntry(Tsl::CString("oc1"), objects.CreateObjectReference(group->GetObject().Get()).Get());
    const std::string content = "1 1 1 rg 0 0 100 100 re f\n"
                                "/OC /oc1 BDC 1 0 0 rg 20 20 40 40 re f EMC\n"
                                "0 0 1 rg 70 70 20 20 re f\n";
    page->AppendNewContents()->Write(content.data(), static_cast<std::int32_t>(content.size()));

    CPdfDocument* pdf = Tsl::CheckedCast<CPdfDocument>(document.Get());
    const std::string bytes = SaveTest::Save(pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
    EXPECT_NE(bytes.find("/OCProperties"), std::string::npos);
    const SaveTest::CTempPdf saved(bytes);
    const std::string stem = saved.Path().string() + "-page";
    const RoundTrip::TToolRun poppler =
        RoundTrip::RunTool({PdfToPpm(), "-q", "-r", "72", "-singlefile", saved.Path().string(), stem}, 60.0);
    EXPECT_EQ(poppler.exitCode, 0) << poppler.err;
    const std::string mupdf = saved.Path().string() + "-mutool.ppm";
    const RoundTrip::TToolRun mutool =
        RoundTrip::RunTool({Mutool(), "draw", "-q", "-r", "72", "-o", mupdf, saved.Path().string()}, 60.0);
    EXPECT_EQ(mutool.exitCode, 0) << mutool.err;
    std::vector<std::string> images{QuillonTest::ReadWholeFile(stem + ".ppm"), QuillonTest::ReadWholeFile(mupdf)};
    std::error_code ignored;
    std::filesystem::remove(stem + ".ppm", ignored);
    std::filesystem::remove(mupdf, ignored);
    return images;
}

bool Is(const TPixel& pixel, int r, int g, int b)
{
    const auto near = [](int got, int want) { return got >= want - 16 && got <= want + 16; };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

TEST(TypifiedOptionalContentRender, AGroupThatIsOnIsDrawnAndOneThatIsOffIsNot)
{
    // Rows of the image run from the top: the red square covers 40..80 down,
    // the blue one 10..30.
    for (const bool on : {true, false}) {
        const std::vector<std::string> images = DrawWithGroup(on);
        ASSERT_EQ(images.size(), 2u);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const char* tool = i == 0 ? "pdftoppm" : "mutool";
            const TPixel inside = PixelAt(images[i], 40, 60);
            if (on)
                EXPECT_TRUE(Is(inside, 255, 0, 0)) << tool << " " << inside.r << " " << inside.g << " " << inside.b;
            else
                EXPECT_TRUE(Is(inside, 255, 255, 255)) << tool << " " << inside.r << " " << inside.g << " " << inside.b;
            EXPECT_TRUE(Is(PixelAt(images[i], 80, 20), 0, 0, 255)) << tool << (on ? " on" : " off");
            EXPECT_TRUE(Is(PixelAt(images[i], 5, 5), 255, 255, 255)) << tool << (on ? " on" : " off");
        }
    }
}

} // namespace
