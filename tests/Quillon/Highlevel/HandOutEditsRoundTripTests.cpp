// Edits made in place through what a high-level item hands out (an inline
// image and its views, a sequence's property list, the graphic state's soft
// mask, colours and pattern, a path, glyphs) on the first of two pages that
// draw the same content: on the page, in a transparency group, in a form the
// structure knows by its key, and in such a form inside a group. The first
// page shows the change in pdftoppm and mutool draw (or writes it, where
// nothing is drawn); the second draws what it drew, unless the object changed
// is the document's own, which every place that draws it shows; what is handed
// out and only read leaves every form as read.
#include "Content/InlineImage.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "SharedPagesTestSupport.h"
#include "Typified.FilterParamDict.h"
#include "Typified.Enumerations.TypedValues.h"
#include "Typified.ImageDict.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.OptionalContentGroupDict.h"
#include "Typified.PatternDict.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.Type2PatternDict.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace HC = HighlevelContent;
namespace fs = std::filesystem;
using QuillonTest::FormObject;
using QuillonTest::TObject;
using SharedPagesTest::Count;
using SharedPagesTest::Transparency;
using SharedPagesTest::TRewritten;
using SharedPagesTest::TTwoPages;
using SharedPagesTest::Uncompressed;

class HandOutEdits : public SharedPagesTest::CSharedPagesTest {
protected:
    HandOutEdits() : CSharedPagesTest("quillon-handout-") {}
};

