// The editable high-level content of one page or form XObject.
#pragma once

#include "Highlevel/ClipStorage.h"
#include "Highlevel/UnpaintedSequences.h"
#include "Quillon/HighlevelContent.h"
#include "Tsl/Archive.h"
#include "Tsl/Registry.h"

#include <cstdint>
#include <memory>

namespace HighlevelContent {

class CStructureHelper;

class CContent final : public IContent {
public:
    CContent();
    ~CContent() override;

    std::int32_t GetSize() const override { return static_cast<std::int32_t>(m_items.GetSize()); }
    IContentItem* GetAt(std::int32_t index) const override;
    void InsertAt(IContentItem* item, std::int32_t index, bool updateStructure) override;
    void SetAt(IContentItem* item, std::int32_t index) override;
    void ReplaceAtWithArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>& items, std::int32_t index) override;
    void ReplaceRange(std::int32_t index, std::int32_t count, Tsl::CPtr<IContentItem> item) override;
    void InsertContentAt(IContent* other, std::int32_t index) override;
    void DeleteAt(std::int32_t index) override;
    void DeleteAll() override;
    Tsl::CPtr<IContent> Clone() override;
    void SetWrapInGraphicsState(bool wrap) override { m_wrapInGraphicsState = wrap; }
    bool GetWrapInGraphicsState() override { return m_wrapInGraphicsState; }
    void SetDocument(Quillon::CPdfDocument* document) override;
    Quillon::CPdfDocument* GetDocument() override { return m_document; }
    std::int32_t GetStructParents() override { return m_structParents; }
    void SetStructParents(std::int32_t key) override { m_structParents = key; }
    void PrepareStructure(bool assignIds) override;
    void SetStructurePage(Tsl::CPtr<Quillon::AutoTypified::IPageObject> page) override;
    void SetItemActualText(IContentItem* item, const Tsl::CUnicodeString& text) override;
    Tsl::CUnicodeString DumpStructure() override;
    void RemoveStructureElements() override;
    bool GetTrackStructure() override { return m_trackStructure; }
    void SetTrackStructure(bool track) override { m_trackStructure = track; }
    void Serialize(Tsl::CArchive& archive) override;

    // Binds the item to this content: its parent, and (but for a
    // placeholder) its clip region replaced by the storage's shared copy.
    void AttachItem(IContentItem* item);
    // Made on first use; the document must be set.
    CStructureHelper& GetStructureHelper();
    // The process-local handle under which archives and items name this
    // content; it names nothing once the content is gone.
    std::uint64_t GetArchiveHandle() const noexcept { return m_archiveHandle; }
    // The unique id of the page whose structure the content carries: the
    // page it was read from, then the page it was written into with its
    // structure (SetStructurePage); 0 for a content no page gave.
    std::int64_t GetStructurePageId() const noexcept { return m_structurePage; }
    void SetPageReadFrom(std::int64_t page) noexcept { m_structurePage = page; }
    // The sequences that painted nothing read after the last item (see
    // UnpaintedSequences.h): written at the content's end. A copy of the
    // content has none.
    const CUnpaintedSequences& GetTrailingSequences() const noexcept { return m_trailingSequences; }
    void SetTrailingSequences(CUnpaintedSequences sequences) { m_trailingSequences = std::move(sequences); }

private:
    // Runs one bookkeeping step of an edit when tracking is on; a check
    // error switches tracking off and the edit goes on.
    template <class F> void Bookkeep(F&& step);
    // A structure operation asked for by the host, under the same guard.
    template <class F> void Guarded(F&& step);
    // Releases every item, clearing the parents that name this content.
    void ReleaseItems() noexcept;
    // The item left the array: it stops naming this content unless the
    // content still holds it.
    void Detach(IContentItem* item);
    void CheckIndex(std::int32_t index) const;

    Tsl::CArray<Tsl::CPtr<IContentItem>> m_items;
    Quillon::CPdfDocument* m_document = nullptr;
    CClipStorage m_clipStorage;
    std::int32_t m_structParents = -1;
    std::int64_t m_structurePage = 0;
    bool m_wrapInGraphicsState = true;
    bool m_trackStructure = true;
    std::unique_ptr<CStructureHelper> m_structureHelper;
    bool m_structurePrepared = false;
    std::uint64_t m_archiveHandle = 0;
    CUnpaintedSequences m_trailingSequences;
};

// The parent field of an item's archive: the content's handle as 4 bytes,
// 0 for none. Reading refuses an id that names no live content.
void WriteContentHandle(Tsl::CArchive& archive, IContent* content);
IContent* ReadContentHandle(Tsl::CArchive& archive);

void RegisterContentClass(Tsl::CRegistrationType type);

} // namespace HighlevelContent
