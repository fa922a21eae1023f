// The picture creator: pictures encoded in files become image XObjects and
// picture items; layered pages, coloured masks, optional content groups of
// the layers, and sources that fail before anything is written.
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "Highlevel/PictureCreator.h"
#include "ItemsTestSupport.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PictureTestSupport.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "SaveTestSupport.h"
#include "Typified.CCITTFaxDecodeParamDict.h"
#include "Typified.CatalogDict.h"
#include "Typified.Enumerations.TypedValues.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.FilterParamDict.h"
#include "Typified.ImageDict.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.OptionalContentConfigurationDict.h"
#include "Typified.OptionalContentGroupDict.h"
#include "Typified.OptionalContentPropertiesDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.XObjectDict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace AT = Quillon::AutoTypified;
namespace EU = ExportUtils;
namespace HC = HighlevelContent;
using HighlevelTests::Ctm;
using HighlevelTests::Kinds;
using namespace PictureTest;

// Both kinds are held as std::int32_t so that a braced list of them compares directly with the
// vector that Kinds returns.
constexpr std::int32_t Picture = HC::ContentItemKind_Picture;
constexpr std::int32_t Vector = HC::ContentItemKind_VectorGraphics;

// The content stream that paints the items: each picture at its CTM in its
// fill colour, a filled rectangle in its colour. (The pictures' content is
// written here directly, not through the content transformer.)
std::string PaintItems(HC::IContent& content, AT::IResourceDict& resources)
{
    // Each item is written between its own q and Q, so the cm of one item never adds to the CTM of
    // the next.
    std::string text;
    // snprintf cuts off what does not fit. Six numbers in %g form take at most about 90 characters
    // with their blanks, so 256 bytes hold every line written below.
    char buffer[256];
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        HC::IContentItem& item = *content.GetAt(i);
        // The fill colour is used without a null check, so each item painted here must carry one.
        // FillRgb in the fixture does allow for an item without a colour.
        const std::uint32_t rgb = item.GetGraphicState()->GetFillColor()->GetColorSpace()->ConvertToRGB(
            item.GetGraphicState()->GetFillColor());
        // The packed colour has red in the low byte and blue in bits 16 to 23, while the rg
        // operator takes red, green, blue from 0 to 1. So 0x00FF0000 gives "0.0000 0.0000 1.0000
        // rg", which is blue.
        std::snprintf(buffer, sizeof buffer, "q %.4f %.4f %.4f rg ", (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                      ((rgb >> 16) & 0xFF) / 255.0);
        text += buffer;
        const double* m = item.GetGraphicState()->GetCTM();
        std::snprintf(buffer, sizeof buffer, "%g %g %g %g %g %g cm ", m[0], m[1], m[2], m[3], m[4], m[5]);
        text += buffer;
        if (HC::IPictureItem* picture = item.AsPicture()) {
            // The name is built from the item's index, so it is unique in the page. A rectangle
            // uses up an index too: with a rectangle at 0 the first picture is Im1.
            const std::string name = "Im" + std::to_string(i);
            // The resource entry and the Do operator must use the same name, or the page would
            // refer to an image that its resources do not have.
            resources.SetXObjectEntry(Tsl::CString(name.c_str()), picture->GetImage().Get());
            text += "/" + name + " Do Q\n";
        } else {
            double x = 0, y = 0, w = 0, h = 0;
            // Only the first element of the path is read, and it has to be a rectangle. That is
            // enough for a background area, whose path has just one element.
            Tsl::CheckedCast<IRectanglePath>(item.AsVectorGraphics()->GetPath()->GetAt(0))->GetRectangle(x, y, w, h);
            std::snprintf(buffer, sizeof buffer, "%g %g %g %g re f Q\n", x, y, w, h);
            text += buffer;
        }
    }
    return text;
}

// GoogleTest builds a new fixture for each test, so each test starts with its own new document.
// Within one test the document is shared: loops and repeated Create calls see the images and
// groups that earlier rounds left there.
class PictureCreatorTest : public ::testing::Test {
protected:
    PictureCreatorTest() : m_document(RoundTrip::Services().CreateDocument(nullptr)) {}

    // The tests need the implementation class, not just the interface, to reach the objects
    // manager and the trailer.
    CPdfDocument& Pdf() { return *Tsl::CheckedCast<CPdfDocument>(m_document.Get()); }
    // This is the highest object number in use, not a true count. It serves to compare before and
    // after: an object added under a new number raises it.
    std::int32_t ObjectCount() { return Pdf().GetObjectsManager().GetMaxObjectNumber(); }

    Tsl::CPtr<HC::IPictureResults> Create(HC::IPictureSource* source, const HC::CPictureOptions& options = {})
    {
        return HC::CreatePictures(&Pdf(), source, options);
    }

    // Width and height are what the picture states about itself. They are not taken from the JPEG
    // data, so a test may state another size for the same file, as the 640 x 480 case does.
    static Tsl::CPtr<CPicture> Jpeg(std::int32_t width = 48, std::int32_t height = 32)
    {
        return Tsl::CPtr<CPicture>(new CPicture(DataFile("rgb.jpg"), width, height, EU::PictureColorKind_Colour,
                                                EU::PictureCompression_Jpeg));
    }
    // The colour is packed with red in the low byte, so 0x000000FF is a red mask and the default 0
    // a black one.
    static Tsl::CPtr<CMask> G4Mask(std::uint32_t colour = 0)
    {
        return Tsl::CPtr<CMask>(new CMask(DataFile("bw-g4.bin"), 48, 32, colour));
    }

    // A source of a layered page: a background picture (or none) and a
    // foreground picture (or none).
    static Tsl::CPtr<CSource> Layered(Tsl::CPtr<ExportUtils::IPictureInFile> background,
                                      Tsl::CPtr<ExportUtils::IPictureInFile> foreground)
    {
        // A null background leaves the page without a background layer, whereas the foreground
        // layer is made in either case and may hold a null picture.
        Tsl::CPtr<CPage> page(new CPage());
        if (background) {
            page->Background = new CBackground();
            page->Background->Pictures.push_back(background);
        }
        page->Foreground = new CForeground();
        page->Foreground->Picture = foreground;
        Tsl::CPtr<CSource> source(new CSource());
        source->Page = page;
        return source;
    }