// A picture inline in a form drawn from both pages (a transparency group, a
// form the structure knows by its key, or a group that draws such a form),
// changed on the first page through what it hands out and only that: its
// image's colour space, or the property list of the sequence it is in. The
// first page draws the change, or writes it, and the second draws the form
// as before; an object handed out and only read leaves the form as read.
TEST_F(HandOutEdits, AChangeThroughWhatAnInlinePictureOrItsSequenceHandsOutIsAnEditOfItsForm)
{
    const auto picture = [](const std::string& space) {
        return "/Span << /ActualText (AB) >> BDC q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS " + space +
               " /BPC 8 /F /AHx ID 000100000000> EI Q EMC";
    };
    const std::string indexed = "[/I /RGB 1 <0000FF00FF00>]";
    struct TForm {
        const char* name;
        std::function<std::vector<TObject>(const std::string&)> objects;
    };
    const TForm forms[] = {
        {"a transparency group",
         [](const std::string& drawn) {
             return std::vector<TObject>{FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, drawn)};
         }},
        {"a tagged form",
         [](const std::string& drawn) {
             return std::vector<TObject>{FormObject(8, "/BBox [0 0 200 200] /StructParents 1", drawn)};
         }},
        {"a tagged form in a group",
         [](const std::string& drawn) {
             return std::vector<TObject>{
                 FormObject(8,
                            std::string("/BBox [0 0 200 200] ") + Transparency +
                                " /Resources << /XObject << /T1 9 0 R >> >>",
                            "/T1 Do"),
                 FormObject(9, "/BBox [0 0 200 200] /StructParents 1", drawn)};
         }},
    };
    const auto inlinePicture = [](HC::IContent& content) -> HC::IContentItem* {
        for (std::int32_t i = 0; i < content.GetSize(); ++i)
            if (content.GetAt(i)->GetType() == HC::ContentItemKind_InlinePicture)
                return content.GetAt(i);
        return nullptr;
    };
    // The picture's image, and its colour space.
    const auto spaceOf = [&inlinePicture](HC::IContent& content, IInlineImage*& image) {
        HC::IContentItem* item = inlinePicture(content);
        image = item ? item->AsInlinePicture()->GetInlineImage() : nullptr;
        return image ? image->GetColourSpace() : Tsl::CPtr<AutoTypified::IColourSpace>();
    };
    for (const TForm& form : forms) {
        SCOPED_TRACE(form.name);
        const TTwoPages pages{"/G1 Do", "/G1 Do", "/XObject << /G1 8 0 R >>", form.objects(picture("/RGB"))};
        const std::string original = pages.Bytes();
        {
            SCOPED_TRACE("the colour space made Indexed");
            const std::string written = FirstPageEdited(original, [&](HC::IContent& content) {
                IInlineImage* image = nullptr;
                Tsl::CPtr<AutoTypified::IColourSpace> space = spaceOf(content, image);
                ASSERT_TRUE(space);
                Tsl::CArray<unsigned char> lookup;
                for (unsigned char byte : {0, 0, 255, 0, 255, 0})
                    lookup.Add(byte);
                space->SetIndexed(space.Get(), 1, lookup);
            });
            TTwoPages wanted = pages;
            wanted.first = "/G2 Do";
            wanted.resources = "/XObject << /G1 8 0 R /G2 20 0 R >>";
            wanted.objects.push_back(FormObject(20, "/BBox [0 0 200 200]", picture(indexed)));
            EXPECT_EQ(DifferingPages(wanted.Bytes(), written), std::vector<std::string>{});
            const std::vector<std::string> differing = DifferingPages(original, written);
            ASSERT_EQ(differing.size(), 2u) << "the first page shows the change in both renderers";
            EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
            EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
        }
        {
            SCOPED_TRACE("the sequence's property list");
            const std::string written = FirstPageEdited(original, [&](HC::IContent& content) {
                HC::IContentItem* item = inlinePicture(content);
                ASSERT_NE(item, nullptr);
                HC::IMarkedContentItems* marks = item->GetMarkedContentItems();
                ASSERT_TRUE(marks && marks->GetSize() == 1);
                Tsl::CPtr<IPdfValue> properties = marks->GetAt(0)->GetProperties();
                auto* dictionary = dynamic_cast<IPdfDict*>(properties.Get());
                ASSERT_NE(dictionary, nullptr);
                dictionary->SetInt("Probe", 7);
            });
            EXPECT_EQ(DifferingPages(original, written), std::vector<std::string>{});
            EXPECT_EQ(Count(Uncompressed(folder, written), "/Probe 7"), 1u);
        }
        {
            // Red and blue under the PNG predictor; read without it, the
            // filter byte shifts the samples: green and black.
            SCOPED_TRACE("the decode parameters' predictor dropped");
            const std::string predicted =
                "/Span << /ActualText (AB) >> BDC q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 "
                "/F [/AHx /Fl] /DP [null << /Predictor 10 /Colors 3 /Columns 2 >>] "
                "ID 789c63f8cf0004ff01070001ff> EI Q EMC";
            const TTwoPages predictedPages{"/G1 Do", "/G1 Do", "/XObject << /G1 8 0 R >>", form.objects(predicted)};
            const std::string before = predictedPages.Bytes();
            const std::string written = FirstPageEdited(before, [&](HC::IContent& content) {
                HC::IContentItem* item = inlinePicture(content);
                ASSERT_NE(item, nullptr);
                auto parameters = item->AsInlinePicture()->GetInlineImage()->GetDecodeParams(1);
                ASSERT_TRUE(parameters && parameters->AsLZWFlateDecodeParam());
                parameters->AsLZWFlateDecodeParam()->SetPredictor(1);
            });
            const std::string read = Uncompressed(folder, FirstPageEdited(before, [&](HC::IContent& content) {
                HC::IContentItem* item = inlinePicture(content);
                ASSERT_NE(item, nullptr);
                auto parameters = item->AsInlinePicture()->GetInlineImage()->GetDecodeParams(1);
                ASSERT_TRUE(parameters && parameters->AsLZWFlateDecodeParam());
                EXPECT_EQ(parameters->AsLZWFlateDecodeParam()->GetPredictor(), 10);
            }));
            EXPECT_EQ(Count(read, "/Subtype /Form"), predictedPages.objects.size()) << read;
            const std::vector<std::string> differing = DifferingPages(before, written);
            ASSERT_EQ(differing.size(), 2u) << "the first page shows the change in both renderers";
            EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
            EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
            const std::string text = Uncompressed(folder, written);
            // The form as read for the second page, one written anew without the predictor.
            EXPECT_EQ(Count(text, "/Predictor "), 2u) << text;
            EXPECT_EQ(Count(text, "/Predictor 10"), 1u) << text;
        }
        {
            // What the image holds as dictionaries of its own, each changed
            // through the view handed out: judged by the content written.
            struct TOwn {
                const char* key;
                const char* held;
                std::function<void(IInlineImage&)> edit;
                const char* written;
            };
            // The mask the getter hands out made wider.
            const auto widened = [](Tsl::CPtr<AutoTypified::IImageDict> (IInlineImage::*get)()) {
                return [get](IInlineImage& image) {
                    Tsl::CPtr<AutoTypified::IImageDict> mask = (image.*get)();
                    ASSERT_TRUE(mask);
                    mask->SetWidth(5);
                };
            };
            const TOwn owns[] = {
                {"Mask", "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true >>",
                 widened(&IInlineImage::GetMask), "/Width 5"},
                {"SMask", "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 >>",
                 widened(&IInlineImage::GetSMask), "/Width 5"},
                {"OC", "<< /Type /OCG /Name (Layer) >>",
                 [](IInlineImage& image) {
                     Tsl::CPtr<AutoTypified::IOptionalContentGroupDict> group = image.GetOC();
                     ASSERT_TRUE(group);
                     group->SetName(Tsl::CUnicodeString::FromUtf8("Probe"));
                 },
                 "(Probe)"},
            };
            for (const TOwn& own : owns) {
                SCOPED_TRACE(own.key);
                const std::string held =
                    "/Span << /ActualText (AB) >> BDC q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /" +
                    std::string(own.key) + " " + own.held + " /F /AHx ID 000100000000> EI Q EMC";
                const TTwoPages heldPages{"/G1 Do", "/G1 Do", "/XObject << /G1 8 0 R >>", form.objects(held)};
                const std::string written = FirstPageEdited(heldPages.Bytes(), [&](HC::IContent& content) {
                    HC::IContentItem* item = inlinePicture(content);
                    ASSERT_NE(item, nullptr);
                    own.edit(*item->AsInlinePicture()->GetInlineImage());
                });
                const std::string text = Uncompressed(folder, written);
                EXPECT_EQ(Count(text, own.written), 1u) << text;
                // Handed out and only read, the view leaves every form as read.
                const std::string read = Uncompressed(folder, FirstPageEdited(heldPages.Bytes(), [&](HC::IContent& content) {
                    HC::IContentItem* item = inlinePicture(content);
                    ASSERT_NE(item, nullptr);
                    IInlineImage* image = item->AsInlinePicture()->GetInlineImage();
                    EXPECT_TRUE(image->GetMask() || image->GetSMask() || image->GetOC());
                }));
                EXPECT_EQ(Count(read, "/Subtype /Form"), heldPages.objects.size()) << read;
                // Each form as read for the second page, and each written anew for the first.
                EXPECT_EQ(Count(text, "/Subtype /Form"), 2 * heldPages.objects.size()) << text;
            }
        }
        {
            SCOPED_TRACE("what it hands out only read");
            const std::string written = FirstPageEdited(original, [&](HC::IContent& content) {
                IInlineImage* image = nullptr;
                Tsl::CPtr<AutoTypified::IColourSpace> space = spaceOf(content, image);
                ASSERT_TRUE(space);
                EXPECT_EQ(image->GetColourSpaceFamily(), ColourSpaceFamily_DeviceRGB);
                space->GetFamily();
                EXPECT_FALSE(image->GetDecodeParams(0));
                EXPECT_FALSE(image->GetMask());
                Tsl::CPtr<IPdfValue> properties =
                    inlinePicture(content)->GetMarkedContentItems()->GetAt(0)->GetProperties();
                EXPECT_TRUE(properties && properties->GetType() == PdfValueDictionary);
            });
            EXPECT_EQ(DifferingPages(original, written), std::vector<std::string>{});
            // The form is drawn as it was read: no form is written anew.
            const std::string text = Uncompressed(folder, written);
            EXPECT_EQ(Count(text, "/Subtype /Form"), pages.objects.size()) << text;
        }
    }
}

