// Clip paths (graphics and text) and the clip region that lists them.
#include "Highlevel/ClipPathImpl.h"

#include "Fonts/FontCode.h"
#include "Highlevel/ContentBox.h"
#include "Highlevel/MatrixMath.h"
#include "Highlevel/VectorObjectRectCalculator.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace HighlevelContent {

namespace ClipMath {

// Copies exactly ElementCount numbers, so the caller's array must hold at least that many; a null
// pointer is an internal error.
Quillon::CPdfMatrix FromElements(const double* matrix)
{
    TSL_CHECK_INTERNAL(matrix != nullptr);
    Quillon::CPdfMatrix result;
    std::copy_n(matrix, Quillon::CPdfMatrix::ElementCount, result.Elements);
    return result;
}

// Folds the high and low halves of the bit pattern together, so the value counts exactly, with no
// tolerance.
std::uint32_t HashDouble(double value)
{
    // 0.0 and -0.0 compare equal but differ in the sign bit; both must give 0 to hash alike.
    if (value == 0.0)
        return 0;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return static_cast<std::uint32_t>(bits >> 32) ^ static_cast<std::uint32_t>(bits);
}

std::uint64_t QuantiseForKey(double value)
{
    // NaN payloads differ in their bits; one fixed pattern stands for them all.
    if (std::isnan(value))
        return 0x7FF8000000000001ULL;
    constexpr double Limit = 9.0e15; // beyond it the grid no longer tells values apart
    const double scaled = value * 64.0;
    // Tested before llround, whose result is unspecified for a value that does not fit its return
    // type. Infinities and huge values end here and keep only their sign.
    if (!(scaled > -Limit && scaled < Limit))
        return scaled > 0 ? 0x7FF0000000000001ULL : 0xFFF0000000000001ULL;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(scaled)));
}

// The running key enters both plain and shifted, so the order of the values matters: mixing a then
// b gives in general another key than b then a. The arithmetic is unsigned and wraps.
std::uint64_t MixKey(std::uint64_t key, std::uint64_t value)
{
    // One round of a 64-bit finaliser over the running key and the value.
    std::uint64_t x = key ^ (value + 0x9E3779B97F4A7C15ULL + (key << 6) + (key >> 2));
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    return x;
}

} // namespace ClipMath

namespace {

constexpr int ClipArchiveVersion = 0;

std::uint64_t MixMatrix(std::uint64_t key, const Quillon::CPdfMatrix& matrix)
{
    for (double element : matrix.Elements)
        key = ClipMath::MixKey(key, ClipMath::QuantiseForKey(element));
    return key;
}

// Corners run from left bottom through right bottom and right top to left top.
void SetQuad(Quillon::CPdfQuadrilateral& quad, const CContentBox& box)
{
    quad.P1 = {box.Left, box.Bottom};
    quad.P2 = {box.Right, box.Bottom};
    quad.P3 = {box.Right, box.Top};
    quad.P4 = {box.Left, box.Top};
}

} // namespace

// ---------------------------------------------------------------------------
// Graphics clip path

CGraphicsClipPath::~CGraphicsClipPath() = default;

// Goes from cheap to costly: kind, matrix, boxes, path, and marked content last. The tolerance
// covers the matrix and the path; the marked content is compared without it.
bool CGraphicsClipPath::IsEqual(const IClipPath* other, double tolerance) const
{
    if (!other || other->GetType() != ClipPathGraphics)
        return false;
    IGraphicsClipPath* g = const_cast<IClipPath*>(other)->AsGraphicsClipPath();
    TSL_CHECK_INTERNAL(g != nullptr);
    const double* otherMatrix = g->GetMatrix();
    for (int i = 0; i < Quillon::CPdfMatrix::ElementCount; ++i) {
        // Written as a negated "less than" so that a NaN difference counts as unequal. A
        // difference of exactly the tolerance is unequal too.
        if (!(std::fabs(m_matrix.Elements[i] - otherMatrix[i]) < tolerance))
            return false;
    }
    TSL_CHECK_INTERNAL(m_path);
    if (g == this)
        return true;
    // A long path is walked only when the boxes allow the paths to be equal.
    const auto* own = dynamic_cast<const CGraphicsClipPath*>(g);
    // The box test reads the other object's own path and cached measures, so another
    // implementation of the interface, or an object with no path, goes straight on to the full
    // comparison.
    if (own && own->m_path && !MayEqualByBox(*own, tolerance))
        return false;
    if (!m_path->IsEqual(g->GetPath(), tolerance))
        return false;
    TSL_CHECK_INTERNAL(m_markedContent);
    return m_markedContent->IsEqual(g->GetMarkedContentItems());
}

