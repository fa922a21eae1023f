#include "ValueTestSupport.h"
#include "Values/PdfDictionaryImpl.h"
#include "Values/PdfEntities.h"
#include "Values/PdfValueCreator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

// The keys of a dictionary or a body in its order.
template <class THolder> std::vector<std::string> Keys(const THolder& dictionary)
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

    // A dictionary made as the reader makes one, with the room of `room`
    // entries in its block; a plain one for a room below 0.
    Tsl::CPtr<CPdfDictionary> Made(int room)
    {
        if (room < 0)
            return v.Dictionary();
        Tsl::CPtr<CPdfDictionary> dictionary;
        m_creator.CreateDictionaryWithRoom(dictionary, room, AllocateNewSessionUniqueId());
        return dictionary;
    }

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

// An entry read in place gives the key's bytes where the body keeps them and
// the value, as GetKeyAt and GetValueAt give them, in both bodies.
TEST_F(DictionaryBodies, EntriesReadInPlaceAgreeWithTheCopiedKeys)
{
    const std::string zeroByte("A\0B", 3);
    const std::string longKey(40, 'L');
    for (int count : {3, 40}) {
        Tsl::CPtr<CPdfDictionary> dictionary = WithKeys(count);
        dictionary->SetAt(Tsl::CString(zeroByte.data(), zeroByte.size()), V::Int(-1).Get());
        dictionary->SetAt(Tsl::CString(longKey.c_str()), V::Int(-2).Get());
        dictionary->RemoveKey(Tsl::CString(KeyName(1).c_str()));
        Tsl::CString copied;
        std::string_view key;
        std::vector<std::string> seen;
        for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
            CPdfValue* value = dictionary->GetEntryAt(i, key);
            dictionary->GetKeyAt(copied, i);
            EXPECT_EQ(std::string(key), copied.Std()) << count << " at " << i;
            EXPECT_EQ(value, dictionary->GetValueAt(i));
            seen.emplace_back(key);
        }
        EXPECT_EQ(seen, Keys(*dictionary));
        EXPECT_NE(std::find(seen.begin(), seen.end(), zeroByte), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), longKey), seen.end());
        ExpectInternalError([&] { dictionary->GetEntryAt(dictionary->GetCount(), key); });
        ExpectInternalError([&] { dictionary->GetEntryAt(-1, key); });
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