// One kind of object an item hands out: what the pages draw (inside a
// sequence whose property list the row may change), the resources and
// objects (from 10 on) it needs, the kind of the item changed, the change and
// a read of the same object that changes nothing.
struct THandOut {
    std::string name;
    std::string drawn;
    std::string resources;
    std::vector<TObject> objects;
    std::int32_t kind;
    std::function<void(HC::IContentItem&)> edit;
    std::function<void(HC::IContentItem&)> read;
    // Null: the change is drawn. Else a text the written file holds once
    // more than the input, nothing drawn otherwise.
    const char* written = nullptr;
    // Empty: the object changed is the item's own. Else it is a value of the
    // document, which both pages draw: the pages draw as the input would
    // with this text of its resources or objects replaced by the second.
    std::pair<std::string, std::string> documentValueChanged = {};
};

Tsl::CArray<unsigned char> Bytes(std::initializer_list<unsigned char> bytes)
{
    Tsl::CArray<unsigned char> array;
    for (unsigned char byte : bytes)
        array.Add(byte);
    return array;
}

// The lookup of the indexed spaces the rows draw in: red and green, or after
// the change blue and green.
const char* const IndexedSpace = "[/Indexed /DeviceRGB 1 <FF000000FF00>]";
const char* const BlueAndGreen = "[/Indexed /DeviceRGB 1 <0000FF00FF00>]";