    // The result is null for an item that is not a picture. ImageAt uses it unchecked, so tests
    // that mix kinds first compare the list of kinds or know the index of the picture.
    static HC::IPictureItem* PictureAt(HC::IContent& content, std::int32_t index)
    {
        return content.GetAt(index)->AsPicture();
    }
    static Tsl::CPtr<AT::IImageDict> ImageAt(HC::IContent& content, std::int32_t index)
    {
        return PictureAt(content, index)->GetImage();
    }
    static std::uint32_t FillRgb(HC::IContentItem& item)
    {
        HC::IColor* colour = item.GetGraphicState()->GetFillColor();
        // An item without a fill colour gives 0xFFFFFFFF. Packed colours in these tests leave the
        // top byte at zero, so this value cannot be mistaken for one of them, not even for white,
        // 0x00FFFFFF.
        return colour ? colour->GetColorSpace()->ConvertToRGB(colour) : 0xFFFFFFFFu;
    }
    // Returns the bytes as they lie in the stream, before any filter is undone, which lets the
    // tests compare them with the encoded source file. An image without stream data gives an empty
    // string.
    static std::string Data(AT::IImageDict& image)
    {
        IPdfObjectStream* part = image.GetStream()->GetStream();
        if (!part)
            return {};
        std::string bytes(static_cast<std::size_t>(part->GetLength()), '\0');
        // The string is cut to the number of bytes actually read, and a negative result counts as
        // none. A short read therefore fails the comparison by its length instead of leaving zero
        // bytes at the end.
        bytes.resize(static_cast<std::size_t>(std::max(0, part->Read(0, bytes.data(), static_cast<std::int32_t>(bytes.size())))));
        return bytes;
    }
    // The order is left, top, right, bottom with y growing upwards, so top is the larger number: a
    // 48 x 32 result on its own corner is 0, 32, 48, 0.
    static void ExpectRect(const CPdfRect& rect, double left, double top, double right, double bottom)
    {
        EXPECT_DOUBLE_EQ(rect.Left, left);
        EXPECT_DOUBLE_EQ(rect.Top, top);
        EXPECT_DOUBLE_EQ(rect.Right, right);
        EXPECT_DOUBLE_EQ(rect.Bottom, bottom);
    }
    Tsl::CPtr<AT::IOptionalContentPropertiesDict> OCProperties()
    {
        // The result is null as long as the catalog has no optional content entry. The tests use
        // this to show that no group was begun.
        return Pdf().GetTrailer()->GetRoot()->GetOCProperties();
    }
    std::vector<std::string> GroupNames()
    {
        std::vector<std::string> names;
        Tsl::CPtr<AT::IOptionalContentPropertiesDict> properties = OCProperties();
        // Without optional content properties the loop does not run and the list is empty.
        // Otherwise the names come in the order of the OCGs array, which the layer tests rely on.
        for (std::int32_t i = 0; properties && i < properties->GetOCGsCount(); ++i)
            names.push_back(properties->GetOCGsAt(i)->GetName().ToUtf8());
        return names;
    }
    static std::string GroupOf(AT::IImageDict& image)
    {
        Tsl::CPtr<AT::IOptionalContentGroupDict> group = image.GetOCGroup();
        // An empty string stands for an image that belongs to no group.
        return group ? std::string(group->GetName().ToUtf8()) : "";
    }

    // A new 48 x 32 page that paints the items of the content.
    void AddPage(HC::IContent& content)
    {
        AT::IPageObject* page = Pdf().CreatePage();
        // The box is given as left, top, right, bottom. One pixel of the 48 x 32 test pictures
        // thus covers one point of the page.
        page->SetMediaBox(CPdfRect{0, 32, 48, 0});
        Tsl::CPtr<AT::IResourceDict> resources = page->GetOrCreateResources(true);
        // PaintItems also fills the resources while it builds the text, so the names in both
        // agree.
        const std::string text = PaintItems(content, *resources);
        page->AppendNewContents()->Write(text.data(), static_cast<std::int32_t>(text.size()));
    }

    // A new 48 x 32 page whose content the content transformer writes from
    // the items.
    void AddTransformedPage(HC::IContent& content)
    {
        // Unlike AddPage, this leaves the operators and the resources to the content transformer,
        // so a rendering of the page tests the items and the transformer together.
        AT::IPageObject* page = Pdf().CreatePage();
        page->SetMediaBox(CPdfRect{0, 32, 48, 0});
        Tsl::CPtr<HC::IContentTransformer> transformer =
            Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
        transformer->WriteToPage(&content, Tsl::CPtr<AT::IPageObject>(page), false);
    }

    Tsl::CPtr<IPdfDocument> m_document;
};

