/*
 * Implements the items a content holds: the shared fields in CContentItemCore, and the group,
 * picture, inline picture, shading, watermark and placeholder kinds built on them. Each kind adds
 * the object it stands for and its own copy and archive form; bounds come from the CTM and that
 * object, and sameness is decided by type first and then by the object. A parent is kept as
 * pointer, handle and object address together, so an item that outlives its content finds the
 * parent gone instead of following a dead pointer. Undo is a pair of calls: saving fills one
 * record through the structure helper, and restoring hands it back and drops it.
 */
#include "Highlevel/HighlevelContentItemsImpl.h"

#include "Base/QuillonMessages.h"
#include "Highlevel/ClipPathImpl.h"
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/MatrixMath.h"
#include "Objects/PdfObject.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Structure/MarkedContentContainer.h"
#include "Structure/StructureHelper.h"
#include "Tsl/HandleTable.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.ShadingDict.h"
#include "Typified.Type1FormDict.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

namespace HighlevelContent {

namespace {

// The numbers are copied out of the state, so the result stays the same when the state's CTM is
// set later.
Quillon::CPdfMatrix GetCtm(IGraphicState& state)
{
    Quillon::CPdfMatrix matrix;
    const double* ctm = state.GetCTM();
    TSL_CHECK_INTERNAL(ctm);
    std::copy(ctm, ctm + Quillon::CPdfMatrix::ElementCount, matrix.Elements);
    return matrix;
}

// The four corners of the unit square through the matrix.
Quillon::CPdfQuadrilateral UnitSquareQuad(const Quillon::CPdfMatrix& ctm)
{
    // An image fills the unit square of its user space, so the CTM alone places it. The CTM {200,
    // 0, 0, 100, 50, 60} gives (50, 60), (250, 60), (250, 160) and (50, 160). A rotated or skewed
    // image keeps its slant in the quad.
    Quillon::CPdfQuadrilateral quad;
    quad.P1 = TransformPoint(ctm, 0.0, 0.0);
    quad.P2 = TransformPoint(ctm, 1.0, 0.0);
    quad.P3 = TransformPoint(ctm, 1.0, 1.0);
    quad.P4 = TransformPoint(ctm, 0.0, 1.0);
    return quad;
}

// The axis-aligned box of a rectangle's corners through the matrix.
Quillon::CPdfQuadrilateral RectBoundsQuad(const Quillon::CPdfMatrix& ctm, const Quillon::CPdfRect& rect)
{
    const Quillon::CPdfPoint corners[4] = {
        TransformPoint(ctm, rect.Left, rect.Bottom), TransformPoint(ctm, rect.Right, rect.Bottom),
        TransformPoint(ctm, rect.Right, rect.Top), TransformPoint(ctm, rect.Left, rect.Top)};
    // Under rotation any corner may become the extreme one, so all four are looked at. The matrix
    // {0, 1, -1, 0, 0, 0} maps (x, y) to (-y, x), and a rectangle from (0, 0) to (10, 20) gives
    // the box from (-20, 0) to (0, 10).
    double minX = corners[0].X;
    double maxX = corners[0].X;
    double minY = corners[0].Y;
    double maxY = corners[0].Y;
    for (const Quillon::CPdfPoint& point : corners) {
        minX = std::min(minX, point.X);
        maxX = std::max(maxX, point.X);
        minY = std::min(minY, point.Y);
        maxY = std::max(maxY, point.Y);
    }
    Quillon::CPdfQuadrilateral quad;
    quad.P1 = {minX, minY};
    quad.P2 = {maxX, minY};
    quad.P3 = {maxX, maxY};
    quad.P4 = {minX, maxY};
    return quad;
}

// The unique id of the indirect object behind a typed dictionary; a
// dictionary that is no indirect object cannot be compared.
std::int64_t ObjectUniqueId(const Quillon::AutoTypified::ITypifiedItem* item)
{
    TSL_CHECK_INTERNAL(item);
    Tsl::CPtr<Quillon::IPdfObject> object = item->GetObject();
    TSL_CHECK_INTERNAL(object);
    return object->GetUniqueId();
}

// No null check is made in either direction. A member read this way may be null, which is why the
// methods that need the object use GetChecked or a check of their own.
template <class T>
void SerializeObject(Tsl::CArchive& archive, Tsl::CPtr<T>& object)
{
    if (archive.IsStoring())
        archive.WriteObject(object.Get());
    else
        object = archive.ReadObjectOf<T>();
}

} // namespace

Quillon::CPdfPoint TransformPoint(const Quillon::CPdfMatrix& m, double x, double y)
{
    // The point is a row vector multiplied from the left, as PDF defines it. With {2, 0, 0, 3, 10,
    // 20} the point (1, 1) becomes (12, 23).
    const double* e = m.Elements;
    return {e[0] * x + e[2] * y + e[4], e[1] * x + e[3] * y + e[5]};
}

std::int32_t CFormOccurrence::GetKey() const
{
    if (!form)
        return -1;
    // The first key found wins: StructParents, which serves marked content inside the form, then
    // StructParent, which serves the form as a whole. -1 means that there is no key.
    if (form->HasStructParents())
        return static_cast<std::int32_t>(form->GetStructParents());
    if (form->HasStructParent())
        return static_cast<std::int32_t>(form->GetStructParent());
    // A form the structure named as a whole gives its key up to the form its
    // items were written into.
    if (writtenAs && writtenAs->HasStructParent())
        return static_cast<std::int32_t>(writtenAs->GetStructParent());
    return -1;
}

bool CFormOccurrence::IsWithin(const CFormOccurrence* other) const noexcept
{
    // The walk starts at this occurrence, so an occurrence is within itself. A null argument gives
    // false, because the loop ends before it could compare null.
    for (const CFormOccurrence* at = this; at; at = at->outer.get())
        if (at == other)
            return true;
    return false;
}

// Finds an item's shared fields, or null for a null item or one of a class without them. The
// result of the dynamic_cast is remembered per class, since the distance between the two bases is
// the same in all complete objects of one class.
CContentItemCore* CoreOf(IContentItem* item) noexcept
{
    if (!item)
        return nullptr;
    // A few classes of this thread's latest items, with the distance from
    // the interface to the fields (none: the class has no such fields).
    struct TClass {
        const std::type_info* type = nullptr;
        std::ptrdiff_t distance = 0;
        bool core = false;
    };
    constexpr std::size_t Kept = 4;
    thread_local TClass known[Kept];
    thread_local std::size_t next = 0;
    const std::type_info* type = &typeid(*item);
    char* at = reinterpret_cast<char*>(item);
    // Unused entries have a null type and match nothing. A class without the fields is remembered
    // too, so it does not pay for the cast again. The type is compared by address: a second
    // address for the same class merely misses and costs another cast.
    for (const TClass& met : known)
        if (met.type == type)
            return met.core ? reinterpret_cast<CContentItemCore*>(at + met.distance) : nullptr;
    auto* core = dynamic_cast<CContentItemCore*>(item);
    known[next] = TClass{type, core ? reinterpret_cast<char*>(core) - at : 0, core != nullptr};
    // The entries are replaced in turn, so a fifth class takes the place of the first. They are
    // per thread and need no lock.
    next = (next + 1) % Kept;
    return core;
}

std::int64_t ItemEditStamp(IContentItem& item)
{
    CContentItemCore* core = CoreOf(&item);
    // Without the shared fields no edit can be seen, so the largest value makes the item count as
    // newer than any other stamp.
    std::int64_t stamp = core ? core->GetOwnEditStamp() : std::numeric_limits<std::int64_t>::max();
    if (core) {
        // The state, the marked content and what the item holds can change without the item being
        // told, so the newest of all the stamps is taken.
        stamp = std::max(stamp, Quillon::EditStampOf(core->PeekGraphicState()));
        stamp = std::max(stamp, Quillon::EditStampOf(item.GetMarkedContentItems()));
        stamp = std::max(stamp, core->GetHeldEditStamp());
    }
    return stamp;
}

// ---------------------------------------------------------------------------
// The fields every item has

CContentItemCore::CContentItemCore() = default;

CContentItemCore::~CContentItemCore()
{
    DropUndoRecord();
}

// The item owns the record through a plain pointer. That pointer is null after the exchange, so a
// second call deletes nothing. The parent fields go with the record, as they have meaning only
// beside it.
void CContentItemCore::DropUndoRecord() noexcept
{
    delete std::exchange(m_undoRecord, nullptr);
    m_undoParent = nullptr;
    m_undoParentHandle = 0;
    m_undoParentObject = nullptr;
}

namespace {

// A content named by pointer, handle and object: none once destroyed.
IContent* Living(IContent* content, std::uint64_t handle, const Tsl::IObject* object) noexcept
{
    // Comparing the object also catches a handle that has come to name something else. A handle of
    // 0 marks a parent that is not a CContent; its life cannot be checked, and the pointer is
    // returned as it is.
    if (content && handle != 0 && Tsl::LookupHandle(handle) != object)
        return nullptr;
    return content;
}

} // namespace

void CContentItemCore::CoreSetParent(IContent* parent) noexcept
{
    m_parent = parent;
    m_parentHandle = 0;
    m_parentObject = nullptr;
    // The cast of a null parent gives null, so clearing the parent clears all three fields.
    if (auto* content = dynamic_cast<CContent*>(parent)) {
        m_parentHandle = content->GetArchiveHandle();
        // This must be the same IObject base that CContent's constructor registers, or the
        // comparison in Living would not hold.
        m_parentObject = static_cast<const Tsl::IObject*>(content);
    }
}

IContent* CContentItemCore::LiveParent() const noexcept
{
    return Living(m_parent, m_parentHandle, m_parentObject);
}

IContent* CContentItemCore::LiveUndoParent() const noexcept
{
    return Living(m_undoParent, m_undoParentHandle, m_undoParentObject);
}

// The cached index is a guess that is checked against the parent's array, because insertions and
// removals do not correct it. After an insertion at 0, an item cached at 1 stands at 2; the
// mismatch starts a pass that renumbers every sibling.
std::int32_t CContentItemCore::CoreGetIndex(IContentItem& self)
{
    IContent* parent = LiveParent();
    TSL_CHECK_INTERNAL(parent);
    std::int32_t size = parent->GetSize();
    if (m_cachedIndex < 0 || m_cachedIndex >= size || parent->GetAt(m_cachedIndex) != &self) {
        // One pass leaves every sibling's index right.
        for (std::int32_t i = 0; i < size; ++i)
            parent->GetAt(i)->SetIndex(i);
        // Still wrong after the pass means that the parent's array does not hold this item, as for
        // a copy that has not been inserted.
        TSL_CHECK_INTERNAL(m_cachedIndex >= 0 && m_cachedIndex < size && parent->GetAt(m_cachedIndex) == &self);
    }
    return m_cachedIndex;
}

void CContentItemCore::CoreSetIndex(IContentItem& self, std::int32_t index)
{
    IContent* parent = LiveParent();
    TSL_CHECK_INTERNAL(parent);
    // The item must already stand at this index, so callers change the array first.
    TSL_CHECK_INTERNAL(parent->GetAt(index) == &self);
    m_cachedIndex = index;
}

void CContentItemCore::CoreTransform(const Quillon::CPdfMatrix& matrix)
{
    IGraphicState* state = CoreGetGraphicState();
    // The CTM and the clip region take the same matrix, so that the item and its clip move
    // together.
    Quillon::CPdfMatrix ctm = MatrixMath::Multiply(GetCtm(*state), matrix);
    state->SetCTM(ctm.Elements);
    if (IClipRegion* region = state->GetClipRegion()) {
        // The region may be shared through the content's clip storage: the
        // item gets a transformed copy of its own, text clips' runs too.
        Tsl::CPtr<IClipRegion> copy = DuplicateClipRegion(*region);
        TSL_CHECK_INTERNAL(copy);
        copy->Transform(matrix.Elements);
        // The copy does not go back into the content's clip storage here; it stays the item's own
        // until AttachItem runs for the item again.
        state->SetClipRegion(copy.Get());
    }
}

IGraphicState* CContentItemCore::CoreGetGraphicState() const
{
    // Callers may use the result without a null test. Where a state may be missing, as after
    // reading an archive, PeekGraphicState is the one to ask.
    TSL_CHECK_INTERNAL(m_graphicState);
    return m_graphicState.Get();
}

void CContentItemCore::CoreSetGraphicState(IGraphicState* state)
{
    TSL_CHECK_INTERNAL(state);
    m_graphicState = state;
    // The exchange itself has to be noted: the new state's own stamp may be older than that of the
    // state it replaces, and ItemEditStamp would miss the change.
    m_edits.Touch();
}

void CContentItemCore::CoreSetMarkedContentItems(IMarkedContentItems* items)
{
    m_markedContent = items;
    m_edits.Touch();
}

// Resets every shared field handled here, so that nothing of an earlier use remains: a new unique
// id, no tag, no structure node and no undo record. State and marked content are required, while
// the parent may be null.
void CContentItemCore::CoreInitialize(IContent* parent, Tsl::CPtr<IGraphicState> state,
                                      Tsl::CPtr<IMarkedContentItems> marked, std::int64_t groupId,
                                      bool inCompatibilitySection)
{
    TSL_CHECK_INTERNAL(state && marked);
    CoreSetParent(parent);
    m_graphicState = std::move(state);
    m_markedContent = std::move(marked);
    m_groupId = groupId;
    m_inCompatibilitySection = inCompatibilitySection;
    m_uniqueId = Quillon::AllocateNewSessionUniqueId();
    // -1 means that the index is not known, which makes the next CoreGetIndex search for it.
    m_cachedIndex = -1;
    m_tag = 0;
    m_structureNode.Clear();
    DropUndoRecord();
    m_edits.Touch();
}

void CContentItemCore::CoreCopyBaseFrom(const CContentItemCore& source)
{
    TSL_CHECK_INTERNAL(source.m_graphicState && source.m_markedContent);
    // Each item gets a state and a marked content of its own, so that
    // changing one item never changes another.
    Tsl::CPtr<IGraphicState> state = source.m_graphicState->Clone();
    Tsl::CPtr<IMarkedContentItems> marked = source.m_markedContent->Clone();
    TSL_CHECK_INTERNAL(state && marked);
    // The copy names the source's parent although that parent's array does not hold it. InsertAt
    // relies on this to compare documents, and CoreGetIndex fails until the copy has been
    // inserted.
    m_parent = source.m_parent;
    m_parentHandle = source.m_parentHandle;
    m_parentObject = source.m_parentObject;
    m_graphicState = std::move(state);
    m_markedContent = std::move(marked);
    m_groupId = source.m_groupId;
    m_inCompatibilitySection = source.m_inCompatibilitySection;
    m_tag = source.m_tag;
    // The copy is an item in its own right with a new id, but it keeps the group id and so remains
    // a member of the same group.
    m_uniqueId = Quillon::AllocateNewSessionUniqueId();
    m_cachedIndex = -1;
    // A copy belongs to no node until its caller links it.
    m_structureNode.Clear();
    DropUndoRecord();
    m_edits.Touch();
}

void CContentItemCore::CoreSerializeBase(Tsl::CArchive& archive)
{
    int version = 1;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        // The parent is named by its process-local handle, never by pointer.
        WriteContentHandle(archive, LiveParent());
        archive.WriteObject(m_graphicState.Get());
        archive.WriteObject(m_markedContent.Get());
        archive << m_groupId;
        SerializeFlag(archive, m_inCompatibilitySection);
        archive << m_uniqueId;
        return;
    }
    // The fields are read in the order they were written and kept in locals, so that an error on
    // the way leaves the item's fields unchanged. The tag, the structure node and the undo record
    // are not part of the archive.
    IContent* parent = ReadContentHandle(archive);
    Tsl::CPtr<IGraphicState> state = archive.ReadObjectOf<IGraphicState>();
    Tsl::CPtr<IMarkedContentItems> marked = archive.ReadObjectOf<IMarkedContentItems>();
    std::int64_t groupId = -1;
    archive >> groupId;
    bool inCompatibilitySection = false;
    SerializeFlag(archive, inCompatibilitySection);
    std::int64_t uniqueId = 0;
    archive >> uniqueId;
    CoreSetParent(parent);
    m_graphicState = std::move(state);
    m_markedContent = std::move(marked);
    m_groupId = groupId;
    m_inCompatibilitySection = inCompatibilitySection;
    // The stored id is taken over as it is; unlike copying, reading does not draw a new one.
    m_uniqueId = uniqueId;
    m_cachedIndex = -1;
}

