// What every high-level item has (CContentItem<I>, one instantiation per
// kind interface), and the six small item classes over one object of the
// document: group, picture, inline picture, shading, watermark, placeholder.
#pragma once

#include "Base/EditStamp.h"
#include "Highlevel/UnpaintedSequences.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Structure/LogicalStructure.h"
#include "Tsl/Archive.h"
#include "Tsl/Registry.h"

#include <cstdint>
#include <memory>

namespace Quillon::AutoTypified {
class IType1FormDict;
} // namespace Quillon::AutoTypified

namespace HighlevelContent {

// One place where the renderer interpreted a form XObject whose items stay
// the form's: a transparency group, or a form whose marked content the
// logical structure knows by the form's key. Every item the form gave refers
// to it (an item of a form painted inside it refers to that form's record,
// whose outer record is this one; a group item refers to the record it
// stands in and opens the record of its own group), so that any of the
// items, the first included, can be deleted, moved or changed and the
// others stay the form's. Whether the items are as read is told by the
// edits: every change of an item, of what it hands out, or of its place in
// the content takes a stamp later than the record's read stamp.
struct CFormOccurrence {
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form;
    // The number of items the form gave, those of the forms inside it
    // included (for a group, the members that follow the group item).
    std::int32_t count = 0;
    // For a form that is no transparency group, an item that holds the state
    // and the marked content in which the form was painted (a group item
    // holds them itself); null for a group.
    Tsl::CPtr<IContentItem> carrier;
    // The state where the form was painted, whose text state the form
    // inherits (an item's graphic state has none).
    CGraphicState paintedIn;
    // The record of the form this one was painted in, null at the top.
    std::shared_ptr<const CFormOccurrence> outer;
    // A stamp taken when the interpretation ended: an item or object of the
    // form with a later stamp was changed since.
    std::int64_t readStamp = 0;
    // The form a write-back last wrote the record's items into (the
    // structure's form keys): the items are painted by the form read no more.
    mutable Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> writtenAs;

    // The StructParents (or StructParent) key of the form, else the
    // StructParent the form read gave up to the form written (`writtenAs`);
    // -1 when none.
    std::int32_t GetKey() const;
    // Whether this record is the given one or lies inside it.
    bool IsWithin(const CFormOccurrence* other) const noexcept;
};

// The latest stamp of the item and of the objects it holds (its graphic
// state, marked content and what its kind holds), its clip region aside:
// items share regions, whose stamps the caller asks once per region.
std::int64_t ItemEditStamp(IContentItem& item);

// The fields every item has and the work on them, outside the template so that
// the template stays a thin forwarding layer. A public base, so that the
// content can ask an item read from an archive whether it has a state.
class CContentItemCore {
public:
    CContentItemCore();
    virtual ~CContentItemCore();
    CContentItemCore(const CContentItemCore&) = delete;
    CContentItemCore& operator=(const CContentItemCore&) = delete;