// Reads the indexed space; with change, makes it blue and green.
void IndexedLookup(AutoTypified::IColourSpace* space, bool change)
{
    ASSERT_NE(space, nullptr);
    Tsl::CPtr<AutoTypified::IColourSpace> base;
    std::int32_t highest = 0;
    Tsl::CArray<unsigned char> lookup;
    ASSERT_TRUE(space->GetIndexed(base, highest, lookup));
    EXPECT_EQ(highest, 1);
    if (change)
        space->SetIndexed(base.Get(), highest, Bytes({0, 0, 255, 0, 255, 0}));
}

AutoTypified::IColourSpace* FillSpaceValue(HC::IContentItem& item)
{
    HC::IColor* colour = item.GetGraphicState()->GetFillColor();
    return colour && colour->GetColorSpace() ? colour->GetColorSpace()->GetColourSpaceValue() : nullptr;
}

Tsl::CPtr<AutoTypified::IPatternDict> FillPattern(HC::IContentItem& item)
{
    auto* colour = dynamic_cast<HC::IColorPattern*>(item.GetGraphicState()->GetFillColor());
    return colour ? colour->GetPattern() : nullptr;
}

IInlineImage* ImageOf(HC::IContentItem& item)
{
    return item.AsInlinePicture()->GetInlineImage();
}

// The sequence's property list, as a dictionary.
IPdfDict* PropertiesOf(HC::IContentItem& item)
{
    HC::IMarkedContentItems* marks = item.GetMarkedContentItems();
    if (!marks || marks->GetSize() < 1)
        return nullptr;
    Tsl::CPtr<IPdfValue> properties = marks->GetAt(0)->GetProperties();
    return dynamic_cast<IPdfDict*>(properties.Get());
}

// An image dictionary the inline image holds under the key, made wider
// through the view the getter hands out: nothing drawn, the written width.
THandOut MaskRow(const char* key, const char* entries, Tsl::CPtr<AutoTypified::IImageDict> (IInlineImage::*get)())
{
    const auto width = [get](HC::IContentItem& item, std::int64_t to) {
        Tsl::CPtr<AutoTypified::IImageDict> mask = (ImageOf(item)->*get)();
        ASSERT_TRUE(mask);
        if (to > 0)
            mask->SetWidth(to);
        else
            EXPECT_EQ(mask->GetWidth(), 2);
    };
    return {"the image's " + std::string(key) + " made wider",
            "q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /" + std::string(key) +
                " << /Type /XObject /Subtype /Image /Width 2 /Height 1 " + entries +
                " >> /F /AHx ID 000100000000> EI Q",
            "",
            {},
            HC::ContentItemKind_InlinePicture,
            [width](HC::IContentItem& item) { width(item, 5); },
            [width](HC::IContentItem& item) { width(item, 0); },
            "/Width 5"};
}