namespace {

// Runs the step on the structure helper of the content: the content's own
// one (whose deletion may be the one being recorded, and whose root element
// is made once), or one made for the step over a content of another kind.
template <class F> void WithStructureHelper(IContent* content, F&& step)
{
    if (auto* own = dynamic_cast<CContent*>(content); own && own->GetDocument()) {
        step(own->GetStructureHelper());
        return;
    }
    CStructureHelper helper(content);
    step(helper);
}

} // namespace

void CContentItemCore::CoreSaveUndoState(IContentItem& self)
{
    // The structure helper needs the parent's document.
    IContent* parent = LiveParent();
    TSL_CHECK_INTERNAL(parent);
    // An item has at most one record. The old one goes first, so a save that fails or finds
    // nothing leaves none, and a later restore cannot use outdated state.
    DropUndoRecord();
    // Held only once the helper has filled it: a failing helper leaves none.
    std::unique_ptr<CStructureUndoRecord> record(new CStructureUndoRecord);
    bool saved = false;
    WithStructureHelper(parent, [&](CStructureHelper& helper) { saved = helper.SaveItemState(&self, *record); });
    if (saved) {
        m_undoRecord = record.release();
        // The parent is remembered beside the record, since deleting the item from its content
        // clears m_parent.
        m_undoParent = m_parent;
        m_undoParentHandle = m_parentHandle;
        m_undoParentObject = m_parentObject;
    }
}

