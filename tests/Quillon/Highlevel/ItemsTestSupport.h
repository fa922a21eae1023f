// What the high-level tests read of items again and again: the kinds of a
// content's items in order, and an item's CTM as six numbers.
#pragma once

#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"

#include <cstdint>
#include <vector>

namespace HighlevelTests {

inline std::vector<std::int32_t> Kinds(HighlevelContent::IContent& content)
{
    std::vector<std::int32_t> kinds;
    for (std::int32_t i = 0; i < content.GetSize(); ++i)
        kinds.push_back(content.GetAt(i)->GetType());
    return kinds;
}

inline std::vector<double> Ctm(HighlevelContent::IContentItem& item)
{
    const double* m = item.GetGraphicState()->GetCTM();
    return std::vector<double>(m, m + 6);
}

} // namespace HighlevelTests
