/*
 * Turns the mixed arrays of font dictionaries into plain lists that can be searched without
 * touching the document again. Each reader goes once from left to right and lets the kind of an
 * element decide how it is used. ReadWidthRuns produces the runs that FindWidth later searches,
 * and their order must be kept, since it settles overlaps.
 */
#include "GlyphMetrics.h"

#include "TypifiedItem.h"

#include "Typified.CIDFontDict.h"
#include "Typified.Type0FontDict.h"

namespace Quillon::AutoTypified {

namespace {

// The element with a reference followed: the runs of a width array may be
// given through references, which the element getters do not follow.
Tsl::CPtr<CPdfValue> ResolvedAt(const IGlyphMetricsArray& widths, std::int32_t index)
{
    // A cast across from the interface to the base that reaches raw elements; an implementation
    // not built on CTypifiedArray makes it throw.
    const auto& own = dynamic_cast<const CTypifiedArray&>(widths);
    Tsl::CPtr<CPdfValue> resolved;
    own.ElementAt(index)->Resolve(resolved, own.GetObjectManager().GetDocument());
    return resolved;
}

bool IntegerAt(const IGlyphMetricsArray& widths, std::int32_t index, std::int64_t& value)
{
    // The bounds test must stay first: it stops the later calls from asking for an element past
    // the end.
    return index < widths.GetCount() && widths.GetElementKindAt(index) == CGlyphMetricsArrayImpl::ElementInt &&
           CTypifiedObjectManager::ReadInteger(ResolvedAt(widths, index).Get(), value);
}

bool NumberAt(const IGlyphMetricsArray& widths, std::int32_t index, double& value)
{
    return index < widths.GetCount() && CTypifiedObjectManager::ReadNumber(ResolvedAt(widths, index).Get(), value);
}

} // namespace

std::vector<TWidthRun> ReadWidthRuns(const IGlyphMetricsArray& widths)
{
    std::vector<TWidthRun> runs;
    const std::int32_t count = widths.GetCount();
    std::int32_t i = 0;
    // For example, [1 [500 600] 10 12 700] gives the runs 1-1 at 500, 2-2 at 600 and 10-12 at 700.
    while (i < count) {
        std::int64_t first = 0;
        if (!IntegerAt(widths, i, first)) {
            ++i;
            continue;
        }
        if (i + 1 >= count)
            break;
        if (widths.GetElementKindAt(i + 1) == CGlyphMetricsArrayImpl::ElementArray) {
            const Tsl::CPtr<const IGlyphMetricsArray> run = widths.GetArrayAt(i + 1);
            const std::int32_t size = run ? run->GetCount() : 0;
            for (std::int32_t k = 0; k < size && first >= 0; ++k) {
                double width = 0.0;
                // A width that is no number gives no run, but k still moves on, so the widths
                // after it keep their CIDs.
                if (NumberAt(*run, k, width))
                    runs.push_back({first + k, first + k, width});
            }
            i += 2;
            continue;
        }
        std::int64_t last = 0;
        double width = 0.0;
        if (i + 2 < count && IntegerAt(widths, i + 1, last) && NumberAt(widths, i + 2, width)) {
            if (first >= 0 && last >= first)
                runs.push_back({first, last, width});
            // A refused range is still passed over whole; otherwise its last CID or its width
            // could be taken for the start of a run.
            i += 3;
            continue;
        }
        ++i;
    }
    return runs;
}

bool FindWidth(const std::vector<TWidthRun>& runs, std::int64_t cid, double& width)
{
    bool found = false;
    // The search goes on after a match so that a later run overrides an earlier one. When nothing
    // matches, width is left untouched.
    for (const TWidthRun& run : runs) {
        if (cid >= run.first && cid <= run.last) {
            width = run.width;
            found = true;
        }
    }
    return found;
}

std::vector<TDifference> ReadDifferences(const IEncodingArray& differences)
{
    std::vector<TDifference> out;
    // The cursor starts at code 0: names before the first integer take 0, 1, ...
    std::int64_t code = 0;
    for (std::int32_t i = 0; i < differences.GetCount(); ++i) {
        switch (differences.GetElementKindAt(i)) {
        case CEncodingArrayImpl::ElementInt:
            code = differences.GetIntAt(i);
            break;
        case CEncodingArrayImpl::ElementName:
            if (code >= 0 && code <= 255)
                out.push_back({static_cast<std::int32_t>(code), differences.GetNameAt(i)});
            // The cursor stops at 256, so a long row of names cannot overflow it. After 254, three
            // names give codes 254 and 255, and the third is dropped.
            if (code <= 255)
                ++code;
            break;
        default:
            break;
        }
    }
    return out;
}

Tsl::CPtr<ICIDFontDict> GetDescendantFont(IType0FontDict& font)
{
    if (font.GetDescendantFontsCount() != 1)
        return nullptr;
    return font.GetDescendantFontsAt(0);
}

} // namespace Quillon::AutoTypified