void CContentItemCore::CoreRestoreUndoState()
{
    // A deleted item has let go of its content: the record's own serves.
    IContent* parent = LiveParent();
    if (!parent)
        parent = LiveUndoParent();
    TSL_CHECK_INTERNAL(m_undoRecord && parent);
    WithStructureHelper(parent, [&](CStructureHelper& helper) { helper.RestoreItemState(*m_undoRecord); });
    // Reached only when the helper has succeeded; if it throws, the record stays for another try.
    DropUndoRecord();
}

// ---------------------------------------------------------------------------
// Group

CGroupItem::CGroupItem(Quillon::AutoTypified::IGroupAttributesDict* attributes)
    : m_attributes(attributes), m_ownGroupId(Quillon::AllocateNewSessionUniqueId())
{
    TSL_CHECK_INTERNAL(attributes);
}

void CGroupItem::Initialize(IContent* parent, Tsl::CPtr<IGraphicState> state, Tsl::CPtr<IMarkedContentItems> marked,
                            std::int64_t groupId, bool inCompatibilitySection)
{
    CContentItem<IGroupItem>::Initialize(parent, std::move(state), std::move(marked), groupId,
                                         inCompatibilitySection);
    // Takes the CTM the group starts with. CoreTransform later changes the state's CTM but not
    // this matrix.
    m_membersMatrix = GetCtm(*CoreGetGraphicState());
}

