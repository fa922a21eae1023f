// A PDF document as hosts and the rest of the library see it.
//
// The services hand documents out (create, open); a host holds one in a
// Tsl::CPtr. Getters of objects the document keeps (pages, trailer, storages)
// answer plain pointers that stay valid while the document keeps the object:
// a page until it leaves the document (a removal) or the document's objects
// are reset, across resets and repairs of the page cache; the others for the
// document's life. A document is used by one thread at a time.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace HighlevelContent {
class CColorSpaceStorage;
class ILogicalStructure;
} // namespace HighlevelContent

namespace PdfFonts {
class IPdfFontStorage;
}

namespace Quillon {

class CDocument;
class IICCProfileStorage;
class IPdfObject;
class IPdfSavingParams;

namespace AutoTypified {
class IFieldDict;
class IFileTrailerDict;
class IPageObject;
class ITypifiedItem;
} // namespace AutoTypified

class IPdfDocument : public virtual Tsl::IObject {
public:
    // The index of the first page whose dictionary is the item's; -1 when
    // none. The search fetches every page it passes.
    virtual std::int32_t FindPage(const AutoTypified::ITypifiedItem* page) = 0;
    // The index of the page whose dictionary is the object's value; -1 when
    // none.
    virtual std::int32_t FindPageObject(IPdfObject* object) = 0;
    // A new last page under the root of the page tree.
    virtual AutoTypified::IPageObject* CreatePage() = 0;
    // Element i of the array is the new index of page i.
    virtual void ReorderPages(const Tsl::CArray<std::int32_t>& newIndexOfPage) = 0;
    virtual void RemovePage(std::int32_t index) = 0;
    // The page takes the index; the path tells where it goes in the tree.
    virtual void InsertPage(Tsl::CPtr<AutoTypified::IPageObject> page, std::int32_t index,
                            const Tsl::CArray<std::int32_t>& path) = 0;
    // The indices of the Kids entries from the root down to the page, put in
    // front of what the array holds.
    virtual void GetPagePath(AutoTypified::IPageObject* page, Tsl::CArray<std::int32_t>& path) = 0;
    virtual std::int32_t GetPageCount() = 0;
    // 0 <= index < GetPageCount().
    virtual AutoTypified::IPageObject* GetPage(std::int32_t index) = 0;
    virtual AutoTypified::IFileTrailerDict* GetTrailer() = 0;
    // What the reader learned of the file's saving options; may be null.
    virtual IPdfSavingParams* GetSavingParams() = 0;
    virtual void SetSavingParams(Tsl::CPtr<IPdfSavingParams> params) = 0;
    // Tries the password on an encrypted document: the owner password opens
    // it fully, the user password for use. A refused password changes
    // nothing; the outcome is the document's access level.
    virtual void Authenticate(const Tsl::CUnicodeString& password) = 0;
    // Whether the objects reachable from the catalog lie inside the signed
    // byte ranges (offset, length pairs) or belong to a signature.
    virtual bool RunDigitalSignatureValidator(const Tsl::CArray<std::int32_t>& byteRanges) = 0;
    // Moves the loaded objects reachable from the page to the temporary
    // store; they load again on their next use.
    virtual void PackPageObjects(std::int32_t pageIndex) = 0;
    virtual const CDocument* GetConstDocument() const = 0;
    virtual CDocument* GetDocument() = 0;
    virtual PdfFonts::IPdfFontStorage* GetFontStorage() = 0;
    virtual HighlevelContent::CColorSpaceStorage* GetColorSpaceStorage() = 0;
    // The font services the document was made with.
    virtual Tsl::IObject* GetFontServices() = 0;
    virtual IICCProfileStorage* GetICCProfilesManager() = 0;
    virtual HighlevelContent::ILogicalStructure* GetLogicalStructure() = 0;
    // The incremental-save mark: answers the value. A save with the mark and
    // no incremental-update field is not supported
    // (ERR_QUILLON_FEATURE_NOT_IMPLEMENTED).
    virtual std::int32_t SetIncrementalSave(std::int32_t value) = 0;
    virtual std::int32_t GetIncrementalSave() = 0;
    // Forgets the page count and where the pages stand in the tree, so that
    // the next requests read the tree again: for a host that changed the
    // page tree (Kids, Count, Parent or what nodes hand down to their pages)
    // otherwise than through the typed dictionaries. Pages handed out stay
    // valid, and a page fetched again is the same object.
    virtual void ResetPageCache() = 0;
    // Names the form field (whose dictionary is also its widget annotation)
    // around which the following saves are written as incremental updates of
    // the file the document was read from; null names none. The document
    // holds the field. An update appends the field, what it reaches, every
    // object made since the document was opened, the object that lists the
    // field (the parent's Kids, or the form's Fields) and the one that lists
    // its widget (the page's Annots): other edits of objects the file holds
    // are not written and need a full save.
    virtual void SetIncrementalUpdateField(AutoTypified::IFieldDict* field) = 0;
    virtual AutoTypified::IFieldDict* GetIncrementalUpdateField() = 0;

protected:
    ~IPdfDocument() override = default;
};

} // namespace Quillon
