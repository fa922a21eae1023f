/*
 * Splits text into runs of one direction, turns a run into glyphs, places them and maps between
 * characters and x positions, using Lexistra for direction and the glyphs creator for shaping.
 * Shape leaves a cluster map and visual attributes; Place reads the attributes back and makes
 * advances, and CPtoX and XtoCP combine those advances with the clusters. Fonts handed to these
 * methods must be CRenderingFont objects, which GetFont supplies from a cache. The helper objects
 * are created by registered class name, so registration has to come before layout, and
 * SetFontStorage before GetFont.
 */
#include "TextRenderingSupport/RenderingUniscribe.h"

#include "Fonts/IGlyphsCreator.h"
#include "Fonts/PdfFontClusterWriter.h"
#include "Fonts/PdfFontStorage.h"
#include "Lexistra/Lexistra.h"

#include <algorithm>

namespace Quillon {
namespace {

using namespace TextRendering;

// The bidirectional order object over Lexistra's levels and visual order.
class CBidiOrderHelper final : public TextLayout::IBidiOrderHelper {
public:
    void GetLevels(const Tsl::CUnicodeString& text, std::int32_t direction, Tsl::CArray<std::uint8_t>& levels) override
    {
        const std::vector<std::uint8_t> values = Lexistra::GetBidiLevels(text.Std(), direction);
        levels.RemoveAll();
        levels.Append(values.data(), values.size());
    }
    void GetVisualOrder(const Tsl::CArray<std::uint8_t>& levels, Tsl::CArray<std::int32_t>& order) override
    {
        const std::vector<std::uint8_t> values(levels.begin(), levels.end());
        const std::vector<std::int32_t> visual = Lexistra::GetVisualOrder(values);
        order.RemoveAll();
        order.Append(visual.data(), visual.size());
    }

private:
    ~CBidiOrderHelper() override = default;
};

// Works only once RegisterTextRenderingClasses has registered the class name. The helper keeps no
// state, so callers can take one for a single call and drop it.
Tsl::CPtr<TextLayout::IBidiOrderHelper> BidiHelper()
{
    return Tsl::CreateObject<TextLayout::IBidiOrderHelper>(TextLayout::BidiOrderHelperClassName);
}

Tsl::CPtr<Fonts::IGlyphsCreator> GlyphsCreator()
{
    return Tsl::CreateObject<Fonts::IGlyphsCreator>(Fonts::GlyphsCreatorClassName);
}

CRenderingFont& RenderingFontOf(IFont* font)
{
    // The engine hands fonts back through its own interface. A null font and a font of another
    // class both give null here and end in the internal error.
    auto* rendering = dynamic_cast<CRenderingFont*>(font);
    TSL_CHECK_INTERNAL(rendering != nullptr);
    return *rendering;
}

bool BreaksAfter(char16_t c) noexcept
{
    // The white space of IsWhite plus two visible or optional marks, 0xAD (the soft hyphen) and
    // 0xAC, after which a line may also break.
    return c == 0x20 || c == 0x09 || c == 0x0D || c == 0x0A || c == 0xAD || c == 0xAC;
}

bool IsWhite(char16_t c) noexcept
{
    return c == 0x20 || c == 0x09 || c == 0x0D || c == 0x0A;
}

// Shape stores the creator's justification class in the visual attributes with this, and
// CreatorClass turns it back for Place. A new class must be added to both, or it is lost between
// the two calls. An unknown class keeps the justification bits of `previous`; Shape passes 0, so
// it gets none.
std::uint16_t JustificationBits(std::int32_t creatorClass, std::uint16_t previous) noexcept
{
    switch (creatorClass) {
    case Fonts::GJ_NONE:
        return VA_JUSTIFY_NONE;
    case Fonts::GJ_CHARACTER:
        return VA_JUSTIFY_CHARACTER;
    case Fonts::GJ_ARABIC_BLANK:
        return VA_JUSTIFY_ARABIC_BLANK;
    case Fonts::GJ_BLANK:
        return VA_JUSTIFY_BLANK;
    default:
        return previous & VA_JUSTIFY_MASK;
    }
}

std::int32_t CreatorClass(std::uint16_t attributes) noexcept
{
    switch (attributes & VA_JUSTIFY_MASK) {
    case VA_JUSTIFY_ARABIC_BLANK:
        return Fonts::GJ_ARABIC_BLANK;
    case VA_JUSTIFY_CHARACTER:
        return Fonts::GJ_CHARACTER;
    case VA_JUSTIFY_BLANK:
        return Fonts::GJ_BLANK;
    default:
        return Fonts::GJ_NONE;
    }
}

} // namespace

std::uint32_t CRenderingFontKey::Hash() const noexcept
{
    // The width sits above the low ten bits, so sizes below 1024 do not overlap it: 1000 per mille
    // and size 240 give 0xFA0F0, then 0xFA0F000 after the shift. High bits that fall off and the
    // shortened font address only cause collisions, which the key's full comparison resolves.
    std::uint32_t hash = ((static_cast<std::uint32_t>(PerMille) << 10) ^ static_cast<std::uint32_t>(Size)) << 8;
    if (Vertical)
        hash ^= 0x80000000u;
    return hash ^ static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Font));
}