// Path and marked content must both be set, and both are cloned. The edit stamp is not carried
// over: the clone starts with its own.
Tsl::CPtr<IClipPath> CGraphicsClipPath::Clone() const
{
    TSL_CHECK_INTERNAL(m_path && m_markedContent);
    Tsl::CPtr<CGraphicsClipPath> clone(new CGraphicsClipPath());
    clone->m_path = m_path->Clone();
    clone->m_matrix = m_matrix;
    clone->m_markedContent = m_markedContent->Clone();
    // The cached values follow from the path, matrix and marked content just copied, so they hold
    // for the clone as well and spare it the work. A cache not yet filled stays unfilled.
    clone->m_rect = m_rect;
    clone->m_extent = m_extent;
    clone->m_hash = m_hash;
    clone->m_key = m_key;
    return Tsl::CPtr<IClipPath>(clone.Get());
}

// Computed on first use and kept. The reference points into the cache, so copy the rectangle if it
// must outlast a change to this object.
const Quillon::CPdfRect& CGraphicsClipPath::GetRect() const
{
    TSL_CHECK_INTERNAL(m_path);
    if (!m_rect)
        m_rect = CVectorObjectRectCalculator(m_path.Get(), m_matrix, 0.0).Calculate();
    return *m_rect;
}

// The largest absolute coordinate of the path's box before m_matrix is applied: a box from (-30,
// 5) to (20, 10) gives 30. Since the matrix plays no part, the value depends on the path alone.
double CGraphicsClipPath::GetExtent() const
{
    TSL_CHECK_INTERNAL(m_path);
    if (!m_extent) {
        const Quillon::CPdfRect own = CVectorObjectRectCalculator(m_path.Get(), IdentityMatrix, 0.0).Calculate();
        m_extent = std::max({std::fabs(own.Left), std::fabs(own.Top), std::fabs(own.Right), std::fabs(own.Bottom)});
    }
    return *m_extent;
}

// A quick refusal only: false means the paths cannot be equal, true means they still have to be
// compared. It counts on IsEqual having found the matrices within the tolerance first, which is
// why the norm of this object's matrix serves for both.
bool CGraphicsClipPath::MayEqualByBox(const CGraphicsClipPath& other, double tolerance) const
{
    // Paths equal within the tolerance have every coordinate (a rectangle's
    // corners: twice) and every matrix number within it, so that a point of
    // magnitude E on the page moves by less than 2t(2E + 1 + |a| + |b| + |c|
    // + |d|) and a bit; the boxes, bounded by the control polygons, move no
    // more than their points.
    const double extent = std::max(GetExtent(), other.GetExtent());
    double norm = 0.0;
    // Only the first four numbers multiply coordinates; the translation adds the same shift to
    // every point and does not enlarge a difference.
    for (int i = 0; i < 4; ++i)
        norm += std::fabs(m_matrix.Elements[i]);
    // With tolerance 0.01, extent 100 and the identity matrix (norm 2) the bound is 4 · 0.01 ·
    // (200 + 2 + 2) · 1.01, about 8.24: boxes with a side further apart than that rule equality
    // out. The last factor covers the products of two small differences.
    const double bound = 4.0 * tolerance * (2.0 * extent + 2.0 + norm) * (1.0 + tolerance);
    const Quillon::CPdfRect& a = GetRect();
    const Quillon::CPdfRect& b = other.GetRect();
    // A difference that is not a number decides nothing.
    const auto apart = [bound](double x, double y) { return std::fabs(x - y) > bound; };
    return !(apart(a.Left, b.Left) || apart(a.Top, b.Top) || apart(a.Right, b.Right) || apart(a.Bottom, b.Bottom));
}

