// Shadings and patterns built through the typed classes on a new page, saved,
// checked by qpdf and drawn by pdftoppm and mutool: the colours at both ends
// of the blend are the ones the functions give.
#include "PixelTestSupport.h"
#include "RoundTripSupport.h"
#include "Typified.FunctionDict.h"
#include "Typified.PageObject.h"
#include "Typified.PatternDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.ShadingDictImpl.h"
#include "Typified.Type0FunctionDictImpl.h"
#include "Typified.Type2FunctionDict.h"
#include "Typified.Type1PatternDict.h"
#include "Typified.Type2PatternDict.h"
#include "Typified.Type2ShadingDict.h"
#include "Typified.Type3ShadingDict.h"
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
using namespace PixelTest;

// Both renderers draw at 72 dots per inch, so one point of the page is one pixel and the image is
// 200 by 100. The content strings of this test spell 200 and 100 out, so a change here has to be
// made there too.
constexpr int Width = 200;
constexpr int Height = 100;

// Makes the function an exponential one over [0 1]. It needs a function with no Domain and no
// colours yet, because AddDomain appends: a second call on the same function would leave four
// numbers there.
void SetColours(IType2FunctionDict& function, std::initializer_list<double> c0, std::initializer_list<double> c1)
{
    function.SetFunctionType(2);
    function.AddDomain(0.0);
    function.AddDomain(1.0);
    // An absent C0 or C1 reads as the standard's one-element default, which
    // a change starts from: the first colour replaces it, the others follow.
    std::int32_t index = 0;
    for (double c : c0)
        index++ == 0 ? function.SetC0At(0, c) : function.AddC0(c);
    index = 0;
    for (double c : c1)
        index++ == 0 ? function.SetC1At(0, c) : function.AddC1(c);
    // An exponent of 1 makes the blend linear, C0 + x * (C1 - C0), so red to blue gives half of
    // each at x = 0.5.
    function.SetN(1.0);
}

// A stitching function over [0 1] of two exponential functions joined at
// 0.5: red to green, then green to blue.
void RedGreenBlueAtTheMiddle(IType3FunctionDict& stitching)
{
    stitching.SetFunctionType(3);
    stitching.AddDomain(0.0);
    stitching.AddDomain(1.0);
    // Two functions take one bound, which splits the domain into [0 0.5] and [0.5 1].
    stitching.AddBounds(0.5);
    // One pair for each function, stretching its part of the domain to the whole of 0 to 1: x =
    // 0.75 is half way through the second part and reaches the second function as 0.5.
    for (double e : {0.0, 1.0, 0.0, 1.0})
        stitching.AddEncode(e);
    // The order of adding is the order of the parts. Both functions give green at the bound, so
    // the blend has no jump there.
    SetColours(*stitching.AddNewFunctions(false)->AsType2Function(), {1, 0, 0}, {0, 1, 0});
    SetColours(*stitching.AddNewFunctions(false)->AsType2Function(), {0, 1, 0}, {0, 0, 1});
}

