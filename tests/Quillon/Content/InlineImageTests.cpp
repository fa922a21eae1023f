// The inline image view: the description of its format, and filters added to
// a chain held under either spelling of its keys, the image drawn by pdftoppm
// and mutool after the page is written back and saved.
#include "Content/PageContent.h"
#include "EncodeTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/ContentItems.h"
#include "Quillon/PdfDocument.h"
#include "SaveTestSupport.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.PageObject.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;

// A 100 x 100 page that draws the inline image over the whole page.
std::string PageWithInlineImage(const std::string& dictionary, const std::string& data)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << >> /Contents 4 0 R >>");
    pdf.Stream(4, "", "q 100 0 0 100 0 0 cm BI " + dictionary + " ID " + data + "\nEI Q\n");
    pdf.Table("/Size 5 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The view of the first inline image of the content; null for none.
IInlineImage* FirstInlineImage(IContent& content, IPdfDocument& document)
{
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        if (auto* item = dynamic_cast<IInlineImageContentItem*>(content.GetAt(i)))
            return item->GetInlineImage(document.GetTrailer());
    }
    return nullptr;
}

TEST(InlineImageView, TheDescriptionIsTheWordInlineAndSixteenFieldsEachEndedBySemicolon)
{
    struct TCase {
        const char* dictionary;
        const char* description; // followed by semicolons up to 17 in all
    };
    const TCase cases[] = {
        {"", "inline;;UNDEFINED;"},
        {"/F [/A85 /Fl] /CS /RGB /BPC 8", "inline; A85 Fl;DeviceRGB;8;"},
        {"/Filter /FlateDecode /ColorSpace /DeviceGray", "inline; Fl;DeviceGray;"},
        {"/F /Foo /CS [/I /DeviceRGB 1 <000000FFFFFF>] /BPC 1 /IM false /D [1 0] /I true",
         "inline; UNDEFINED;Indexed+DeviceRGB;1;;false;;[ 1 0];true;"},
        {"/CS /CMYK /PtData 1", "inline;;DeviceCMYK;;;;;;;;;;;;;;true;"},
    };
    for (const TCase& c : cases) {
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageWithInlineImage(c.dictionary, "x"));
        ASSERT_NE(opened.document, nullptr);
        CPageContent contents(*opened.document->GetPage(0));
        Tsl::CPtr<IContent> content = contents.Parse();
        IInlineImage* image = FirstInlineImage(*content, *opened.document);
        ASSERT_NE(image, nullptr) << c.dictionary;
        const std::string text = image->GetDescription().ToUtf8();
        EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 17) << c.dictionary << ": " << text;
        const std::string expected = c.description;
        const std::string rest(17 - std::count(expected.begin(), expected.end(), ';'), ';');
        EXPECT_EQ(text, expected + rest) << c.dictionary;
    }
}

TEST(InlineImageView, ASingleParameterEntryBelongsToTheFirstFilterWhicheverWayItIsRead)
{
    // A single DP beside several filters is the first filter's, as a new
    // filter's chain keeps it: read by index before a filter is added and
    // after, it stands at index 0 alone.
    struct TCase {
        const char* dictionary;
        std::int32_t predicted; // the index whose parameters hold the predictor; -1 for none
    };
    const TCase cases[] = {
        {"/F [/Fl /AHx] /DP << /Predictor 12 /Columns 2 >>", 0},
        {"/F [/AHx /Fl] /DP << /Predictor 12 /Columns 2 >>", -1}, // the first filter takes none
        {"/F /Fl /DP << /Predictor 12 /Columns 2 >>", 0},
        {"/F [/AHx /Fl] /DP [null << /Predictor 12 /Columns 2 >>]", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dictionary);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageWithInlineImage(c.dictionary, "x"));
        ASSERT_NE(opened.document, nullptr);
        CPageContent contents(*opened.document->GetPage(0));
        Tsl::CPtr<IContent> content = contents.Parse();
        IInlineImage* image = FirstInlineImage(*content, *opened.document);
        ASSERT_NE(image, nullptr);
        for (const bool added : {false, true}) {
            if (added) {
                EXPECT_FALSE(image->AddFilter(StreamFilter_RunLengthDecode, false));
            }
            for (std::int32_t index = 0; index < image->GetFilterCount(); ++index) {
                Tsl::CPtr<AutoTypified::IFilterParamDict> held = image->GetDecodeParams(index);
                auto* flate = dynamic_cast<AutoTypified::ILZWFlateDecodeParamDict*>(held.Get());
                EXPECT_EQ(flate && flate->GetPredictor() == 12, index == c.predicted)
                    << (added ? "after a filter is added, " : "") << "index " << index;
            }
        }
    }
}

// The 2 x 2 image: red, green / blue, yellow, 8 bits per component.
const std::string Pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12);

// Flate data of the pixels written in rows with the PNG predictor, as the
// parameters set by SetPredictorParameters read them.
std::string PredictedFlate()
{
    return EncodeTest::Flate(EncodeTest::PngUp(Pixels, 6));
}

// Flate data of the pixels' hexadecimal text, in rows of 12 characters with
// the PNG predictor (/Predictor 12 /Columns 12).
std::string PredictedFlateOfHex()
{
    return EncodeTest::Flate(EncodeTest::PngUp(EncodeTest::AsciiHex(Pixels), 12));
}