std::vector<THandOut> HandOuts()
{
    const std::string picture = "q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID 000100000000> EI Q";
    const std::string square = "1 0 0 rg 10 10 80 80 re f";
    return {
        {"the inline image's own dictionary: its decode array", picture, "", {}, HC::ContentItemKind_InlinePicture,
         [](HC::IContentItem& item) {
             Tsl::CArray<double> decode;
             for (double value : {1.0, 0.0, 1.0, 0.0, 1.0, 0.0})
                 decode.Add(value);
             ImageOf(item)->SetDecode(decode);
         },
         [](HC::IContentItem& item) {
             Tsl::CArray<double> decode;
             ImageOf(item)->GetDecode(decode);
             EXPECT_EQ(ImageOf(item)->GetWidth(), 2);
         }},
        {"the inline image's colour space made indexed", picture, "", {}, HC::ContentItemKind_InlinePicture,
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IColourSpace> space = ImageOf(item)->GetColourSpace();
             ASSERT_TRUE(space);
             space->SetIndexed(space.Get(), 1, Bytes({0, 0, 255, 0, 255, 0}));
         },
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IColourSpace> space = ImageOf(item)->GetColourSpace();
             ASSERT_TRUE(space);
             EXPECT_EQ(space->GetName().Std(), "RGB");
             EXPECT_EQ(ImageOf(item)->GetColourSpaceFamily(), ColourSpaceFamily_DeviceRGB);
         }},
        {"the decode parameters' predictor dropped",
         // Red and blue under the PNG predictor; read without it, the filter
         // byte shifts the samples: green and black.
         "q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F [/AHx /Fl] /DP [null << /Predictor 10 /Colors 3 "
         "/Columns 2 >>] ID 789c63f8cf0004ff01070001ff> EI Q",
         "", {}, HC::ContentItemKind_InlinePicture,
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IFilterParamDict> parameters = ImageOf(item)->GetDecodeParams(1);
             ASSERT_TRUE(parameters && parameters->AsLZWFlateDecodeParam());
             parameters->AsLZWFlateDecodeParam()->SetPredictor(1);
         },
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IFilterParamDict> parameters = ImageOf(item)->GetDecodeParams(1);
             ASSERT_TRUE(parameters && parameters->AsLZWFlateDecodeParam());
             EXPECT_EQ(parameters->AsLZWFlateDecodeParam()->GetPredictor(), 10);
         }},
        MaskRow("Mask", "/ImageMask true", &IInlineImage::GetMask),
        MaskRow("SMask", "/BitsPerComponent 8", &IInlineImage::GetSMask),
        {"the image's optional content renamed",
         "q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /OC << /Type /OCG /Name (Layer) >> /F /AHx "
         "ID 000100000000> EI Q",
         "", {}, HC::ContentItemKind_InlinePicture,
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IOptionalContentGroupDict> group = ImageOf(item)->GetOC();
             ASSERT_TRUE(group);
             group->SetName(Tsl::CUnicodeString::FromUtf8("Probe"));
         },
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IOptionalContentGroupDict> group = ImageOf(item)->GetOC();
             ASSERT_TRUE(group);
             EXPECT_TRUE(group->GetName() == Tsl::CUnicodeString::FromUtf8("Layer"));
         },
         "(Probe)"},
        {"the inline picture item's colour space of the resources",
         "q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /CS0 /BPC 8 /F /AHx ID 0001> EI Q",
         std::string("/ColorSpace << /CS0 ") + IndexedSpace + " >>", {}, HC::ContentItemKind_InlinePicture,
         [](HC::IContentItem& item) { IndexedLookup(item.AsInlinePicture()->GetColourSpace(), true); },
         [](HC::IContentItem& item) { IndexedLookup(item.AsInlinePicture()->GetColourSpace(), false); }, nullptr,
         {IndexedSpace, BlueAndGreen}},
        {"the sequence's property list", square, "", {}, HC::ContentItemKind_VectorGraphics,
         [](HC::IContentItem& item) {
             IPdfDict* properties = PropertiesOf(item);
             ASSERT_NE(properties, nullptr);
             properties->SetInt("Probe", 7);
         },
         [](HC::IContentItem& item) {
             IPdfDict* properties = PropertiesOf(item);
             ASSERT_NE(properties, nullptr);
             EXPECT_TRUE(properties->GetValue("ActualText"));
         },
         "/Probe 7"},
        {"a dictionary the sequence's property list holds", square + " 0 0 1 rg 100 100 80 80 re f", "", {},
         HC::ContentItemKind_VectorGraphics,
         [](HC::IContentItem& item) {
             IPdfDict* properties = PropertiesOf(item);
             ASSERT_NE(properties, nullptr);
             Tsl::CPtr<IPdfValue> held = properties->GetValue("Held");
             auto* dictionary = dynamic_cast<IPdfDict*>(held.Get());
             ASSERT_NE(dictionary, nullptr);
             dictionary->SetInt("Probe", 7);
             // The next item, in the same sequence, keeps its own list.
             HC::IContentItem* next = item.GetParent()->GetAt(item.GetIndex() + 1);
             IPdfDict* its = PropertiesOf(*next);
             ASSERT_NE(its, nullptr);
             auto* itsHeld = dynamic_cast<IPdfDict*>(its->GetValue("Held").Get());
             ASSERT_NE(itsHeld, nullptr);
             EXPECT_EQ(dynamic_cast<IPdfInt&>(*itsHeld->GetValue("Probe")).GetValue(), 1);
         },
         [](HC::IContentItem& item) {
             IPdfDict* properties = PropertiesOf(item);
             ASSERT_NE(properties, nullptr);
             EXPECT_TRUE(properties->GetValue("Held"));
         },
         "/Probe 7"},
        {"the graphic state's soft mask", "/GS0 gs " + square, "/ExtGState << /GS0 << /SMask 10 0 R >> >>",
         {SharedPagesTest::Plain(10, "<< /Type /Mask /S /Luminosity /G 11 0 R >>"),
          FormObject(11, "/BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>", "1 g 0 0 50 200 re f")},
         HC::ContentItemKind_VectorGraphics,
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::ISoftMaskDict> mask = item.GetGraphicState()->GetSoftMask();
             ASSERT_TRUE(mask);
             mask->AppendBC(1.0);
         },
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::ISoftMaskDict> mask = item.GetGraphicState()->GetSoftMask();
             ASSERT_TRUE(mask);
             EXPECT_EQ(mask->GetBCCount(), 0);
             EXPECT_TRUE(mask->GetG());
         },
         nullptr,
         {"/G 11 0 R >>", "/G 11 0 R /BC [1] >>"}},
        {"the fill colour's space", "/CS0 cs 0 sc 10 10 80 80 re f",
         std::string("/ColorSpace << /CS0 ") + IndexedSpace + " >>", {}, HC::ContentItemKind_VectorGraphics,
         [](HC::IContentItem& item) { IndexedLookup(FillSpaceValue(item), true); },
         [](HC::IContentItem& item) { IndexedLookup(FillSpaceValue(item), false); }, nullptr,
         {IndexedSpace, BlueAndGreen}},
        {"the fill colour's pattern", "/Pattern cs /P0 scn 10 10 180 180 re f", "/Pattern << /P0 10 0 R >>",
         {SharedPagesTest::Plain(10, "<< /PatternType 2 /Matrix [1 0 0 1 0 0] /Shading << /ShadingType 2 "
                                     "/ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 "
                                     "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>")},
         HC::ContentItemKind_VectorGraphics,
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IPatternDict> pattern = FillPattern(item);
             ASSERT_TRUE(pattern && pattern->AsType2Pattern());
             pattern->AsType2Pattern()->SetMatrixAt(4, 120);
         },
         [](HC::IContentItem& item) {
             Tsl::CPtr<AutoTypified::IPatternDict> pattern = FillPattern(item);
             ASSERT_TRUE(pattern && pattern->AsType2Pattern());
             EXPECT_EQ(pattern->AsType2Pattern()->GetMatrixAt(4), 0.0);
         },
         nullptr,
         {"/Matrix [1 0 0 1 0 0]", "/Matrix [1 0 0 1 120 0]"}},
        {"the path's rectangle", square, "", {}, HC::ContentItemKind_VectorGraphics,
         [](HC::IContentItem& item) {
             item.AsVectorGraphics()->GetPath()->GetAt(0)->AsRectangle()->SetRectangle(100, 100, 80, 80);
         },
         [](HC::IContentItem& item) {
             double x = 0, y = 0, w = 0, h = 0;
             item.AsVectorGraphics()->GetPath()->GetAt(0)->AsRectangle()->GetRectangle(x, y, w, h);
             EXPECT_EQ(w, 80.0);
         }},
        {"a glyph of the text run", "0 0 1 rg BT /F1 60 Tf 10 100 Td (IH) Tj ET", "/Font << /F1 10 0 R >>",
         {SharedPagesTest::Plain(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")},
         HC::ContentItemKind_TextRun,
         [](HC::IContentItem& item) {
             HC::IRenderedGlyph* glyph = item.AsTextRun()->GetGlyph(0);
             glyph->SetOffset(glyph->GetOffset() + 2.0);
         },
         [](HC::IContentItem& item) {
             HC::IRenderedGlyph* glyph = item.AsTextRun()->GetGlyph(1);
             EXPECT_GT(glyph->GetOffset(), 0.0);
             glyph->GetBoundingQuad();
         }},
    };
}