bool GetGroupMembersMatrix(IGroupItem& group, Quillon::CPdfMatrix& matrix)
{
    auto* own = dynamic_cast<CGroupItem*>(&group);
    // For a group of another class the caller's matrix is left untouched, so the result must be
    // tested before the matrix is used.
    if (!own)
        return false;
    matrix = own->GetMembersMatrix();
    return true;
}

CGroupItem::~CGroupItem() = default;

Quillon::CPdfQuadrilateral CGroupItem::GetBoundingQuad()
{
    // The group gives an empty quad, whatever its members cover.
    return {};
}

bool CGroupItem::IsSameAs(IContentItem* other)
{
    TSL_CHECK_INTERNAL(other);
    // The type is compared before AsGroup is called, because that call raises an error on an item
    // of another kind. The other kinds rely on the same order.
    if (other->GetType() != GetType())
        return false;
    // Two groups are the same when one indirect object stands behind their attributes; matrices
    // and own ids play no part.
    return ObjectUniqueId(m_attributes.Get()) == ObjectUniqueId(other->AsGroup()->GetGroupAttributes());
}

Tsl::CPtr<IContentItem> CGroupItem::Clone()
{
    Tsl::CPtr<CGroupItem> copy = Tsl::MakeObject<CGroupItem>(m_attributes.GetChecked());
    copy->CopyBaseFrom(*this);
    // The copy stands for the same group: copies of the members join it.
    copy->m_ownGroupId = m_ownGroupId;
    copy->m_membersMatrix = m_membersMatrix;
    return copy;
}

