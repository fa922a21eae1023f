// An image, a form, a transparency group and a graphics state with a soft
// mask made through the typed classes on a new page, saved, checked by qpdf
// and pdfimages, and drawn by pdftoppm and mutool: both draw the page alike
// and give the colours the page asks for.
#include "PixelTestSupport.h"
#include "ProcessTestSupport.h"
#include "RoundTripSupport.h"
#include "Typified.GraphicsStateParameterDict.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.TransparencyGroupAttributesDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.Enumerations.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
using namespace Quillon::AutoTypified;

constexpr int Side = 200;

using PixelTest::Mutool;
using PixelTest::PdfImages;
using PixelTest::PdfToPpm;
using PixelTest::TPixel;

// A binary PPM: its size and samples.
struct TPicture {
    int width = 0, height = 0;
    std::string samples;

    explicit TPicture(const std::string& ppm)
    {
        const PixelTest::TPpmHeader header = PixelTest::ReadPpmHeader(ppm);
        if (header.samplesAt == 0 || header.samplesAt + 3u * header.width * header.height > ppm.size())
            return;
        width = header.width;
        height = header.height;
        samples = ppm.substr(header.samplesAt, 3u * width * height);
    }
    // (x, y) from the top left; -1s outside.
    TPixel At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return {};
        const std::size_t offset = 3 * (static_cast<std::size_t>(y) * width + x);
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(samples[i]); };
        return {byte(offset), byte(offset + 1), byte(offset + 2)};
    }
};

// The share of pixels whose channels differ by more than 48 between the two.
double DifferentShare(const TPicture& a, const TPicture& b)
{
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 1.0;
    std::size_t different = 0;
    for (std::size_t i = 0; i + 2 < a.samples.size(); i += 3)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(static_cast<unsigned char>(a.samples[i + c])) - int(static_cast<unsigned char>(b.samples[i + c]))) > 48) {
                ++different;
                break;
            }
    return double(different) / (double(a.samples.size()) / 3.0);
}

void ExpectNear(const TPixel& pixel, int r, int g, int b, const std::string& where)
{
    EXPECT_NEAR(pixel.r, r, 40) << where;
    EXPECT_NEAR(pixel.g, g, 40) << where;
    EXPECT_NEAR(pixel.b, b, 40) << where;
}

class GraphicsRender : public ::testing::Test {
protected:
    GraphicsRender()
        : document(RoundTrip::Services().CreateDocument(nullptr)),
          factory(*Tsl::CheckedCast<IDocument>(document.Get())->GetTypifiedFactory())
    {
        page = document->CreatePage();
        page->SetMediaBox(CPdfRect{0, double(Side), double(Side), 0});
        resources = page->GetOrCreateResources(true);
    }

    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        factory.CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    Tsl::CPtr<IType1FormDict> NewForm(const std::string& content, double side)
    {
        Tsl::CPtr<IType1FormDict> form = New<IType1FormDict>(u"Typified.Type1FormDict");
        form->SetBBox(CPdfRect{0, side, side, 0});
        form->GetStream()->Write(content.data(), static_cast<std::int32_t>(content.size()));
        return form;
    }