// The row with the document's value changed in its resources and objects.
THandOut AsChanged(const THandOut& row)
{
    THandOut changed = row;
    const auto replace = [&row](std::string& text) {
        const auto& [from, to] = row.documentValueChanged;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace(changed.resources);
    for (TObject& object : changed.objects) {
        replace(object.entries);
        replace(object.data);
    }
    return changed;
}

// Where the pages draw the row's content: on each page itself, or through a
// form drawn from both.
struct TPlace {
    const char* name;
    std::function<TTwoPages(const std::string& drawn, const THandOut& row)> pages;
};

std::vector<TPlace> Places()
{
    const auto onePlace = [](const std::string& entries) {
        return [entries](const std::string& drawn, const THandOut& row) {
            TTwoPages pages{"/G1 Do", "/G1 Do", "/XObject << /G1 8 0 R >> " + row.resources, {}};
            pages.objects.push_back(
                FormObject(8, "/BBox [0 0 200 200] " + entries + " /Resources << " + row.resources + " >>", drawn));
            pages.objects.insert(pages.objects.end(), row.objects.begin(), row.objects.end());
            return pages;
        };
    };
    return {
        {"the page",
         [](const std::string& drawn, const THandOut& row) {
             return TTwoPages{drawn, drawn, row.resources, row.objects};
         }},
        {"a transparency group", onePlace(Transparency)},
        {"a tagged form", onePlace("/StructParents 1")},
        {"a tagged form in a group",
         [](const std::string& drawn, const THandOut& row) {
             TTwoPages pages{"/G1 Do", "/G1 Do", "/XObject << /G1 8 0 R >> " + row.resources, {}};
             pages.objects.push_back(FormObject(
                 8, std::string("/BBox [0 0 200 200] ") + Transparency + " /Resources << /XObject << /T1 9 0 R >> >>",
                 "/T1 Do"));
             pages.objects.push_back(FormObject(
                 9, "/BBox [0 0 200 200] /StructParents 1 /Resources << " + row.resources + " >>", drawn));
             pages.objects.insert(pages.objects.end(), row.objects.begin(), row.objects.end());
             return pages;
         }},
    };
}

// The file with every stream decompressed, its content as it stands.
std::string StreamsAsTheyStand(const fs::path& folder, const std::string& bytes)
{
    const fs::path path = folder / "streams.pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    const RoundTrip::TToolRun run = RoundTrip::RunTool({RoundTrip::Qpdf(), "--qdf", "--normalize-content=n",
                                                        "--object-streams=disable", path.string(), "-"},
                                                       120.0);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.err;
    return run.out;
}