std::int64_t CGroupItem::GetOwnGroupId()
{
    // Called only for its check: a group whose attributes are null, as after reading an archive
    // that stored none, gives no id.
    m_attributes.GetChecked();
    return m_ownGroupId;
}

Quillon::AutoTypified::IGroupAttributesDict* CGroupItem::GetGroupAttributes()
{
    return m_attributes.Get();
}

void CGroupItem::Serialize(Tsl::CArchive& archive)
{
    // Version 1 adds the group's own id and the members' matrix.
    int version = 1;
    archive.SerializeVersion(version);
    SerializeBase(archive);
    SerializeObject(archive, m_attributes);
    if (archive.IsStoring()) {
        archive << m_ownGroupId;
        for (double value : m_membersMatrix.Elements)
            archive << value;
        return;
    }
    // On reading, version has been replaced by the archive's number, and this decides whether the
    // two added fields are there to read.
    if (version >= 1) {
        archive >> m_ownGroupId;
        for (double& value : m_membersMatrix.Elements)
            archive >> value;
        return;
    }
    // An archive of the first version: the members carry the dictionary's
    // id, and stand against the group's CTM.
    m_ownGroupId = m_attributes ? m_attributes->GetUniqueId() : 0;
    // The state read by SerializeBase may be null; the members' matrix then stays as it was.
    if (IGraphicState* state = PeekGraphicState())
        m_membersMatrix = GetCtm(*state);
}