TEST_F(PictureCreatorTest, SingleJpegPictureIsOneImageOnItsOwnLowerLeftCorner)
{
    Tsl::CPtr<CPicture> jpeg = Jpeg(640, 480);
    // Picture places are in hundredths of a point, so 20000 x 10000 is 200 x 100 points. Areas use
    // twentieths instead, as in the background area test.
    jpeg->Place(0, 0, 20000, 10000);
    Tsl::CPtr<CSource> source(new CSource());
    source->Single = jpeg;
    HC::CPictureOptions options;
    // An origin far from the picture must leave no trace in the result, whose rectangle and CTM
    // below still begin at 0, 0.
    options.OriginY = 800;
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);

    ASSERT_NE(results->GetMainResult(), nullptr);
    EXPECT_EQ(results->GetCount(), 0);
    HC::IContent& content = *results->GetMainResult()->GetContent();
    EXPECT_EQ(content.GetDocument(), &Pdf());
    ASSERT_EQ(Kinds(content), std::vector<std::int32_t>{Picture});
    Tsl::CPtr<AT::IImageDict> image = ImageAt(content, 0);
    EXPECT_EQ(image->GetWidth(), 640);
    EXPECT_EQ(image->GetHeight(), 480);
    EXPECT_EQ(image->GetBitsPerComponent(), 8);
    EXPECT_EQ(image->GetColorSpace()->GetFamily(), Quillon::ColourSpaceFamily_DeviceRGB);
    EXPECT_EQ(image->GetSubtype(), Quillon::XObjectDictSubtype_Image);
    EXPECT_FALSE(image->GetInterpolate());
    EXPECT_FALSE(image->GetImageMask());
    // The count is asserted, not just expected, because the next line reads the filter at index 0.
    ASSERT_EQ(image->GetStream()->GetFilterCount(), 1);
    EXPECT_EQ(image->GetStream()->GetFilter(0), Quillon::StreamFilter_DCTDecode);
    // The encoded data as they are, never recompressed.
    EXPECT_EQ(Data(*image), DataFile("rgb.jpg"));
    ExpectRect(results->GetMainResult()->GetBoundingRect(), 0, 100, 200, 0);
    // An image XObject fills the unit square, so the CTM alone gives it its size: 200 wide, 100
    // high, with no shift.
    EXPECT_EQ(Ctm(*content.GetAt(0)), (std::vector<double>{200, 0, 0, 100, 0, 0}));
    EXPECT_EQ(FillRgb(*content.GetAt(0)), 0u);
    EXPECT_EQ(content.GetAt(0)->GetMarkedContentItems()->GetSize(), 0);
    EXPECT_EQ(content.GetAt(0)->GetGroupId(), -1);
    EXPECT_EQ(content.GetAt(0)->GetParent(), &content);
}

TEST_F(PictureCreatorTest, ResultsDoNotDependOnTheOrigin)
{
    std::vector<std::vector<double>> ctms;
    for (const double origin : {0.0, 300.0}) {
        Tsl::CPtr<CPicture> jpeg = Jpeg();
        // The place spans 4800 x 3200 hundredths, that is 48 x 32 points. It does not start at
        // zero, so a leftover offset would show in the rectangle and in the CTM.
        jpeg->Place(1000, 2000, 5800, 5200);
        Tsl::CPtr<CSource> source(new CSource());
        source->Single = jpeg;
        HC::CPictureOptions options;
        options.OriginX = origin;
        // The two rounds use the origins (0, 500) and (300, 800), so both coordinates change
        // between them.
        options.OriginY = 500 + origin;
        Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);
        ExpectRect(results->GetMainResult()->GetBoundingRect(), 0, 32, 48, 0);
        ctms.push_back(Ctm(*results->GetMainResult()->GetContent()->GetAt(0)));
    }
    // The first round is checked against fixed numbers and the second against the first. Equality
    // alone would also hold if both were wrong in the same way.
    EXPECT_EQ(ctms[0], (std::vector<double>{48, 0, 0, 32, 0, 0}));
    EXPECT_EQ(ctms[1], ctms[0]);
}

// The colour kind and the compression are the input of a case; the filter, the colour space
// family, the bits and the colours are what the image must then have.
struct TFilterCase {
    const char* name;
    std::int32_t colourKind;
    std::int32_t compression;
    Quillon::TStreamFilter filter;
    std::int32_t family;
    std::int64_t bits;
    std::int64_t colors; // 0: no predictor parameters
};

TEST_F(PictureCreatorTest, FiltersAndParametersFollowTheColourKindAndCompression)
{
    const TFilterCase cases[] = {
        {"gray flate", EU::PictureColorKind_Gray, EU::PictureCompression_Flate, Quillon::StreamFilter_FlateDecode,
         Quillon::ColourSpaceFamily_DeviceGray, 8, 1},
        {"colour flate", EU::PictureColorKind_Colour, EU::PictureCompression_Flate, Quillon::StreamFilter_FlateDecode,
         Quillon::ColourSpaceFamily_DeviceRGB, 8, 3},
        {"gray lzw", EU::PictureColorKind_Gray, EU::PictureCompression_Lzw, Quillon::StreamFilter_LZWDecode,
         Quillon::ColourSpaceFamily_DeviceGray, 8, 1},
        {"colour lzw", EU::PictureColorKind_Colour, EU::PictureCompression_Lzw, Quillon::StreamFilter_LZWDecode,
         Quillon::ColourSpaceFamily_DeviceRGB, 8, 3},
        {"gray jpeg", EU::PictureColorKind_Gray, EU::PictureCompression_Jpeg, Quillon::StreamFilter_DCTDecode,
         Quillon::ColourSpaceFamily_DeviceGray, 8, 0},
        {"colour jpeg 2000", EU::PictureColorKind_Colour, EU::PictureCompression_Jpeg2000,
         Quillon::StreamFilter_JPXDecode, Quillon::ColourSpaceFamily_DeviceRGB, 8, 0},
        {"one-bit g4", EU::PictureColorKind_OneBit, EU::PictureCompression_CcittG4, Quillon::StreamFilter_CCITTFaxDecode,
         Quillon::ColourSpaceFamily_DeviceGray, 1, 0},
        {"one-bit jbig2", EU::PictureColorKind_OneBit, EU::PictureCompression_Jbig2, Quillon::StreamFilter_JBIG2Decode,
         Quillon::ColourSpaceFamily_DeviceGray, 1, 0},
        {"one-bit jbig2 generic", EU::PictureColorKind_OneBit, EU::PictureCompression_Jbig2Generic,
         Quillon::StreamFilter_JBIG2Decode, Quillon::ColourSpaceFamily_DeviceGray, 1, 0},
    };
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tsl::CPtr<CSource> source(new CSource());
        // The bytes are no valid data of any filter, so the case passes only if the creator copies
        // them without decoding. The width of 37 is no multiple of 8: a column count rounded up to
        // whole bytes would be 40 and would fail below.
        source->Single = Tsl::CPtr<CPicture>(new CPicture("encoded bytes", 37, 5, c.colourKind, c.compression));
        Tsl::CPtr<HC::IPictureResults> results = Create(source.Get());
        Tsl::CPtr<AT::IImageDict> image = ImageAt(*results->GetMainResult()->GetContent(), 0);
        EXPECT_EQ(image->GetColorSpace()->GetFamily(), c.family);
        EXPECT_EQ(image->GetBitsPerComponent(), c.bits);
        ASSERT_EQ(image->GetStream()->GetFilterCount(), 1);
        EXPECT_EQ(image->GetStream()->GetFilter(0), c.filter);
        EXPECT_EQ(Data(*image), "encoded bytes");
        Tsl::CPtr<AT::IFilterParamDict> parameters = image->GetStream()->GetFilterParams(0);
        // The three branches cover the three outcomes: predictor parameters for Flate and LZW, fax
        // parameters for CCITT, and no parameters at all for the remaining filters.
        if (c.colors != 0) {
            ASSERT_NE(parameters, nullptr);
            Tsl::CPtr<AT::ILZWFlateDecodeParamDict> predictor = parameters->AsLZWFlateDecodeParam();
            EXPECT_EQ(predictor->GetPredictor(), 2);
            // The predictor works on differences between neighbouring samples of the same channel.
            // With the default of one colour, a reader would add up the red, green and blue bytes
            // of an RGB row as if they were one channel.
            EXPECT_EQ(predictor->GetColors(), c.colors);
            EXPECT_EQ(predictor->GetColumns(), 37);
        } else if (c.filter == Quillon::StreamFilter_CCITTFaxDecode) {
            ASSERT_NE(parameters, nullptr);
            // A negative K marks pure two-dimensional coding, which is Group 4. The default of 0
            // would make a reader take the data for Group 3.
            EXPECT_EQ(parameters->AsCCITTFaxDecodeParam()->GetK(), -1);
            // The columns must be written out, since the format's default is 1728 and a reader
            // would split the rows of a narrower picture in the wrong places.
            EXPECT_EQ(parameters->AsCCITTFaxDecodeParam()->GetColumns(), 37);
        } else {
            // These filters need nothing beyond their data here, so even an empty parameter
            // dictionary would fail the case.
            EXPECT_EQ(parameters, nullptr);
        }
    }
}

