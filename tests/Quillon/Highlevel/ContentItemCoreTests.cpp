// The fields of an item found from its interface: the same as a dynamic_cast
// finds, for items of many classes met in turn (more classes than the few
// the lookup keeps), and none for a null item.
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelTextRuns.h"

#include <gtest/gtest.h>

#include <vector>

namespace HC = HighlevelContent;

namespace {

Tsl::CPtr<HC::IContentItem> Make(const char16_t* className)
{
    return Tsl::CreateObject<HC::IContentItem>(className);
}

} // namespace

TEST(ContentItemCore, TheFieldsOfItemsOfManyClassesAreThoseTheirClassHolds)
{
    const char16_t* const classes[] = {HC::GroupItemClassName,   HC::PictureItemClassName,
                                       HC::InlinePictureItemClassName, HC::ShadingItemClassName,
                                       HC::WatermarkItemClassName, HC::PlaceholderItemClassName,
                                       HC::TextRunClassName};
    std::vector<Tsl::CPtr<HC::IContentItem>> items;
    for (int round = 0; round < 3; ++round)
        for (const char16_t* name : classes)
            items.push_back(Make(name));
    // Met in turn, then in the reverse order, then each twice in a row.
    std::vector<HC::IContentItem*> order;
    for (const auto& item : items)
        order.push_back(item.Get());
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        order.push_back(it->Get());
    for (const auto& item : items) {
        order.push_back(item.Get());
        order.push_back(item.Get());
    }
    for (HC::IContentItem* item : order) {
        ASSERT_NE(item, nullptr);
        HC::CContentItemCore* expected = dynamic_cast<HC::CContentItemCore*>(item);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(HC::CoreOf(item), expected);
    }
    EXPECT_EQ(HC::CoreOf(nullptr), nullptr);
}