TEST_F(DictionaryBodies, KeysOfEveryLengthAndByteAreKeptExactly)
{
    // Keys up to 15 bytes are kept inside the entry, longer ones apart: both
    // sides of the border, zero bytes and bytes above 0x7F, and the empty key.
    const std::string keys[] = {"",
                                "A",
                                std::string("Z\0ro", 4),
                                "FontDescriptor",
                                "FifteenBytesKey",
                                "SixteenBytesKey!",
                                "BitsPerComponent",
                                std::string(300, 'k'),
                                std::string("\xFF\x80\0\x01", 4),
                                std::string(20, '\0')};
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary();
    int i = 0;
    for (const std::string& key : keys)
        dictionary->SetAt(Tsl::CString(key), V::Int(i++).Get());
    ASSERT_FALSE(dictionary->IsHashTable());
    ASSERT_EQ(dictionary->GetCount(), static_cast<std::int32_t>(std::size(keys)));
    EXPECT_EQ(Keys(*dictionary), std::vector<std::string>(std::begin(keys), std::end(keys)));
    i = 0;
    for (const std::string& key : keys) {
        ASSERT_TRUE(dictionary->HasKey(Tsl::CString(key))) << i;
        EXPECT_EQ(dictionary->Lookup(Tsl::CString(key))->AsInt()->GetValue(), i++);
    }
    // A key that is a prefix or an extension of one held is another key.
    EXPECT_FALSE(dictionary->HasKey("FontDescripto"));
    EXPECT_FALSE(dictionary->HasKey("FontDescriptorX"));
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString(std::string(299, 'k'))));
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString(std::string("Z\0r", 3))));

    // Replacing and removing long keys keeps the order of first storing.
    dictionary->SetAt(Tsl::CString(std::string(300, 'k')), V::Int(99).Get());
    dictionary->RemoveKey("SixteenBytesKey!");
    dictionary->SetAt("SixteenBytesKey!", V::Int(98).Get());
    std::vector<std::string> order(std::begin(keys), std::end(keys));
    order.erase(order.begin() + 5);
    order.push_back("SixteenBytesKey!");
    EXPECT_EQ(Keys(*dictionary), order);
    EXPECT_EQ(dictionary->Lookup(Tsl::CString(std::string(300, 'k')))->AsInt()->GetValue(), 99);

    // A copy and a move to a hash body carry every key.
    Tsl::CPtr<CPdfValue> copy;
    m_creator.CloneValue(copy, dictionary.Get());
    EXPECT_EQ(Keys(*copy->AsDictionary()), order);
    EXPECT_TRUE(copy->IsEqual(dictionary.Get()));
    EXPECT_EQ(copy->GetHashCode(), dictionary->GetHashCode());
    for (int k = 0; dictionary->GetCount() < CPdfDictionary::HashTableThreshold; ++k)
        dictionary->SetAt(Tsl::CString(std::string(40, 'a') + std::to_string(k)), V::Int(k).Get());
    ASSERT_TRUE(dictionary->IsHashTable());
    for (const std::string& key : order)
        EXPECT_TRUE(dictionary->HasKey(Tsl::CString(key))) << key.size();
    dictionary->RemoveAll();
    EXPECT_EQ(dictionary->GetCount(), 0);
}

TEST_F(DictionaryBodies, ArrayBodyFindsAKeyOnlyByAllItsBytes)
{
    // For each length on both sides of the inside border: the key, the key
    // with one byte changed at each place, and the keys one byte shorter and
    // longer (the longer one ending in a zero byte).
    for (std::size_t length = 0; length <= 17; ++length) {
        const std::string key(length, 'k');
        std::vector<std::string> keys{key};
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = key;
            changed[at] = static_cast<char>(at % 2 ? 0 : 0xFF);
            keys.push_back(changed);
        }
        if (length)
            keys.push_back(key.substr(1));
        keys.push_back(key + std::string(1, '\0'));
        Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary();
        for (std::size_t i = 0; i < keys.size(); ++i)
            dictionary->SetAt(Tsl::CString(keys[i]), V::Int(static_cast<int>(i)).Get());
        ASSERT_FALSE(dictionary->IsHashTable());
        ASSERT_EQ(dictionary->GetCount(), static_cast<std::int32_t>(keys.size())) << length;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            CPdfValue* value = dictionary->Lookup(Tsl::CString(keys[i]));
            ASSERT_NE(value, nullptr) << length << " " << i;
            EXPECT_EQ(value->AsInt()->GetValue(), static_cast<int>(i)) << length << " " << i;
        }
        EXPECT_FALSE(dictionary->HasKey(Tsl::CString(key + "k"))) << length;

        // Entries moved down by a removal are found as before; the removed
        // key and the empty key (where the entries moved from, held only
        // when it is the key one byte shorter) are not.
        dictionary->RemoveKey(Tsl::CString(key));
        EXPECT_FALSE(dictionary->HasKey(Tsl::CString(key))) << length;
        if (length > 1) {
            EXPECT_FALSE(dictionary->HasKey(Tsl::CString())) << length;
        }
        for (std::size_t i = 1; i < keys.size(); ++i)
            EXPECT_EQ(dictionary->Lookup(Tsl::CString(keys[i]))->AsInt()->GetValue(), static_cast<int>(i))
                << length << " " << i;
    }
}