// The quad is the upright box on the page, not the path's own box turned by the matrix.
// CContentBox lists its sides as left, bottom, right, top, unlike CPdfRect, which has the top
// second.
void CGraphicsClipPath::GetBoundingQuad(Quillon::CPdfQuadrilateral& quad) const
{
    const Quillon::CPdfRect& rect = GetRect();
    SetQuad(quad, CContentBox{rect.Left, rect.Bottom, rect.Right, rect.Top});
}

// The path's points stay as they are; the change goes into the matrix, with the given one as the
// right-hand factor. Forget has to follow, because the box, hash and key were derived from the old
// matrix.
void CGraphicsClipPath::Transform(const double* matrix)
{
    m_matrix = MatrixMath::Multiply(m_matrix, ClipMath::FromElements(matrix));
    Forget();
}

// Marked content takes no part, so paths that differ only in it share a hash code. Paths equal
// merely within a tolerance may hash apart, as the matrix goes in bit by bit.
std::int32_t CGraphicsClipPath::GetHashCode() const
{
    TSL_CHECK_INTERNAL(m_path);
    if (m_hash)
        return *m_hash;
    std::uint32_t matrixHash = 0;
    // XOR ignores the order of the elements and cancels equal pairs: for the scale matrix 2, 0, 0,
    // 2, 0, 0 the two 2s cancel and the zeros add nothing, leaving 0, the same as for the
    // identity.
    for (double element : m_matrix.Elements)
        matrixHash ^= ClipMath::HashDouble(element);
    m_hash = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_path->GetHashCode()) ^ (matrixHash << 8));
    return *m_hash;
}

// The painting code, the kinds of the items, the matrix and the box on the
// page: what tells apart paths whose hash codes cancel out (the same path
// under the scale matrices k·I, for one).
std::uint64_t CGraphicsClipPath::GetInterningKey() const
{
    TSL_CHECK_INTERNAL(m_path);
    if (m_key)
        return *m_key;
    std::uint64_t key = ClipMath::MixKey(ClipPathGraphics, static_cast<std::uint64_t>(m_path->GetPaintingOperator()));
    key = MixMatrix(key, m_matrix);
    const std::int32_t count = m_path->GetSize();
    // The coordinates of the items are not mixed in, only their number and kinds and, below, the
    // page box. Equal keys therefore do not prove equal paths; IsEqual has to decide.
    key = ClipMath::MixKey(key, static_cast<std::uint64_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Quillon::IPathConstructionItem* item = m_path->GetAt(i);
        // A null item gets all ones, so that it still takes its place in the sequence.
        key = ClipMath::MixKey(key, item ? static_cast<std::uint64_t>(item->GetPathItemType()) : ~0ULL);
    }
    const Quillon::CPdfRect& rect = GetRect();
    for (double side : {rect.Left, rect.Top, rect.Right, rect.Bottom})
        key = ClipMath::MixKey(key, ClipMath::QuantiseForKey(side));
    // Only the number of items counts, yet that is enough to make the key depend on the marked
    // content, so SetMarkedContentItems has to reset it.
    if (m_markedContent)
        key = ClipMath::MixKey(key, static_cast<std::uint64_t>(m_markedContent->GetSize()));
    m_key = key;
    return key;
}

// Keeps a clone, so later changes to the caller's list do not reach this path. Null clears the
// items, after which IsEqual on matching paths and Clone meet an internal error. Of the cached
// values only the key uses the items; box, extent and hash stay valid.
void CGraphicsClipPath::SetMarkedContentItems(const Tsl::CPtr<IMarkedContentItems>& items)
{
    m_markedContent = items ? items->Clone() : Tsl::CPtr<IMarkedContentItems>();
    m_key.reset();
    m_edits.Touch();
}

