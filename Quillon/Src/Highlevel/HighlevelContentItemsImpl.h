// What every high-level item has (CContentItem<I>, one instantiation per
// kind interface), and the six small item classes over one object of the
// document: group, picture, inline picture, shading, watermark, placeholder.
#pragma once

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

// The items the renderer read out of one form XObject, kept so that the
// writer can paint them by that very form while they are as read: the form,
// the number of items it gave, a print of them as read (FormItemsPrint) and,
// for a form that is no transparency group, an item that holds the state and
// the marked content in which the form was painted (a group item holds them
// itself).
struct CFormOrigin {
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form;
    std::int32_t count = 0;
    std::uint64_t print = 0;
    Tsl::CPtr<IContentItem> carrier;
    // The state where the form was painted, whose text state the form
    // inherits (an item's graphic state has none).
    CGraphicState paintedIn;
    // The origin of a form painted inside this one whose items start with
    // the same item.
    std::shared_ptr<const CFormOrigin> inner;
};

// A print of the items [first, end) of the content and of the extra item
// (null: none), from their archived forms: items as read give the same print,
// an item changed since (its state, geometry, marked content or place) or an
// item added or taken away another one.
std::uint64_t FormItemsPrint(IContent& content, std::int32_t first, std::int32_t end, IContentItem* extra);

// The fields every item has and the work on them, outside the template so that
// the template stays a thin forwarding layer. A public base, so that the
// content can ask an item read from an archive whether it has a state.
class CContentItemCore {
public:
    CContentItemCore();
    ~CContentItemCore();
    CContentItemCore(const CContentItemCore&) = delete;
    CContentItemCore& operator=(const CContentItemCore&) = delete;

    // The graphic state or null, without the check of GetGraphicState.
    IGraphicState* PeekGraphicState() const noexcept { return m_graphicState.Get(); }
    // The parent while it lives: a content destroyed since reads as none, so
    // that no copy or stray item reaches it.
    IContent* LiveParent() const noexcept;
    // The content the undo record was saved in, while it lives.
    IContent* LiveUndoParent() const noexcept;
    // The form the item was read from with the items after it (see
    // CFormOrigin), null when none; a copy of the item has none.
    const CFormOrigin* GetFormOrigin() const noexcept { return m_formOrigin.get(); }
    const std::shared_ptr<const CFormOrigin>& GetSharedFormOrigin() const noexcept { return m_formOrigin; }
    void SetFormOrigin(std::shared_ptr<const CFormOrigin> origin) noexcept { m_formOrigin = std::move(origin); }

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
    std::shared_ptr<const CFormOrigin> m_formOrigin;
};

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

private:
    Tsl::CPtr<Quillon::AutoTypified::IGroupAttributesDict> m_attributes;
};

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

// The point through the matrix (the products are TextRunMath's).
Quillon::CPdfPoint TransformPoint(const Quillon::CPdfMatrix& matrix, double x, double y);

void RegisterContentItemClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
