// The PDF document.
//
// A PDF document is the document base (objects, typed-object factory,
// temporary store, security settings) plus what only a PDF file has: the
// typed file trailer, the pages with their cache, the per-document services
// of content (font services and the storages built on them), the saving
// options recorded for the file and the choice of an incremental save. Only
// the services make PDF documents; hosts hold them as IPdfDocument.
//
// The pages are handed out by index from a cache that is filled from the page
// tree one index at a time; the page tree itself lives in the document's
// objects, and the cache only holds typed pages over them.
#pragma once

#include "DocumentImpl.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfDocument.h"

#include <cstdint>

namespace Quillon {

class QUILLON_API CPdfDocument : public IPdfDocument, public CDocument {
public:
    // The font services stay with the document for its whole life; null is
    // an internal error.
    explicit CPdfDocument(Tsl::IObject* fontServices);

    // IPdfDocument
    std::int32_t FindPage(const AutoTypified::ITypifiedItem* page) override;
    std::int32_t FindPageObject(IPdfObject* object) override;
    AutoTypified::IPageObject* CreatePage() override;
    void ReorderPages(const Tsl::CArray<std::int32_t>& newIndexOfPage) override;
    void RemovePage(std::int32_t index) override;
    void InsertPage(Tsl::CPtr<AutoTypified::IPageObject> page, std::int32_t index,
                    const Tsl::CArray<std::int32_t>& path) override;
    void GetPagePath(AutoTypified::IPageObject* page, Tsl::CArray<std::int32_t>& path) override;
    std::int32_t GetPageCount() override;
    AutoTypified::IPageObject* GetPage(std::int32_t index) override;
    AutoTypified::IFileTrailerDict* GetTrailer() override;
    IPdfSavingParams* GetSavingParams() override { return m_savingParams.Get(); }
    void SetSavingParams(Tsl::CPtr<IPdfSavingParams> params) override { m_savingParams = std::move(params); }
    void Authenticate(const Tsl::CUnicodeString& password) override;
    bool RunDigitalSignatureValidator(const Tsl::CArray<std::int32_t>& byteRanges) override;
    void PackPageObjects(std::int32_t pageIndex) override;
    const CDocument* GetConstDocument() const override { return this; }
    CDocument* GetDocument() override { return this; }
    PdfFonts::IPdfFontStorage* GetFontStorage() override;
    HighlevelContent::CColorSpaceStorage* GetColorSpaceStorage() override;
    Tsl::IObject* GetFontServices() override { return m_fontServices.Get(); }
    IICCProfileStorage* GetICCProfilesManager() override;
    HighlevelContent::ILogicalStructure* GetLogicalStructure() override;
    std::int32_t SetIncrementalSave(std::int32_t value) override { return m_incrementalSave = value; }
    std::int32_t GetIncrementalSave() override { return m_incrementalSave; }

    // Answers nothing but an internal error.
    [[noreturn]] virtual void Unsupported(std::int32_t argument);

    // IDocument: a PDF document answers for itself as one.
    CPdfDocument* GetPdfDocument() override { return GetPdfDocumentPtr(); }
    CPdfDocument* GetPdfDocumentPtr() override { return this; }
    // Forgets the page tree, the pages and the trailer with the objects, as
    // before the reader rebuilds a damaged file's object table.
    void ResetObjects() override;

    // The count is -1 until the pages are counted again.
    void InvalidatePageCount() noexcept { m_pageCount = UncountedPages; }

protected:
    ~CPdfDocument() override;

private:
    static constexpr std::int32_t UncountedPages = -1;

    Tsl::CPtr<IPdfSavingParams> m_savingParams;
    std::int32_t m_pageCount = UncountedPages;
    Tsl::CPtr<Tsl::IObject> m_fontServices;
    std::int32_t m_incrementalSave = 0;
};

} // namespace Quillon