// Both branches must go through path, matrix and marked content in the same order after the
// version. When loading, Forget comes once path and matrix are replaced, since the cached values
// described the old ones.
void CGraphicsClipPath::Serialize(Tsl::CArchive& archive)
{
    int version = ClipArchiveVersion;
    archive.SerializeVersion(version, ClipArchiveVersion);
    if (archive.IsStoring()) {
        archive.WriteObject(m_path.Get());
        Quillon::SerializeMatrix(m_matrix, archive);
        archive.WriteObject(m_markedContent.Get());
    } else {
        m_path = archive.ReadObjectOf<Quillon::IPathConstruction>();
        Quillon::SerializeMatrix(m_matrix, archive);
        Forget();
        m_markedContent = archive.ReadObjectOf<IMarkedContentItems>();
    }
}

// ---------------------------------------------------------------------------
// Text clip path

CTextClipPath::~CTextClipPath() = default;

// For the operations that cannot do without runs. GetEditStamp and Serialize read m_runs directly
// and do not demand that it is set.
ITextRunsContainer& CTextClipPath::GetRunsChecked() const
{
    TSL_CHECK_INTERNAL(m_runs);
    return *m_runs;
}

// Keeps the container itself, not a clone as SetMarkedContentItems does: whoever else holds it
// sees what Transform does to the runs, and its edits show here.
void CTextClipPath::SetTextRuns(ITextRunsContainer* runs)
{
    m_runs = runs;
    m_edits.Touch();
}

// The newer of the path's own stamp and that of the runs, so that an edit made directly on the
// shared container is noticed too.
std::int64_t CTextClipPath::GetEditStamp() const noexcept
{
    return std::max(m_edits.Get(), Quillon::EditStampOf(m_runs.Get()));
}

std::int64_t CGraphicsClipPath::GetEditStamp() const noexcept
{
    return std::max({m_edits.Get(), Quillon::EditStampOf(m_path.Get()), Quillon::EditStampOf(m_markedContent.Get())});
}

// The newest stamp among the region and its paths: with 5 for the region and 9 and 7 for two paths
// the result is 9.
std::int64_t CClipRegionImpl::GetEditStamp() const noexcept
{
    std::int64_t stamp = m_edits.Get();
    for (std::size_t i = 0; i < m_paths.GetSize(); ++i)
        stamp = std::max(stamp, Quillon::EditStampOf(m_paths[i].Get()));
    return stamp;
}

// The tolerance is not used; the container's IsSameAs decides alone. A path is equal to itself
// even before its runs are set, as that test comes first.
bool CTextClipPath::IsEqual(const IClipPath* other, double /*tolerance*/) const
{
    if (!other || other->GetType() != ClipPathText)
        return false;
    ITextClipPath* t = const_cast<IClipPath*>(other)->AsTextClipPath();
    TSL_CHECK_INTERNAL(t != nullptr);
    if (t == this)
        return true;
    ITextRunsContainer* otherRuns = t->GetTextRuns();
    TSL_CHECK_INTERNAL(otherRuns != nullptr);
    return GetRunsChecked().IsSameAs(otherRuns);
}

// How deep the copy goes is up to the container's Clone. DuplicateClipRegion does not rely on it
// and copies text clips through an archive.
Tsl::CPtr<IClipPath> CTextClipPath::Clone() const
{
    Tsl::CPtr<CTextClipPath> clone(new CTextClipPath());
    clone->m_runs = GetRunsChecked().Clone();
    return Tsl::CPtr<IClipPath>(clone.Get());
}

// The upright box around the quads of all runs. With no runs it is the quad of a default
// CContentBox.
void CTextClipPath::GetBoundingQuad(Quillon::CPdfQuadrilateral& quad) const
{
    ITextRunsContainer& runs = GetRunsChecked();
    CContentBox box;
    const std::int32_t count = runs.GetSize();
    for (std::int32_t i = 0; i < count; ++i) {
        ITextRun* run = runs.GetAt(i);
        TSL_CHECK_INTERNAL(run != nullptr);
        box = CContentBox::Unite(box, CContentBox::Of(run->GetBoundingQuad()));
    }
    SetQuad(quad, box);
}