TEST_F(PictureCreatorTest, PictureWithMaskGetsAStencilMaskAndInterpolateFollowsTheOption)
{
    Tsl::CPtr<CPicture> jpeg = Jpeg();
    jpeg->Mask = G4Mask();
    Tsl::CPtr<CSource> source(new CSource());
    source->Single = jpeg;
    HC::CPictureOptions options;
    options.Interpolate = true;
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);
    Tsl::CPtr<AT::IImageDict> image = ImageAt(*results->GetMainResult()->GetContent(), 0);
    // The single option reaches both images: the picture here and its mask a few lines below.
    EXPECT_TRUE(image->GetInterpolate());
    Tsl::CPtr<AT::IImageDict> mask = image->GetMask();
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(mask->GetObject(), nullptr);
    EXPECT_TRUE(mask->GetImageMask());
    EXPECT_TRUE(mask->GetInterpolate());
    EXPECT_EQ(mask->GetBitsPerComponent(), 1);
    EXPECT_EQ(mask->GetWidth(), 48);
    // The PDF format allows no colour space in an image mask, as its bits only say where to paint.
    EXPECT_FALSE(mask->HasColorSpace());
    EXPECT_EQ(mask->GetStream()->GetFilter(0), Quillon::StreamFilter_CCITTFaxDecode);
    EXPECT_EQ(Data(*mask), DataFile("bw-g4.bin"));
}

TEST_F(PictureCreatorTest, IccProfilesOptionGivesIccBasedSpaces)
{
    Tsl::CPtr<CSource> source(new CSource());
    source->Single = Jpeg();
    HC::CPictureOptions options;
    options.WithICCProfiles = true;
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);
    Tsl::CPtr<AT::IImageDict> image = ImageAt(*results->GetMainResult()->GetContent(), 0);
    // The same JPEG gets DeviceRGB when the option is off, as the first test shows, so the family
    // depends on the option and not on the data.
    EXPECT_EQ(image->GetColorSpace()->GetFamily(), Quillon::ColourSpaceFamily_ICCBased);
}

// A background area and two coloured masks: the area is a filled rectangle
// of the background colour, each mask a stencil mask painted in its colour.
TEST_F(PictureCreatorTest, BackgroundAreaAndColouredMasksStayStencilMasksInTheirColours)
{
    Tsl::CPtr<CPage> page(new CPage());
    page->Background = new CBackground();
    page->Background->Area = new CArea(0, 0, 960, 640); // twentieths: 48 x 32
    // With red in the low byte this is red DD, green EE, blue FF. Three different values make
    // swapped channels show up.
    page->Background->Colour = 0x00FFEEDD;
    page->Foreground = new CForeground();
    // The first mask is red and the second blue. Their order in the list is also the order of the
    // items, behind the area.
    page->Foreground->Masks.push_back(G4Mask(0x000000FF));
    page->Foreground->Masks.push_back(G4Mask(0x00FF0000));
    Tsl::CPtr<CSource> source(new CSource());
    source->Page = page;
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get());

    HC::IContent& content = *results->GetMainResult()->GetContent();
    ASSERT_EQ(Kinds(content), (std::vector<std::int32_t>{Vector, Picture, Picture}));
    EXPECT_EQ(FillRgb(*content.GetAt(0)), 0x00FFEEDDu);
    IPathConstruction* path = content.GetAt(0)->AsVectorGraphics()->GetPath();
    ASSERT_EQ(path->GetSize(), 1);
    EXPECT_EQ(path->GetPaintingOperator(), 2);
    double x = 0, y = 0, w = 0, h = 0;
    Tsl::CheckedCast<IRectanglePath>(path->GetAt(0))->GetRectangle(x, y, w, h);
    // Measured from the origin (0, 0) down; the item's CTM moves it onto the
    // result's lower-left corner.
    EXPECT_EQ((std::vector<double>{x, y, w, h}), (std::vector<double>{0, -32, 48, 32}));
    // The rectangle runs from y = -32 to 0, and the shift by 32 brings it to 0 to 32, which is the
    // bounding rectangle expected at the end of the test.
    EXPECT_EQ(Ctm(*content.GetAt(0)), (std::vector<double>{1, 0, 0, 1, 0, 32}));
    const std::uint32_t colours[] = {0x000000FF, 0x00FF0000};
    for (std::int32_t i = 1; i <= 2; ++i) {
        Tsl::CPtr<AT::IImageDict> image = ImageAt(content, i);
        EXPECT_TRUE(image->GetImageMask());
        EXPECT_FALSE(image->HasColorSpace());
        EXPECT_EQ(image->GetBitsPerComponent(), 1);
        // Item 0 is the area, so the colour of item i stands at i - 1.
        EXPECT_EQ(FillRgb(*content.GetAt(i)), colours[i - 1]);
    }
    ExpectRect(results->GetMainResult()->GetBoundingRect(), 0, 32, 48, 0);
}