    // The graphic state or null, without the check of GetGraphicState.
    IGraphicState* PeekGraphicState() const noexcept { return m_graphicState.Get(); }
    // The parent while it lives: a content destroyed since reads as none, so
    // that no copy or stray item reaches it.
    IContent* LiveParent() const noexcept;
    // The content the undo record was saved in, while it lives.
    IContent* LiveUndoParent() const noexcept;
    // The record of the innermost kept form the item was read from (see
    // CFormOccurrence), null when none. A copy of the item has none: it is
    // the new content's own. An item moved keeps it.
    const CFormOccurrence* GetOccurrence() const noexcept { return m_occurrence.get(); }
    void SetOccurrence(std::shared_ptr<const CFormOccurrence> occurrence) noexcept
    {
        m_occurrence = std::move(occurrence);
    }
    // For a group item read from a form, the record of its own group, whose
    // members follow it; null otherwise.
    const CFormOccurrence* GetOpenedOccurrence() const noexcept { return m_opened.get(); }
    void SetOpenedOccurrence(std::shared_ptr<const CFormOccurrence> occurrence) noexcept
    {
        m_opened = std::move(occurrence);
    }
    // Whether the item belongs to the record or to one inside it.
    bool IsWithin(const CFormOccurrence* occurrence) const noexcept
    {
        return m_occurrence && m_occurrence->IsWithin(occurrence);
    }
    // The sequences that painted nothing the item carries (see
    // UnpaintedSequences.h), null when none. A copy of the item has none:
    // they mark their MCIDs once, where the item read stands.
    const CCarriedSequences* GetCarriedSequences() const noexcept { return m_carried.get(); }
    CCarriedSequences& CarriedSequences()
    {
        if (!m_carried)
            m_carried = std::make_unique<CCarriedSequences>();
        return *m_carried;
    }
    // A change of the item itself (its own fields, its kind's object, its
    // place in a content) takes a new stamp.
    void MarkEdited() noexcept { m_edits.Touch(); }
    // The latest stamp of the item itself, without the objects it holds.
    std::int64_t GetOwnEditStamp() const noexcept { return m_edits.Get(); }
    // The latest stamp of the objects the item's kind holds and hands out
    // (a path, an inline image), each of which includes what it holds in
    // turn; 0 for a kind that holds none. The graphic state and the marked
    // content, which every item has, are not among them.
    virtual std::int64_t GetHeldEditStamp() const noexcept { return 0; }

protected:
    void CoreSetParent(IContent* parent) noexcept;
    std::int32_t CoreGetIndex(IContentItem& self);
    void CoreSetIndex(IContentItem& self, std::int32_t index);
    void CoreTransform(const Quillon::CPdfMatrix& matrix);
    IGraphicState* CoreGetGraphicState() const;
    void CoreSetGraphicState(IGraphicState* state);
    void CoreSetMarkedContentItems(IMarkedContentItems* items);
    void CoreInitialize(IContent* parent, Tsl::CPtr<IGraphicState> state, Tsl::CPtr<IMarkedContentItems> marked,
                        std::int64_t groupId, bool inCompatibilitySection);
    void CoreCopyBaseFrom(const CContentItemCore& source);
    void CoreSerializeBase(Tsl::CArchive& archive);
    void CoreSaveUndoState(IContentItem& self);
    void CoreRestoreUndoState();
    void DropUndoRecord() noexcept;

    IContent* m_parent = nullptr;
    // The parent's process-local handle and object, which tell whether it
    // still lives without touching it.
    std::uint64_t m_parentHandle = 0;
    const Tsl::IObject* m_parentObject = nullptr;
    // The parent, handle and object the undo record was saved under.
    IContent* m_undoParent = nullptr;
    std::uint64_t m_undoParentHandle = 0;
    const Tsl::IObject* m_undoParentObject = nullptr;
    Tsl::CPtr<IGraphicState> m_graphicState;
    Tsl::CPtr<IMarkedContentItems> m_markedContent;
    std::int64_t m_groupId = -1;
    bool m_inCompatibilitySection = false;
    std::int64_t m_uniqueId = 0;
    std::int32_t m_cachedIndex = -1;
    std::int32_t m_tag = 0;
    // Owned; made and destroyed through the structure helper's record.
    CStructureUndoRecord* m_undoRecord = nullptr;
    // The node of a logical structure being built; never copied or archived.
    CLogicalStructureNodeLink m_structureNode;
    // Never copied or archived either.
    std::shared_ptr<const CFormOccurrence> m_occurrence;
    std::shared_ptr<const CFormOccurrence> m_opened;
    std::unique_ptr<CCarriedSequences> m_carried;
    Quillon::CEditStamp m_edits;
};

// The fields of an item held by its interface; null for a null item or one
// the library did not make. As a dynamic_cast finds it, but the place of the
// fields within an item of a class met before is taken from that one (each
// class holds the interface once, through virtual bases), not looked for
// again in the classes' hierarchy: code that holds items by their interface
// asks for them at every step.
CContentItemCore* CoreOf(IContentItem* item) noexcept;

// The records of kept forms an item refers to (CContentItemCore), for code
// that holds the item by its interface: the record of the innermost kept
// form it was read from, and for a group item the record of its own group;
// null for an item of no kept form, or one the library did not make.
inline const CFormOccurrence* FormOccurrenceOf(IContentItem* item) noexcept
{
    const CContentItemCore* core = CoreOf(item);
    return core ? core->GetOccurrence() : nullptr;
}
inline const CCarriedSequences* CarriedSequencesOf(IContentItem* item) noexcept
{
    const CContentItemCore* core = CoreOf(item);
    return core ? core->GetCarriedSequences() : nullptr;
}
inline const CFormOccurrence* OpenedFormOccurrenceOf(IContentItem* item) noexcept
{
    const CContentItemCore* core = CoreOf(item);
    return core ? core->GetOpenedOccurrence() : nullptr;
}
// Whether the item belongs to the record or to one inside it.
inline bool IsItemWithin(IContentItem* item, const CFormOccurrence* occurrence) noexcept
{
    const CFormOccurrence* own = FormOccurrenceOf(item);
    return own && own->IsWithin(occurrence);
}

template <class I>
class CContentItem : public I, public IContentItemUndoSupport, public CContentItemCore {
public:
    std::int32_t GetIndex() override { return CoreGetIndex(*this); }
    void SetIndex(std::int32_t index) override { CoreSetIndex(*this, index); }
    IContent* GetParent() override { return LiveParent(); }
    void SetParent(IContent* parent) override { CoreSetParent(parent); }
    void Transform(const Quillon::CPdfMatrix& matrix) override { CoreTransform(matrix); }
    IGraphicState* GetGraphicState() override { return CoreGetGraphicState(); }
    void SetGraphicState(IGraphicState* state) override { CoreSetGraphicState(state); }
    IMarkedContentItems* GetMarkedContentItems() override { return m_markedContent.Get(); }
    void SetMarkedContentItems(IMarkedContentItems* items) override { CoreSetMarkedContentItems(items); }
    std::int32_t GetTag() override { return m_tag; }
    std::int32_t GetTagValue() override { return m_tag; }
    void SetTag(std::int32_t tag) override { m_tag = tag; }
    std::int64_t GetGroupId() override { return m_groupId; }
    bool IsInCompatibilitySection() override { return m_inCompatibilitySection; }
    std::int64_t GetUniqueId() override { return m_uniqueId; }
    ILogicalStructureNode* GetLogicalStructureNode() override { return m_structureNode.Get(); }
    const ILogicalStructureNode* GetLogicalStructureNode() const override { return m_structureNode.Get(); }
    void SetLogicalStructureNode(ILogicalStructureNode* node) override { m_structureNode.Set(node); }