// ---------------------------------------------------------------------------
// Picture

CPictureItem::CPictureItem(Quillon::AutoTypified::IImageDict* image) : m_image(image)
{
    TSL_CHECK_INTERNAL(image);
}

CPictureItem::~CPictureItem() = default;

Quillon::CPdfQuadrilateral CPictureItem::GetBoundingQuad()
{
    return UnitSquareQuad(GetCtm(*CoreGetGraphicState()));
}

bool CPictureItem::IsSameAs(IContentItem* other)
{
    TSL_CHECK_INTERNAL(other);
    if (other->GetType() != GetType())
        return false;
    Tsl::CPtr<Quillon::AutoTypified::IImageDict> theirs = other->AsPicture()->GetImage();
    TSL_CHECK_INTERNAL(m_image && theirs);
    return m_image->GetUniqueId() == theirs->GetUniqueId();
}

Tsl::CPtr<IContentItem> CPictureItem::Clone()
{
    // The picture alone copies its object: the copy paints an image XObject
    // of its own.
    Tsl::CPtr<Quillon::AutoTypified::IImageDict> image;
    // GetChecked stops here when the archive left the picture without an image.
    m_image.GetChecked()->Clone(image);
    Tsl::CPtr<CPictureItem> copy = Tsl::MakeObject<CPictureItem>(image.GetChecked());
    copy->CopyBaseFrom(*this);
    return copy;
}