TEST_F(PictureCreatorTest, ForegroundMaskIsBlackOverABackgroundAndInItsColourWithout)
{
    // The same green mask is used in both rounds, so the difference in colour can come only from
    // the background.
    for (const bool withBackground : {true, false}) {
        SCOPED_TRACE(withBackground ? "with background" : "without background");
        Tsl::CPtr<CSource> source =
            Layered(withBackground ? Tsl::CPtr<ExportUtils::IPictureInFile>(Jpeg()) : nullptr, G4Mask(0x0000FF00));
        Tsl::CPtr<HC::IPictureResults> results = Create(source.Get());
        HC::IContent& content = *results->GetMainResult()->GetContent();
        ASSERT_EQ(content.GetSize(), withBackground ? 2 : 1);
        // The mask comes last in either round: at index 1 above the background picture, or at
        // index 0 alone.
        const std::int32_t last = content.GetSize() - 1;
        if (withBackground) {
            EXPECT_FALSE(ImageAt(content, 0)->GetImageMask());
        }
        EXPECT_TRUE(ImageAt(content, last)->GetImageMask());
        EXPECT_FALSE(ImageAt(content, last)->HasColorSpace());
        EXPECT_EQ(FillRgb(*content.GetAt(last)), withBackground ? 0u : 0x0000FF00u);
    }
}

TEST_F(PictureCreatorTest, LayersMakeGroupsByNameAndUseThemAgain)
{
    // Both rounds work on the same document. The second must find the three groups by their names,
    // so the list still has three entries afterwards instead of six.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        Tsl::CPtr<CSource> source = Layered(Jpeg(), Jpeg());
        // There are two further pictures, yet both must end up in the one group Layer2; the layers
        // are numbered by background, foreground and further pictures, not by picture.
        source->Further.push_back(Jpeg());
        source->Further.push_back(Jpeg());
        HC::CPictureOptions options;
        options.WithLayers = true;
        options.WithFurtherPictures = true;
        Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);

        EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Layer0", "Layer1", "Layer2"}));
        Tsl::CPtr<AT::IOptionalContentConfigurationDict> configuration = OCProperties()->GetD();
        ASSERT_NE(configuration, nullptr);
        EXPECT_EQ(configuration->GetBaseState(), Quillon::OptionalContentConfigurationDictBaseState_ON);
        ASSERT_EQ(configuration->GetOrderCountAsOptionalContentGroupDict(), 3);
        // The order list must name the same groups as OCGs, in the same sequence. The objects are
        // compared, because equal names alone would not show that it is the same group.
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(configuration->GetOrderAtAsOptionalContentGroupDict(i)->IsEqual(
                OCProperties()->GetOCGsAt(i).Get()));
        HC::IContent& main = *results->GetMainResult()->GetContent();
        EXPECT_EQ(GroupOf(*ImageAt(main, 0)), "Layer0");
        EXPECT_EQ(GroupOf(*ImageAt(main, 1)), "Layer1");
        // The count has to hold before the loop, because GetAt with an index outside the range is
        // an internal error.
        ASSERT_EQ(results->GetCount(), 2);
        for (std::int32_t i = 0; i < 2; ++i)
            EXPECT_EQ(GroupOf(*ImageAt(*results->GetAt(i)->GetContent(), 0)), "Layer2");
    }
}

// The document's own groups are never taken for the layers by their place
// in OCGs, and its configuration keeps its base state.
TEST_F(PictureCreatorTest, LayersLeaveTheDocumentsOwnGroupsAlone)
{
    Tsl::CPtr<AT::IOptionalContentPropertiesDict> properties =
        Pdf().GetTrailer()->GetRoot()->GetOrCreateOCProperties(false);
    // The groups are placed so that position and name disagree: index 0 is "Text", not Layer0, and
    // a Layer1 already stands at index 1. Choosing by index would put the background picture into
    // "Text".
    properties->CreateOCGsElement(true)->SetName(u"Text");
    properties->CreateOCGsElement(true)->SetName(u"Layer1");
    // Under this base state a group is hidden unless the configuration lists it as on, so a newly
    // made layer needs an entry of its own.
    properties->GetOrCreateD(false)->SetBaseState(Quillon::OptionalContentConfigurationDictBaseState_OFF);

    Tsl::CPtr<CSource> source = Layered(Jpeg(), Jpeg());
    HC::CPictureOptions options;
    options.WithLayers = true;
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);

    // Only Layer0 is new and goes to the end, while Layer1 is taken from the document.
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Text", "Layer1", "Layer0"}));
    HC::IContent& main = *results->GetMainResult()->GetContent();
    EXPECT_EQ(GroupOf(*ImageAt(main, 0)), "Layer0");
    EXPECT_TRUE(ImageAt(main, 1)->GetOCGroup()->IsEqual(OCProperties()->GetOCGsAt(1).Get()));
    Tsl::CPtr<AT::IOptionalContentConfigurationDict> configuration = OCProperties()->GetD();
    EXPECT_EQ(configuration->GetBaseState(), Quillon::OptionalContentConfigurationDictBaseState_OFF);
    // The new group is shown all the same.
    ASSERT_EQ(configuration->GetONCount(), 1);
    // The one entry is the new group. Layer1 was there before and is used again without being
    // added, so its state stays as the document had it.
    EXPECT_EQ(std::string(configuration->GetONAt(0)->GetName().ToUtf8()), "Layer0");
}