TEST_F(DictionaryBodies, EntriesKeptInsideFollowTheBodiesThroughGrowthAndRemovals)
{
    // A dictionary keeps its small entries inside itself and moves them to a
    // hash body at the threshold: at each step it enumerates as a standalone
    // body of its kind given the same edits, and finds exactly the keys held.
    // Keys are removed one at a time from the front, the middle or the end
    // of the order, down to none. The same for a dictionary made with the
    // room of a few entries, or of many, in its block.
    enum class TPlace { Front, Middle, End };
    struct CCase {
        int count;
        TPlace place;
    };
    const CCase cases[] = {{0, TPlace::Front},   {1, TPlace::End},     {5, TPlace::Middle},  {30, TPlace::Front},
                           {30, TPlace::Middle}, {30, TPlace::End},    {31, TPlace::Front},  {31, TPlace::Middle},
                           {31, TPlace::End},    {32, TPlace::Middle}, {100, TPlace::Front}, {100, TPlace::End}};
    for (const int room : {-1, 1, 5, 30})
    for (const CCase& test : cases) {
        const bool hash = test.count >= CPdfDictionary::HashTableThreshold;
        Tsl::CPtr<CPdfDictionary> dictionary = Made(room);
        Tsl::CPtrOwner<CPdfDictionary::IDictImpl> body(
            CPdfDictionary::CreateBody(hash ? CPdfDictionary::HashTableBody : CPdfDictionary::ArrayBody, nullptr));
        for (int i = 0; i < test.count; ++i) {
            dictionary->SetAt(KeyName(i), V::Int(i).Get());
            body->SetAt(KeyName(i), V::Int(i).Get());
            EXPECT_EQ(dictionary->IsHashTable(), i + 1 >= CPdfDictionary::HashTableThreshold) << i;
        }
        ASSERT_EQ(Keys(*dictionary), Keys(*body)) << test.count;
        std::vector<std::string> held = Keys(*dictionary);
        std::vector<std::string> removed;
        while (!held.empty()) {
            const std::size_t at = test.place == TPlace::Front ? 0
                                   : test.place == TPlace::End ? held.size() - 1
                                                               : held.size() / 2;
            dictionary->RemoveKey(Tsl::CString(held[at]));
            body->RemoveKey(Tsl::CString(held[at]));
            removed.push_back(held[at]);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
            ASSERT_EQ(Keys(*dictionary), held) << test.count << " " << removed.back();
            ASSERT_EQ(Keys(*body), held) << test.count;
            for (const std::string& key : held)
                EXPECT_EQ(dictionary->Lookup(Tsl::CString(key))->AsInt()->GetValue(), std::stoi(key.substr(1)));
            for (const std::string& key : removed)
                EXPECT_FALSE(dictionary->HasKey(Tsl::CString(key))) << key;
        }
        EXPECT_EQ(dictionary->GetCount(), 0);
        EXPECT_EQ(dictionary->IsHashTable(), hash);
        // Stored again after emptying, in the order of storing while small.
        dictionary->SetAt("B", V::Int(2).Get());
        dictionary->SetAt("A", V::Int(1).Get());
        if (!hash) {
            EXPECT_EQ(Keys(*dictionary), (std::vector<std::string>{"B", "A"}));
        }
        EXPECT_EQ(dictionary->Lookup("A")->AsInt()->GetValue(), 1);
    }
}

