#include "Base/PdfCompactBytes.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

using Quillon::CPdfCompactBytes;

TEST(CompactBytes, ASoughtKeyMatchesTheBytesHoweverTheyWereMade)
{
    // Bytes made whole, grown a byte at a time, cut down from longer (inside
    // and from outside) and moved: each matches the same bytes sought, and no
    // others.
    const std::string text = "MediaBoxCropBoxBleedBox";
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const std::string bytes = text.substr(0, length);
        CPdfCompactBytes whole(bytes.data(), bytes.size());
        CPdfCompactBytes grown;
        for (char c : bytes)
            grown.Add(static_cast<std::uint8_t>(c));
        CPdfCompactBytes cut(text.data(), text.size());
        cut.SetSize(length);
        CPdfCompactBytes cutInside(text.data(), 15);
        cutInside.SetSize(length);
        CPdfCompactBytes moved(whole);
        CPdfCompactBytes target(std::move(moved));
        const CPdfCompactBytes::CSought sought(bytes.data(), bytes.size());
        const CPdfCompactBytes::CSought longer(text.data(), length + 1);
        const CPdfCompactBytes* const forms[] = {&whole, &grown, &cut, &target};
        for (const CPdfCompactBytes* form : forms) {
            EXPECT_TRUE(form->Equals(sought)) << length;
            EXPECT_FALSE(form->Equals(longer)) << length;
        }
        if (length <= 15) {
            EXPECT_TRUE(cutInside.Equals(sought)) << length;
        }
        const CPdfCompactBytes::CSought empty(nullptr, 0);
        EXPECT_TRUE(moved.Equals(empty)) << length; // NOLINT(bugprone-use-after-move): a moved-from form is empty
        EXPECT_EQ(whole.Equals(empty), length == 0) << length;
    }
}

} // namespace