    // The page saved, checked by qpdf, drawn by pdftoppm and by mutool.
    std::vector<TPicture> Draw(const std::string& content)
    {
        page->AppendNewContents()->Write(content.data(), static_cast<std::int32_t>(content.size()));
        const fs::path file = folder / "page.pdf";
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        EXPECT_EQ(RoundTrip::Save(*document, *params, file), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(file, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const RoundTrip::TToolRun poppler = RoundTrip::RunTool(
            {PdfToPpm(), "-q", "-r", "72", "-singlefile",
             file.string(), (folder / "poppler").string()},
            60.0);
        EXPECT_EQ(poppler.exitCode, 0);
        const RoundTrip::TToolRun mupdf = RoundTrip::RunTool(
            {Mutool(), "draw", "-q", "-r", "72", "-o",
             (folder / "mupdf.ppm").string(), file.string()},
            60.0);
        EXPECT_EQ(mupdf.exitCode, 0) << mupdf.err;
        std::vector<TPicture> pictures{TPicture(QuillonTest::ReadWholeFile(folder / "poppler.ppm")),
                                       TPicture(QuillonTest::ReadWholeFile(folder / "mupdf.ppm"))};
        EXPECT_EQ(pictures[0].width, Side);
        EXPECT_LT(DifferentShare(pictures[0], pictures[1]), 0.02);
        return pictures;
    }

    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override
    {
        if (std::getenv("QUILLON_KEEP_RENDERS"))
            return; // left for a look at the pages
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder = fs::temp_directory_path() / ("quillon-graphics-" + std::to_string(::getpid()));
    Tsl::CPtr<IPdfDocument> document;
    CTypifiedObjectsFactory& factory;
    IPageObject* page = nullptr;
    Tsl::CPtr<IResourceDict> resources;
};

TEST_F(GraphicsRender, AnImageAndAGroupedFormDrawAlike)
{
    Tsl::CPtr<IImageDict> image = New<IImageDict>(u"Typified.ImageDict");
    ASSERT_TRUE(image);
    image->SetWidth(2);
    image->SetHeight(3);
    image->SetBitsPerComponent(8);
    image->GetOrCreateColorSpace()->SetFamily(ColourSpaceFamily_DeviceRGB);
    const unsigned char samples[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255};
    image->GetStream()->Write(samples, sizeof samples);
    EXPECT_EQ(image->GetDecodeCount(), 6); // the colour space implies [0 1 0 1 0 1]

    Tsl::CPtr<IType1FormDict> form = NewForm("0 0 1 rg 0 0 50 50 re f", 50);
    Tsl::CPtr<ITransparencyGroupAttributesDict> group =
        New<ITransparencyGroupAttributesDict>(u"Typified.TransparencyGroupAttributesDict");
    ASSERT_TRUE(group);
    group->SetI(true);
    form->SetGroup(group.Get());
    ASSERT_TRUE(form->GetGroup());
    EXPECT_TRUE(form->GetGroup()->AsTransparencyGroupAttributes()->GetI());

    resources->SetXObjectEntry(Tsl::CString("Im0"), image.Get());
    resources->SetXObjectEntry(Tsl::CString("Fm0"), form.Get());
    const std::vector<TPicture> pictures = Draw("q 100 0 0 99 20 80 cm /Im0 Do Q q 1 0 0 1 130 20 cm /Fm0 Do Q");
    for (const TPicture& picture : pictures) {
        ExpectNear(picture.At(45, 37), 255, 0, 0, "red sample");
        ExpectNear(picture.At(95, 37), 0, 255, 0, "green sample");
        ExpectNear(picture.At(45, 70), 0, 0, 255, "blue sample");
        ExpectNear(picture.At(95, 70), 255, 255, 0, "yellow sample");
        ExpectNear(picture.At(45, 103), 0, 255, 255, "cyan sample");
        ExpectNear(picture.At(95, 103), 255, 0, 255, "magenta sample");
        ExpectNear(picture.At(155, 155), 0, 0, 255, "form");
        ExpectNear(picture.At(10, 190), 255, 255, 255, "page");
    }

    // pdfimages lists the image with its size, depth and colour space
    const ProcessTest::TRun listed = ProcessTest::Run(
        {PdfImages(), "-list", (folder / "page.pdf").string()},
        60.0);
    std::istringstream lines(listed.out);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, colour, comp, bpc;
        if (fields >> page >> num >> type >> width >> height >> colour >> comp >> bpc && type == "image")
            rows.push_back(width + " " + height + " " + colour + " " + comp + " " + bpc);
    }
    EXPECT_EQ(rows, std::vector<std::string>{"2 3 rgb 3 8"}) << listed.out;
}

// A yellow square drawn in Multiply through a soft mask that is half grey on
// the left and black on the right, over a blue page: black mixed half and half
// with the blue on the left, the blue alone on the right. (The fill alpha is
// 1: at a lower ca MuPDF applies it inside the mask's group as well, poppler
// does not, and the two then draw the masked half differently.)
TEST_F(GraphicsRender, AGraphicsStateWithASoftMaskDrawsAlike)
{
    Tsl::CPtr<IType1FormDict> maskGroup = NewForm("0.5 g 0 0 100 200 re f 0 g 100 0 100 200 re f", Side);
    maskGroup->SetGroup(New<IGroupAttributesDict>(u"Typified.GroupAttributesDict").Get());

    Tsl::CPtr<IGraphicsStateParameterDict> state = resources->CreateExtGStateEntry(Tsl::CString("G1"));
    ASSERT_TRUE(state);
    state->SetCA(0.5);
    state->Setca(1.0);
    state->AppendBM(BlendMode_Multiply);
    Tsl::CPtr<ISoftMaskDict> mask = state->CreateSMaskDict(false);
    ASSERT_TRUE(mask);
    mask->SetS(SoftMaskDictS_Luminosity);
    mask->SetG(maskGroup.Get());
    ASSERT_TRUE(state->GetSMaskDict());
    EXPECT_EQ(state->GetSMaskDict()->GetS(), SoftMaskDictS_Luminosity);
    ASSERT_TRUE(state->GetSMaskDict()->GetG());

    const std::vector<TPicture> pictures = Draw("q 0 0 1 rg 0 0 200 200 re f Q q /G1 gs 1 1 0 rg 20 20 160 160 re f Q");
    for (const TPicture& picture : pictures) {
        ExpectNear(picture.At(60, 100), 0, 0, 128, "half the product where the mask is grey");
        ExpectNear(picture.At(140, 100), 0, 0, 255, "the page where the mask is black");
        ExpectNear(picture.At(10, 10), 0, 0, 255, "page");
    }
}

} // namespace