void SetPredictorParameters(AutoTypified::IFilterParamDict* parameters)
{
    auto* flate = dynamic_cast<AutoTypified::ILZWFlateDecodeParamDict*>(parameters);
    ASSERT_NE(flate, nullptr);
    flate->SetPredictor(12);
    flate->SetColors(3);
    flate->SetColumns(2);
}

class InlineImageFilters : public PixelTest::CDrawingTest {
protected:
    InlineImageFilters() : CDrawingTest("inline-filters-") {}

    // Each quarter of the page holds its pixel's colour.
    void ExpectThePixels(const std::string& ppm, const std::string& what)
    {
        const struct {
            int x, y, r, g, b;
        } quarters[] = {{25, 25, 255, 0, 0}, {75, 25, 0, 255, 0}, {25, 75, 0, 0, 255}, {75, 75, 255, 255, 0}};
        for (const auto& q : quarters) {
            const PixelTest::TPixel pixel = PixelTest::PixelAt(ppm, q.x, q.y);
            EXPECT_TRUE(std::abs(pixel.r - q.r) < 40 && std::abs(pixel.g - q.g) < 40 && std::abs(pixel.b - q.b) < 40)
                << what << " at (" << q.x << ", " << q.y << "): " << pixel.r << " " << pixel.g << " " << pixel.b;
        }
    }
};

TEST_F(InlineImageFilters, AFilterAddedToAChainUnderEitherSpellingKeepsTheChainAndItsParameters)
{
    struct TCase {
        const char* what;
        const char* filters;
        std::string data;
        TStreamFilter added;
        bool withParameters;
        // The chain after the filter is added, and the index of the filter
        // whose parameters carry the predictor.
        std::vector<TStreamFilter> chain;
        std::int32_t predicted;
    };
    const TCase cases[] = {
        {"full names, single values",
         "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 12 >>",
         PredictedFlateOfHex(),
         StreamFilter_ASCIIHexDecode,
         false,
         {StreamFilter_FlateDecode, StreamFilter_ASCIIHexDecode},
         0},
        {"full names, arrays",
         "/Filter [/AHx] /DecodeParms [null]",
         EncodeTest::AsciiHex(PredictedFlate()),
         StreamFilter_FlateDecode,
         true,
         {StreamFilter_ASCIIHexDecode, StreamFilter_FlateDecode},
         1},
        {"a filter without parameters",
         "/F [/AHx]",
         EncodeTest::AsciiHex(PredictedFlate()),
         StreamFilter_FlateDecode,
         true,
         {StreamFilter_ASCIIHexDecode, StreamFilter_FlateDecode},
         1},
        {"abbreviations, single values",
         "/F /Fl /DP << /Predictor 12 /Columns 12 >>",
         PredictedFlateOfHex(),
         StreamFilter_ASCIIHexDecode,
         false,
         {StreamFilter_FlateDecode, StreamFilter_ASCIIHexDecode},
         0},
        {"no filters", "", PredictedFlate(), StreamFilter_FlateDecode, true, {StreamFilter_FlateDecode}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        PageListTest::TOpenedBytes opened =
            PageListTest::OpenBytes(PageWithInlineImage("/W 2 /H 2 /CS /RGB /BPC 8 " + std::string(c.filters), c.data));
        ASSERT_NE(opened.document, nullptr);
        CPageContent contents(*opened.document->GetPage(0));
        Tsl::CPtr<IContent> content = contents.Parse();
        IInlineImage* image = FirstInlineImage(*content, *opened.document);
        ASSERT_NE(image, nullptr);
        // The filter is added, the data encoded for the whole chain.
        Tsl::CPtr<AutoTypified::IFilterParamDict> parameters = image->AddFilter(c.added, c.withParameters);
        if (c.withParameters) {
            ASSERT_NO_FATAL_FAILURE(SetPredictorParameters(parameters.Get()));
        }
        EXPECT_EQ(image->GetFilterCount(), static_cast<std::int32_t>(c.chain.size()));
        for (std::size_t i = 0; i < c.chain.size() && i < static_cast<std::size_t>(image->GetFilterCount()); ++i) {
            const auto index = static_cast<std::int32_t>(i);
            EXPECT_EQ(image->GetFilter(index), c.chain[i]) << i;
            Tsl::CPtr<AutoTypified::IFilterParamDict> held = image->GetDecodeParams(index);
            auto* flate = dynamic_cast<AutoTypified::ILZWFlateDecodeParamDict*>(held.Get());
            EXPECT_EQ(flate && flate->GetPredictor() == 12, index == c.predicted) << i;
        }
        const std::string text = image->GetDictionaryText().Std();
        EXPECT_EQ(text.find("/Filter"), std::string::npos) << text;
        EXPECT_EQ(text.find("/DecodeParms"), std::string::npos) << text;
        contents.Store(*content);

        const std::string bytes =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(bytes);
        const SaveTest::CTempPdf file(bytes);
        ExpectThePixels(Draw(file.Path(), "image"), "pdftoppm");
        ExpectThePixels(DrawWithMutool(file.Path(), "image"), "mutool");
    }
}

} // namespace