Tsl::CPtr<Quillon::AutoTypified::IImageDict> CPictureItem::GetImage()
{
    return m_image;
}

void CPictureItem::Serialize(Tsl::CArchive& archive)
{
    // There is no version number at this level, only the base and then the image. A field added
    // here would shift what is read from existing archives.
    SerializeBase(archive);
    SerializeObject(archive, m_image);
}

// ---------------------------------------------------------------------------
// Inline picture

CInlinePictureItem::CInlinePictureItem(Quillon::IInlineImage* image, Quillon::AutoTypified::IColourSpace* colourSpace)
    : m_image(image), m_colourSpace(colourSpace)
{
    TSL_CHECK_INTERNAL(image);
}

CInlinePictureItem::~CInlinePictureItem() = default;

Quillon::CPdfQuadrilateral CInlinePictureItem::GetBoundingQuad()
{
    return UnitSquareQuad(GetCtm(*CoreGetGraphicState()));
}

bool CInlinePictureItem::IsSameAs(IContentItem* other)
{
    TSL_CHECK_INTERNAL(other);
    if (other->GetType() != GetType())
        return false;
    Quillon::IInlineImage* theirs = other->AsInlinePicture()->GetInlineImage();
    // Both images are needed, as for the other kinds' objects.
    TSL_CHECK_INTERNAL(m_image && theirs);
    // The dictionaries are compared as written; the data is not.
    return m_image->GetDictionaryText() == theirs->GetDictionaryText();
}

Tsl::CPtr<IContentItem> CInlinePictureItem::Clone()
{
    // The copy shares the image object with its source. The colour space is optional and is passed
    // on even when null, while a missing image fails.
    Tsl::CPtr<CInlinePictureItem> copy = Tsl::MakeObject<CInlinePictureItem>(m_image.GetChecked(), m_colourSpace.Get());
    copy->CopyBaseFrom(*this);
    return copy;
}

void CInlinePictureItem::SetColourSpace(Quillon::AutoTypified::IColourSpace* colourSpace)
{
    m_colourSpace = colourSpace;
    // The stamps of the graphic state and the marked content do not cover this field, so the
    // change has to be marked on the item itself.
    MarkEdited();
}

Quillon::AutoTypified::IColourSpace* CInlinePictureItem::GetColourSpace()
{
    return m_colourSpace.Get();
}

Quillon::IInlineImage* CInlinePictureItem::GetInlineImage()
{
    return m_image.Get();
}

void CInlinePictureItem::SetInlineImage(Quillon::IInlineImage* image)
{
    // Null is accepted here, but Clone and IsSameAs then fail their checks.
    m_image = image;
    MarkEdited();
}

void CInlinePictureItem::Serialize(Tsl::CArchive& archive)
{
    SerializeBase(archive);
    SerializeObject(archive, m_image);
    SerializeObject(archive, m_colourSpace);
}

// ---------------------------------------------------------------------------
// Shading

CShadingItem::CShadingItem(Quillon::AutoTypified::IShadingDict* shading) : m_shading(shading)
{
    TSL_CHECK_INTERNAL(shading);
}

CShadingItem::~CShadingItem() = default;

Quillon::CPdfQuadrilateral CShadingItem::GetBoundingQuad()
{
    // The shading's box is given in its own coordinates, so it goes through the CTM. The item's
    // clip region is not applied, and the painted area may be smaller.
    return RectBoundsQuad(GetCtm(*CoreGetGraphicState()), m_shading.GetChecked()->GetBBox());
}

bool CShadingItem::IsSameAs(IContentItem* other)
{
    TSL_CHECK_INTERNAL(other);
    if (other->GetType() != GetType())
        return false;
    return ObjectUniqueId(m_shading.Get()) == ObjectUniqueId(other->AsShading()->GetShading());
}

Tsl::CPtr<IContentItem> CShadingItem::Clone()
{
    // The copy refers to the same dictionary, so IsSameAs holds between a shading and its copy.
    Tsl::CPtr<CShadingItem> copy = Tsl::MakeObject<CShadingItem>(m_shading.GetChecked());
    copy->CopyBaseFrom(*this);
    return copy;
}

