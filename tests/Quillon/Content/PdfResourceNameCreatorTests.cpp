// The colour spaces the resource name creator names, and the masks of an
// inline image: each reads and makes its entry as the typed classes do.
#include "Colour/ColorSpaceStorage.h"
#include "Content/ContentStreamParser.h"
#include "Content/PageContent.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/PdfDocument.h"
#include "Typified.ImageDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;

// Page 1 draws an inline image with a Mask dictionary and an SMask that is
// no dictionary; page 2's resources name a CalRGB space C0.
std::string TwoPages()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << >> /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ColorSpace << /C0 [/CalRGB "
                  "<< /WhitePoint [0.9505 1 1.089] >>] >> >> >>");
    pdf.Stream(5, "", "BI /W 1 /H 1 /BPC 8 /CS /G /Mask << /Width 1 /Height 1 >> /SMask [0 1] ID \x80\nEI\n");
    pdf.Table("/Size 6 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

Tsl::CString EntryText(AutoTypified::IResourceDict& resources, const char* name)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&resources);
    CDocument* document = item.GetDocument();
    CPdfValue* map = item.GetDictionary()->Lookup(Tsl::CString("ColorSpace"));
    CPdfDictionary* spaces = map ? map->GetResolvedDictionary(document) : nullptr;
    CPdfValue* entry = spaces ? spaces->Lookup(Tsl::CString(name)) : nullptr;
    if (!entry)
        return Tsl::CString("none");
    if (const CPdfName* family = entry->GetResolvedName(document))
        return family->GetName();
    const CPdfArray* array = entry->GetResolvedArray(document);
    const CPdfName* first = array && array->GetSize() > 0 ? array->GetAt(0)->GetResolvedName(document) : nullptr;
    return first ? Tsl::CString("[" + first->GetName().Std() + "]") : Tsl::CString("?");
}

void ColourSpacesAreNamedByIdentityAndEnteredOnce();

TEST(PdfResourceNameCreator, ColourSpacesAreNamedByIdentityAndEnteredOnce)
{
    try {
        ColourSpacesAreNamedByIdentityAndEnteredOnce();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        ADD_FAILURE() << RoundTrip::ErrorText(e);
    }
}

void ColourSpacesAreNamedByIdentityAndEnteredOnce()
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TwoPages());
    ASSERT_NE(opened.document, nullptr);
    HighlevelContent::IColorSpaceStorage* storage = opened.document->GetColorSpaceStorage();
    Tsl::CPtr<AutoTypified::IResourceDict> source = opened.document->GetPage(1)->GetResources();
    HighlevelContent::IColorSpace* cal = storage->GetColorSpaceByName(source.Get(), Tsl::CString("C0"));
    ASSERT_NE(cal, nullptr);
    Tsl::CPtr<AutoTypified::IResourceDict> target = opened.document->GetPage(0)->GetOrCreateResources(false);
    Tsl::CPtr<IPdfResourceNameCreator> creator =
        Tsl::CreateObject<IPdfResourceNameCreator>(ResourceNameCreatorClassName);
    creator->SetResources(target.Get());
    EXPECT_EQ(creator->AddColorSpace(storage->GetDeviceRGB()), "CS0");
    EXPECT_EQ(creator->AddColorSpace(cal), "CS1");
    EXPECT_EQ(creator->AddColorSpace(storage->GetDeviceRGB()), "CS0");
    EXPECT_EQ(creator->AddColorSpace(storage->GetDeviceCMYK()), "CS2");
    EXPECT_EQ(EntryText(*target, "CS0"), "DeviceRGB");
    EXPECT_EQ(EntryText(*target, "CS1"), "[CalRGB]");
    EXPECT_EQ(EntryText(*target, "CS2"), "DeviceCMYK");
}

TEST(InlineImage, MasksReadAndMakeImageDictionaries)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TwoPages());
    ASSERT_NE(opened.document, nullptr);
    CPageContent contents(*opened.document->GetPage(0));
    Tsl::CPtr<IContent> content = contents.Parse();
    ASSERT_EQ(content->GetSize(), 1);
    auto* item = dynamic_cast<IInlineImageContentItem*>(content->GetAt(0));
    ASSERT_NE(item, nullptr);
    IInlineImage* image = item->GetInlineImage(opened.document->GetTrailer());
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