// The first item of the kind.
HC::IContentItem* FirstOfKind(HC::IContent& content, std::int32_t kind)
{
    for (std::int32_t i = 0; i < content.GetSize(); ++i)
        if (content.GetAt(i)->GetType() == kind)
            return content.GetAt(i);
    return nullptr;
}

// Every kind of object an item hands out, in every place: changed, the first
// page shows it (the second too where the object is the document's); only
// read, every form stays as read and no page draws otherwise.
TEST_F(HandOutEdits, EveryChangeThroughWhatAnItemHandsOutIsAnEditOfItsForm)
{
    for (const THandOut& row : HandOuts()) {
        SCOPED_TRACE(row.name);
        const std::string drawn = "/Span << /ActualText (AB) /Held << /Probe 1 >> >> BDC " + row.drawn + " EMC";
        for (const TPlace& place : Places()) {
            SCOPED_TRACE(place.name);
            const std::string original = place.pages(drawn, row).Bytes();
            const std::string input = Uncompressed(folder, original);
            const auto apply = [&](const std::function<void(HC::IContentItem&)>& what) {
                return FirstPageEdited(original, [&](HC::IContent& content) {
                    HC::IContentItem* item = FirstOfKind(content, row.kind);
                    ASSERT_NE(item, nullptr);
                    what(*item);
                });
            };
            const std::string written = apply(row.edit);
            const std::vector<std::string> differing = DifferingPages(original, written);
            if (row.written) {
                EXPECT_EQ(differing, std::vector<std::string>{});
                const std::string text = Uncompressed(folder, written);
                EXPECT_EQ(Count(text, row.written), Count(input, row.written) + 1) << text;
            } else if (!row.documentValueChanged.first.empty()) {
                EXPECT_EQ(differing.size(), 4u) << "both pages show the change in both renderers";
                EXPECT_EQ(DifferingPages(place.pages(drawn, AsChanged(row)).Bytes(), written),
                          std::vector<std::string>{});
            } else {
                EXPECT_EQ(differing.size(), 2u) << "the first page shows the change in both renderers";
                for (const std::string& page : differing)
                    EXPECT_EQ(page.rfind("page 1 ", 0), 0u) << page;
            }
            // Handed out and only read: every form as read, nothing drawn otherwise.
            const std::string read = apply(row.read);
            EXPECT_EQ(DifferingPages(original, read), std::vector<std::string>{});
            const std::string readText = Uncompressed(folder, read);
            EXPECT_EQ(Count(readText, "/Subtype /Form"), Count(input, "/Subtype /Form")) << readText;
            // The forms keep the content they were read with, byte for byte.
            if (place.pages(drawn, row).objects.size() > row.objects.size()) {
                const std::size_t asRead = Count(StreamsAsTheyStand(folder, original), drawn);
                EXPECT_GT(asRead, 0u);
                EXPECT_EQ(Count(StreamsAsTheyStand(folder, read), drawn), asRead);
            }
        }
    }
}

