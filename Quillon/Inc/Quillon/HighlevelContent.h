// The high-level content of a page or form XObject: an ordered list of
// high-level items (text runs, pictures, inline pictures, vector graphics,
// shadings, form invocations, group headers, watermarks and placeholders),
// each with its own complete graphic state, clip region, stack of enclosing
// marked-content sequences, group id and compatibility flag.
//
// A content names its document by plain pointer and is held by whoever holds
// references to it; it holds its items. An item names its parent content
// without holding it, and names none once that content is gone; a content
// clears the parent of the items it drops. Getters that answer a plain
// pointer lend it without adding a reference. Archives name contents and
// documents by process-local handles that are checked when read. Contents and items are used by one thread at
// a time; reference counts are the only atomic state.
//
// Matrices are six doubles [a b c d e f] as in PDF: (x, y) maps to
// (a*x + c*y + e, b*x + d*y + f). Transforming by M replaces a matrix C by
// C x M (C first, then M). A quadrilateral is four points, first to last.
#pragma once

#include "Quillon/ContentItems.h"
#include "Quillon/Export.h"
#include "Quillon/TypifiedValues.h"
#include "Quillon/Types.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <utility>

namespace Quillon {
class CPdfDocument;
namespace AutoTypified {
class IColourSpace;
class IGroupAttributesDict;
class IImageDict;
class IPageObject;
class IShadingDict;
class IType1FormDict;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

// The graphic state and clip region of an item (HighlevelGraphicState.h).
class IGraphicState;
class IClipRegion;
// The kinds of items whose interfaces live with the text runs
// (HighlevelTextRuns.h); each derives virtually from IContentItem.
class ITextRun;
class IVectorGraphicsItem;
class IFormItem;
// The record of an item's structure links (the structure helper's).
class CStructureUndoRecord;
// A node of the logical structure a caller builds (LogicalStructure.h).
class ILogicalStructureNode;

class IContent;
class IContentItem;
class IGroupItem;
class IPictureItem;
class IInlinePictureItem;
class IShadingItem;
class IWatermarkItem;
class IPlaceholderItem;

// The kind bits that IContentItem::GetType answers, one per item class.
enum TContentItemKind : std::int32_t {
    ContentItemKind_TextRun = 2,
    ContentItemKind_Picture = 4,
    ContentItemKind_InlinePicture = 8,
    ContentItemKind_VectorGraphics = 16,
    ContentItemKind_Shading = 32,
    ContentItemKind_Form = 64,
    ContentItemKind_Group = 128,
    ContentItemKind_Watermark = 256,
    ContentItemKind_Placeholder = 512,
};

// ---------------------------------------------------------------------------
// Marked content

// One marked-content construct that encloses an item: a tag (the name operand
// without its slash), its property list as the content stream gave it (none,
// an inline dictionary, or the name of a Properties resource) and whether it
// is a point (MP, DP) or a sequence (BMC, BDC).
class QUILLON_API IMarkedContentItem : public virtual Tsl::IObject {
public:
    virtual Tsl::CString GetTag() = 0;
    virtual void SetTag(const Tsl::CString& tag) = 0;
    // Stores the MCID in the property dictionary; properties that are no
    // dictionary are replaced by a new dictionary holding only the MCID.
    virtual void SetMCID(std::int32_t mcid) = 0;
    // The MCID of the property dictionary; -1 when there is none.
    virtual std::int32_t GetMCID() = 0;
    // The stored properties, shared (null when none).
    virtual Tsl::CPtr<Quillon::IPdfValue> GetProperties() = 0;
    virtual Tsl::CPtr<Quillon::IPdfValue> GetProperties() const = 0;
    // Stores the value itself (shared, not copied); null removes them.
    virtual void SetProperties(Quillon::IPdfValue* properties) = 0;
    virtual bool IsPoint() = 0;
    virtual void SetPoint(bool point) = 0;
    // Equal properties (the same object or equal values), tags and flags.
    virtual bool IsEqual(IMarkedContentItem* other) = 0;
    // A new entry with the tag, a deep copy of the properties and the flag.
    virtual Tsl::CPtr<IMarkedContentItem> Clone() = 0;

protected:
    ~IMarkedContentItem() override;
};

// The stack of marked-content constructs that enclose an item, outermost
// first, and the StructParents key of the innermost form XObject whose
// content held the item (-1 for the page content itself).
class QUILLON_API IMarkedContentItems : public virtual Quillon::IArray<IMarkedContentItem> {
public:
    virtual std::int32_t GetFormStructParents() = 0;
    virtual void SetFormStructParents(std::int32_t key) = 0;
    // Appends the entry.
    virtual void Add(Tsl::CPtr<IMarkedContentItem> entry) { InsertAt(std::move(entry), GetSize()); }
    // Inserts the other stack's entries (the same objects) before the index;
    // a stack may be inserted into itself.
    virtual void InsertArrayAt(IMarkedContentItems* other, std::int32_t index) = 0;
    // 0 <= index <= size; the entry must not be null.
    virtual void InsertAt(Tsl::CPtr<IMarkedContentItem> entry, std::int32_t index) = 0;
    // 0 <= index < size.
    virtual void DeleteAt(std::int32_t index) = 0;
    // Releases every entry; the form key stays.
    virtual void DeleteAll() = 0;
    virtual bool IsEmpty() { return GetSize() == 0; }
    // Same size, same form key and pairwise equal entries; false for null.
    virtual bool IsEqual(IMarkedContentItems* other) = 0;
    // A new stack with the form key and a copy of every entry.
    virtual Tsl::CPtr<IMarkedContentItems> Clone() = 0;

protected:
    ~IMarkedContentItems() override;
};

// ---------------------------------------------------------------------------
// Items

// What every high-level item has. The As operations of other kinds than the
// item's own are internal errors.
class QUILLON_API IContentItem : public virtual Tsl::IObject {
public:
    // The kind bit (TContentItemKind).
    virtual std::int32_t GetType() = 0;
    // The position in the parent content; renumbers the parent's items when
    // the remembered position is stale. The parent must be set.
    virtual std::int32_t GetIndex() = 0;
    // Records the position; the parent's item there must be this item.
    virtual void SetIndex(std::int32_t index) = 0;
    virtual IContent* GetParent() = 0;
    // Not a reference: an item never keeps its content alive.
    virtual void SetParent(IContent* parent) = 0;
    // The CTM becomes CTM x M and the clip region a transformed copy; a
    // region shared through the content's clip storage is never changed.
    virtual void Transform(const Quillon::CPdfMatrix& matrix) = 0;
    // Set before use (internal error otherwise); no reference added.
    virtual IGraphicState* GetGraphicState() = 0;
    // Holds a reference; null is refused.
    virtual void SetGraphicState(IGraphicState* state) = 0;
    // May be null; no reference added.
    virtual IMarkedContentItems* GetMarkedContentItems() = 0;
    virtual void SetMarkedContentItems(IMarkedContentItems* items) = 0;
    // A caller's integer, stored and copied, never interpreted.
    virtual std::int32_t GetTag() = 0;
    virtual std::int32_t GetTagValue() = 0;
    virtual void SetTag(std::int32_t tag) = 0;
    // The id of the group item whose members this item belongs to; -1 for
    // none.
    virtual std::int64_t GetGroupId() = 0;
    virtual Quillon::CPdfQuadrilateral GetBoundingQuad() = 0;
    // Whether the other item shows the same object.
    virtual bool IsSameAs(IContentItem* other) = 0;
    // Between BX and EX.
    virtual bool IsInCompatibilitySection() = 0;
    // A new item of the same kind with copies of the graphic state and the
    // marked content and a new unique id.
    virtual Tsl::CPtr<IContentItem> Clone() = 0;
    virtual std::int64_t GetUniqueId() = 0;
    virtual ITextRun* AsTextRun();
    virtual IPictureItem* AsPicture();
    virtual IInlinePictureItem* AsInlinePicture();
    virtual IVectorGraphicsItem* AsVectorGraphics();
    virtual IShadingItem* AsShading();
    virtual IFormItem* AsForm();
    virtual IGroupItem* AsGroup();
    virtual IWatermarkItem* AsWatermark();
    virtual IPlaceholderItem* AsPlaceholder();
    // The node of the logical structure being built that the item belongs
    // to: borrowed, null when none, and null once that node is destroyed
    // (the item never keeps it alive). The caller that builds the structure
    // sets it; copies and archives of the item do not carry it.
    virtual ILogicalStructureNode* GetLogicalStructureNode() = 0;
    virtual const ILogicalStructureNode* GetLogicalStructureNode() const = 0;
    // Null removes the link. A node of another logical structure class than
    // the library's is an internal error.
    virtual void SetLogicalStructureNode(ILogicalStructureNode* node) = 0;

protected:
    ~IContentItem() override;
};

// The structure links of an item kept across a removal and a re-insertion.
class QUILLON_API IContentItemUndoSupport {
public:
    virtual void SaveUndoState() = 0;
    virtual bool HasUndoState() = 0;
    virtual void RestoreUndoState() = 0;
    // The content the structure was saved in, while the record is held and
    // that content lives; null otherwise. A deleted item lets go of its
    // content, and an undo finds it here.
    virtual IContent* GetUndoContent() = 0;

protected:
    virtual ~IContentItemUndoSupport();
};

// The transparency group of a form XObject; its members follow it in the
// content and carry GetOwnGroupId as their group id: an id of the group item,
// made with it and kept by its copies, so that two groups of one /Group
// dictionary (one form painted twice, or two forms sharing it) are two
// groups. Transforming the group item, or giving it another CTM, moves its
// members with it when it is written.
class QUILLON_API IGroupItem : public virtual IContentItem {
public:
    virtual std::int64_t GetOwnGroupId() = 0;
    virtual Quillon::AutoTypified::IGroupAttributesDict* GetGroupAttributes() = 0;

protected:
    ~IGroupItem() override;
};

// An image XObject painted by Do.
class QUILLON_API IPictureItem : public virtual IContentItem {
public:
    virtual Tsl::CPtr<Quillon::AutoTypified::IImageDict> GetImage() = 0;

protected:
    ~IPictureItem() override;
};

// An inline image, with the resources' colour space its colour-space entry
// names when that is no device family.
class QUILLON_API IInlinePictureItem : public virtual IContentItem {
public:
    virtual void SetColourSpace(Quillon::AutoTypified::IColourSpace* colourSpace) = 0;
    virtual Quillon::AutoTypified::IColourSpace* GetColourSpace() = 0;
    virtual Quillon::IInlineImage* GetInlineImage() = 0;
    virtual void SetInlineImage(Quillon::IInlineImage* image) = 0;

protected:
    ~IInlinePictureItem() override;
};

// A shading painted by sh.
class QUILLON_API IShadingItem : public virtual IContentItem {
public:
    virtual Quillon::AutoTypified::IShadingDict* GetShading() = 0;

protected:
    ~IShadingItem() override;
};

// A form XObject recognised as a watermark.
class QUILLON_API IWatermarkItem : public virtual IContentItem {
public:
    virtual Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> GetForm() = 0;

protected:
    ~IWatermarkItem() override;
};

// Stands for another item and paints nothing.
class QUILLON_API IPlaceholderItem : public virtual IContentItem {
protected:
    ~IPlaceholderItem() override;
};

// ---------------------------------------------------------------------------
// The content

// The editable items of one page or form, with the structure bookkeeping
// that keeps a tagged document's structure tree in step with the edits. An
// index outside the stated range, a null item or content are internal errors.
class QUILLON_API IContent : public virtual Quillon::IArray<IContentItem> {
public:
    // 0 <= index <= size. An item of a content of another document is copied;
    // one of another content of the same document is shared.
    virtual void InsertAt(IContentItem* item, std::int32_t index, bool updateStructure) = 0;
    // Replaces the item at the index (0 <= index < size).
    virtual void SetAt(IContentItem* item, std::int32_t index) = 0;
    // Replaces the one item at the index by all items of the (non-empty)
    // array, in order.
    virtual void ReplaceAtWithArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>& items, std::int32_t index) = 0;
    // Replaces count items from the index on by the one item.
    virtual void ReplaceRange(std::int32_t index, std::int32_t count, Tsl::CPtr<IContentItem> item) = 0;
    // Inserts every item of the other content, in order, from the index on;
    // the content itself is refused.
    virtual void InsertContentAt(IContent* other, std::int32_t index) = 0;
    virtual void DeleteAt(std::int32_t index) = 0;
    virtual void DeleteAll() = 0;
    virtual Tsl::CPtr<IContent> Clone() = 0;
    // Whether the written content is wrapped in q .. Q.
    virtual void SetWrapInGraphicsState(bool wrap) = 0;
    virtual bool GetWrapInGraphicsState() = 0;
    // Null is refused.
    virtual void SetDocument(Quillon::CPdfDocument* document) = 0;
    virtual Quillon::CPdfDocument* GetDocument() = 0;
    // The key in the document's parent tree; -1 when none.
    virtual std::int32_t GetStructParents() = 0;
    virtual void SetStructParents(std::int32_t key) = 0;
    // Once per content: gives (or removes) element identifiers of the
    // structure elements of the items.
    virtual void PrepareStructure(bool assignIds) = 0;
    virtual void SetStructurePage(Tsl::CPtr<Quillon::AutoTypified::IPageObject> page) = 0;
    virtual void SetItemActualText(IContentItem* item, const Tsl::CUnicodeString& text) = 0;
    virtual Tsl::CUnicodeString DumpStructure() = 0;
    virtual void RemoveStructureElements() = 0;
    virtual bool GetTrackStructure() = 0;
    virtual void SetTrackStructure(bool track) = 0;

protected:
    ~IContent() override;
};

// Registered class names.
inline constexpr char16_t HighlevelContentClassName[] = u"PdfService.IContent";
inline constexpr char16_t GroupItemClassName[] = u"HighlevelContent.CGroupItem";
inline constexpr char16_t PictureItemClassName[] = u"HighlevelContent.CPictureItem";
inline constexpr char16_t InlinePictureItemClassName[] = u"HighlevelContent.CInlinePicture";
inline constexpr char16_t ShadingItemClassName[] = u"HighlevelContent.CShadingItem";
inline constexpr char16_t WatermarkItemClassName[] = u"HighlevelContent.CWatermarkItem";
inline constexpr char16_t PlaceholderItemClassName[] = u"HighlevelContent.CPlaceholderItem";
inline constexpr char16_t MarkedContentItemClassName[] = u"HighlevelContent.IMarkedContentItem";
inline constexpr char16_t MarkedContentItemsClassName[] = u"HighlevelContent.IMarkedContentItems";

} // namespace HighlevelContent