TEST_F(DictionaryBodies, ReservedRoomAndClonesOfEverySize)
{
    for (int count : {0, 1, 4, 30, 31, 64}) {
        // Room reserved for fewer entries than are stored, and for more; in
        // a block of the dictionary's own, or in the dictionary's block.
        for (int reserved : {0, 2, 40})
        for (const int room : {-1, 3, 30}) {
            Tsl::CPtr<CPdfDictionary> dictionary = Made(room);
            dictionary->Reserve(reserved);
            for (int i = 0; i < count; ++i)
                dictionary->SetAt(KeyName(i), V::Int(i).Get());
            ASSERT_EQ(dictionary->GetCount(), count);
            Tsl::CPtr<CPdfValue> copy = v.Clone(dictionary.Get());
            const CPdfDictionary& cloned = *copy->AsDictionary();
            EXPECT_EQ(cloned.IsHashTable(), dictionary->IsHashTable()) << count;
            // A small copy keeps the order; a hash body enumerates in its
            // slot order, which follows the order of storing within a slot.
            std::vector<std::string> keys = Keys(cloned);
            std::vector<std::string> sourceKeys = Keys(*dictionary);
            if (cloned.IsHashTable()) {
                std::sort(keys.begin(), keys.end());
                std::sort(sourceKeys.begin(), sourceKeys.end());
            }
            EXPECT_EQ(keys, sourceKeys) << count << " " << reserved;
            EXPECT_TRUE(cloned.IsEqual(dictionary.Get())) << count;
            EXPECT_EQ(cloned.GetHashCode(), dictionary->GetHashCode()) << count;
            // The copy is apart: a change to the source leaves it as it was.
            dictionary->SetAt("Extra", V::Int(-1).Get());
            EXPECT_FALSE(cloned.HasKey("Extra"));
            dictionary->RemoveAll();
            EXPECT_EQ(cloned.GetCount(), count);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(cloned.Lookup(KeyName(i))->AsInt()->GetValue(), i);
        }
    }
}

TEST_F(DictionaryBodies, ADictionaryMadeWithRoomTakesTheIdGivenAndKeysByTheirBytes)
{
    // The room is made for 1 to 30 entries; for none, or as many as a hash
    // body holds, the dictionary is a plain one. Each takes the id given.
    for (const int room : {0, 1, 4, 30, 31, 200}) {
        const std::int64_t id = AllocateNewSessionUniqueId();
        Tsl::CPtr<CPdfDictionary> dictionary;
        m_creator.CreateDictionaryWithRoom(dictionary, room, id);
        EXPECT_EQ(dictionary->Get(), id) << room;
        EXPECT_EQ(dictionary->GetCreator(), &m_creator) << room;
        EXPECT_EQ(dictionary->GetCount(), 0) << room;
        EXPECT_FALSE(dictionary->IsHashTable()) << room;
        // A key given by its bytes is the key of the same text: stored again
        // it keeps its place and takes the later value; a null value removes it.
        const std::string longKey(40, 'L');
        dictionary->SetAtBytes("Type", 4, v.Name("A").Get());
        dictionary->SetAtBytes(longKey.data(), longKey.size(), V::Int(1).Get());
        dictionary->SetAtBytes("TypeX", 4, v.Name("B").Get());
        dictionary->SetAtBytes("", 0, V::Int(3).Get());
        EXPECT_EQ(Keys(*dictionary), (std::vector<std::string>{"Type", longKey, ""})) << room;
        EXPECT_EQ(dictionary->LookupName("Type")->GetName(), "B") << room;
        dictionary->SetAtBytes(longKey.data(), longKey.size(), V::Int(2).Get());
        EXPECT_EQ(dictionary->LookupInteger(Tsl::CString(longKey))->GetValue(), 2) << room;
        dictionary->SetAtBytes("Type", 4, nullptr);
        EXPECT_EQ(Keys(*dictionary), (std::vector<std::string>{longKey, ""})) << room;
        // At the threshold the entries move to a hash body whatever room there was.
        for (int i = 0; i < CPdfDictionary::HashTableThreshold; ++i) {
            const std::string key = KeyName(i);
            dictionary->SetAtBytes(key.data(), key.size(), V::Int(i).Get());
        }
        EXPECT_TRUE(dictionary->IsHashTable()) << room;
        dictionary->SetAtBytes("K3", 2, V::Int(-3).Get());
        EXPECT_EQ(dictionary->LookupInteger("K3")->GetValue(), -3) << room;
        EXPECT_EQ(dictionary->GetCount(), CPdfDictionary::HashTableThreshold + 2) << room;
    }
}

} // namespace