void CRenderingUniscribe::Itemize(const Tsl::CUnicodeString& text, Tsl::CArray<CScriptItem>& items,
                                  Tsl::CArray<std::uint8_t>& logicalAttributes, std::int32_t direction)
{
    const std::u16string& units = text.Std();
    Tsl::CArray<std::uint8_t> levels;
    BidiHelper()->GetLevels(text, direction, levels);
    // Levels are indexed by UTF-16 unit from here on, so there must be exactly one for each unit.
    TSL_CHECK_INTERNAL(levels.GetSize() == units.size());
    items.RemoveAll();
    for (std::size_t i = 0; i < units.size(); ++i) {
        // An item starts only where the level changes: levels 0 0 1 1 0 give items at 0, 2 and 4,
        // and the closing item at 5.
        if (i != 0 && levels[i] == levels[i - 1])
            continue;
        CScriptItem item;
        item.FirstCharacter = static_cast<std::int32_t>(i);
        // Odd levels run right to left; bit 10 carries that, and the state keeps the level itself
        // in its low five bits.
        item.Analysis = static_cast<std::uint16_t>((levels[i] & 1) << 10);
        item.State = static_cast<std::uint16_t>(levels[i] & 0x1F);
        items.Add(item);
    }
    // The closing item stands at the text length, so that the end of each run is the start of the
    // next item. Empty text gives this item alone.
    CScriptItem end;
    end.FirstCharacter = static_cast<std::int32_t>(units.size());
    items.Add(end);
    logicalAttributes.RemoveAll();
    logicalAttributes.SetSize(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint8_t bits = LA_CHARACTER_STOP;
        // The break flag goes on the character that would begin the new line, not on the space
        // before it: in "a b" it is set at 0 and 2.
        if (i == 0 || BreaksAfter(units[i - 1]))
            bits |= LA_SOFT_BREAK;
        if (IsWhite(units[i]))
            bits |= LA_WHITE_SPACE;
        if (!(Lexistra::IsLetter(units[i]) && !IsWhite(units[i])))
            bits |= LA_WORD_STOP;
        logicalAttributes[i] = bits;
    }
}

