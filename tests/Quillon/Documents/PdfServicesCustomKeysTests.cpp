// The services' operations over the custom entries of typed dictionaries.
#include "Documents/PdfDocumentImpl.h"
#include "PageListTestSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"

#include <gtest/gtest.h>

namespace {

using PageListTest::OpenBytes;

// One page mixing a schema key, MediaBox, with custom entries of several kinds: direct strings, a
// number, a name and a reference to a string. Each test keeps the result in a local while it uses
// what it gets from the document.
PageListTest::TOpenedBytes PageWithCustomKeys()
{
    PageListTest::TPagesFile file;
    file.labels = {"A"};
    // <FEFF00E9> is a hex string: the UTF-16 mark FE FF, then 00E9, one character.
    file.pageEntries[0] = " /MediaBox [0 0 10 10] /Private (hello) /Number 5 /Named /N /Indirect 500 0 R"
                          " /Other <FEFF00E9>";
    file.objects[500] = "(far away)";
    return OpenBytes(file.Text());
}

TEST(CPdfServicesCustomKeys, ListsOnlyKeysOutsideTheSchemaHoldingStrings)
{
    PageListTest::TOpenedBytes opened = PageWithCustomKeys();
    Quillon::AutoTypified::IPageObject* page = opened.document->GetPage(0);
    Tsl::CArray<Tsl::CString> keys;
    RoundTrip::Services().GetCustomKeys(page, keys);
    // MediaBox is in the schema, and Number and Named hold no strings. Indirect is left out too:
    // listing looks at the entry itself, although GetCustomStringValue follows the reference.
    EXPECT_EQ(keys, (Tsl::CArray<Tsl::CString>{"Private", "Other"}));
    // Appended after what the array holds.
    RoundTrip::Services().GetCustomKeys(page, keys);
    // Two keys plus the same two again: duplicates are kept.
    EXPECT_EQ(keys.GetSize(), 4u);
}

TEST(CPdfServicesCustomKeys, ReadsStringsFollowingReferencesAndOtherKindsAsNoText)
{
    PageListTest::TOpenedBytes opened = PageWithCustomKeys();
    Quillon::IPdfServices& services = RoundTrip::Services();
    Quillon::AutoTypified::IPageObject* page = opened.document->GetPage(0);
    EXPECT_EQ(services.GetCustomStringValue(page, "Private"), Tsl::CUnicodeString(u"hello"));
    EXPECT_EQ(services.GetCustomStringValue(page, "Other"), Tsl::CUnicodeString(u"\u00e9"));
    EXPECT_EQ(services.GetCustomStringValue(page, "Indirect"), Tsl::CUnicodeString(u"far away"));
    // Empty text stands for a wrong kind and for an absent key alike, so a caller cannot tell them
    // apart by it.
    EXPECT_TRUE(services.GetCustomStringValue(page, "Number").IsEmpty());
    EXPECT_TRUE(services.GetCustomStringValue(page, "Named").IsEmpty());
    EXPECT_TRUE(services.GetCustomStringValue(page, "Absent").IsEmpty());
}

TEST(CPdfServicesCustomKeys, WritesTextAndRemovesOnEmptyText)
{
    PageListTest::TOpenedBytes opened = PageWithCustomKeys();
    Quillon::IPdfServices& services = RoundTrip::Services();
    Quillon::AutoTypified::IPageObject* page = opened.document->GetPage(0);
    // The typed item beneath the page interface shows what was stored, independent of the
    // services' own reading.
    auto& item = *Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(page);
    const Tsl::CUnicodeString text(u"\u4e2d\u6587 and \u00e9");
    services.SetCustomStringValue(page, "Written", text);
    EXPECT_EQ(services.GetCustomStringValue(page, "Written"), text);
    ASSERT_EQ(item.GetValueKind("Written"), Quillon::PdfValueString);
    // Outside PDFDocEncoding the text is stored as UTF-16 behind its mark.
    Tsl::CPtr<Quillon::CPdfValue> stored = item.GetValue("Written");
    const Quillon::CStringBytes& bytes = stored->AsString()->GetStringBytes();
    // Asserted, since the two reads below need at least two bytes.
    ASSERT_GE(bytes.GetSize(), 2u);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);

    services.SetCustomStringValue(page, "Private", Tsl::CUnicodeString());
    EXPECT_FALSE(item.HasKey("Private"));
    // Removing a key that is not there raises no error and adds no empty entry.
    services.SetCustomStringValue(page, "Absent", Tsl::CUnicodeString());
    EXPECT_FALSE(item.HasKey("Absent"));
}

TEST(CPdfServicesCustomKeys, ClearingACatalogEmptiesItsDictionary)
{
    PageListTest::TOpenedBytes opened = PageWithCustomKeys();
    Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = opened.document->GetTrailer()->GetRoot();
    RoundTrip::Services().ClearDictionary(catalog.Get());
    // Schema entries such as Pages go too, not just custom ones.
    EXPECT_EQ(Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(catalog.Get())->GetDictionary()->GetCount(), 0);
}

} // namespace
