// Shadings built through the typed classes on a new page, saved, checked by
// qpdf and drawn by pdftoppm and mutool: the colours at both ends of the blend are the
// ones the functions give.
#include "PixelTestSupport.h"
#include "RoundTripSupport.h"
#include "Typified.FunctionDict.h"
#include "Typified.PageObject.h"
#include "Typified.ShadingDictImpl.h"
#include "Typified.Type0FunctionDictImpl.h"
#include "Typified.Type2FunctionDict.h"
#include "Typified.Type2ShadingDict.h"
#include "Typified.Type3FunctionDict.h"
#include "Typified.Enumerations.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
using namespace Quillon::AutoTypified;

constexpr int Width = 200;
constexpr int Height = 100;

const std::string& PdfToPpm()
{
    static const std::string path = RoundTrip::FindProgram("pdftoppm");
    return RoundTrip::RequiredProgram(path, "pdftoppm");
}

const std::string& Mutool()
{
    static const std::string path = RoundTrip::FindProgram("mutool");
    return RoundTrip::RequiredProgram(path, "mutool");
}

using PixelTest::PixelAt;
using PixelTest::TPixel;

void SetColours(IType2FunctionDict& function, std::initializer_list<double> c0, std::initializer_list<double> c1)
{
    function.SetFunctionType(2);
    function.AddDomain(0.0);
    function.AddDomain(1.0);
    for (double c : c0)
        function.AddC0(c);
    for (double c : c1)
        function.AddC1(c);
    function.SetN(1.0);
}

class ShadingRender : public ::testing::Test {
protected:
    ShadingRender()
        : document(RoundTrip::Services().CreateDocument(nullptr)),
          factory(Tsl::CheckedCast<IDocument>(document.Get())->GetTypifiedFactory()), cell(factory)
    {
    }

    // A new axial shading across the page, in DeviceRGB, its function made
    // by the caller.
    Tsl::CPtr<IType2ShadingDict> NewAxialShading()
    {
        shadingValue = cell.CreateEmptyDictionary();
        Tsl::CPtr<IShadingDict> shading = factory->CreateTypifiedFromDictionary<CShadingDictImpl>(
            Tsl::CPtr<CPdfDictionary>(shadingValue->AsDictionary()));
        Tsl::CPtr<IType2ShadingDict> axial = shading->AsType2Shading();
        axial->SetShadingType(2);
        axial->GetOrCreateColorSpace()->SetFamily(ColourSpaceFamily_DeviceRGB);
        for (double c : {0.0, 0.0, double(Width), 0.0})
            axial->AddCoords(c);
        axial->AddExtend(true);
        axial->AddExtend(true);
        return axial;
    }

