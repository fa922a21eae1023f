// The ICC profile store of a document: each built-in profile is written once
// and shared by every image and output intent that asks for its kind; a
// profile stream the file had is never written over. Saved files are checked
// by qpdf and their profiles opened by Little CMS.
#include "ErrorTestSupport.h"
#include "IccTestSupport.h"
#include "Quillon/ICCProfileStorage.h"
#include "SaveTestSupport.h"
#include "Typified.ICCProfileStreamDict.h"
#include "Typified.ImageDict.h"
#include "Typified.OutputIntentDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.XObjectDict.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;

// A new document with one page whose resources hold the images made on it.
struct TProfileDocument {
    TProfileDocument() : document(RoundTrip::Services().CreateDocument(nullptr))
    {
        IPageObject* page = document->CreatePage();
        resources = page->GetOrCreateResources(false);
    }

    Tsl::CPtr<IImageDict> AddImage(const char* name)
    {
        Tsl::CPtr<IXObjectDict> xobject = resources->CreateXObjectEntry(Tsl::CString(name));
        Tsl::CPtr<IImageDict> image = xobject->AsImage();
        image->SetWidth(1);
        image->SetHeight(1);
        image->SetBitsPerComponent(8);
        return image;
    }
    IICCProfileStorage& Profiles() { return *document->GetICCProfilesManager(); }
    std::string Save()
    {
        return SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document.Get()), SaveTest::ReadableParams().Get());
    }

    Tsl::CPtr<IPdfDocument> document;
    Tsl::CPtr<IResourceDict> resources;
};

// The profile stream an image's ColorSpace names; null when it is not ICCBased.
Tsl::CPtr<IICCProfileStreamDict> ProfileOf(IImageDict& image)
{
    Tsl::CPtr<IColourSpace> space = image.GetColorSpace();
    if (!space || space->GetFamily() != ColourSpaceFamily_ICCBased)
        return nullptr;
    return space->GetICCBased();
}

std::int64_t NumberOf(IICCProfileStreamDict& stream)
{
    return stream.GetObject()->GetObjectNumber();
}

