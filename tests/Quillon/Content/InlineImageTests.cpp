// The inline image view: the description of its format, filters added to a
// chain held under either spelling of its keys, the data wrapped in ASCII85,
// and its masks; the image drawn by pdftoppm and mutool after the page is
// written back and saved.
#include "Content/PageContent.h"
#include "EncodeTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/ContentItems.h"
#include "Quillon/PdfDocument.h"
#include "SaveTestSupport.h"
#include "Typified.ImageDict.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.PageObject.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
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

    // The 2 x 2 image of these filter entries and data on its page, read.
    struct TImagePage {
        PageListTest::TOpenedBytes opened;
        std::unique_ptr<CPageContent> contents;
        Tsl::CPtr<IContent> content;
        IInlineImage* image = nullptr;
    };
    static TImagePage ReadImage(const std::string& filters, const std::string& data)
    {
        TImagePage page;
        page.opened = PageListTest::OpenBytes(PageWithInlineImage("/W 2 /H 2 /CS /RGB /BPC 8 " + filters, data));
        if (!page.opened.document)
            return page;
        page.contents = std::make_unique<CPageContent>(*page.opened.document->GetPage(0));
        page.content = page.contents->Parse();
        page.image = FirstInlineImage(*page.content, *page.opened.document);
        return page;
    }

    // The content stored into its page and the document saved: qpdf's
    // check passes and both renderers draw the pixels.
    void ExpectDrawnOnceStored(TImagePage& page)
    {
        page.contents->Store(*page.content);
        const std::string bytes = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(page.opened.document.Get()),
                                                 SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(bytes);
        const SaveTest::CTempPdf file(bytes);
        ExpectThePixels(Draw(file.Path(), "image"), "pdftoppm");
        ExpectThePixels(DrawWithMutool(file.Path(), "image"), "mutool");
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
        TImagePage page = ReadImage(c.filters, c.data);
        ASSERT_NE(page.image, nullptr);
        IInlineImage* image = page.image;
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
        ExpectDrawnOnceStored(page);
    }
}

// The bytes of the image's data as it holds them.
std::string DataOf(IInlineImage& image)
{
    Tsl::CPtr<Image::CReadImageStream> stream = image.GetDataStream();
    std::string bytes;
    std::uint8_t buffer[128];
    for (int got = stream->Read(buffer, sizeof(buffer)); got > 0; got = stream->Read(buffer, sizeof(buffer)))
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    return bytes;
}

// ASCII85 text decoded, up to its end mark; "?" where it does not read.
std::string DecodedAscii85(const std::string& text)
{
    std::string decoded;
    std::uint32_t group = 0;
    int digits = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '~')
            break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == 'z' && digits == 0) {
            decoded.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u')
            return "?";
        group = group * 85 + static_cast<std::uint32_t>(c - '!');
        if (++digits == 5) {
            for (int shift = 24; shift >= 0; shift -= 8)
                decoded.push_back(static_cast<char>((group >> shift) & 0xFF));
            group = 0;
            digits = 0;
        }
    }
    if (digits > 0) {
        const int kept = digits - 1;
        for (int pad = digits; pad < 5; ++pad)
            group = group * 85 + 84;
        for (int shift = 24, taken = 0; taken < kept; shift -= 8, ++taken)
            decoded.push_back(static_cast<char>((group >> shift) & 0xFF));
    }
    return decoded;
}