    void SaveUndoState() override { CoreSaveUndoState(*this); }
    bool HasUndoState() override { return m_undoRecord != nullptr; }
    IContent* GetUndoContent() override { return m_undoRecord ? LiveUndoParent() : nullptr; }
    void RestoreUndoState() override { CoreRestoreUndoState(); }

    // The graphic state and the marked content must both be set; the item
    // takes a new unique id.
    void Initialize(IContent* parent, Tsl::CPtr<IGraphicState> state, Tsl::CPtr<IMarkedContentItems> marked,
                    std::int64_t groupId, bool inCompatibilitySection)
    {
        CoreInitialize(parent, std::move(state), std::move(marked), groupId, inCompatibilitySection);
    }
    // Copies of the source's state and marked content, its parent, group id,
    // flag and tag; a new unique id.
    void CopyBaseFrom(const CContentItem& source) { CoreCopyBaseFrom(source); }
    void SerializeBase(Tsl::CArchive& archive) { CoreSerializeBase(archive); }
};

// ---------------------------------------------------------------------------

class CGroupItem final : public CContentItem<IGroupItem> {
public:
    CGroupItem() = default;
    explicit CGroupItem(Quillon::AutoTypified::IGroupAttributesDict* attributes);
    ~CGroupItem() override;

    std::int32_t GetType() override { return ContentItemKind_Group; }
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    IGroupItem* AsGroup() override { return this; }
    std::int64_t GetOwnGroupId() override;
    Quillon::AutoTypified::IGroupAttributesDict* GetGroupAttributes() override;
    void Serialize(Tsl::CArchive& archive) override;

    // As for every item; the CTM given is also the one the members' own
    // CTMs were placed against (GetMembersMatrix).
    void Initialize(IContent* parent, Tsl::CPtr<IGraphicState> state, Tsl::CPtr<IMarkedContentItems> marked,
                    std::int64_t groupId, bool inCompatibilitySection);
    // The CTM the members' CTMs stand against: the group item's CTM when it
    // was made. A Transform or a new state of the group item changes its CTM
    // only: the members are painted moved from this matrix to it.
    const Quillon::CPdfMatrix& GetMembersMatrix() const noexcept { return m_membersMatrix; }

private:
    Tsl::CPtr<Quillon::AutoTypified::IGroupAttributesDict> m_attributes;
    // The group's own id, made with the item and kept by its copies.
    std::int64_t m_ownGroupId = 0;
    Quillon::CPdfMatrix m_membersMatrix{{1, 0, 0, 1, 0, 0}};
};

// The CTM the members of the group stand against (CGroupItem), false for a
// group item of another class.
bool GetGroupMembersMatrix(IGroupItem& group, Quillon::CPdfMatrix& matrix);

class CPictureItem final : public CContentItem<IPictureItem> {
public:
    CPictureItem() = default;
    explicit CPictureItem(Quillon::AutoTypified::IImageDict* image);
    ~CPictureItem() override;

