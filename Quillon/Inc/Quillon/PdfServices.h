// The host's way into the library.
//
// A host creates the class registered as "Quillon.PdfServices" and casts it
// to IPdfServices; there is one services object per process, and every
// creation by name answers it. Its operations keep nothing between calls, so
// several threads may call them at once on different documents.
//
// Errors travel as Tsl::CException pointers: a damaged file, a password that
// opens nothing and a refused security handler are check errors with their
// message identifiers; a missing required argument is an internal error.
#pragma once

#include "Quillon/FdfDocument.h"
#include "Quillon/PdfDocument.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class IPdfParsingParams;
class IPdfSavingParams;
class IPdfWarningCallback;

namespace AutoTypified {
class ITypifiedItem;
}

inline constexpr char16_t PdfServicesClassName[] = u"Quillon.PdfServices";

class IPdfServices : public virtual Tsl::IObject {
public:
    // A new document with a catalog and an empty page tree. Without font
    // services the document gets the library's own.
    virtual Tsl::CPtr<IPdfDocument> CreateDocument(Tsl::IObject* fontServices) = 0;
    // A new FDF document whose trailer names a new empty catalog.
    virtual Tsl::CPtr<IFdfDocument> CreateFdfDocument() = 0;
    // Whether the file looks like a PDF file with cross-reference data. A
    // file without any, or without a header, answers false: the probe
    // raises nothing for what the file holds. The flags, each skipped when
    // null, are those of OpenDocument; a probe that answers true sets them
    // false, one that answers false leaves them as they were.
    virtual bool ProbeDocument(Tsl::CBaseFile* file, bool* encryptedTable, bool* compressedKey, bool* thirdFlag) = 0;
    // Reads the file into a new document. The document does not own the
    // file and reads it lazily, objects and stream data on first use, for as
    // long as it lives: the file must stay open and unchanged until the
    // document is released (also when only a copy or a save of it is wanted).
    // The parsing parameters are required; the callback hears of damage, met
    // while the file is opened or read later, and is asked for passwords.
    // The flags: a classic cross-reference table's trailer names an
    // encryption dictionary; the cross-reference stream read last has a key
    // "Compressed"; the third is always false.
    virtual Tsl::CPtr<IPdfDocument> OpenDocument(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams,
                                                 IPdfWarningCallback* callback, Tsl::IObject* fontServices,
                                                 bool* encryptedTable, bool* compressedKey, bool* thirdFlag) = 0;
    // The same for an FDF file, which must stay open as long as the document.
    virtual Tsl::CPtr<IFdfDocument> OpenFdfDocument(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams,
                                                    IPdfWarningCallback* callback) = 0;
    // Appends the source's pages and objects to the target; a null source
    // appends nothing.
    virtual bool AppendDocument(IPdfDocument* target, IPdfDocument* source, Tsl::IObject* object) = 0;
    // Writes the document; the byte-range array, when given, receives the
    // integers written as a signature's byte-range placeholder. The object
    // is held for the save and never called.
    virtual void SaveDocument(IPdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* file,
                              Tsl::CArray<std::int32_t>* byteRanges, Tsl::IObject* object) = 0;
    virtual void SaveFdfDocument(IFdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* file) = 0;
    // A new document holding a copy of the page and what it needs.
    virtual Tsl::CPtr<IPdfDocument> ExtractPage(IPdfDocument* source, std::int32_t pageIndex, Tsl::IObject* object) = 0;
    virtual bool InsertPage(IPdfDocument* target, std::int32_t position, IPdfDocument* source, std::int32_t pageIndex,
                            Tsl::IObject* object) = 0;
    // Copies the objects a page of the source needs into the target, without
    // adding the page to the target's page tree.
    virtual bool ImportPageObjects(IPdfDocument* target, IPdfDocument* source, std::int32_t pageIndex) = 0;
    // Removes every entry of the item's dictionary.
    virtual void ClearDictionary(AutoTypified::ITypifiedItem* item) = 0;
    // Appends the keys of string entries that the item's kind does not know.
    virtual void GetCustomKeys(AutoTypified::ITypifiedItem* item, Tsl::CArray<Tsl::CString>& keys) = 0;
    virtual Tsl::CUnicodeString GetCustomStringValue(AutoTypified::ITypifiedItem* item, const Tsl::CString& key) = 0;
    // An empty text removes the key.
    virtual void SetCustomStringValue(AutoTypified::ITypifiedItem* item, const Tsl::CString& key,
                                      const Tsl::CUnicodeString& text) = 0;

protected:
    ~IPdfServices() override = default;
};

} // namespace Quillon