void CRenderingUniscribe::Layout(const Tsl::CArray<std::uint8_t>& levels, Tsl::CArray<std::int32_t>& visualPositions)
{
    Tsl::CArray<std::int32_t> order;
    BidiHelper()->GetVisualOrder(levels, order);
    visualPositions.RemoveAll();
    visualPositions.SetSize(order.GetSize());
    // Inverts the permutation: order[k] is the run shown at place k, while the result is indexed
    // by run. The order 2 0 1 gives the positions 1 2 0.
    for (std::size_t k = 0; k < order.GetSize(); ++k) {
        TSL_CHECK_INTERNAL(order[k] >= 0 && static_cast<std::size_t>(order[k]) < order.GetSize());
        visualPositions[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
    }
}

void CRenderingUniscribe::Shape(IFont* font, const Tsl::CUnicodeString& text, std::uint16_t analysis,
                                Tsl::CArray<std::uint16_t>& glyphs, Tsl::CArray<std::uint16_t>& visualAttributes,
                                Tsl::CArray<std::uint16_t>& clusters)
{
    CRenderingFont& rendering = RenderingFontOf(font);
    const bool rightToLeft = (analysis & AnalysisRightToLeft) != 0;
    Tsl::CArray<Fonts::CGlyphItem> items;
    GlyphsCreator()->CreateGlyphs(text, rendering.GetOutsideFont(), rendering.IsVertical(), items, rightToLeft);
    const std::size_t n = items.GetSize();
    const std::size_t length = text.Std().size();
    glyphs.RemoveAll();
    glyphs.SetSize(n);
    visualAttributes.RemoveAll();
    visualAttributes.SetSize(n);
    clusters.RemoveAll();
    clusters.SetSize(length);
    // Characters before the first item's first character are not reached by the cluster loop and
    // keep glyph 0, as do all of them when no glyphs are made.
    for (std::size_t i = 0; i < length; ++i)
        clusters[i] = 0;
    // Items are walked in text order, but a right-to-left run is written from the far end, so that
    // the output runs from left to right. Glyphs, attributes and clusters must all use this index
    // to stay in step.
    const auto outputIndex = [&](std::size_t k) { return rightToLeft ? n - 1 - k : k; };
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = outputIndex(k);
        glyphs[at] = items[k].glyph;
        visualAttributes[at] =
            static_cast<std::uint16_t>(VA_CLUSTER_START | JustificationBits(items[k].justification, 0));
    }
    // Clusters: items with the same first character; each character of a cluster maps to
    // the lowest output index of its glyphs.
    for (std::size_t k = 0; k < n;) {
        std::size_t next = k + 1;
        // With items starting at characters 0, 0 and 2 in a three-character text, the clusters are
        // 0 0 2 from left to right, and 1 1 0 from right to left, where the first two items land
        // on outputs 2 and 1.
        std::size_t lowest = outputIndex(k);
        while (next < n && items[next].firstCharacter == items[k].firstCharacter) {
            lowest = std::min(lowest, outputIndex(next));
            ++next;
        }
        const std::int64_t from =
            std::clamp<std::int64_t>(items[k].firstCharacter, 0, static_cast<std::int64_t>(length));
        // The lower bound `from` makes the range empty when an item's first character steps
        // backwards, and the last cluster takes the rest of the text.
        const std::int64_t to =
            next < n ? std::clamp<std::int64_t>(items[next].firstCharacter, from, static_cast<std::int64_t>(length))
                     : static_cast<std::int64_t>(length);
        for (std::int64_t i = from; i < to; ++i)
            clusters[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(lowest);
        k = next;
    }
}

void CRenderingUniscribe::GetGlyphABCWidth(IFont* font, std::uint16_t glyph, CABCWidths& widths)
{
    CRenderingFont& rendering = RenderingFontOf(font);
    Fonts::CGlyphMetrics metrics;
    metrics.unitsPerEm = 1;
    rendering.GetOutsideFont().GetGlyphMetrics(glyph, metrics);
    const CExactScale& scale = rendering.GetWidthScale();
    if (!rendering.IsVertical()) {
        widths.a = scale.Apply(metrics.horizontalBearing.x);
        widths.b = scale.Apply(metrics.boxSize.cx);
        // The third width is what remains of the rounded advance, so the three always add up to
        // it. At scale 1/2, bearing 1, box 5 and advance 7 give 1, 3 and 0, together 4. It is
        // negative when the box reaches past the advance.
        widths.c = scale.Apply(metrics.horizontalAdvance) - widths.a - widths.b;
    } else {
        // Vertical glyphs use the width scale too, because it measures along the line in either
        // mode.
        widths.a = scale.Apply(metrics.verticalBearing.y);
        widths.b = scale.Apply(metrics.boxSize.cy);
        widths.c = scale.Apply(metrics.verticalAdvance) - widths.a - widths.b;
    }
}

void CRenderingUniscribe::Place(IFont* font, std::int32_t, const Tsl::CArray<std::uint16_t>& glyphs,
                                const Tsl::CArray<std::uint16_t>& visualAttributes, Tsl::CArray<CGlyphOffset>& offsets,
                                Tsl::CArray<std::int32_t>& advances, CABCWidths& run)
{
    TSL_CHECK_INTERNAL(glyphs.GetSize() == visualAttributes.GetSize());
    CRenderingFont& rendering = RenderingFontOf(font);
    offsets.RemoveAll();
    advances.RemoveAll();
    run = CABCWidths();
    const std::size_t n = glyphs.GetSize();
    // The outputs are already cleared here. Going on would read glyphs[0] and index with n - 1,
    // which wraps for 0.
    if (n == 0)
        return;
    Tsl::CArray<Fonts::CGlyphItem> items;
    for (std::size_t k = 0; k < n; ++k) {
        Fonts::CGlyphItem item;
        item.glyph = glyphs[k];
        // Place is not given the text, so the items carry no character index; only the glyph,
        // justification class and zero-width flag are rebuilt from the attributes.
        item.firstCharacter = -1;
        item.justification = CreatorClass(visualAttributes[k]);
        item.zeroWidth = (visualAttributes[k] & VA_ZERO_WIDTH) ? 1 : 0;
        items.Add(item);
    }
    Tsl::CArray<Fonts::CGlyphPosition> positions;
    GlyphsCreator()->PlaceGlyphs(rendering.GetOutsideFont(), rendering.IsVertical(), items, positions);
    TSL_CHECK_INTERNAL(positions.GetSize() == n);
    CABCWidths first, last;
    GetGlyphABCWidth(font, glyphs[0], first);
    GetGlyphABCWidth(font, glyphs[n - 1], last);
    const CExactScale& widthScale = rendering.GetWidthScale();
    const CExactScale& heightScale = rendering.GetHeightScale();
    const std::int64_t lastAdvance = static_cast<std::int64_t>(last.a) + last.b + last.c;
    // The run ends at the last glyph's scaled position plus its advance, and the middle width is
    // derived from that end so that the widths of the run add up to it.
    const std::int64_t end = widthScale.Apply(positions[n - 1].position) + lastAdvance;
    run.a = first.a;
    run.c = last.c;
    run.b = static_cast<std::int32_t>(std::clamp<std::int64_t>(end - run.a - run.c, INT32_MIN, INT32_MAX));
    advances.SetSize(n);
    std::int64_t next = end;
    // Advances are differences of rounded positions, taken from the end backwards, so rounding
    // errors do not pile up. At scale 1/2, positions 0, 5 and 10 become 0, 3 and 5; with a last
    // advance of 5 the end is 8 and the advances are 3, 2 and 3. Rounding 2.5 each time would give
    // 9.
    for (std::size_t k = n; k-- > 0;) {
        const std::int64_t p = widthScale.Apply(positions[k].position);
        // A font whose placed glyphs step backwards gives no negative advance.
        advances[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(next - p, 0, INT32_MAX));
        next = p;
    }
    offsets.SetSize(n);
    for (std::size_t k = 0; k < n; ++k) {
        offsets[k].du = widthScale.Apply(positions[k].dx);
        offsets[k].dv = heightScale.Apply(positions[k].dy);
    }
}

std::int32_t CRenderingUniscribe::CPtoX(std::int32_t position, bool, const Tsl::CArray<std::uint16_t>& clusters,
                                        std::int32_t, const Tsl::CArray<std::int32_t>& advances, std::uint16_t analysis)
{
    if (clusters.IsEmpty())
        return 0;
    const std::size_t at = static_cast<std::size_t>(
        std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(clusters.GetSize()) - 1));
    std::size_t glyph = clusters[at];
    // From right to left a caret stands at the right edge of its character, which is the left edge
    // of the cluster before it in the text. Clusters 2 1 0 with advances 10, 20 and 30 put
    // position 1 at 30, the sum before glyph 2.
    if ((analysis & AnalysisRightToLeft) && at > 0) {
        for (std::size_t i = at; i-- > 0;)
            if (clusters[i] != clusters[at]) {
                glyph = clusters[i];
                break;
            }
    }
    std::int64_t x = 0;
    // A position inside a cluster gets the x of the cluster's start: clusters 0 0 2 with advances
    // 5, 6 and 7 give 0 for position 1 and 11 for position 2.
    for (std::size_t k = 0; k < glyph && k < advances.GetSize(); ++k)
        x += advances[k];
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
}

