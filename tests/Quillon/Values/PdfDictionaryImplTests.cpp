#include "Values/PdfDictionaryImpl.h"
#include "Values/PdfEntities.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

std::vector<std::string> Keys(const CPdfDictionary& dictionary)
{
    std::vector<std::string> keys;
    Tsl::CString key;
    for (std::int32_t i = 0; i < dictionary.GetCount(); ++i) {
        dictionary.GetKeyAt(key, i);
        keys.push_back(key.Std());
    }
    return keys;
}

std::string KeyName(int i)
{
    return "K" + std::to_string(i);
}

class DictionaryBodies : public testing::Test {
protected:
    CPdfValueCreator m_creator;
    V v{m_creator};

    Tsl::CPtr<CPdfDictionary> WithKeys(int count)
    {
        Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary();
        for (int i = 0; i < count; ++i)
            dictionary->SetAt(KeyName(i), V::Int(i).Get());
        return dictionary;
    }
};

TEST_F(DictionaryBodies, ArrayBodyKeepsTheOrderOfFirstStoring)
{
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary({{"A", V::Int(1)}, {"B", V::Int(2)}, {"C", V::Int(3)}});
    dictionary->SetAt("A", V::Int(4).Get());
    EXPECT_EQ(Keys(*dictionary), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(dictionary->Lookup("A")->AsInt()->GetValue(), 4);
    dictionary->RemoveKey("B");
    dictionary->SetAt("B", V::Int(2).Get());
    EXPECT_EQ(Keys(*dictionary), (std::vector<std::string>{"A", "C", "B"}));
    dictionary->SetAt("Absent", nullptr);
    EXPECT_EQ(dictionary->GetCount(), 3);
}

TEST_F(DictionaryBodies, ThirtyFirstKeySwitchesToAHashBodyForGood)
{
    Tsl::CPtr<CPdfDictionary> dictionary = WithKeys(30);
    EXPECT_FALSE(dictionary->IsHashTable());
    // Replacing or removing at 30 entries changes nothing.
    dictionary->SetAt(KeyName(0), V::Int(0).Get());
    EXPECT_FALSE(dictionary->IsHashTable());
    dictionary->SetAt(KeyName(30), V::Int(30).Get());
    ASSERT_TRUE(dictionary->IsHashTable());
    ASSERT_EQ(dictionary->GetCount(), 31);
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(dictionary->Lookup(KeyName(i))->AsInt()->GetValue(), i);
    for (int i = 0; i <= 30; ++i)
        dictionary->RemoveKey(KeyName(i));
    EXPECT_EQ(dictionary->GetCount(), 0);
    EXPECT_TRUE(dictionary->IsHashTable());
    dictionary->SetAt("A", V::Int(1).Get());
    EXPECT_TRUE(dictionary->IsHashTable());
    EXPECT_EQ(Keys(*dictionary), (std::vector<std::string>{"A"}));
}

TEST_F(DictionaryBodies, NullValueRemovesTheKeyInBothBodies)
{
    for (int count : {3, 40}) {
        Tsl::CPtr<CPdfDictionary> dictionary = WithKeys(count);
        dictionary->SetAt(KeyName(1), nullptr);
        EXPECT_FALSE(dictionary->HasKey(KeyName(1)));
        EXPECT_EQ(dictionary->GetCount(), count - 1);
        EXPECT_EQ(dictionary->Lookup(KeyName(1)), nullptr);
    }
}

TEST_F(DictionaryBodies, HashBodyEnumeratesEachEntryOnceInAStableOrder)
{
    Tsl::CPtr<CPdfDictionary> dictionary = WithKeys(200);
    const std::vector<std::string> first = Keys(*dictionary);
    EXPECT_EQ(Keys(*dictionary), first);
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.size(), 200u);
    // Values follow their keys through the positions.
    Tsl::CString key;
    for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
        dictionary->GetKeyAt(key, i);
        EXPECT_EQ(KeyName(static_cast<int>(dictionary->GetValueAt(i)->AsInt()->GetValue())), key.Std());
    }
}

TEST_F(DictionaryBodies, PositionsAreCheckedInBothBodies)
{
    for (int count : {3, 40}) {
        Tsl::CPtr<CPdfDictionary> dictionary = WithKeys(count);
        Tsl::CString last;
        dictionary->GetKeyAt(last, count - 1);
        Tsl::CString first;
        dictionary->GetKeyAt(first, 0);
        Tsl::CString again;
        dictionary->GetKeyAt(again, count - 1);
        EXPECT_EQ(again, last);
        Tsl::CString key;
        ExpectInternalError([&] { dictionary->GetKeyAt(key, count); });
        ExpectInternalError([&] { dictionary->GetValueAt(-1); });
    }
}

TEST_F(DictionaryBodies, CreateBodyCopiesEntriesInOrder)
{
    Tsl::CPtr<CPdfDictionary> source = v.Dictionary({{"Z", V::Int(1)}, {"A", V::Int(2)}});
    ExpectInternalError([] { CPdfDictionary::CreateBody(2, nullptr); });
    Tsl::CPtrOwner<CPdfDictionary::IDictImpl> array(CPdfDictionary::CreateBody(CPdfDictionary::ArrayBody, nullptr));
    array->SetAt("Z", V::Int(1).Get());
    array->SetAt("A", V::Int(2).Get());
    Tsl::CPtrOwner<CPdfDictionary::IDictImpl> hash(
        CPdfDictionary::CreateBody(CPdfDictionary::HashTableBody, array.Get()));
    EXPECT_TRUE(hash->IsHashTable());
    EXPECT_EQ(hash->GetCount(), 2);
    Tsl::CPtrOwner<CPdfDictionary::IDictImpl> back(CPdfDictionary::CreateBody(CPdfDictionary::ArrayBody, hash.Get()));
    EXPECT_FALSE(back->IsHashTable());
    EXPECT_EQ(back->Lookup("A")->AsInt()->GetValue(), 2);
    EXPECT_EQ(array->GetCount(), 2);
}

TEST_F(DictionaryBodies, CloneOfALargeDictionaryIsEqual)
{
    Tsl::CPtr<CPdfDictionary> dictionary = WithKeys(64);
    Tsl::CPtr<CPdfValue> copy = v.Clone(dictionary.Get());
    EXPECT_TRUE(copy->AsDictionary()->IsHashTable());
    EXPECT_TRUE(copy->IsEqual(dictionary.Get()));
    EXPECT_EQ(copy->GetHashCode(), dictionary->GetHashCode());
}

} // namespace
