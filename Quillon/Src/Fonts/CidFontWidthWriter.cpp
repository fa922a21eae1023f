/*
 * Gathers one measured record per CID and turns the records into the width entries of a CIDFont
 * dictionary. The AddWidth calls come first, in any CID order. Write then sorts the records, takes
 * the width that covers the most CIDs as the default, joins the others into ranges and only after
 * that touches the dictionary. A vertical font keeps a second list, which takes the same path with
 * the vertical advance and the position vector.
 */
#include "Fonts/CidFontWidthWriter.h"

#include "Fonts/DescendantFontObject.h"
#include "Fonts/IFont.h"
#include "Fonts/PdfFontImpl.h"
#include "Tsl/Exception.h"
#include "Typified.CIDFontDict.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

CCidFontWidthWriter::CCidFontWidthWriter(AT::ICIDFontDict* dictionary, Fonts::IFont* font, bool vertical)
    : m_dictionary(dictionary), m_font(font), m_isVertical(vertical)
{
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    TSL_CHECK_INTERNAL(font != nullptr);
}

CCidFontWidthWriter::~CCidFontWidthWriter() = default;

std::int32_t CCidFontWidthWriter::Scale(std::int32_t value, std::int32_t unitsPerEm)
{
    if (unitsPerEm <= 0)
        unitsPerEm = 1000;
    // With 2048 units per em, an advance of 1229 gives 600.1 and is returned as 600.
    const float scaled = static_cast<float>(value) * 1000.0f / static_cast<float>(unitsPerEm);
    const double rounded = std::round(static_cast<double>(scaled));
    // The limits are tested on the double, before the cast: converting a floating value outside
    // the range of the integer type is undefined in C++. Larger results are clamped.
    if (rounded >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

void CCidFontWidthWriter::AddWidth(std::int32_t cid, std::int32_t glyph)
{
    TSL_CHECK_INTERNAL(glyph >= 0);
    // The CID is noted before its glyph is measured, so HasCID is true even for a CID that gets no
    // record, and each list holds at most one record per CID.
    if (!m_cidsAdded.insert(cid).second)
        return;
    Fonts::CGlyphMetrics metrics;
    if (!CPdfFontImpl::GetGlyphMetricsSafe(*m_font, glyph, metrics))
        return;
    const std::int32_t upem = metrics.unitsPerEm;
    CWidthRecord horizontal;
    horizontal.First = horizontal.Last = cid;
    horizontal.Width = Scale(metrics.horizontalAdvance, upem);
    m_horizontalRecords.Add(horizontal);
    if (!m_isVertical)
        return;
    CWidthRecord vertical;
    vertical.First = vertical.Last = cid;
    vertical.Width = Scale(metrics.verticalAdvance, upem);
    // The vector is the difference of the two bearings: at 1000 units per em, bearings x of 50 and
    // -450 give Vx 500, and bearings y of 700 and 180 give Vy 880.
    vertical.Vx = Scale(metrics.horizontalBearing.x - metrics.verticalBearing.x, upem);
    vertical.Vy = Scale(metrics.horizontalBearing.y + metrics.verticalBearing.y, upem);
    vertical.HorizontalWidth = horizontal.Width;
    m_verticalRecords.Add(vertical);
}

void CCidFontWidthWriter::FindMostFrequentWidth(const Tsl::CArray<CWidthRecord>& records, std::int32_t& width,
                                                std::int32_t& vy)
{
    width = 0;
    vy = 0;
    // Sorting a copy puts equal (width, vy) pairs side by side and leaves the caller's records in
    // CID order, which CompressRanges needs afterwards.
    Tsl::CArray<CWidthRecord> sorted = records;
    std::sort(sorted.begin(), sorted.end(), [](const CWidthRecord& a, const CWidthRecord& b) {
        return a.Width != b.Width ? a.Width < b.Width : a.Vy < b.Vy;
    });
    std::int64_t bestWeight = 0;
    const std::size_t count = sorted.GetSize();
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i;
        std::int64_t weight = 0;
        while (j < count && sorted[j].Width == sorted[i].Width && sorted[j].Vy == sorted[i].Vy) {
            // A record weighs as many CIDs as it covers, so 10 to 14 counts 5; a reversed range
            // counts 1. The subtraction is done in 64 bits because it could overflow in 32.
            weight += std::max<std::int64_t>(1, static_cast<std::int64_t>(sorted[j].Last) - sorted[j].First + 1);
            ++j;
        }
        // Groups come in ascending order, so the strict comparison leaves a tie with the smaller
        // pair.
        if (weight > bestWeight) {
            bestWeight = weight;
            width = sorted[i].Width;
            vy = sorted[i].Vy;
        }
        i = j;
    }
}

Tsl::CArray<CCidFontWidthWriter::CWidthRecord>
CCidFontWidthWriter::CompressRanges(const Tsl::CArray<CWidthRecord>& records, std::int32_t width, std::int32_t vy)
{
    Tsl::CArray<CWidthRecord> compressed;
    for (const CWidthRecord& record : records) {
        // The default stands for an entry of its width and vy whose vx is the
        // one a reader takes without an entry, half the horizontal width (0
        // for a horizontal entry, which has no vx).
        if (record.Width == width && record.Vy == vy && 2 * record.Vx == record.HorizontalWidth)
            continue;
        // With default 500, CIDs 5, 6 and 7 of widths 600, 600 and 500 become the one record 5 to
        // 6. A dropped default CID leaves a gap that also ends the range.
        if (compressed.GetSize() != 0) {
            CWidthRecord& last = compressed[compressed.GetSize() - 1];
            // A range gives its CIDs one position vector.
            if (static_cast<std::int64_t>(record.First) == static_cast<std::int64_t>(last.Last) + 1 &&
                record.Width == last.Width && record.Vx == last.Vx && record.Vy == last.Vy) {
                last.Last = record.Last;
                continue;
            }
        }
        compressed.Add(record);
    }
    return compressed;
}

void CCidFontWidthWriter::Write()
{
    const auto byFirst = [](const CWidthRecord& a, const CWidthRecord& b) { return a.First < b.First; };
    // CompressRanges compares a record only with the last one kept, so unsorted CIDs would not
    // join.
    std::sort(m_horizontalRecords.begin(), m_horizontalRecords.end(), byFirst);
    // The records stay as added (sorted): a write that fails, or is made again,
    // writes the same values from them.
    std::int32_t width = 0;
    // Horizontal records leave Vy at 0, so this stays 0 and only the width decides.
    std::int32_t unusedVy = 0;
    FindMostFrequentWidth(m_horizontalRecords, width, unusedVy);
    const Tsl::CArray<CWidthRecord> horizontal = CompressRanges(m_horizontalRecords, width, unusedVy);

    std::int32_t advance = 0;
    std::int32_t vy = 0;
    Tsl::CArray<CWidthRecord> vertical;
    if (m_isVertical) {
        std::sort(m_verticalRecords.begin(), m_verticalRecords.end(), byFirst);
        FindMostFrequentWidth(m_verticalRecords, advance, vy);
        vertical = CompressRanges(m_verticalRecords, advance, vy);
    }

    // Everything is known: only now the dictionary changes.
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant =
        Quillon::CDescendantFontObject::Create(m_dictionary.Get());
    descendant->SetDW(width);
    descendant->WriteW(horizontal);
    if (m_isVertical) {
        descendant->SetDW2(vy, advance);
        descendant->WriteW2(vertical);
    }
}

} // namespace PdfFonts