    // The page filled with the shading, saved and drawn by pdftoppm and by
    // mutool: the pixels of each.
    std::vector<std::string> Draw()
    {
        IPageObject* page = document->CreatePage();
        CPdfRect box;
        box.Right = Width;
        box.Top = Height;
        page->SetMediaBox(box);
        Tsl::CPtr<CPdfValue> shadings = cell.CreateEmptyDictionary();
        shadings->AsDictionary()->SetAt(Tsl::CString("Sh0"), shadingValue.Get());
        Tsl::CPtr<CPdfValue> resources = cell.CreateEmptyDictionary();
        resources->AsDictionary()->SetAt(Tsl::CString("Shading"), shadings.Get());
        Tsl::CheckedCast<CTypifiedItem>(page)->GetDictionary()->SetAt(Tsl::CString("Resources"), resources.Get());
        const std::string content = "q 0 0 200 100 re W n /Sh0 sh Q\n";
        page->AppendNewContents()->Write(content.data(), static_cast<std::int32_t>(content.size()));

        const fs::path folder = fs::temp_directory_path() / ("quillon-shading-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path file = folder / "shading.pdf";
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        EXPECT_EQ(RoundTrip::Save(*document, *params, file), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(file, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const RoundTrip::TToolRun run = RoundTrip::RunTool(
            {PdfToPpm(), "-q", "-r", "72", "-singlefile", file.string(), (folder / "page").string()}, 60.0);
        EXPECT_EQ(run.exitCode, 0);
        const RoundTrip::TToolRun mutool = RoundTrip::RunTool(
            {Mutool(), "draw", "-q", "-r", "72", "-o", (folder / "mutool.ppm").string(), file.string()}, 60.0);
        EXPECT_EQ(mutool.exitCode, 0) << mutool.err;
        std::vector<std::string> pixels{QuillonTest::ReadWholeFile(folder / "page.ppm"),
                                        QuillonTest::ReadWholeFile(folder / "mutool.ppm")};
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return pixels;
    }

    Tsl::CPtr<IPdfDocument> document;
    CTypifiedObjectsFactory* factory;
    CTypifiedObjectManager cell;
    Tsl::CPtr<CPdfValue> shadingValue;
};

void ExpectNear(const TPixel& pixel, int r, int g, int b, const char* where)
{
    EXPECT_NEAR(pixel.r, r, 40) << where;
    EXPECT_NEAR(pixel.g, g, 40) << where;
    EXPECT_NEAR(pixel.b, b, 40) << where;
}

TEST_F(ShadingRender, AnAxialShadingOfAnExponentialFunctionBlendsRedToBlue)
{
    Tsl::CPtr<IType2ShadingDict> axial = NewAxialShading();
    SetColours(*axial->CreateFunction(false)->AsType2Function(), {1, 0, 0}, {0, 0, 1});
    for (const std::string& pixels : Draw()) {
        ExpectNear(PixelAt(pixels, 2, Height / 2), 255, 0, 0, "start");
        ExpectNear(PixelAt(pixels, Width - 3, Height / 2), 0, 0, 255, "end");
        ExpectNear(PixelAt(pixels, Width / 2, Height / 2), 128, 0, 128, "middle");
    }
}

TEST_F(ShadingRender, AStitchingFunctionJoinsItsFunctionsAtItsBound)
{
    Tsl::CPtr<IType2ShadingDict> axial = NewAxialShading();
    Tsl::CPtr<IType3FunctionDict> stitching = axial->CreateFunction(true)->AsType3Function();
    stitching->SetFunctionType(3);
    stitching->AddDomain(0.0);
    stitching->AddDomain(1.0);
    stitching->AddBounds(0.5);
    for (double e : {0.0, 1.0, 0.0, 1.0})
        stitching->AddEncode(e);
    SetColours(*stitching->AddNewFunctions(false)->AsType2Function(), {1, 0, 0}, {0, 1, 0});
    SetColours(*stitching->AddNewFunctions(false)->AsType2Function(), {0, 1, 0}, {0, 0, 1});
    for (const std::string& pixels : Draw()) {
        ExpectNear(PixelAt(pixels, 2, Height / 2), 255, 0, 0, "start");
        ExpectNear(PixelAt(pixels, Width / 2, Height / 2), 0, 255, 0, "bound");
        ExpectNear(PixelAt(pixels, Width - 3, Height / 2), 0, 0, 255, "end");
    }
}

TEST_F(ShadingRender, ASampledFunctionGivesItsSamples)
{
    Tsl::CPtr<IType2ShadingDict> axial = NewAxialShading();
    Tsl::CPtr<CType0FunctionDictImpl> sampled;
    ASSERT_TRUE(cell.TryGetTypified<CType0FunctionDictImpl>(cell.CreateStreamObject().Get(), sampled));
    sampled->SetFunctionType(0);
    sampled->AddDomain(0.0);
    sampled->AddDomain(1.0);
    for (double r : {0.0, 1.0, 0.0, 1.0, 0.0, 1.0})
        sampled->AddRange(r);
    sampled->AddSize(2);
    sampled->SetBitsPerSample(8);
    const unsigned char samples[] = {255, 0, 0, 0, 0, 255};
    sampled->GetStream()->Write(samples, sizeof samples);
    axial->SetFunction(sampled.Get());
    for (const std::string& pixels : Draw()) {
        ExpectNear(PixelAt(pixels, 2, Height / 2), 255, 0, 0, "start");
        ExpectNear(PixelAt(pixels, Width - 3, Height / 2), 0, 0, 255, "end");
    }
}

} // namespace
