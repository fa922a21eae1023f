// The readers of the whole-array classes written by hand (the glyph metrics
// and the encoding differences), beside those the schema gives: each element
// through the class's own getters.
#include "DictsWalkReaders.h"
#include "Typified/EncodingArray.h"
#include "Typified/GlyphMetricsArray.h"

namespace QuillonDicts {

using namespace Quillon::AutoTypified;

namespace {

// Nested metrics arrays deeper than this are left unread (the parser bounds
// the nesting of a file too).
constexpr int MaxMetricsDepth = 16;

void ReadMetrics(CWalkSink& sink, IGlyphMetricsArray& item, int depth)
{
    for (std::int32_t i = 0, n = item.GetCount(); i < n; ++i) {
        sink.ElementRead();
        switch (item.GetElementKindAt(i)) {
        case CGlyphMetricsArrayImpl::ElementInt:
            (void)item.GetIntAt(i);
            break;
        case CGlyphMetricsArrayImpl::ElementNumber:
            (void)item.GetNumberAt(i);
            break;
        case CGlyphMetricsArrayImpl::ElementArray:
            if (Tsl::CPtr<IGlyphMetricsArray> nested = item.GetArrayAt(i); nested && depth < MaxMetricsDepth)
                ReadMetrics(sink, *nested, depth + 1);
            break;
        default:
            break;
        }
    }
}

} // namespace

void ReadArrayGlyphMetricsArray(CWalkSink& sink, IGlyphMetricsArray& item)
{
    ReadMetrics(sink, item, 0);
}

void ReadArrayEncodingArray(CWalkSink& sink, IEncodingArray& item)
{
    for (std::int32_t i = 0, n = item.GetCount(); i < n; ++i) {
        sink.ElementRead();
        (void)item.GetNameAt(i);
        (void)item.GetIntAt(i);
    }
}

} // namespace QuillonDicts