// Tests go one of two ways: NewAxialShading, then a function, then Draw, which paints the shading
// with the sh operator; or NewPage, then a pattern in that page's resources, then DrawPage with
// PatternFill. Both ways end in DrawPage, which returns one image for each renderer.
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
        // The value is kept in the fixture because Draw puts it in the page's resources. The typed
        // shading works on the same dictionary, so what a test sets after this call is drawn as
        // well.
        shadingValue = cell.CreateEmptyDictionary();
        Tsl::CPtr<IShadingDict> shading = factory->CreateTypifiedFromDictionary<CShadingDictImpl>(
            Tsl::CPtr<CPdfDictionary>(shadingValue->AsDictionary()));
        Tsl::CPtr<IType2ShadingDict> axial = shading->AsType2Shading();
        axial->SetShadingType(2);
        axial->GetOrCreateColorSpace()->SetFamily(ColourSpaceFamily_DeviceRGB);
        // The axis runs along the bottom edge from (0, 0) to (200, 0), so the blend depends on x
        // alone: x = 50 is a quarter of the way, whatever y is.
        for (double c : {0.0, 0.0, double(Width), 0.0})
            axial->AddCoords(c);
        // One flag for each end of the axis: the end colours go on beyond it.
        axial->AddExtend(true);
        axial->AddExtend(true);
        return axial;
    }

    // A new page of the test's size.
    IPageObject* NewPage()
    {
        IPageObject* page = document->CreatePage();
        CPdfRect box;
        box.Right = Width;
        box.Top = Height;
        page->SetMediaBox(box);
        return page;
    }

    // The page filled with the shading, saved and drawn by pdftoppm and by
    // mutool: the pixels of each.
    std::vector<std::string> Draw()
    {
        IPageObject* page = NewPage();
        Tsl::CPtr<CPdfValue> shadings = cell.CreateEmptyDictionary();
        // The name has to be the one that the content in the last line of this method gives to sh.
        shadings->AsDictionary()->SetAt(Tsl::CString("Sh0"), shadingValue.Get());
        Tsl::CPtr<CPdfValue> resources = cell.CreateEmptyDictionary();
        resources->AsDictionary()->SetAt(Tsl::CString("Shading"), shadings.Get());
        Tsl::CheckedCast<CTypifiedItem>(page)->GetDictionary()->SetAt(Tsl::CString("Resources"), resources.Get());
        // The sh operator paints the whole clip area, so the rectangle is made the clip first; q
        // and Q keep that clip to this drawing.
        return DrawPage(*page, "q 0 0 200 100 re W n /Sh0 sh Q\n");
    }

    // The page with the content, saved, checked and drawn by both.
    std::vector<std::string> DrawPage(IPageObject& page, const std::string& content)
    {
        page.AppendNewContents()->Write(content.data(), static_cast<std::int32_t>(content.size()));
        // The process id keeps test processes that run at the same time out of each other's files.
        const fs::path folder = fs::temp_directory_path() / ("quillon-shading-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path file = folder / "shading.pdf";
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        // The checks here are EXPECT and not ASSERT, since an ASSERT returns without a value and
        // this method has to return the images.
        EXPECT_EQ(RoundTrip::Save(*document, *params, file), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(file, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        // With -singlefile pdftoppm adds no page number to the name, so the image is page.ppm, as
        // it is read below.
        const RoundTrip::TToolRun run = RoundTrip::RunTool(
            {PdfToPpm(), "-q", "-r", "72", "-singlefile", file.string(), (folder / "page").string()}, 60.0);
        EXPECT_EQ(run.exitCode, 0);
        const RoundTrip::TToolRun mutool = RoundTrip::RunTool(
            {Mutool(), "draw", "-q", "-r", "72", "-o", (folder / "mutool.ppm").string(), file.string()}, 60.0);
        EXPECT_EQ(mutool.exitCode, 0) << mutool.err;
        // Both images are read into memory before the folder goes.
        std::vector<std::string> pixels{QuillonTest::ReadWholeFile(folder / "page.ppm"),
                                        QuillonTest::ReadWholeFile(folder / "mutool.ppm")};
        // With an error code, remove_all reports a failure without throwing, so a folder that
        // can't be removed doesn't fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return pixels;
    }

    // A new shading pattern P0 among the page's typed resources.
    Tsl::CPtr<IType2PatternDict> NewShadingPattern(IPageObject& page)
    {
        // PatternFill selects the pattern by this name.
        Tsl::CPtr<IPatternDict> pattern = page.GetOrCreateResources(false)->CreatePatternEntry(Tsl::CString("P0"));
        Tsl::CPtr<IType2PatternDict> shadingPattern = pattern->AsType2Pattern();
        shadingPattern->SetPatternType(2);
        return shadingPattern;
    }

    // The order of these members matters: the factory is taken from the document and the cell is
    // made from the factory, and members are initialised in the order they are declared.
    Tsl::CPtr<IPdfDocument> document;
    CTypifiedObjectsFactory* factory;
    CTypifiedObjectManager cell;
    // Set by NewAxialShading alone, so Draw may be called only after it; the pattern tests leave
    // it null.
    Tsl::CPtr<CPdfValue> shadingValue;
};

// The margin of 40 a channel leaves room for the renderers' rounding and for points a little
// inside the ends: 128 accepts 88 to 168, while full red and full blue stay far apart.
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
        // The centre of pixel 2 is at 2.5 / 200 = 0.0125 of the axis, which gives about (252, 0,
        // 3).
        ExpectNear(PixelAt(pixels, 2, Height / 2), 255, 0, 0, "start");
        ExpectNear(PixelAt(pixels, Width - 3, Height / 2), 0, 0, 255, "end");
        ExpectNear(PixelAt(pixels, Width / 2, Height / 2), 128, 0, 128, "middle");
    }
}

