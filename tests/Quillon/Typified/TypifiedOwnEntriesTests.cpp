// The maps of a dictionary's own entries: a collection item's column values
// and an extensions dictionary's developer prefixes stand beside the
// dictionary's Type, in the dictionary itself.
#include "Typified.CollectionItemDictImpl.h"
#include "Typified.ExtensionsDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

namespace {

// Builds small dictionaries in memory, wraps them in the typed classes and checks that the
// other-keys calls see each entry except Type. The wrapper works on the dictionary it was given,
// so a test changes entries through the wrapper and then compares the serialized text of the
// original dictionary.
class OwnEntries : public ::testing::Test, public CTypifiedDocument {
protected:
    static Tsl::CPtr<CPdfValue> Int(std::int64_t value)
    {
        // The new pointer is built from the raw one before the temporary that CValues::Int returns
        // is destroyed at the end of the statement.
        return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get());
    }
};

} // namespace

TEST_F(OwnEntries, TheCollectionItemsPresenceAndRemovalActOnItsColumnValues)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("CollectionItem")}, {"Size", Int(5)}});
    Tsl::CPtr<CCollectionItemDictImpl> item = Wrap<CCollectionItemDictImpl>(dictionary.Get());
    EXPECT_TRUE(item->HasOtherKeys());
    // The dictionary holds two keys, Type and Size; Type is left out, so the count is 1.
    EXPECT_EQ(item->GetOtherKeysEntryCountAsNumber(), 1);
    EXPECT_EQ(item->GetOtherKeysEntryAsNumber(Tsl::CString("Size")), 5.0);
    // A second column of another value type makes the removal clear two entries, one present from
    // the start and one set through the wrapper.
    item->SetOtherKeysEntryAsTextString(Tsl::CString("Note"), Tsl::CUnicodeString(u"n"));
    item->RemoveOtherKeys();
    EXPECT_EQ(Text(dictionary.Get()), "<</Type/CollectionItem>>");
    EXPECT_FALSE(item->HasOtherKeys());
    // Only the Type stands: no column values.
    Tsl::CPtr<CPdfDictionary> bare = Dict({{"Type", Name("CollectionItem")}});
    EXPECT_FALSE(Wrap<CCollectionItemDictImpl>(bare.Get())->HasOtherKeys());
    // With no columns to drop, removal must be a harmless no-op that keeps Type.
    Wrap<CCollectionItemDictImpl>(bare.Get())->RemoveOtherKeys();
    EXPECT_EQ(Text(bare.Get()), "<</Type/CollectionItem>>");
}

TEST_F(OwnEntries, AColumnNamedTypeIsRefusedAndTheKindStays)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("CollectionItem")}});
    Tsl::CPtr<CCollectionItemDictImpl> item = Wrap<CCollectionItemDictImpl>(dictionary.Get());
    const Tsl::CString type("Type");
    // Set, create, get-or-create and remove are each tried, since any of them could overwrite or
    // delete the entry that gives the dictionary its kind.
    ExpectInternalError([&] { item->SetOtherKeysEntryAsNumber(type, 5); });
    ExpectInternalError([&] { item->CreateOtherKeysEntryAsTextString(type); });
    ExpectInternalError([&] { item->GetOrCreateOtherKeysEntryAsDate(type); });
    ExpectInternalError([&] { item->RemoveOtherKeysEntryAsNumber(type); });
    EXPECT_EQ(Text(dictionary.Get()), "<</Type/CollectionItem>>");
    // A read of that name is no column either.
    EXPECT_EQ(item->GetOtherKeysEntryAsNumber(type), 0.0);
}

TEST_F(OwnEntries, AnExtensionsDictionarysPresenceActsOnItsDeveloperPrefixes)
{
    Tsl::CPtr<CPdfDictionary> adobe = Dict({{"BaseVersion", Name("1.7")}, {"ExtensionLevel", Int(3)}});
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"Type", Name("Extensions")}, {"ADBE", Tsl::CPtr<CPdfValue>(adobe.Get())}});
    Tsl::CPtr<CExtensionsDictImpl> extensions = Wrap<CExtensionsDictImpl>(dictionary.Get());
    EXPECT_TRUE(extensions->HasOtherKeys());
    // The prefix's value is itself a dictionary, and it goes as a whole with its key.
    extensions->RemoveOtherKeys();
    EXPECT_EQ(Text(dictionary.Get()), "<</Type/Extensions>>");
    EXPECT_FALSE(extensions->HasOtherKeys());
}