std::int32_t CRenderingUniscribe::XtoCP(std::int32_t x, bool, const Tsl::CArray<std::uint16_t>& clusters, std::int32_t,
                                        const Tsl::CArray<std::int32_t>& advances, std::uint16_t analysis)
{
    std::int64_t sum = 0;
    std::size_t added = 0;
    while (sum < x && added < advances.GetSize())
        sum += advances[added++];
    std::int64_t glyph = static_cast<std::int64_t>(added);
    // Passing x means that it lies inside the glyph added last; landing on it exactly selects the
    // next glyph. A negative x adds nothing, and the test on `glyph` keeps it at 0.
    if (sum > x && glyph > 0)
        --glyph;
    const std::int32_t count = static_cast<std::int32_t>(clusters.GetSize());
    for (std::int32_t i = 0; i < count; ++i) {
        // Cluster values fall along right-to-left text and rise otherwise, hence the opposite
        // comparisons. With clusters 2 1 0 and advances 10, 20 and 30, x = 15 hits glyph 1 and
        // returns 2, the position that CPtoX puts at that glyph's left edge, 10.
        if (analysis & AnalysisRightToLeft) {
            if (clusters[static_cast<std::size_t>(i)] < glyph)
                return i;
        } else if (clusters[static_cast<std::size_t>(i)] > glyph) {
            return std::max(0, i - 1);
        }
    }
    return count;
}