TEST_F(PictureCreatorTest, WithoutLayeredPageOrSinglePictureOnlyFurtherResults)
{
    Tsl::CPtr<CSource> source(new CSource());
    source->Further.push_back(Jpeg());
    HC::CPictureOptions options;
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);
    EXPECT_EQ(results->GetMainResult(), nullptr);
    // A further picture in the source is not enough: without the option it gives no result.
    EXPECT_EQ(results->GetCount(), 0);
    options.WithFurtherPictures = true;
    results = Create(source.Get(), options);
    EXPECT_EQ(results->GetMainResult(), nullptr);
    ASSERT_EQ(results->GetCount(), 1);
    EXPECT_EQ(Kinds(*results->GetAt(0)->GetContent()), std::vector<std::int32_t>{Picture});
    // No group appears even for a further picture, because the layers option is off.
    EXPECT_EQ(GroupNames(), std::vector<std::string>{});
}

// Every fault of a source is found before anything is written: no image,
// empty or partial, and no group is left in the document.
TEST_F(PictureCreatorTest, AFailingSourceLeavesTheDocumentAsItWas)
{
    // Each fault changes a sound JPEG picture in one respect, so the error can be put down to that
    // change. The lambdas capture nothing, which is what lets them convert to the plain function
    // pointer.
    struct TFault {
        const char* name;
        void (*spoil)(CPicture& picture);
    };
    const TFault faults[] = {
        {"compression 2", [](CPicture& p) { p.ColourCompression = 2; }},
        {"colour kind 3", [](CPicture& p) { p.ColourKind = 3; }},
        {"short data", [](CPicture& p) { p.Length += 100; }},
        {"data past the end", [](CPicture& p) { p.Position = 1 << 20; }},
        {"negative position", [](CPicture& p) { p.Position = -1; }},
        {"no data", [](CPicture& p) { p.Length = 0; }},
        {"negative length", [](CPicture& p) { p.Length = -5; }},
        {"no stream", [](CPicture& p) { p.NoStream = true; }},
        {"no width", [](CPicture& p) { p.Width = 0; }},
        {"kind of a mask", [](CPicture& p) { p.Kind = EU::PictureKind_Mask; }},
        {"mask of compression 1", [](CPicture& p) {
             // The picture itself stays sound in the two mask cases, so the error shows that the
             // data and settings of a mask are checked as well.
             p.Mask = new CMask(DataFile("bw-g4.bin"), 48, 32);
             p.Mask->Compression = 1;
         }},
        {"mask with short data", [](CPicture& p) {
             p.Mask = new CMask(DataFile("bw-g4.bin"), 48, 32);
             p.Mask->Length += 100;
         }},
    };
    for (const TFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A sound background picture first, then the spoilt foreground.
        Tsl::CPtr<CPicture> spoilt = Jpeg();
        fault.spoil(*spoilt);
        // If writing began before the whole source was checked, the background image would already
        // be in the document when the foreground fails, and the object number below would have
        // risen.
        Tsl::CPtr<CSource> source = Layered(Jpeg(), spoilt);
        HC::CPictureOptions options;
        options.WithLayers = true;
        // All faults run on the same document, so the number is taken anew for each one.
        const std::int32_t before = ObjectCount();
        ErrorTest::ExpectInternalError([&] { Create(source.Get(), options); });
        EXPECT_EQ(ObjectCount(), before);
        // Layers are switched on for these cases, so groups made ahead of the checks would show up
        // here.
        EXPECT_EQ(OCProperties(), nullptr);
    }
}

// A file's optional content of another kind than a dictionary is a fault of
// the file, found before anything is written.
TEST(PictureCreatorFileTest, DamagedOptionalContentIsAnInvalidFileAndNothingIsWritten)
{
    // The entry is wrong in three ways: a number in place of the dictionary, a dictionary whose D
    // is a number, and an array in place of the dictionary.
    for (const char* entry : {"/OCProperties 5", "/OCProperties << /OCGs [] /D 7 >>", "/OCProperties [1 2]"}) {
        SCOPED_TRACE(entry);
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R ") + entry + " >>");
        // The file has no pages. The creator does not need any, since it makes images and content
        // items and leaves placing them to its caller.
        pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        pdf.Table("/Size 3 /Root 1 0 R");
        pdf.StartXref();
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
        ASSERT_NE(opened.document, nullptr);
        CPdfDocument& document = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        Tsl::CPtr<CPage> page(new CPage());
        page->Background = new CBackground();
        page->Background->Pictures.push_back(Tsl::CPtr<CPicture>(new CPicture(
            DataFile("rgb.jpg"), 48, 32, EU::PictureColorKind_Colour, EU::PictureCompression_Jpeg)));
        Tsl::CPtr<CSource> source(new CSource());
        source->Page = page;
        HC::CPictureOptions options;
        options.WithLayers = true;
        const std::int32_t before = document.GetObjectsManager().GetMaxObjectNumber();
        // The expected error is that of an invalid file, not the internal error used for faults of
        // the source or the caller: here the source is sound and the document is at fault.
        ErrorTest::ExpectCheckError(ErrorTest::InvalidFile,
                                    [&] { HC::CreatePictures(&document, source.Get(), options); });
        EXPECT_EQ(document.GetObjectsManager().GetMaxObjectNumber(), before);
        // Without layers the same file takes the picture.
        options.WithLayers = false;
        // The call uses the document on which the previous one has just failed, so it also shows
        // that the failure did not spoil it for further work.
        EXPECT_NE(HC::CreatePictures(&document, source.Get(), options)->GetMainResult(), nullptr);
    }
}