TEST_F(ShadingRender, AStitchingFunctionJoinsItsFunctionsAtItsBound)
{
    Tsl::CPtr<IType2ShadingDict> axial = NewAxialShading();
    Tsl::CPtr<IType3FunctionDict> stitching = axial->CreateFunction(true)->AsType3Function();
    RedGreenBlueAtTheMiddle(*stitching);
    for (const std::string& pixels : Draw()) {
        ExpectNear(PixelAt(pixels, 2, Height / 2), 255, 0, 0, "start");
        // Pixel 100 has its centre at 0.5025, just past the bound: the second function gets 0.005
        // and gives nearly pure green.
        ExpectNear(PixelAt(pixels, Width / 2, Height / 2), 0, 255, 0, "bound");
        ExpectNear(PixelAt(pixels, Width - 3, Height / 2), 0, 0, 255, "end");
    }
}

TEST_F(ShadingRender, ASampledFunctionGivesItsSamples)
{
    Tsl::CPtr<IType2ShadingDict> axial = NewAxialShading();
    Tsl::CPtr<CType0FunctionDictImpl> sampled;
    // A sampled function keeps its table in stream data, so it needs an object that can hold a
    // stream, where the other functions are made as plain entries of the shading.
    ASSERT_TRUE(cell.TryGetTypified<CType0FunctionDictImpl>(cell.CreateStreamObject().Get(), sampled));
    sampled->SetFunctionType(0);
    sampled->AddDomain(0.0);
    sampled->AddDomain(1.0);
    // Three pairs make three outputs, one for each component of DeviceRGB.
    for (double r : {0.0, 1.0, 0.0, 1.0, 0.0, 1.0})
        sampled->AddRange(r);
    sampled->AddSize(2);
    sampled->SetBitsPerSample(8);
    // Two samples of three components at 8 bits are six bytes: red for input 0, then blue for
    // input 1, with the inputs between them interpolated.
    const unsigned char samples[] = {255, 0, 0, 0, 0, 255};
    sampled->GetStream()->Write(samples, sizeof samples);
    axial->SetFunction(sampled.Get());
    for (const std::string& pixels : Draw()) {
        ExpectNear(PixelAt(pixels, 2, Height / 2), 255, 0, 0, "start");
        ExpectNear(PixelAt(pixels, Width - 3, Height / 2), 0, 0, 255, "end");
    }
}

// The rectangle filled with the pattern colour: /Pattern cs /P0 scn.
const char* const PatternFill = "/Pattern cs /P0 scn 0 0 200 100 re f\n";

TEST_F(ShadingRender, AnAxialShadingPatternFillsTheRectangle)
{
    IPageObject* page = NewPage();
    Tsl::CPtr<IType2PatternDict> pattern = NewShadingPattern(*page);
    // The shading is made inside the pattern and not by NewAxialShading, whose dictionary only
    // Draw puts on a page.
    Tsl::CPtr<IType2ShadingDict> axial = pattern->CreateShading(true)->AsType2Shading();
    axial->SetShadingType(2);
    axial->GetOrCreateColorSpace()->SetFamily(ColourSpaceFamily_DeviceRGB);
    for (double c : {0.0, 0.0, double(Width), 0.0})
        axial->AddCoords(c);
    axial->AddExtend(true);
    axial->AddExtend(true);
    SetColours(*axial->CreateFunction(false)->AsType2Function(), {1, 1, 0}, {0, 0, 1});
    for (const std::string& pixels : DrawPage(*page, PatternFill)) {
        // Yellow to blue changes all three channels; at pixel 2 it is about (252, 252, 3).
        ExpectNear(PixelAt(pixels, 2, Height / 2), 255, 255, 0, "start");
        ExpectNear(PixelAt(pixels, Width - 3, Height / 2), 0, 0, 255, "end");
    }
}