std::string BytesOf(IICCProfileStreamDict& stream)
{
    CByteArray bytes;
    EXPECT_TRUE(CTypifiedObjectsFactory::ReadDecodedStreamData(*Tsl::CheckedCast<CPdfObject>(stream.GetObject().Get()),
                                                               bytes));
    return std::string(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

TEST(CICCProfilesManager, ImagesOfOneKindShareOneStreamWrittenOnce)
{
    TProfileDocument test;
    Tsl::CPtr<IImageDict> first = test.AddImage("Im1");
    Tsl::CPtr<IImageDict> second = test.AddImage("Im2");
    test.Profiles().SetImageProfile(first.Get(), ICCProfileStorageGray);
    test.Profiles().SetImageProfile(second.Get(), ICCProfileStorageGray);
    Tsl::CPtr<IICCProfileStreamDict> a = ProfileOf(*first);
    Tsl::CPtr<IICCProfileStreamDict> b = ProfileOf(*second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(NumberOf(*a), NumberOf(*b));
    EXPECT_EQ(a->GetN(), 1);

    const std::string file = test.Save();
    SaveTest::ExpectQpdfClean(file);
    // One profile stream in the file, named by both images.
    EXPECT_EQ(SaveTest::CountOf(file, "/ICCBased "), 2u);
    EXPECT_EQ(SaveTest::CountOf(file, "/N 1"), 1u);
}

TEST(CICCProfilesManager, OneBitAndGrayShareTheGrayStreamAndColourGetsSrgb)
{
    TProfileDocument test;
    Tsl::CPtr<IImageDict> oneBit = test.AddImage("Im1");
    Tsl::CPtr<IImageDict> gray = test.AddImage("Im2");
    Tsl::CPtr<IImageDict> colour = test.AddImage("Im3");
    test.Profiles().SetImageProfile(oneBit.Get(), ICCProfileStorageOneBit);
    test.Profiles().SetImageProfile(gray.Get(), ICCProfileStorageGray);
    test.Profiles().SetImageProfile(colour.Get(), ICCProfileStorageRgb);
    Tsl::CPtr<IICCProfileStreamDict> grayStream = ProfileOf(*gray);
    Tsl::CPtr<IICCProfileStreamDict> colourStream = ProfileOf(*colour);
    ASSERT_TRUE(grayStream && colourStream && ProfileOf(*oneBit));
    EXPECT_EQ(NumberOf(*ProfileOf(*oneBit)), NumberOf(*grayStream));
    EXPECT_NE(NumberOf(*colourStream), NumberOf(*grayStream));
    EXPECT_EQ(colourStream->GetN(), 3);

    const IccTest::TOpened grayProfile = IccTest::Open(BytesOf(*grayStream));
    const IccTest::TOpened colourProfile = IccTest::Open(BytesOf(*colourStream));
    EXPECT_TRUE(grayProfile.opens);
    EXPECT_EQ(grayProfile.colourSpace, cmsSigGrayData);
    EXPECT_TRUE(colourProfile.opens);
    EXPECT_EQ(colourProfile.colourSpace, cmsSigRgbData);
    SaveTest::ExpectQpdfClean(test.Save());
}

TEST(CICCProfilesManager, AnOutputIntentAfterAnImageNamesTheImagesStream)
{
    TProfileDocument test;
    Tsl::CPtr<IImageDict> image = test.AddImage("Im1");
    test.Profiles().SetImageProfile(image.Get(), ICCProfileStorageRgb);
    Tsl::CPtr<ICatalogDict> catalog = test.document->GetTrailer()->GetRoot();
    Tsl::CPtr<IOutputIntentDict> intent = catalog->AppendNewOutputIntents(true);
    intent->SetOutputConditionIdentifier(Tsl::CUnicodeString(u"sRGB"));
    test.Profiles().SetOutputIntentProfile(intent.Get(), ICCProfileStorageRgb);
    Tsl::CPtr<IICCProfileStreamDict> destination = intent->GetDestOutputProfile();
    ASSERT_TRUE(destination);
    EXPECT_EQ(NumberOf(*destination), NumberOf(*ProfileOf(*image)));
    EXPECT_EQ(test.Profiles().GetProfileStream(ICCProfileStorageRgb)->GetObjectNumber(), NumberOf(*destination));
    SaveTest::ExpectQpdfClean(test.Save());
}

// An image that names a profile stream of its own, shared with another
// image, gets the built-in profile in a new stream: the shared stream keeps
// its bytes and its N, and the other image still names it.
TEST(CICCProfilesManager, AStreamTheImageNamedBeforeIsNeverWrittenOver)
{
    TProfileDocument test;
    Tsl::CPtr<IImageDict> owner = test.AddImage("Im1");
    Tsl::CPtr<IImageDict> sharer = test.AddImage("Im2");
    // A CMYK-like stream of the file's own: N 4 and some bytes.
    Tsl::CPtr<IICCProfileStreamDict> own = owner->GetOrCreateColorSpace()->CreateICCBased(true);
    own->SetN(4);
    CPdfObject& ownObject = *Tsl::CheckedCast<CPdfObject>(own->GetObject().Get());
    CTypifiedObjectsFactory::CreateEmptyStreamPart(ownObject);
    CByteArray data;
    for (char c : std::string("not the built-in profile"))
        data.Add(static_cast<unsigned char>(c));
    Tsl::CheckedCast<CPdfObjectStream>(ownObject.GetStream())->ReplaceDecodedData(data);
    sharer->GetOrCreateColorSpace()->SetICCBased(own.Get());
    const std::string before = BytesOf(*own);

    test.Profiles().SetImageProfile(owner.Get(), ICCProfileStorageRgb);
    Tsl::CPtr<IICCProfileStreamDict> given = ProfileOf(*owner);
    ASSERT_TRUE(given);
    EXPECT_NE(NumberOf(*given), NumberOf(*own));
    EXPECT_EQ(given->GetN(), 3);
    EXPECT_EQ(own->GetN(), 4);
    EXPECT_EQ(BytesOf(*own), before);
    ASSERT_TRUE(ProfileOf(*sharer));
    EXPECT_EQ(NumberOf(*ProfileOf(*sharer)), NumberOf(*own));
    EXPECT_TRUE(IccTest::Open(BytesOf(*given)).opens);
    SaveTest::ExpectQpdfClean(test.Save());
}

TEST(CICCProfilesManager, AnUnknownKindOrANullDictionaryIsRefusedAndChangesNothing)
{
    TProfileDocument test;
    Tsl::CPtr<IImageDict> image = test.AddImage("Im1");
    ErrorTest::ExpectInternalError([&] { test.Profiles().SetImageProfile(image.Get(), 3); });
    EXPECT_FALSE(image->HasColorSpace());
    ErrorTest::ExpectInternalError([&] { test.Profiles().SetImageProfile(nullptr, ICCProfileStorageGray); });
    ErrorTest::ExpectInternalError([&] { test.Profiles().SetOutputIntentProfile(nullptr, ICCProfileStorageRgb); });
    ErrorTest::ExpectInternalError([&] { test.Profiles().GetProfileStream(-1); });
}

// An image whose ColorSpace refers to a colour-space array that another
// image shares gets a colour space of its own; the shared array stays.
TEST(CICCProfilesManager, ASharedColourSpaceObjectIsLeftAsItIs)
{
    TProfileDocument test;
    Tsl::CPtr<IImageDict> first = test.AddImage("Im1");
    Tsl::CPtr<IImageDict> second = test.AddImage("Im2");
    CTypifiedObjectsFactory& factory = *test.document->GetDocument()->GetTypifiedFactory();
    const CTypifiedObjectManager cell(&factory);
    Tsl::CPtr<CPdfObject> shared = factory.CreateNewObject();
    Tsl::CPtr<CPdfValue> array = cell.CreateEmptyArray();
    array->AsArray()->Add(cell.CreateName(Tsl::CString("CalRGB")).Get());
    array->AsArray()->Add(cell.CreateEmptyDictionary().Get());
    shared->SetValue(array.Get());
    Tsl::CheckedCast<CTypifiedItem>(first.Get())->SetIndirectObject("ColorSpace", shared.Get());
    Tsl::CheckedCast<CTypifiedItem>(second.Get())->SetIndirectObject("ColorSpace", shared.Get());

    test.Profiles().SetImageProfile(first.Get(), ICCProfileStorageRgb);
    ASSERT_TRUE(ProfileOf(*first));
    EXPECT_EQ(second->GetColorSpace()->GetFamily(), ColourSpaceFamily_CalRGB);
    EXPECT_EQ(shared->GetValue()->AsArray()->GetSize(), 2);
    SaveTest::ExpectQpdfClean(test.Save());
}

} // namespace