// A group drawing the given number of inline images, read: the interpreter
// and reads through the items take no copy of any image's dictionary, and a
// view handed out takes one for its image alone; asked whether they changed,
// the images take none more. Counted at two sizes.
TEST_F(HandOutEdits, AnInlineImageKeepsACopyOfItsDictionaryOnlyOnceAViewIsHandedOut)
{
    for (const int images : {8, 32}) {
        SCOPED_TRACE(images);
        std::string drawn;
        for (int i = 0; i < images; ++i)
            drawn += "q 4 0 0 4 " + std::to_string(5 * i) + " 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx "
                     "ID 000100000000> EI Q ";
        const TTwoPages pages{"/G1 Do", "/G1 Do", "/XObject << /G1 8 0 R >>",
                              {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, drawn)}};
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pages.Bytes());
        ASSERT_NE(opened.document, nullptr);
        const std::int64_t before = AutoTypified::CInlineImage::GetDictionaryCopiesMade();
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(0));
        ASSERT_TRUE(content);
        std::vector<HC::IContentItem*> pictures;
        for (std::int32_t i = 0; i < content->GetSize(); ++i)
            if (content->GetAt(i)->GetType() == HC::ContentItemKind_InlinePicture)
                pictures.push_back(content->GetAt(i));
        ASSERT_EQ(pictures.size(), static_cast<std::size_t>(images));
        const auto stamps = [&pictures] {
            for (HC::IContentItem* picture : pictures)
                HC::ItemEditStamp(*picture);
        };
        for (HC::IContentItem* picture : pictures)
            EXPECT_EQ(ImageOf(*picture)->GetWidth(), 2);
        stamps();
        EXPECT_EQ(AutoTypified::CInlineImage::GetDictionaryCopiesMade() - before, 0);
        for (HC::IContentItem* picture : pictures)
            EXPECT_TRUE(ImageOf(*picture)->GetColourSpace());
        stamps();
        EXPECT_EQ(AutoTypified::CInlineImage::GetDictionaryCopiesMade() - before, images);
    }
}

} // namespace