// A text clip has no matrix of its own, so the change is written into the graphic state of each
// run. Every run must have a state here, whereas GetInterningKey passes over a missing one.
void CTextClipPath::Transform(const double* matrix)
{
    ITextRunsContainer& runs = GetRunsChecked();
    m_edits.Touch();
    const Quillon::CPdfMatrix m = ClipMath::FromElements(matrix);
    const std::int32_t count = runs.GetSize();
    for (std::int32_t i = 0; i < count; ++i) {
        ITextRun* run = runs.GetAt(i);
        TSL_CHECK_INTERNAL(run != nullptr);
        IGraphicState* state = run->GetGraphicState();
        TSL_CHECK_INTERNAL(state != nullptr);
        const Quillon::CPdfMatrix product = MatrixMath::Multiply(ClipMath::FromElements(state->GetCTM()), m);
        state->SetCTM(product.Elements);
    }
}

// The codes and offsets of every glyph, in order, so that text clips of
// different text hash apart (matrices are left to the interning key).
std::int32_t CTextClipPath::GetHashCode() const
{
    // Nothing is cached: the runs can be edited from outside, and each call reads them as they
    // are.
    ITextRunsContainer& runs = GetRunsChecked();
    std::uint32_t hash = 0;
    const std::int32_t count = runs.GetSize();
    for (std::int32_t i = 0; i < count; ++i) {
        ITextRun* run = runs.GetAt(i);
        TSL_CHECK_INTERNAL(run != nullptr);
        const std::int32_t glyphs = run->GetGlyphCount();
        for (std::int32_t g = 0; g < glyphs; ++g) {
            IRenderedGlyph* glyph = run->GetGlyph(g);
            const PdfFonts::CFontCode code = glyph->GetCode();
            // The byte count goes into the top bits, so that code 0x41 taken from one byte
            // (0x20000041) differs from the same value taken from two (0x40000041).
            const std::uint32_t codeBits = code.Value ^ (static_cast<std::uint32_t>(code.GetByteCount()) << 29);
            // Rotating by the glyph's place keeps equal codes at different
            // places from cancelling out.
            const std::uint32_t item = (codeBits * 0x9E3779B1u) ^ ClipMath::HashDouble(glyph->GetOffset());
            // Places repeat modulo 32, and glyph 7 of run 0 shares its rotation with glyph 0 of
            // run 1, so some equal glyphs can still cancel. That costs a collision, not a wrong
            // answer, as long as equality is settled by IsEqual.
            hash ^= std::rotl(item, (g + 7 * i) & 31);
        }
    }
    return static_cast<std::int32_t>(hash);
}

std::uint64_t CTextClipPath::GetInterningKey() const
{
    ITextRunsContainer& runs = GetRunsChecked();
    std::uint64_t key = ClipMath::MixKey(ClipPathText, static_cast<std::uint64_t>(runs.GetSize()));
    const std::int32_t count = runs.GetSize();
    for (std::int32_t i = 0; i < count; ++i) {
        ITextRun* run = runs.GetAt(i);
        TSL_CHECK_INTERNAL(run != nullptr);
        key = MixMatrix(key, run->GetMatrix());
        // The CTM is what Transform changes, so a moved text clip gets another key although its
        // codes stay the same.
        if (IGraphicState* state = run->GetGraphicState())
            key = MixMatrix(key, ClipMath::FromElements(state->GetCTM()));
        const std::int32_t glyphs = run->GetGlyphCount();
        // The count before the glyphs marks where a run ends: runs of two and one glyphs differ
        // from runs of one and two with the same codes.
        key = ClipMath::MixKey(key, static_cast<std::uint64_t>(glyphs));
        for (std::int32_t g = 0; g < glyphs; ++g) {
            IRenderedGlyph* glyph = run->GetGlyph(g);
            const PdfFonts::CFontCode code = glyph->GetCode();
            // The byte count sits above the 32 bits of the value: 0x41 from one byte gives
            // 0x100000041, from two 0x200000041.
            key = ClipMath::MixKey(key, code.Value | (std::uint64_t(code.GetByteCount()) << 32));
            key = ClipMath::MixKey(key, ClipMath::QuantiseForKey(glyph->GetOffset()));
        }
    }
    return key;
}