TEST_F(PictureCreatorTest, BrokenPreconditionsAreInternalErrors)
{
    ErrorTest::ExpectInternalError([&] { Create(nullptr); });
    Tsl::CPtr<CSource> source(new CSource());
    source->Single = Jpeg();
    // The document is null while the source has a picture to make. The last check of the test has
    // the same null document and an empty source, and passes.
    ErrorTest::ExpectInternalError([&] { HC::CreatePictures(nullptr, source.Get(), {}); });
    // A background layer with neither pictures nor an area.
    Tsl::CPtr<CPage> page(new CPage());
    page->Background = new CBackground();
    // The source still has its sound single picture, so the error shows that the page is examined
    // even when a single picture is given.
    source->Page = page;
    ErrorTest::ExpectInternalError([&] { Create(source.Get()); });
    // A null further picture.
    Tsl::CPtr<CSource> further(new CSource());
    further->Further.push_back(nullptr);
    HC::CPictureOptions options;
    // The option is set so that the list of further pictures is used at all.
    options.WithFurtherPictures = true;
    ErrorTest::ExpectInternalError([&] { Create(further.Get(), options); });
    // No document is needed while there is nothing to make.
    Tsl::CPtr<CSource> empty(new CSource());
    EXPECT_EQ(HC::CreatePictures(nullptr, empty.Get(), {})->GetMainResult(), nullptr);
}

TEST_F(PictureCreatorTest, ResultsAtAnIndexOutsideTheRangeAreInternalErrors)
{
    Tsl::CPtr<CSource> source(new CSource());
    source->Single = Jpeg();
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get());
    // The source gives a main result but no further ones, so the count is 0 and index 0 is already
    // outside the range. The main result cannot be reached through GetAt.
    ErrorTest::ExpectInternalError([&] { results->GetAt(0); });
    ErrorTest::ExpectInternalError([&] { results->GetAt(-1); });
}