void CRenderingUniscribe::SetFontStorage(PdfFonts::IPdfFontStorage* storage, std::int32_t conformance)
{
    TSL_CHECK_INTERNAL(storage != nullptr);
    m_storage = storage;
    m_conformance = conformance;
}

CRenderingFont* CRenderingUniscribe::GetOrCreateFont(Fonts::IFont* font, std::int32_t size, std::int32_t perMille,
                                                     bool vertical)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    const CRenderingFontKey key{font, size, perMille, vertical};
    const auto found = m_cache.find(key);
    if (found != m_cache.end())
        return found->second;
    // The array owns the font and the map only points to it, so the font is added to the array
    // first. It also holds the outside font, whose address in the key therefore cannot pass to
    // another font while the entry exists.
    Tsl::CPtr<CRenderingFont> made(new CRenderingFont(font, size, perMille, vertical));
    m_fonts.Add(made);
    m_cache[key] = made.Get();
    return made.Get();
}

void CRenderingUniscribe::GetFont(Tsl::CPtr<IFont>& font, ITextStyle* style, std::int32_t position, bool vertical,
                                  std::int32_t, const CScale& scale)
{
    TSL_CHECK_INTERNAL(m_storage != nullptr);
    TSL_CHECK_INTERNAL(style != nullptr);
    // RoundRational would quietly return size 0 for such a denominator, so it is stopped here.
    TSL_CHECK_INTERNAL(scale.Denominator > 0);
    PdfFonts::CFontDescription description;
    description.FamilyName = style->GetFamilyName(position);
    description.Italic = style->IsItalic();
    description.Bold = style->IsBold(position);
    description.Vertical = vertical;
    description.Style = 0;
    PdfFonts::IPdfFontCluster* cluster = m_storage->FindOrCreateFontCluster(description, m_conformance != 0 ? 1 : 0);
    TSL_CHECK_INTERNAL(cluster != nullptr);
    // The size is scaled before the cache lookup, so the same style under two scales gives two
    // fonts: size 10 at 3/2 is stored as 15.
    const std::int32_t size =
        RoundRational(static_cast<__int128>(style->GetSize(position)) * scale.Numerator, scale.Denominator);
    CRenderingFont* made = GetOrCreateFont(cluster->GetPhysicalFont(), size, style->GetWidth(position), vertical);
    font = Tsl::CPtr<IFont>(made);
    TSL_CHECK_INTERNAL(font != nullptr);
}

void RegisterTextRenderingClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CRenderingUniscribe>(PdfRenderingUniscribeClassName, type);
    Tsl::RegisterClass<CBidiOrderHelper>(TextLayout::BidiOrderHelperClassName, type);
}

} // namespace Quillon
