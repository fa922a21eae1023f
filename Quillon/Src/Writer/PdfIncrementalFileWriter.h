// The incremental update of a file around one form field.
//
// A document read from a file, to which a host has added a form field (most
// often an empty signature field whose dictionary is also its widget), is
// saved as the bytes of the file unchanged followed by one update: the field,
// what it reaches (but its Parent and its page), the object that lists the
// field (the parent field's Kids, or the interactive form's Fields, or the
// catalog when the form is new or direct) and the one that lists its widget
// (the page's Annots, or the page), and the objects made since the document
// was opened that these or the trailer name (through any number of such
// objects: one nothing in the updated file names, such as a node a page walk
// regrouped the file's tree with, is left out), each written once under its
// own number and generation, and a new cross-reference section chained to
// the file's newest one through Prev. The section takes the form of the
// file's own sections: a cross-reference stream when the file has one, a
// classic table with its trailer otherwise.
//
// A file that was repaired when read (its objects found by a scan) has no
// section an update could chain to: its update writes every object of the
// file as well (the encryption dictionary the trailer names too), and a
// section that lists every object, without Prev.
// An encrypted file's update is encrypted with the file's key and keeps its
// Encrypt entry and the first string of its identifier.
//
// Edits of other objects the file holds are not written: they need a full
// save.
//
// The driver of the save makes the writer on its stack, runs it once and
// destroys it; each object goes out through the driver's writing of one
// object, so that its stream is compressed and encrypted as in any save.
// Everything the update needs is found before the first byte is written, so
// that a document the update cannot be made for leaves the output empty.
#pragma once

#include "Base/PdfTypes.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

namespace AutoTypified {
class CTypifiedItem;
}

class CPdfArray;
class CPdfDictionary;
class CPdfDocument;
class CPdfFileWriterAuto;
class CPdfObject;
class CPdfStoredObject;
class CPdfStoredXrefSection;
class CPdfValue;

class QUILLON_API CPdfIncrementalFileWriter {
public:
    // One object of the update as written.
    struct CWrittenEntry {
        std::int32_t number;
        std::int32_t generation;
        // From the header of the file ("%PDF-"), as the file's own offsets.
        std::int64_t offset;
    };

    // The document must hold an incremental-update field (internal error
    // otherwise).
    CPdfIncrementalFileWriter(CPdfFileWriterAuto& driver, CPdfDocument& document);
    ~CPdfIncrementalFileWriter();
    CPdfIncrementalFileWriter(const CPdfIncrementalFileWriter&) = delete;
    CPdfIncrementalFileWriter& operator=(const CPdfIncrementalFileWriter&) = delete;

    // Writes the whole update. Refused before anything is written: a
    // document with no source file or a direct field
    // (ERR_QUILLON_FEATURE_NOT_IMPLEMENTED), a file whose structure the
    // update cannot name (ERR_QUILLON_INVALID_FILE).
    void Run();

    // Refuses (the file error) an output that is the document's source file:
    // the update, like any save, reads from it while it writes.
    static void CheckOutputIsNotSource(const CPdfDocument& document, Tsl::CBaseFile* output);
    // The second string of the update's identifier: the MD5 digest of the
    // time, the file's length and random bytes, so that no two updates give
    // the same one and none can be foretold.
    static void MakeFileIdSecond(std::int64_t fileLength, CByteArray& id);
    // The lengths of the runs of numbers that rise by one, in order:
    // numbers 12 13 14 7 30 give (12 3) (7 1) (30 1).
    static void GetRuns(const Tsl::CArray<CWrittenEntry>& entries,
                        Tsl::CArray<std::pair<std::int32_t, std::int32_t>>& runs);

    const Tsl::CArray<CWrittenEntry>& GetEntries() const noexcept { return m_entries; }

private:
    void CollectObjects();
    // The keys are read through the typed items: the field's Parent and P,
    // the parent's Kids, the catalog's AcroForm, the form's Fields and the
    // page's Annots.
    void AddFieldListHolder(AutoTypified::CTypifiedItem& field);
    void AddWidgetHolder(AutoTypified::CTypifiedItem& field);
    // Adds whatever holds the key's value: the referenced object when the
    // file holds it, else the item's own object.
    void AddKeyHolder(AutoTypified::CTypifiedItem& holder, const Tsl::CString& key);
    void Add(CPdfObject* object);
    // Adds the objects made since the open that the objects added so far
    // or the trailer name, through any number of such objects.
    void AddNamedCreatedObjects();
    // The update of a file read as repaired: every object of the file, and
    // the encryption dictionary the trailer names.
    void AddEveryFileObject();
    bool IsCreated(const CPdfObject& object) const;
    // The page's Parent as written: the first node of its chain that the file
    // holds (page-tree nodes made since the document was opened are not
    // written by the update); null for none.
    Tsl::CPtr<CPdfObject> FindWrittenParent(CPdfObject& page);
    // The page whose Annots lists the object, or null.
    Tsl::CPtr<AutoTypified::CTypifiedItem> FindPageListing(const CPdfObject& object);

    void CopySourceFile();
    void WriteObjects();
    void WriteObject(CPdfObject& object);
    void WriteXrefTableAndTrailer();
    void WriteXrefStream();
    // The identifier to write, or null when the file has none.
    Tsl::CPtr<CPdfArray> MakeFileId();
    // The trailer's Encrypt entry of an encrypted update, or null.
    Tsl::CPtr<CPdfValue> MakeEncryptEntry();
    std::int32_t GetSize(std::int32_t highestWritten) const;
    std::int64_t GetPreviousOffset() const;

    CPdfFileWriterAuto& m_driver;
    CPdfDocument& m_document;
    std::int64_t m_headerOffset;
    Tsl::CHashTable<std::int64_t> m_createdIds;
    // The objects of the update by unique id, and in the order found.
    Tsl::CHashTable<std::int64_t> m_ids;
    Tsl::CArray<Tsl::CPtr<CPdfObject>> m_objects;
    // The page that lists the widget and the Parent it is written with.
    Tsl::CPtr<CPdfObject> m_page;
    Tsl::CPtr<CPdfObject> m_pageWrittenParent;
    Tsl::CArray<CWrittenEntry> m_entries;
    // The encryption dictionary the section lists, or null (the driver's).
    CPdfStoredObject* m_encryptionDictionary = nullptr;
    Tsl::CPtr<CPdfStoredXrefSection> m_encryptionSection;
};

} // namespace Quillon
