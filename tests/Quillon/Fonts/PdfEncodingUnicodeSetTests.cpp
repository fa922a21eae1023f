/*
 * Tests the per-encoding character sets: which Unicode characters each encoding id covers, which
 * CID each one maps to, and which registry, ordering and supplement stand behind the id. All sets
 * come from one process-wide storage, so the tests share the loaded sets, and a set asked for
 * twice is the same object. The suite points XDG_CACHE_HOME at a temporary folder before the first
 * test and puts the old value back after the last one. Most tests reach a set through the
 * fixture's Set helper, while the storage test calls the storage directly.
 */
#include "Fonts/PdfEncodingUnicodeSet.h"

#include "ErrorTestSupport.h"

#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using PdfFonts::CPdfEncodingUnicodeSet;
using PdfFonts::CPdfEncodingUnicodeSetStorage;

// The process-wide CMap cache writes under a folder of the suite's own,
// removed when the suite ends.
class EncodingUnicodeSet : public ::testing::Test {
protected:
    // A function-local static, because the suite's set-up and tear-down are static and have no
    // fixture object to keep the path in.
    static std::filesystem::path& Root()
    {
        static std::filesystem::path root;
        return root;
    }
    static void SetUpTestSuite()
    {
        // A writable array, not a pointer to a literal, since mkdtemp writes the chosen name over
        // the X characters in place.
        char pattern[] = "/tmp/quillon-encoding-sets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Root() = pattern;
        const char* previous = std::getenv("XDG_CACHE_HOME");
        // Copied into a string at once, because the setenv below may invalidate the pointer from
        // getenv. An empty optional means the variable was not set, which differs from set but
        // empty.
        SavedCache() = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_CACHE_HOME", Root().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        if (SavedCache())
            setenv("XDG_CACHE_HOME", SavedCache()->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the suite.
        std::filesystem::remove_all(Root(), ignored);
    }
    static std::optional<std::string>& SavedCache()
    {
        static std::optional<std::string> saved;
        return saved;
    }
    // For ids that have a set; the tests pass ids from 2 to 9. Ids 0 and 1 yield null, and -1 and
    // 10 raise an internal error.
    static CPdfEncodingUnicodeSet& Set(std::int32_t id)
    {
        CPdfEncodingUnicodeSet* set = CPdfEncodingUnicodeSetStorage::GetInstance()->GetUnicodeSet(id);
        EXPECT_NE(set, nullptr);
        return *set;
    }
};

TEST_F(EncodingUnicodeSet, TheStorageIsOnePerProcessAndKeepsItsSets)
{
    const auto storage = CPdfEncodingUnicodeSetStorage::GetInstance();
    const auto byName = Tsl::CreateObject(PdfFonts::EncodingUnicodeSetStorageClassName);
    // Creating the class by name must give the existing object: a second instance would pass the
    // cast but have another address.
    EXPECT_EQ(dynamic_cast<CPdfEncodingUnicodeSetStorage*>(byName.Get()), storage.Get());
    EXPECT_EQ(storage->GetUnicodeSet(0), nullptr);
    EXPECT_EQ(storage->GetUnicodeSet(1), nullptr);
    EXPECT_EQ(storage->GetUnicodeSet(3), storage->GetUnicodeSet(3));
    ErrorTest::ExpectInternalError([&] { storage->GetUnicodeSet(-1); });
    ErrorTest::ExpectInternalError([&] { storage->GetUnicodeSet(10); });
}

TEST_F(EncodingUnicodeSet, NamesItsCollection)
{
    struct CCase {
        std::int32_t id;
        const char* registry;
        const char* ordering;
        std::int32_t supplement;
    };
    // Ids 3 and 4 share the GB1 ordering and differ only in supplement, 2 against 4.
    const CCase cases[] = {{2, "Adobe", "Identity", 0}, {3, "Adobe", "GB1", 2},    {4, "Adobe", "GB1", 4},
                           {5, "Adobe", "CNS1", 0},     {8, "Adobe", "Japan1", 4}, {9, "Adobe", "Korea1", 1}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.id);
        const CPdfEncodingUnicodeSet& set = Set(c.id);
        EXPECT_EQ(set.GetEncodingId(), c.id);
        EXPECT_EQ(set.GetRegistry().Std(), c.registry);
        EXPECT_EQ(set.GetOrdering().Std(), c.ordering);
        EXPECT_EQ(set.GetSupplement(), c.supplement);
    }
}

TEST_F(EncodingUnicodeSet, CollectionsShowTheirScripts)
{
    // Kana, kanji, hanzi and hangul are showable, with the CIDs of the UCS2 CMaps.
    struct CCase {
        std::int32_t id;
        char16_t character;
        std::int32_t cid;
    };
    // A cid of -2 means the exact number is not pinned and only has to be positive. It cannot be
    // -1, which the lookup returns for a character without a CID.
    const CCase cases[] = {
        {7, u'\u3042', 843},  {7, u'\u30A2', -2}, {7, u'\u65E5', 3284}, {3, u'\u4E2D', 4559},
        {4, u'\u4E2D', 4559}, {9, u'\uAC00', 1086}, {5, u'\u4E2D', -2},
    };
    for (const CCase& c : cases) {
        // The id goes out before std::hex and so stays decimal. The cast makes the character print
        // as a number.
        SCOPED_TRACE(testing::Message() << c.id << " U+" << std::hex << static_cast<int>(c.character));
        const CPdfEncodingUnicodeSet& set = Set(c.id);
        EXPECT_TRUE(set.GetCharacters().Contains(c.character));
        const std::int32_t cid = set.GetCIDForCharacter(c.character, false);
        if (c.cid != -2) {
            EXPECT_EQ(cid, c.cid);
        }
        EXPECT_GT(cid, 0);
        EXPECT_GT(set.GetCIDForCharacter(c.character, true), 0);
    }
    EXPECT_GT(Set(7).GetCharacters().GetCount(), 6000u);
    EXPECT_EQ(Set(7).GetCIDForCharacter(u'\u0001', false), -1);
    EXPECT_FALSE(Set(7).GetCharacters().Contains(u'\u0001'));
}

TEST_F(EncodingUnicodeSet, ALaterSupplementShowsMore)
{
    // The euro sign is CID 22353 of GB1, defined from supplement 4 on.
    EXPECT_FALSE(Set(3).GetCharacters().Contains(u'\u20AC'));
    EXPECT_TRUE(Set(4).GetCharacters().Contains(u'\u20AC'));
    EXPECT_GT(Set(4).GetCharacters().GetCount(), Set(3).GetCharacters().GetCount());
    // The supplement limits GetCharacters but not the lookup: set 3 leaves the euro sign out of
    // its characters and still gives the same CID as set 4.
    EXPECT_EQ(Set(3).GetCIDForCharacter(u'\u20AC', false), Set(4).GetCIDForCharacter(u'\u20AC', false));
}

TEST_F(EncodingUnicodeSet, IdentityShowsEveryCode)
{
    const CPdfEncodingUnicodeSet& set = Set(2);
    EXPECT_TRUE(set.GetCharacters().Contains(u'A'));
    // The code is its own CID here: u'A' is 0x41 and comes back as 0x41, whichever flag is passed.
    EXPECT_EQ(set.GetCIDForCharacter(u'A', false), 0x41);
    EXPECT_EQ(set.GetCIDForCharacter(u'A', true), 0x41);
}

} // namespace