// The wrapping in ASCII85 of an image whose data the writer would copy as
// they are: the data then read back as ASCII85 text of what they were, the
// filters and their parameters shifted by one, and the page drawn as before
// by both renderers; an image whose first filter gives text already, or
// whose filter value reads as none, stays as it was.
TEST_F(InlineImageFilters, DataWrappedInAscii85DecodeBackBehindTheFiltersTheImageHad)
{
    struct TCase {
        const char* what;
        const char* filters;
        std::string data;
        bool wrapped;
        // What the dictionary's text then holds.
        std::vector<std::string> entries;
        bool drawn;
    };
    const TCase cases[] = {
        {"no filters", "", Pixels, true, {"/F[/A85]"}, true},
        {"Flate under the full names, with parameters",
         "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 3 /Columns 2 >>",
         PredictedFlate(),
         true,
         {"/F[/A85 /FlateDecode]", "/DecodeParms[null <<"},
         true},
        {"Flate abbreviated, a null parameter",
         "/F [/Fl] /DP null",
         EncodeTest::Flate(Pixels),
         true,
         {"/F[/A85 /Fl]", "/DP[null null]"},
         true},
        {"hexadecimal text already", "/F /AHx", EncodeTest::AsciiHex(Pixels), false, {"/F/AHx"}, true},
        {"hexadecimal text of Flate data",
         "/F [/AHx /Fl]",
         EncodeTest::AsciiHex(EncodeTest::Flate(Pixels)),
         false,
         {"/F[/AHx /Fl]"},
         true},
        {"a filter value that is no name", "/F 7", Pixels, false, {"/F 7"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TImagePage page = ReadImage(c.filters, c.data);
        ASSERT_NE(page.image, nullptr);
        IInlineImage* image = page.image;
        const std::string before = DataOf(*image);
        ASSERT_EQ(before, c.data);
        const std::string textBefore = image->GetDictionaryText().Std();
        image->EncodeAscii85();
        const std::string after = DataOf(*image);
        const std::string text = image->GetDictionaryText().Std();
        if (c.wrapped) {
            EXPECT_EQ(DecodedAscii85(after), c.data);
            EXPECT_EQ(image->GetFilter(0), StreamFilter_ASCII85Decode);
        } else {
            EXPECT_EQ(after, c.data);
            EXPECT_EQ(text, textBefore);
        }
        for (const std::string& entry : c.entries)
            EXPECT_NE(text.find(entry), std::string::npos) << text;
        // Asked again, it leaves the wrapped image as it is.
        image->EncodeAscii85();
        EXPECT_EQ(DataOf(*image), after);
        EXPECT_EQ(image->GetDictionaryText().Std(), text);
        if (!c.drawn)
            continue;
        ExpectDrawnOnceStored(page);
    }
}

TEST(InlineImage, MasksReadAndMakeImageDictionaries)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(
        PageWithInlineImage("/W 1 /H 1 /BPC 8 /CS /G /Mask << /Width 1 /Height 1 >> /SMask [0 1]", "\x80"));
    ASSERT_NE(opened.document, nullptr);
    CPageContent contents(*opened.document->GetPage(0));
    Tsl::CPtr<IContent> content = contents.Parse();
    IInlineImage* image = FirstInlineImage(*content, *opened.document);
    ASSERT_NE(image, nullptr);
    // A Mask dictionary reads as an image; a colour-key array is none.
    Tsl::CPtr<AutoTypified::IImageDict> mask = image->GetMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetWidth(), 1);
    EXPECT_EQ(image->GetSMask(), nullptr);
    // Made where absent, the same dictionary where present; reads change
    // nothing.
    Tsl::CPtr<IInlineImage> copy = image->Clone();
    EXPECT_EQ(copy->GetDictionaryText(), image->GetDictionaryText());
    Tsl::CPtr<AutoTypified::IImageDict> again = image->GetOrCreateMask(false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetWidth(), 1);
    Tsl::CPtr<IInlineImage> fresh = image->Clone();
    fresh->RemoveAllKeys();
    EXPECT_EQ(fresh->GetMask(), nullptr);
    EXPECT_EQ(fresh->GetSMask(), nullptr);
    EXPECT_EQ(fresh->GetDictionaryText().Std().find("Mask"), std::string::npos);
    Tsl::CPtr<AutoTypified::IImageDict> made = fresh->GetOrCreateSMask(false);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(fresh->GetDictionaryText().Std().find("/SMask"), std::string::npos) << fresh->GetDictionaryText().Std();
    EXPECT_NE(fresh->GetSMask(), nullptr);
}

} // namespace
