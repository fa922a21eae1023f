// The typed values hand out the generated typed dictionaries through the
// gears: a destination's page, a stream's decode parameters. These run where
// the typed dictionaries are built into the library.
#include "Typified/TypifiedDestinationImpl.h"
#include "Typified/TypifiedObjectsGearsImpl.h"
#include "Typified/TypifiedStreamImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>

#if __has_include("Typified.PageObjectImpl.h")
#include "Typified.PageObjectImpl.h"
#define QUILLON_TEST_PAGES 1
#endif
#if __has_include("Typified.LZWFlateDecodeParamDictImpl.h")
#include "Typified.LZWFlateDecodeParamDictImpl.h"
#define QUILLON_TEST_DECODE_PARAMETERS 1
#endif

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

class TypifiedObjectsGears : public ::testing::Test, public CTypifiedDocument {};

#if defined(QUILLON_TEST_PAGES)
TEST_F(TypifiedObjectsGears, DestinationPages)
{
    CPdfObject* pageObject = AddObject(10, values.Dictionary());
    Tsl::CPtr<CPdfArray> array = values.Array({RefTo(pageObject), values.Name("Fit")});
    Tsl::CPtr<CTypifiedDestinationImpl> destination = Factory()->CreateDestination(array.Get(), cell);
    Tsl::CPtr<IPageObject> page = destination->GetPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetObject().Get(), static_cast<IPdfObject*>(pageObject));
    EXPECT_EQ(NameAt(*pageObject->GetValue()->AsDictionary(), "Type"), ""); // a read writes no kind name

    // A page number, a tree node and an empty array give no page.
    EXPECT_FALSE(Factory()->CreateDestination(values.Array({values.Int(0)}).Get(), cell)->GetPage());
    CPdfObject* node = AddObject(11, values.Dictionary({{"Type", values.Name("Pages")}}));
    EXPECT_FALSE(Factory()->CreateDestination(values.Array({RefTo(node)}).Get(), cell)->GetPage());
    EXPECT_EQ(NameAt(*node->GetValue()->AsDictionary(), "Type"), "Pages");
    EXPECT_FALSE(Factory()->CreateDestination(values.Array().Get(), cell)->GetPage());

    // Setting the page of a destination built from nothing, then its view.
    Tsl::CPtr<CPdfArray> fresh = values.Array();
    Tsl::CPtr<CTypifiedDestinationImpl> built = Factory()->CreateDestination(fresh.Get(), cell);
    built->SetPage(page.Get());
    built->SetView(CDestinationView{2, 0, 700});
    EXPECT_EQ(built->GetKind(), DestinationKindPageReference);
    ASSERT_EQ(fresh->GetSize(), 3);
    EXPECT_TRUE(fresh->GetAt(0)->IsEqual(RefTo(pageObject).Get()));
    // Over a page number the page's reference takes its place.
    Tsl::CPtr<CPdfArray> numbered = values.Array({values.Int(3), values.Name("Fit")});
    Factory()->CreateDestination(numbered.Get(), cell)->SetPage(page.Get());
    EXPECT_EQ(numbered->GetAt(0)->GetType(), PdfValueObjRef);
    ExpectInternalError([&] { built->SetPage(nullptr); });

    // A page of another document is imported.
    CTypifiedDocument other;
    CPdfObject* foreign = other.AddObject(4, other.values.Dictionary({{"Type", other.values.Name("Page")}}));
    Tsl::CPtr<CPageObjectImpl> foreignPage = other.WrapObject<CPageObjectImpl>(foreign);
    built->SetPage(foreignPage.Get());
    Tsl::CPtr<CPdfObject> imported;
    fresh->GetAt(0)->AsObjRef()->GetObject(imported, document.Get());
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->GetDocument(), document.Get());
}
#endif

#if defined(QUILLON_TEST_DECODE_PARAMETERS)
TEST_F(TypifiedObjectsGears, StreamDecodeParameters)
{
    CPdfObject* object = AddObject(20, values.Dictionary());
    Tsl::CPtr<CTypifiedStreamImpl> stream = Factory()->CreateStream(object);
    Tsl::CPtr<IFilterParamDict> parameters = stream->AddFilter(StreamFilter_LZWDecode, true);
    ASSERT_TRUE(parameters);
    const CPdfDictionary& dictionary = *object->GetValue()->AsDictionary();
    ASSERT_EQ(dictionary.Lookup("DecodeParms")->GetType(), PdfValueArray);
    const CPdfValue* entry = dictionary.Lookup("DecodeParms")->AsArray()->GetAt(0);
    EXPECT_EQ(AsTypifiedItem(parameters.Get())->GetDictionary(), entry);
    EXPECT_TRUE(stream->GetFilterParams(0));
    EXPECT_FALSE(stream->AddFilter(StreamFilter_RunLengthDecode, true));
    EXPECT_FALSE(stream->GetFilterParams(1));
}
#endif

} // namespace