// Unlike the graphics path and the region, no version number precedes the data, so a reader has
// none to tell a changed layout by.
void CTextClipPath::Serialize(Tsl::CArchive& archive)
{
    if (archive.IsStoring())
        archive.WriteObject(m_runs.Get());
    else
        m_runs = archive.ReadObjectOf<ITextRunsContainer>();
}

// ---------------------------------------------------------------------------
// Clip region

CClipRegionImpl::~CClipRegionImpl() = default;

// The index must be in range, but the path returned may be null.
IClipPath* CClipRegionImpl::GetAt(std::int32_t index) const
{
    TSL_CHECK_INTERNAL(index >= 0 && static_cast<std::size_t>(index) < m_paths.GetSize());
    return m_paths[static_cast<std::size_t>(index)].Get();
}

// For the operations that need a real path; IsEqual, Clone and storing accept null entries and
// read m_paths directly.
IClipPath& CClipRegionImpl::GetPathChecked(std::size_t index) const
{
    IClipPath* path = m_paths[index].Get();
    TSL_CHECK_INTERNAL(path != nullptr);
    return *path;
}

void CClipRegionImpl::RemoveLast()
{
    TSL_CHECK_INTERNAL(m_paths.GetSize() != 0);
    m_paths.RemoveLast();
    // The removed path no longer counts in GetEditStamp, so the region's own stamp has to record
    // the change.
    m_edits.Touch();
}

// A null path equals only a null path.
bool CClipRegionImpl::IsEqual(const IClipRegion* other, double tolerance) const
{
    if (!other || other->GetSize() != GetSize())
        return false;
    for (std::size_t i = 0; i < m_paths.GetSize(); ++i) {
        const IClipPath* mine = m_paths[i].Get();
        const IClipPath* theirs = other->GetAt(static_cast<std::int32_t>(i));
        if (!mine || !theirs) {
            // At least one of the two is null here, so differing pointers mean that exactly one
            // is.
            if (mine != theirs)
                return false;
            continue;
        }
        if (!mine->IsEqual(theirs, tolerance))
            return false;
    }
    return true;
}

// A null path stays null in the clone.
Tsl::CPtr<IClipRegion> CClipRegionImpl::Clone() const
{
    Tsl::CPtr<CClipRegionImpl> clone(new CClipRegionImpl());
    clone->m_paths.Reserve(m_paths.GetSize());
    for (const Tsl::CPtr<IClipPath>& path : m_paths)
        clone->m_paths.Add(path ? path->Clone() : Tsl::CPtr<IClipPath>());
    return Tsl::CPtr<IClipRegion>(clone.Get());
}

// Intersects the upright boxes of the paths: 0 to 100 and 50 to 200 across leave 50 to 100. A
// region of no paths yields the rectangle of a default CContentBox, the same as paths that do not
// overlap, so callers must tell the two apart by the size.
void CClipRegionImpl::GetBoundingRect(Quillon::CPdfRect& rect) const
{
    CContentBox box;
    for (std::size_t i = 0; i < m_paths.GetSize(); ++i) {
        Quillon::CPdfQuadrilateral quad;
        // The first path sets the box; starting from the default box would leave nothing to
        // intersect with.
        if (i == 0) {
            GetPathChecked(i).GetBoundingQuad(quad);
            box = CContentBox::Of(quad);
            continue;
        }
        // Once the intersection is empty no later path can widen it, so the rest are not even
        // asked for their quads.
        if (box.IsEmpty()) {
            box = CContentBox{};
            continue;
        }
        GetPathChecked(i).GetBoundingQuad(quad);
        const CContentBox pathBox = CContentBox::Of(quad);
        if (pathBox.IsEmpty()) {
            box = CContentBox{};
            continue;
        }
        box.Left = std::max(box.Left, pathBox.Left);
        box.Bottom = std::max(box.Bottom, pathBox.Bottom);
        box.Right = std::min(box.Right, pathBox.Right);
        box.Top = std::min(box.Top, pathBox.Top);
        // Boxes that only touch count as empty: 0 to 50 and 50 to 100 give left = right = 50. The
        // negated form catches a NaN side as well.
        if (!(box.Left < box.Right) || !(box.Bottom < box.Top))
            box = CContentBox{};
    }
    rect = Quillon::CPdfRect{box.Left, box.Top, box.Right, box.Bottom};
}

