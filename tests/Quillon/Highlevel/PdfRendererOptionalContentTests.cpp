// Forms and images of optional content: the items a form of a layer gives
// stay in that layer when the renderer takes them into the page, and the
// page written back by the content transformer draws as before (a layer
// that is off stays hidden).
#include "CorpusManifest.h"
#include "Documents/PdfDocumentImpl.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Values/PdfValueImpl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

// Layer 20 is off, layer 21 on. Form 10 (layer 20) fills a red box, form 11
// (layer 21) a blue one, form 12 (no layer) a grey one and calls form 10
// inside itself; image 13 (layer 20) is a green square. Form 11 names its
// layer through a direct membership dictionary.
std::string LayeredFile()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [20 0 R 21 0 R] /D << /OFF [20 0 R] "
                  "/Order [20 0 R 21 0 R] >> >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /XObject << /Red 10 0 R "
                  "/Blue 11 0 R /Grey 12 0 R /Green 13 0 R >> >> /Contents 5 0 R >>");
    pdf.Stream(5, "",
               "/Red Do /Blue Do /Grey Do q 20 0 0 20 160 70 cm /Green Do Q 0 0 0 rg 150 10 10 10 re f\n");
    pdf.Stream(10, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /OC 20 0 R",
               "1 0 0 rg 10 10 40 40 re f\n");
    pdf.Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /OC << /Type /OCMD /OCGs 21 0 R >>",
               "0 0 1 rg 60 10 40 40 re f\n");
    pdf.Stream(12, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /R 10 0 R >> >>",
               "0.5 g 110 10 30 30 re f q 1 0 0 1 0 50 cm /R Do Q\n");
    pdf.Stream(13, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   "/OC 20 0 R",
               std::string("\x00\xff\x00", 3));
    pdf.Object(20, "<< /Type /OCG /Name (Red layer) >>");
    pdf.Object(21, "<< /Type /OCG /Name (Blue layer) >>");
    pdf.Table("/Size 22 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The object number of a layer given by reference, or of the one layer of a
// membership dictionary, or of the layer dictionary itself (by its Name);
// -1 for anything else.
std::int32_t LayerOf(IPdfValue* value)
{
    if (auto* dictionary = dynamic_cast<IPdfDict*>(value)) {
        if (auto* name = dynamic_cast<IPdfString*>(dictionary->GetValue("Name").Get()))
            return name->GetText().ToUtf8() == "Red layer" ? 20 : 21;
        return LayerOf(dictionary->GetValue("OCGs").Get());
    }
    auto* reference = dynamic_cast<IPdfRef*>(value);
    return reference ? reference->GetObjectNumber() : -1;
}

// The layers of the OC sequences that enclose an item, outermost first.
std::vector<std::int32_t> OptionalContentOf(HC::IContentItem* item)
{
    std::vector<std::int32_t> numbers;
    HC::IMarkedContentItems* marked = item->GetMarkedContentItems();
    for (std::int32_t i = 0; marked && i < marked->GetSize(); ++i) {
        HC::IMarkedContentItem* entry = marked->GetAt(i);
        if (entry->GetTag().Std() != "OC" || entry->IsPoint())
            continue;
        numbers.push_back(LayerOf(entry->GetProperties().Get()));
    }
    return numbers;
}

class PdfRendererOptionalContent : public PixelTest::CDrawingTest {
protected:
    PdfRendererOptionalContent() : CDrawingTest("quillon-oc-") {}
};

TEST_F(PdfRendererOptionalContent, ItemsOfALayerFormStayInItsLayer)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(LayeredFile());
    ASSERT_NE(opened.document, nullptr);
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(0));
    // Red, blue, grey, the red of the nested form, the picture, the black box.
    ASSERT_EQ(content->GetSize(), 6);
    const std::vector<std::vector<std::int32_t>> expected = {{20}, {21}, {}, {20}, {}, {}};
    for (std::int32_t i = 0; i < content->GetSize(); ++i)
        EXPECT_EQ(OptionalContentOf(content->GetAt(i)), expected[static_cast<std::size_t>(i)]) << "item " << i;
    // The image keeps its own OC entry.
    EXPECT_EQ(content->GetAt(4)->GetType(), HC::ContentItemKind_Picture);
}

TEST_F(PdfRendererOptionalContent, WrittenBackTheHiddenLayerStaysHidden)
{
    const std::string bytes = LayeredFile();
    const fs::path input = folder / "layered.pdf";
    std::ofstream(input, std::ios::binary) << bytes;
    const std::string before = Draw(input, "before");
    // Red stays hidden, blue shows, in the original as drawn by pdftoppm.
    const PixelTest::TPixel red = PixelTest::PixelAt(before, 30, 70);
    EXPECT_TRUE(red.r > 200 && red.g > 200 && red.b > 200);
    const PixelTest::TPixel blue = PixelTest::PixelAt(before, 80, 70);
    EXPECT_TRUE(blue.b > 200 && blue.r < 60 && blue.g < 60);

    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    ASSERT_NE(opened.document, nullptr);
    AutoTypified::IPageObject* page = opened.document->GetPage(0);
    // A renderer reads one page once.
    const auto render = [page]() {
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        return renderer->RenderPage(page);
    };
    // Written back twice: the second pass reads the names the first wrote.
    for (int pass = 0; pass < 2; ++pass) {
        Tsl::CPtr<HC::IContent> content = render();
        Tsl::CPtr<HC::IContentTransformer> transformer =
            Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
        transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    }

    // Read again, the items are in OC sequences whose names the page's
    // Properties give as the layers; one name per layer.
    Tsl::CPtr<HC::IContent> again = render();
    ASSERT_EQ(again->GetSize(), 6);
    Tsl::CPtr<AutoTypified::IResourceDict> resources = page->GetResources();
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->GetPropertiesEntryCount(), 2);
    auto* pdf = dynamic_cast<CPdfDocument*>(opened.document.Get());
    ASSERT_NE(pdf, nullptr);
    CPdfValueConverter converter(pdf);
    const std::int32_t layers[6] = {20, 21, -1, 20, -1, -1};
    for (std::int32_t i = 0; i < again->GetSize(); ++i) {
        HC::IMarkedContentItems* marked = again->GetAt(i)->GetMarkedContentItems();
        if (layers[i] == -1) {
            EXPECT_TRUE(OptionalContentOf(again->GetAt(i)).empty()) << "item " << i;
            continue;
        }
        ASSERT_TRUE(marked && marked->GetSize() == 1) << "item " << i;
        EXPECT_EQ(marked->GetAt(0)->GetTag().Std(), "OC");
        auto* name = dynamic_cast<IPdfName*>(marked->GetAt(0)->GetProperties().Get());
        ASSERT_NE(name, nullptr) << "item " << i;
        Tsl::CPtr<CPdfValue> value = resources->GetPropertiesEntry(name->GetName());
        Tsl::CPtr<IPdfValue> layer = converter.ToPublicValue(value.Get());
        EXPECT_EQ(LayerOf(layer.Get()), layers[i]) << "item " << i;
    }

    const fs::path output = folder / "written.pdf";
    Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
    ASSERT_EQ(RoundTrip::Save(*opened.document, *params, output), "");
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const std::string after = Draw(output, "after");
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the written page draws otherwise";
}

} // namespace