Quillon::AutoTypified::IShadingDict* CShadingItem::GetShading()
{
    return m_shading.Get();
}

void CShadingItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    SerializeBase(archive);
    SerializeObject(archive, m_shading);
}

// ---------------------------------------------------------------------------
// Watermark

CWatermarkItem::CWatermarkItem(Quillon::AutoTypified::IType1FormDict* form) : m_form(form)
{
    TSL_CHECK_INTERNAL(form);
}

CWatermarkItem::~CWatermarkItem() = default;

Quillon::CPdfQuadrilateral CWatermarkItem::GetBoundingQuad()
{
    return RectBoundsQuad(GetCtm(*CoreGetGraphicState()), m_form.GetChecked()->GetBBox());
}

bool CWatermarkItem::IsSameAs(IContentItem* other)
{
    TSL_CHECK_INTERNAL(other);
    if (other->GetType() != GetType())
        return false;
    // GetForm has already checked the other item's form, and ObjectUniqueId checks this one's, so
    // a missing form on either side is an error and not a difference.
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> theirs = other->AsWatermark()->GetForm();
    return ObjectUniqueId(m_form.Get()) == ObjectUniqueId(theirs.Get());
}

Tsl::CPtr<IContentItem> CWatermarkItem::Clone()
{
    // The form is shared with the copy and not duplicated as a picture's image is.
    Tsl::CPtr<CWatermarkItem> copy = Tsl::MakeObject<CWatermarkItem>(m_form.GetChecked());
    copy->CopyBaseFrom(*this);
    return copy;
}

Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> CWatermarkItem::GetForm()
{
    TSL_CHECK_INTERNAL(m_form);
    return m_form;
}

void CWatermarkItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    SerializeBase(archive);
    SerializeObject(archive, m_form);
}

// ---------------------------------------------------------------------------
// Placeholder

CPlaceholderItem::~CPlaceholderItem() = default;

Tsl::CPtr<IContentItem> CPlaceholderItem::Clone()
{
    // The quad is copied by value. CopyBaseFrom still runs, so that the copy gets the shared
    // fields like the other kinds.
    Tsl::CPtr<CPlaceholderItem> copy = Tsl::MakeObject<CPlaceholderItem>(m_quad);
    copy->CopyBaseFrom(*this);
    return copy;
}

void CPlaceholderItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    SerializeBase(archive);
    // The quad has a version of its own after the base, so its layout can change apart from the
    // item's.
    int quadVersion = 0;
    archive.SerializeVersion(quadVersion);
    // Writing and reading both go through this array, which keeps the points in the same order, P1
    // to P4, each with X before Y.
    Quillon::CPdfPoint* points[4] = {&m_quad.P1, &m_quad.P2, &m_quad.P3, &m_quad.P4};
    if (archive.IsStoring()) {
        for (Quillon::CPdfPoint* point : points)
            archive << point->X << point->Y;
        return;
    }
    // All eight numbers are read before any point is set, so an error on the way leaves the quad
    // whole. Point i takes values 2i and 2i + 1, so P4 gets values 6 and 7.
    double values[8] = {};
    for (double& value : values)
        archive >> value;
    for (int i = 0; i < 4; ++i)
        *points[i] = {values[2 * i], values[2 * i + 1]};
}

// Archives name an item's class by its registered name, so each kind must be registered before an
// archive holding it is read, and changing a name makes existing archives unreadable.
void RegisterContentItemClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CGroupItem>(GroupItemClassName, type);
    Tsl::RegisterClass<CPictureItem>(PictureItemClassName, type);
    Tsl::RegisterClass<CInlinePictureItem>(InlinePictureItemClassName, type);
    Tsl::RegisterClass<CShadingItem>(ShadingItemClassName, type);
    Tsl::RegisterClass<CWatermarkItem>(WatermarkItemClassName, type);
    Tsl::RegisterClass<CPlaceholderItem>(PlaceholderItemClassName, type);
}

} // namespace HighlevelContent