    std::int32_t GetType() override { return ContentItemKind_Picture; }
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    IPictureItem* AsPicture() override { return this; }
    Tsl::CPtr<Quillon::AutoTypified::IImageDict> GetImage() override;
    void Serialize(Tsl::CArchive& archive) override;

private:
    Tsl::CPtr<Quillon::AutoTypified::IImageDict> m_image;
};

class CInlinePictureItem final : public CContentItem<IInlinePictureItem> {
public:
    CInlinePictureItem() = default;
    // The colour space may be null.
    CInlinePictureItem(Quillon::IInlineImage* image, Quillon::AutoTypified::IColourSpace* colourSpace);
    ~CInlinePictureItem() override;

    std::int32_t GetType() override { return ContentItemKind_InlinePicture; }
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    IInlinePictureItem* AsInlinePicture() override { return this; }
    void SetColourSpace(Quillon::AutoTypified::IColourSpace* colourSpace) override;
    Quillon::AutoTypified::IColourSpace* GetColourSpace() override;
    Quillon::IInlineImage* GetInlineImage() override;
    void SetInlineImage(Quillon::IInlineImage* image) override;
    void Serialize(Tsl::CArchive& archive) override;
    // An inline image is painted from the content it stands in: an edit of
    // it in place is an edit of the item. The colour space of the resources
    // is the document's, which the content as read draws as well.
    std::int64_t GetHeldEditStamp() const noexcept override { return Quillon::EditStampOf(m_image.Get()); }

private:
    Tsl::CPtr<Quillon::IInlineImage> m_image;
    Tsl::CPtr<Quillon::AutoTypified::IColourSpace> m_colourSpace;
};

class CShadingItem final : public CContentItem<IShadingItem> {
public:
    CShadingItem() = default;
    explicit CShadingItem(Quillon::AutoTypified::IShadingDict* shading);
    ~CShadingItem() override;

    std::int32_t GetType() override { return ContentItemKind_Shading; }
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    IShadingItem* AsShading() override { return this; }
    Quillon::AutoTypified::IShadingDict* GetShading() override;
    void Serialize(Tsl::CArchive& archive) override;

private:
    Tsl::CPtr<Quillon::AutoTypified::IShadingDict> m_shading;
};

class CWatermarkItem final : public CContentItem<IWatermarkItem> {
public:
    CWatermarkItem() = default;
    explicit CWatermarkItem(Quillon::AutoTypified::IType1FormDict* form);
    ~CWatermarkItem() override;

    std::int32_t GetType() override { return ContentItemKind_Watermark; }
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    IWatermarkItem* AsWatermark() override { return this; }
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> GetForm() override;
    void Serialize(Tsl::CArchive& archive) override;

private:
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> m_form;
};

class CPlaceholderItem final : public CContentItem<IPlaceholderItem> {
public:
    CPlaceholderItem() = default;
    explicit CPlaceholderItem(const Quillon::CPdfQuadrilateral& quad) : m_quad(quad) {}
    ~CPlaceholderItem() override;

    std::int32_t GetType() override { return ContentItemKind_Placeholder; }
    Quillon::CPdfQuadrilateral GetBoundingQuad() override { return m_quad; }
    bool IsSameAs(IContentItem* other) override { return other == static_cast<IContentItem*>(this); }
    Tsl::CPtr<IContentItem> Clone() override;
    IPlaceholderItem* AsPlaceholder() override { return this; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    Quillon::CPdfQuadrilateral m_quad;
};

// The point through the matrix (the products are MatrixMath's).
Quillon::CPdfPoint TransformPoint(const Quillon::CPdfMatrix& matrix, double x, double y);

void RegisterContentItemClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
