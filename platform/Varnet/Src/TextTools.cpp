// The text tools over the bidirectional algorithm of ICU (through Lexistra).
#include "TextTools.h"

#include "Lexistra/Lexistra.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Varnet {
namespace {

// Paragraph direction taken from the first strong character.
constexpr int DirectionFromText = 2;

bool IsHighSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The end of the cluster that starts at `start`: a surrogate pair as one character,
// and the non-spacing marks and joiners that follow it.
std::size_t ClusterEnd(std::u16string_view text, std::size_t start)
{
    // Moves by UTF-16 units and covers at least the first one, so a loop that steps from cluster
    // to cluster always gets forward.
    std::size_t end = start + 1;
    // The size test comes before text[end] is read: a high surrogate at the very end of the text
    // stays a cluster of one unit.
    if (IsHighSurrogate(text[start]) && end < text.size() && IsLowSurrogate(text[end]))
        ++end;
    while (end < text.size()) {
        const char16_t unit = text[end];
        const bool joiner = unit == 0x200C || unit == 0x200D;
        if (!joiner && (IsHighSurrogate(unit) || IsLowSurrogate(unit) || !Lexistra::IsNonSpacingMark(unit)))
            break;
        ++end;
    }
    return end;
}

} // namespace

void CTextTools::LayOutText(bool rightToLeft, const Tsl::CUnicodeString& text, Tsl::CArray<char16_t>& units,
                            Tsl::CArray<std::int32_t>& logical)
{
    units.RemoveAll();
    logical.RemoveAll();
    const std::u16string_view view(text.GetBuffer(), text.GetLength());
    if (view.empty())
        return;
    if (!rightToLeft) {
        for (std::size_t i = 0; i < view.size(); ++i) {
            units.Add(view[i]);
            logical.Add(static_cast<std::int32_t>(i));
        }
        return;
    }
    const std::vector<std::uint8_t> unitLevels = Lexistra::GetBidiLevels(view, DirectionFromText);
    std::vector<std::size_t> starts;
    std::vector<std::uint8_t> levels;
    // Ordering works on clusters, each with the level of its first unit. Reversing single units
    // would swap the halves of a surrogate pair and put marks before their base.
    for (std::size_t start = 0; start < view.size(); start = ClusterEnd(view, start)) {
        starts.push_back(start);
        levels.push_back(start < unitLevels.size() ? unitLevels[start] : 0);
    }
    // The closing entry lets cluster n run from starts[n] to starts[n + 1], the last one included.
    // Right-to-left letter, mark, letter gives starts 0, 2, 3; with the order 1, 0 `logical`
    // becomes 2, 0, 1.
    starts.push_back(view.size());
    const std::vector<std::int32_t> order = Lexistra::GetVisualOrder(levels);
    for (const std::int32_t cluster : order) {
        // The highest usable index is starts.size() - 2, because the closing entry starts no
        // cluster.
        if (cluster < 0 || static_cast<std::size_t>(cluster) + 1 >= starts.size())
            continue;
        for (std::size_t i = starts[cluster]; i < starts[cluster + 1]; ++i) {
            units.Add(view[i]);
            logical.Add(static_cast<std::int32_t>(i));
        }
    }
}

bool CTextTools::GetTextFlag(const Tsl::CUnicodeString& text)
{
    const std::u16string_view view(text.GetBuffer(), text.GetLength());
    // In the bidirectional algorithm odd levels run right to left, so the first odd one settles
    // the answer.
    for (const std::uint8_t level : Lexistra::GetBidiLevels(view, 0))
        if ((level & 1) != 0)
            return true;
    return false;
}

} // namespace Varnet
