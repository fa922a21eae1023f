/*
 * Tests the hash map and the hash set built on the same kind of table: hash values, growth through
 * prime sizes, iteration order, removal, and ownership of values and memory. The expected orders
 * follow from the key's hash modulo the table size and from the order of insertion within a chain,
 * so they depend on exact hashes and sizes. A change to either the hash functions or the growth
 * rule breaks these tests.
 */
#include "ContainerTestSupport.h"
#include "Tsl/HashKey.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace UserKeys {

// A key type of its own namespace, hashed through its own HashKey.
struct CGlyphKey {
    Tsl::CUnicodeString text;
    std::uint32_t glyph;
    friend bool operator==(const CGlyphKey&, const CGlyphKey&) = default;
};

// Found through the namespace of its argument. It must give equal keys equal hashes, which holds
// because it uses just the two fields that equality compares.
inline std::uint32_t HashKey(const CGlyphKey& key)
{
    return Tsl::HashKey(key.text) ^ key.glyph;
}

} // namespace UserKeys

namespace {

using ContainerTest::CCountingMemoryManager;
using ContainerTest::CLive;
using ContainerTest::ExpectInternalError;

// Collects the keys as the iterator meets them, by slot and then along the chain, not sorted.
template <class M> std::vector<int> KeysInOrder(const M& map)
{
    std::vector<int> keys;
    for (const auto& entry : map)
        keys.push_back(entry.key);
    return keys;
}

enum class TColour : std::int16_t { Red = -2, Blue = 7 };

TEST(HashKey, HashesNumbersPointersAndStrings)
{
    int object = 0;
    const auto address = reinterpret_cast<std::uintptr_t>(&object);
    struct CCase {
        const char* name;
        std::uint32_t hash;
        std::uint32_t expected;
    };
    // A 64-bit number is folded by XOR of its halves: 0x0000000100000002 gives 1 ^ 2 = 3, and -1
    // gives 0 because its halves are equal. Pointers fold in the same way, and strings use their
    // own Hash.
    const CCase cases[] = {
        {"int32", Tsl::HashKey(std::int32_t{-1}), 0xFFFFFFFFu},
        {"uint32", Tsl::HashKey(std::uint32_t{123456789}), 123456789u},
        {"int64 halves", Tsl::HashKey(std::int64_t{0x0000000100000002}), 3u},
        {"int64 -1", Tsl::HashKey(std::int64_t{-1}), 0u},
        {"uint64", Tsl::HashKey(std::uint64_t{0xF0F0F0F000000000}), 0xF0F0F0F0u},
        {"enum", Tsl::HashKey(TColour::Blue), 7u},
        {"pointer", Tsl::HashKey(&object), static_cast<std::uint32_t>(address ^ (address >> 32))},
        {"null", Tsl::HashKey(static_cast<int*>(nullptr)), 0u},
        {"8-bit string", Tsl::HashKey(Tsl::CString("Type")), Tsl::CString("Type").Hash()},
        {"UTF-16 string", Tsl::HashKey(Tsl::CUnicodeString(u"Type")), Tsl::CUnicodeString(u"Type").Hash()},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(c.hash, c.expected) << c.name;
}

TEST(CMap, TableSizeFollowsPrimesAndLookupsStayRightAcrossGrowth)
{
    Tsl::CMap<int, int> map;
    EXPECT_EQ(map.GetHashTableSize(), 31u);
    std::vector<std::uint32_t> sizes{map.GetHashTableSize()};
    std::vector<std::size_t> grewAt;
    for (int key = 0; key < 600; ++key) {
        // The keys are multiples of 7, which leaves 1 and 8 as absent keys for the lookups at the
        // end.
        map.SetAt(key * 7, -key);
        if (map.GetHashTableSize() != sizes.back()) {
            sizes.push_back(map.GetHashTableSize());
            grewAt.push_back(map.GetCount());
            // Each growth places the entries in new slots, so every key set so far is looked up
            // again.
            for (int k = 0; k <= key; ++k)
                ASSERT_EQ(*map.Lookup(k * 7), -k) << "after growing to " << sizes.back();
        }
        ASSERT_LE(map.GetCount(), map.GetHashTableSize());
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{31, 67, 137, 277, 557, 1117}));
    // The table grows when an insertion would leave more entries than slots, so each count is one
    // above the old size. The new sizes fit the first prime from twice the new count: 32 entries
    // lead to 64 and so to 67.
    EXPECT_EQ(grewAt, (std::vector<std::size_t>{32, 68, 138, 278, 558}));
    EXPECT_FALSE(map.Contains(1));
    EXPECT_EQ(map.Lookup(8), nullptr);
}

TEST(CMap, InitHashTableRoundsUpToAPrimeAndKeepsTheEntries)
{
    Tsl::CMap<int, int> map(100);
    EXPECT_EQ(map.GetHashTableSize(), 101u);
    for (int key = 0; key < 50; ++key)
        map[key] = key;
    // Shrinking below the number of entries is allowed: 50 entries share 11 slots in longer chains
    // and are still found.
    map.InitHashTable(8);
    EXPECT_EQ(map.GetHashTableSize(), 11u);
    for (int key = 0; key < 50; ++key)
        ASSERT_EQ(*map.Lookup(key), key);
    // An over-full table grows at the next insertion.
    map[50] = 50;
    // The new size follows the 51 entries and not the old 11 slots: twice 51 is 102, and the next
    // prime is 103.
    EXPECT_EQ(map.GetHashTableSize(), 103u);
    EXPECT_EQ(map.GetCount(), 51u);
}

TEST(CMap, IteratesInSlotOrder)
{
    // In a table of 31, the keys 0, 31 and 62 share the first chain and 1 and
    // 32 the second; a chain lists its keys in the order they came.
    Tsl::CMap<int, int> map;
    for (int key : {62, 1, 31, 0, 32})
        map.SetAt(key, key);
    EXPECT_EQ(KeysInOrder(map), (std::vector<int>{62, 31, 0, 1, 32}));
    // Two walks without a change between them give the same order.
    EXPECT_EQ(KeysInOrder(map), KeysInOrder(map));

    map.SetAt(31, 5); // replacing a value keeps its place
    EXPECT_EQ(KeysInOrder(map), (std::vector<int>{62, 31, 0, 1, 32}));
    EXPECT_TRUE(map.RemoveKey(31));
    EXPECT_FALSE(map.RemoveKey(31));
    EXPECT_EQ(KeysInOrder(map), (std::vector<int>{62, 0, 1, 32}));
}

TEST(CMap, RemovingAnEntryKeepsTheOrderOfTheOthers)
{
    Tsl::CMap<int, int> map;
    for (int key = 0; key < 300; ++key)
        map.SetAt(key * 13, key);
    const std::vector<int> before = KeysInOrder(map);
    ASSERT_EQ(before, KeysInOrder(map));
    // Takes out the first, a middle and the last key inserted, each from a new copy, so that each
    // removal is compared with the full order.
    for (int removed : {0, 13 * 150, 13 * 299}) {
        Tsl::CMap<int, int> copy(map);
        EXPECT_EQ(KeysInOrder(copy), before); // a copy has the same order
        copy.RemoveKey(removed);
        std::vector<int> expected = before;
        std::erase(expected, removed);
        EXPECT_EQ(KeysInOrder(copy), expected) << removed;
    }
}

TEST(CMap, RemovesWhileIterating)
{
    Tsl::CMap<int, int> map;
    for (int key = 0; key < 100; ++key)
        map.SetAt(key, key);
    std::vector<int> expected;
    // The expected keys are gathered before anything is removed, in the map's own order.
    for (int key : KeysInOrder(map)) {
        if (key % 3)
            expected.push_back(key);
    }
    for (auto it = map.begin(); it != map.end();)
        it = it->key % 3 ? std::next(it) : map.RemoveAt(it);
    EXPECT_EQ(KeysInOrder(map), expected);
    EXPECT_EQ(map.GetCount(), expected.size());

    Tsl::CMap<int, int> other;
    other.SetAt(1, 1);
    // An iterator belongs to its own map, and another map refuses it.
    ExpectInternalError([&] { map.RemoveAt(other.begin()); });
    ExpectInternalError([&] { (void)*map.end(); });
    ExpectInternalError([&] { ++other.end(); });
}

TEST(CMap, SetsLooksUpAndReleasesValues)
{
    {
        Tsl::CMap<Tsl::CString, CLive> map;
        map.SetAt("Type", CLive(1));
        map.SetAt("Subtype", CLive(2));
        map.SetAt("Type", CLive(3));
        EXPECT_EQ(map.GetCount(), 2u);
        // Setting a key again replaces its value, so two live values remain after three calls.
        EXPECT_EQ(CLive::s_live, 2);
        EXPECT_EQ(map["Type"].GetValue(), 3);
        EXPECT_EQ(map["Absent"].GetValue(), 0); // [] stores a default value
        EXPECT_EQ(map.GetCount(), 3u);

        CLive out(9);
        // A failed lookup leaves the output value as it was.
        EXPECT_FALSE(map.Lookup("Other", out));
        EXPECT_EQ(out.GetValue(), 9);
        EXPECT_TRUE(map.Lookup("Subtype", out));
        EXPECT_EQ(out.GetValue(), 2);

        EXPECT_TRUE(map.RemoveKey("Absent"));
        // Two values in the map and the local out make three.
        EXPECT_EQ(CLive::s_live, 3);
        Tsl::CMap<Tsl::CString, CLive> moved(std::move(map));
        EXPECT_TRUE(map.IsEmpty());
        EXPECT_EQ(moved.GetCount(), 2u);
        map = moved;
        // Two values in each of the maps, and out.
        EXPECT_EQ(CLive::s_live, 5);
        moved.RemoveAll();
        EXPECT_EQ(CLive::s_live, 3);
        // RemoveAll leaves the table at its starting size, ready for new entries.
        EXPECT_EQ(moved.GetHashTableSize(), 31u);
    }
    EXPECT_EQ(CLive::s_live, 0);
}

TEST(CMap, TakesKeysWithTheirOwnHashOrHasher)
{
    Tsl::CMap<UserKeys::CGlyphKey, int> glyphs;
    // The keys share their text and differ only in the glyph, so both fields have to count in the
    // comparison.
    glyphs.SetAt({u"fi", 12}, 1);
    glyphs.SetAt({u"fi", 13}, 2);
    EXPECT_EQ(*glyphs.Lookup({u"fi", 13}), 2);
    EXPECT_EQ(glyphs.Lookup({u"fl", 12}), nullptr);

    // Every key in one chain: placement by hash alone would fail here.
    struct CConstantHasher {
        std::uint32_t operator()(int) const { return 7; }
    };
    Tsl::CMap<int, std::string, CConstantHasher> chained;
    for (int key = 0; key < 100; ++key)
        chained.SetAt(key, std::to_string(key));
    // Takes an entry from the middle of the one chain; those behind it must stay reachable.
    EXPECT_TRUE(chained.RemoveKey(50));
    for (int key = 0; key < 100; ++key)
        EXPECT_EQ(chained.Contains(key), key != 50) << key;
    EXPECT_EQ(*chained.Lookup(99), "99");
}

TEST(CMap, GivesItsMemoryBackToTheManagerItWasMadeWith)
{
    CCountingMemoryManager counter;
    {
        Tsl::CMemoryManagerSwitcher switcher(counter);
        Tsl::CMap<int, int> map;
        EXPECT_EQ(counter.GetAllocations(), 0); // nothing until the first entry
        for (int key = 0; key < 1000; ++key)
            map.SetAt(key, key);
        EXPECT_GT(counter.GetLiveBlocks(), 0);
        for (int key = 0; key < 1000; ++key)
            map.RemoveKey(key);
        // The one block left is the slot table, which is returned when the map is destroyed.
        EXPECT_EQ(counter.GetLiveBlocks(), 1); // the nodes went back; the table stays
    }
    EXPECT_EQ(counter.GetLiveBlocks(), 0);
}

TEST(CHashTable, HoldsEachKeyOnce)
{
    Tsl::CHashTable<std::int64_t> ids(31);
    EXPECT_TRUE(ids.Add(5));
    EXPECT_FALSE(ids.Add(5));
    // The halves fold to the same hash as for 5, so only comparing the keys tells the two apart.
    EXPECT_TRUE(ids.Add(std::int64_t{5} << 32));
    EXPECT_EQ(ids.GetCount(), 2u);
    EXPECT_TRUE(ids.Contains(5));
    EXPECT_TRUE(ids.Remove(5));
    EXPECT_FALSE(ids.Remove(5));
    EXPECT_FALSE(ids.Contains(5));

    for (std::int64_t id = 0; id < 500; ++id)
        ids.Add(id * 1000003);
    // The 500 new ids and the one left from above make 501 entries, which fit the size of 557
    // reached on the way up from 31.
    EXPECT_EQ(ids.GetHashTableSize(), 557u);
    std::vector<std::int64_t> seen(ids.begin(), ids.end());
    EXPECT_EQ(seen.size(), ids.GetCount());
    std::vector<std::int64_t> again(ids.begin(), ids.end());
    EXPECT_EQ(seen, again);
    for (std::int64_t id = 0; id < 500; ++id)
        EXPECT_TRUE(ids.Contains(id * 1000003)) << id;

    ids.RemoveAll();
    EXPECT_TRUE(ids.IsEmpty());
    EXPECT_EQ(ids.begin(), ids.end());
}

} // namespace
