/*
 * Checks newly made GUIDs and their text: a batch is tested for version, variant and repeats, one
 * fixed GUID pins the exact text, and a random one is checked character by character.
 */
#include "Objects/Guid.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

constexpr int GuidCount = 1000;
// 32 hex digits, 4 hyphens and 2 braces make 38.
constexpr std::size_t GuidTextLength = 38;

bool IsUpperHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

TEST(Guid, NewGuidsAreRandomVersionFour)
{
    std::set<std::u16string> seen;
    const Tsl::GUID zero{};
    for (int i = 0; i < GuidCount; ++i) {
        const Tsl::GUID guid = Quillon::CreateNewGuid();
        EXPECT_FALSE(guid == zero);
        // The version is the top four bits of Data3 and the variant the top two of Data4[0]:
        // 0x4ABC gives 4, and 0x9F gives 2 (binary 10).
        EXPECT_EQ(guid.Data3 >> 12, 4) << "version";
        EXPECT_EQ(guid.Data4[0] >> 6, 2) << "variant";
        EXPECT_TRUE(seen.insert(Quillon::GuidToUnicodeString(guid).Std()).second) << "repeated GUID";
    }
}

TEST(Guid, TextHasTheRegistryForm)
{
    const Tsl::GUID guid{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    EXPECT_EQ(Quillon::GuidToUnicodeString(guid).Std(), u"{0123ABCD-4567-89EF-FEDC-BA9876543210}");

    const std::u16string text = Quillon::GuidToUnicodeString(Quillon::CreateNewGuid()).Std();
    ASSERT_EQ(text.size(), GuidTextLength);
    // After the brace at 0 come groups of 8, 4, 4, 4 and 12 digits, which puts the hyphens at 9,
    // 14, 19 and 24.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 0)
            EXPECT_EQ(text[i], u'{');
        else if (i == GuidTextLength - 1)
            EXPECT_EQ(text[i], u'}');
        else if (i == 9 || i == 14 || i == 19 || i == 24)
            EXPECT_EQ(text[i], u'-');
        else
            EXPECT_TRUE(IsUpperHexDigit(text[i])) << "at " << i;
    }
}

} // namespace