void CClipRegionImpl::Transform(const double* matrix)
{
    for (std::size_t i = 0; i < m_paths.GetSize(); ++i)
        GetPathChecked(i).Transform(matrix);
    m_edits.Touch();
}

// XOR makes the order of the paths irrelevant and cancels equal ones: a region listing one path
// twice hashes to 0, like an empty region. GetInterningKey tells these apart by count and order.
std::int32_t CClipRegionImpl::GetHashCode() const
{
    std::uint32_t hash = 0;
    for (std::size_t i = 0; i < m_paths.GetSize(); ++i)
        hash ^= static_cast<std::uint32_t>(GetPathChecked(i).GetHashCode());
    return static_cast<std::int32_t>(hash);
}

std::uint64_t CClipRegionImpl::GetInterningKey() const
{
    std::uint64_t key = ClipMath::MixKey(0, m_paths.GetSize());
    for (std::size_t i = 0; i < m_paths.GetSize(); ++i)
        key = ClipMath::MixKey(key, GetPathChecked(i).GetInterningKey());
    return key;
}

// A region read back holds no null path: one in the archive is refused.
void CClipRegionImpl::Serialize(Tsl::CArchive& archive)
{
    int version = ClipArchiveVersion;
    archive.SerializeVersion(version, ClipArchiveVersion);
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(m_paths.GetSize());
        for (const Tsl::CPtr<IClipPath>& path : m_paths)
            archive.WriteObject(path.Get());
        return;
    }
    m_paths.RemoveAll();
    std::int32_t count = 0;
    archive >> count;
    // Refused before the casts to unsigned types, which would turn -1 into an enormous count.
    if (count < 0)
        archive.GenerateArchiveError();
    // Every path takes at least the byte of its null class name.
    archive.CheckRemaining(static_cast<std::uint64_t>(count));
    // Reserved only after the count was held against the bytes left, so that a damaged count does
    // not ask for a huge block of memory.
    m_paths.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<IClipPath> path = archive.ReadObjectOf<IClipPath>();
        if (!path)
            archive.GenerateArchiveError();
        m_paths.Add(path);
    }
}

// Returns a copy whose changes do not reach the original. One text path is enough to send the
// whole region through an archive in memory; there a null path, which Clone would keep, is refused
// on reading.
Tsl::CPtr<IClipRegion> DuplicateClipRegion(IClipRegion& region)
{
    bool hasText = false;
    for (std::int32_t i = 0; i < region.GetSize() && !hasText; ++i)
        hasText = region.GetAt(i) && region.GetAt(i)->GetType() == ClipPathText;
    if (!hasText)
        return region.Clone(); // deep for graphics clip paths
    Tsl::CMemoryFile stored(u"clip region");
    {
        // The storing archive is closed and destroyed before DetachData takes the bytes, so that
        // everything written has reached the file.
        Tsl::CArchive archive(stored, Tsl::TArchiveMode::Store);
        archive.WriteObject(&region);
        archive.Close();
    }
    Tsl::CMemoryFile read(stored.DetachData(), u"clip region");
    Tsl::CArchive archive(read, Tsl::TArchiveMode::Load);
    Tsl::CPtr<IClipRegion> copy = archive.ReadObjectOf<IClipRegion>();
    archive.Close();
    TSL_CHECK_INTERNAL(copy);
    return copy;
}

} // namespace HighlevelContent