// A radial pattern whose stitching function goes red, green, blue from the
// centre out; the pattern matrix moves its centre to the page's middle.
TEST_F(ShadingRender, ARadialShadingPatternOfAStitchingFunction)
{
    IPageObject* page = NewPage();
    Tsl::CPtr<IType2PatternDict> pattern = NewShadingPattern(*page);
    // The last two numbers move the pattern's origin to (100, 50); the first four keep its scale.
    for (double m : {1.0, 0.0, 0.0, 1.0, Width / 2.0, Height / 2.0})
        pattern->AddMatrix(m);
    Tsl::CPtr<IType3ShadingDict> radial = pattern->CreateShading(false)->AsType3Shading();
    radial->SetShadingType(3);
    radial->GetOrCreateColorSpace()->SetFamily(ColourSpaceFamily_DeviceRGB);
    // Two circles, each as x, y and radius, with one centre: the blend runs from radius 0 to
    // radius 90.
    for (double c : {0.0, 0.0, 0.0, 0.0, 0.0, 90.0})
        radial->AddCoords(c);
    radial->AddExtend(true);
    radial->AddExtend(true);
    Tsl::CPtr<IType3FunctionDict> stitching = radial->CreateFunction(true)->AsType3Function();
    RedGreenBlueAtTheMiddle(*stitching);
    for (const std::string& pixels : DrawPage(*page, PatternFill)) {
        ExpectNear(PixelAt(pixels, Width / 2, Height / 2), 255, 0, 0, "centre");
        // 45 points out is 45 / 90 = 0.5, the bound of the stitching function, so green.
        ExpectNear(PixelAt(pixels, Width / 2 + 45, Height / 2), 0, 255, 0, "half way");
        // Pixel 2 is about 97 points from the centre, outside the circle of 90, so its blue comes
        // from the second Extend flag alone.
        ExpectNear(PixelAt(pixels, 2, Height / 2), 0, 0, 255, "beyond the end circle");
    }
}

// A tiling pattern whose cell paints a red square in its lower left quarter.
TEST_F(ShadingRender, ATilingPatternRepeatsItsCell)
{
    IPageObject* page = NewPage();
    Tsl::CPtr<IType1PatternDict> tiling =
        page->GetOrCreateResources(false)->CreatePatternEntry(Tsl::CString("P0"))->AsType1Pattern();
    tiling->SetPatternType(1);
    // Paint type 1 is a coloured cell, which sets its own colour; that is why scn in PatternFill
    // gives the name and no components.
    tiling->SetPaintType(1);
    tiling->SetTilingType(1);
    CPdfRect box;
    box.Right = 20;
    box.Top = 20;
    tiling->SetBBox(box);
    // Steps equal to the box's sides set the cells edge to edge.
    tiling->SetXStep(20);
    tiling->SetYStep(20);
    // The standard requires a Resources entry of a tiling pattern, even when its cell names no
    // resource.
    tiling->GetOrCreateResources(false);
    const std::string paint = "1 0 0 rg 0 0 10 10 re f\n";
    tiling->GetStream()->Write(paint.data(), static_cast<std::int32_t>(paint.size()));
    for (const std::string& pixels : DrawPage(*page, PatternFill)) {
        // Image rows count from the top, so Height - 1 - 5 is 5 up from the bottom. Column 45 is 5
        // into the third cell, and (5, 5) lies in the 10 by 10 square.
        ExpectNear(PixelAt(pixels, 45, Height - 1 - 5), 255, 0, 0, "a square");
        // Column 55 and 15 up is (15, 15) in the same cell, which nothing paints, so the white
        // page shows.
        ExpectNear(PixelAt(pixels, 55, Height - 1 - 15), 255, 255, 255, "between the squares");
    }
}

} // namespace