TEST(PictureRectsTest, UnionFollowsTheEmptyRule)
{
    const CPdfRect empty;
    const CPdfRect a{0, 10, 10, 0};
    const CPdfRect b{5, 20, 30, -5};
    // The union takes the outermost edge on each side: left 0 from a, and top 20, right 30 and
    // bottom -5 from b.
    const CPdfRect ab = HC::UnitePictureRects(a, b);
    EXPECT_EQ((std::vector<double>{ab.Left, ab.Top, ab.Right, ab.Bottom}), (std::vector<double>{0, 20, 30, -5}));
    const CPdfRect ea = HC::UnitePictureRects(empty, a);
    EXPECT_EQ((std::vector<double>{ea.Left, ea.Top, ea.Right, ea.Bottom}), (std::vector<double>{0, 10, 10, 0}));
    // A rectangle without width and height counts as empty wherever it lies. The union of two
    // empty ones is all zeros, so the point at 5, 5 leaves no trace.
    const CPdfRect ee = HC::UnitePictureRects(empty, CPdfRect{5, 5, 5, 5});
    EXPECT_EQ((std::vector<double>{ee.Left, ee.Top, ee.Right, ee.Bottom}), (std::vector<double>{0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Rendered by pdftoppm: each picture as its source is, on a page the content
// transformer writes.

struct TRenderCase {
    // A case pairs a source with the pixels expected on its page. The tolerance is the largest
    // difference allowed in any channel, on the scale 0 to 255, and the paper colour is packed
    // with red in the low byte.
    const char* name;
    std::function<Tsl::CPtr<HC::IPictureSource>()> source;
    const char* reference; // the source's pixels, 48 x 32
    int tolerance;
    // For a red mask: what shows where it has no ink (RGB, red low).
    bool mask = false;
    std::uint32_t paper = 0x00FFFFFF;
};

TEST_F(PictureCreatorTest, PicturesRenderAsTheirSources)
{
    // The returned pointer is built from the raw one while the local pointer still holds the
    // source, so the source outlives the lambda.
    auto single = [](Tsl::CPtr<ExportUtils::IPictureInFile> picture) {
        Tsl::CPtr<CSource> source(new CSource());
        source->Single = picture;
        return Tsl::CPtr<HC::IPictureSource>(source.Get());
    };
    // The position in this list also decides the page number, since the pages are added in the
    // same order. The lossless cases allow no difference at all, while the JPEG case allows 4.
    const std::vector<TRenderCase> cases = {
        {"jpeg", [&] { return single(Jpeg()); }, "rgb-jpeg.ppm", 4},
        {"flate",
         [&] {
             return single(Tsl::CPtr<CPicture>(new CPicture(DataFile("rgb-flate.bin"), 48, 32,
                                                            EU::PictureColorKind_Colour, EU::PictureCompression_Flate)));
         },
         "rgb.ppm", 0},
        {"lzw",
         [&] {
             return single(Tsl::CPtr<CPicture>(new CPicture(DataFile("gray-lzw.bin"), 48, 32,
                                                            EU::PictureColorKind_Gray, EU::PictureCompression_Lzw)));
         },
         "gray.pgm", 0},
        {"ccitt g4",
         [&] {
             return single(Tsl::CPtr<CPicture>(new CPicture(DataFile("bw-g4.bin"), 48, 32,
                                                            EU::PictureColorKind_OneBit,
                                                            EU::PictureCompression_CcittG4)));
         },
         "bw.pgm", 0},
        {"coloured mask",
         [&] {
             Tsl::CPtr<CPage> page(new CPage());
             page->Foreground = new CForeground();
             page->Foreground->Masks.push_back(G4Mask(0x000000FF));
             Tsl::CPtr<CSource> source(new CSource());
             source->Page = page;
             return Tsl::CPtr<HC::IPictureSource>(source.Get());
         },
         "bw.pgm", 0, true},
        {"coloured mask over a background area",
         [&] {
             Tsl::CPtr<CPage> page(new CPage());
             page->Background = new CBackground();
             page->Background->Area = new CArea(0, 0, 960, 640);
             // The channels are red 40, green 80, blue C0, that is 64, 128, 192. The same value is
             // given as the paper of this case, because the area shows wherever the mask has no
             // ink.
             page->Background->Colour = 0x00C08040;
             page->Foreground = new CForeground();
             page->Foreground->Masks.push_back(G4Mask(0x000000FF));
             Tsl::CPtr<CSource> source(new CSource());
             source->Page = page;
             return Tsl::CPtr<HC::IPictureSource>(source.Get());
         },
         "bw.pgm", 1, true, 0x00C08040},
    };
    for (const TRenderCase& c : cases) {
        // The temporary source lives until the end of this statement, long enough for the raw
        // pointer passed to Create.
        Tsl::CPtr<HC::IPictureResults> results = Create(c.source().Get());
        AddTransformedPage(*results->GetMainResult()->GetContent());
    }
    // The document is saved once, after all pages are in it; the loop below then renders one page
    // of that file for each case.
    const std::string bytes = SaveTest::Save(&Pdf(), SaveTest::NewParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    const SaveTest::CTempPdf file(bytes);
    const RoundTrip::CTempDir folder("pictures");
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const TRenderCase& c = cases[index];
        SCOPED_TRACE(c.name);
        // pdftoppm counts pages from 1, so the case at index 0 is page 1.
        const std::string page = std::to_string(index + 1);
        const std::string stem = (folder.Path() / ("page" + page)).string();
        // At 720 dots per inch one point becomes 10 pixels, so the 48 x 32 page is rendered as 480
        // x 320. With -singlefile the tool adds no page number to the name, and the output is
        // exactly the stem with ".ppm".
        const RoundTrip::TToolRun run = RoundTrip::RunTool(
            {PixelTest::PdfToPpm(), "-q", "-r", "720", "-f", page, "-l", page, "-singlefile", file.Path().string(), stem},
            RoundTrip::ToolSeconds);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::ifstream in(stem + ".ppm", std::ios::binary);
        // The extra parentheses around the first iterator keep the compiler from reading this line
        // as the declaration of a function.
        const std::string rendered((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The width confirms the scale of 10 pixels for each source pixel, on which the sampling
        // below depends.
        ASSERT_EQ(PixelTest::ReadPpmHeader(rendered).width, 480);
        const std::string reference = DataFile(c.reference);
        // P5 marks a binary gray file with one byte for each pixel; the other references are taken
        // as RGB with three.
        const bool gray = reference.compare(0, 2, "P5") == 0;
        // The header is not parsed. The samples are the last 1536 bytes of a gray reference or the
        // last 4608 of a colour one, so a reference must have 8-bit samples, be 48 x 32 and end
        // with its last sample.
        const std::size_t samples = reference.size() - (gray ? 48 * 32 : 48 * 32 * 3);
        int worst = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Each source pixel covers a block of 10 x 10 rendered ones. The sample is taken
                // near the middle, for example at 475 for x = 47, away from the edges where
                // neighbours may blend.
                const PixelTest::TPixel got = PixelTest::PixelAt(rendered, x * 10 + 5, y * 10 + 5);
                // Rows follow each other from the top without padding: in a colour reference the
                // pixel x = 2, y = 1 begins 150 bytes after the start of the samples.
                const std::size_t at = samples + static_cast<std::size_t>(y * 48 + x) * (gray ? 1 : 3);
                auto sample = [&](int channel) {
                    // The step through unsigned char is needed where char is signed, or a sample
                    // of 255 would become -1. A gray reference gives its one sample for all three
                    // channels.
                    return static_cast<int>(static_cast<unsigned char>(reference[at + (gray ? 0 : channel)]));
                };
                int want[3] = {sample(0), sample(1), sample(2)};
                if (c.mask) {
                    // Ink (black in the source) is red, the rest shows the paper.
                    const bool ink = want[0] == 0;
                    // The reference of a mask case is the black and white picture, so its pixels
                    // only tell ink from paper. For the paper 0x00C08040, a pixel without ink must
                    // come out as 64, 128, 192.
                    want[0] = ink ? 255 : static_cast<int>(c.paper & 0xFF);
                    want[1] = ink ? 0 : static_cast<int>((c.paper >> 8) & 0xFF);
                    want[2] = ink ? 0 : static_cast<int>((c.paper >> 16) & 0xFF);
                }
                // Only the largest difference over all pixels and channels is kept, so one wrong
                // pixel is enough to fail the case, and it fails with one message instead of
                // thousands.
                worst = std::max({worst, std::abs(got.r - want[0]), std::abs(got.g - want[1]),
                                  std::abs(got.b - want[2])});
            }
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(PictureCreatorTest, LayersAppearInQpdfJsonAsOptionalContentGroups)
{
    Tsl::CPtr<CSource> source = Layered(Jpeg(), G4Mask());
    // A further picture is needed so that Layer2 is made beside the groups of the background and
    // the foreground.
    source->Further.push_back(Jpeg());
    HC::CPictureOptions options;
    options.WithLayers = true;
    options.WithFurtherPictures = true;
    Tsl::CPtr<HC::IPictureResults> results = Create(source.Get(), options);
    // The images are put on pages so that the saved file uses them. This test is about the groups,
    // so the plain text of PaintItems does and the pages are not rendered.
    AddPage(*results->GetMainResult()->GetContent());
    AddPage(*results->GetAt(0)->GetContent());

    const std::string bytes = SaveTest::Save(&Pdf(), SaveTest::NewParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    const SaveTest::CTempPdf file(bytes);
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({RoundTrip::Qpdf(), "--json=2", "--json-key=qpdf", file.Path().string()}, RoundTrip::ToolSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each group is an object of type OCG with its name, and the catalog's
    // OCProperties lists them.
    for (const char* name : {"Layer0", "Layer1", "Layer2"})
        EXPECT_NE(run.out.find(std::string("\"/Name\": \"u:") + name + "\""), std::string::npos) << name;
    // The exact count shows that each group is in the file once; the search for the names above
    // would also pass with duplicates.
    EXPECT_EQ(SaveTest::CountOf(run.out, "\"/Type\": \"/OCG\""), 3u);
    EXPECT_NE(run.out.find("\"/OCProperties\""), std::string::npos);
    // The document had no configuration of its own, so the one made for the layers has the base
    // state ON. Where the document brings one, its state is kept.
    EXPECT_NE(run.out.find("\"/BaseState\": \"/ON\""), std::string::npos);
}

} // namespace
