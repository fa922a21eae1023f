// Bidirectional levels and the visual order of runs, over ICU's ubidi.
#include "IcuLibrary.h"
#include "Lexistra/Lexistra.h"

#include <climits>
#include <memory>
#include <new>
#include <unicode/ubidi.h>

namespace Lexistra {
namespace {

// Lets unique_ptr close the ICU object on each way out, exceptions included.
struct CBidiDeleter {
    void operator()(UBiDi* bidi) const noexcept { Icu().ubidi_close(bidi); }
};

} // namespace

std::vector<std::uint8_t> GetBidiLevels(std::u16string_view text, int direction)
{
    std::vector<std::uint8_t> levels;
    // ICU takes lengths as int32_t, so longer text gives an empty result, like empty text.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX))
        return levels;
    std::unique_ptr<UBiDi, CBidiDeleter> bidi(Icu().ubidi_open());
    if (!bidi)
        throw std::bad_alloc();
    UErrorCode error = U_ZERO_ERROR;
    // UBIDI_DEFAULT_LTR takes the level from the first strong character and falls back to left to
    // right when there is none.
    const UBiDiLevel paragraph = direction == 0 ? 0 : direction == 1 ? 1 : UBIDI_DEFAULT_LTR;
    Icu().ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                        paragraph, nullptr, &error);
    const UBiDiLevel* values = U_SUCCESS(error) ? Icu().ubidi_getLevels(bidi.get(), &error) : nullptr;
    // Filled before the result is looked at, so a failure in ICU still gives one level per unit: 1
    // for a forced right-to-left paragraph, else 0.
    levels.assign(text.size(), paragraph == 1 ? 1 : 0);
    if (U_SUCCESS(error) && values)
        for (std::size_t i = 0; i < text.size(); ++i)
            levels[i] = values[i];
    return levels;
}

// Levels {0, 1, 1, 0} give the order {0, 2, 1, 3}: the two right-to-left runs swap places.
std::vector<std::int32_t> GetVisualOrder(const std::vector<std::uint8_t>& levels)
{
    std::vector<std::int32_t> order(levels.size());
    if (levels.empty() || levels.size() > static_cast<std::size_t>(INT32_MAX))
        return {};
    std::vector<UBiDiLevel> clamped(levels.begin(), levels.end());
    // ubidi_reorderVisual does nothing when it meets a level above this limit, which would leave
    // `order` all zeros.
    for (UBiDiLevel& level : clamped)
        if (level > UBIDI_MAX_EXPLICIT_LEVEL + 1)
            level = UBIDI_MAX_EXPLICIT_LEVEL + 1;
    Icu().ubidi_reorderVisual(clamped.data(), static_cast<int32_t>(clamped.size()), order.data());
    return order;
}

} // namespace Lexistra
