// The base of the PDF and FDF documents.
//
// A document owns what makes a set of indirect objects a document: the
// objects manager (and through it every object), the value creator of its
// values, its typed-object factory, the temporary store of unloaded objects,
// the place controller of the temporary file of stream data, and the
// security settings and object cipher of an encrypted file. It also keeps what
// the file reader learned about the source file.
#pragma once

#include "Objects/PdfObjectsDepository.h"
#include "Values/PdfValueCreator.h"
#include "Typified.Enumerations.h"
#include "Quillon/Document.h"
#include "Quillon/Export.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Typified/TypifiedObjectsFactory.h"

#include "Quillon/PdfWarningCallback.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class CFdfDocument;
class CPdfDocument;
class CPdfObjectsManager;
class IFilePlaceControler;
class IPdfEncryptor;
class IPdfObject;
struct TPdfEncryptionSettings;

// One revision of a file: from its first byte to the last byte of its
// "%%EOF" marker.
struct CRevisionSpan {
    std::int64_t start;
    std::int64_t end;
};

// Told of each edit made through the typed dictionaries and arrays of a
// document, by the dictionary's unique id or the array, as the edit is made:
// what keeps answers about values (the page cache's walk) learns here that
// they may be stale. An edit of one entry of a dictionary by its key (a
// value stored, removed, or an element put into or taken out of the array
// under the key) is told by the dictionary and the key as well, before the
// entry changes; the edits of a typed array that stands for a key are edits
// of that entry.
class IValueEditListener {
public:
    virtual void DictionaryEdited(std::int64_t id) = 0;
    virtual void ArrayEdited(const CPdfArray* array) = 0;
    virtual void EntryEdited(const CPdfDictionary& dictionary, const Tsl::CString& key)
    {
        (void)dictionary;
        (void)key;
    }

protected:
    ~IValueEditListener() = default;
};

class QUILLON_API CDocument : public IDocument {
public:
    CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    void GetAllObjects(Tsl::CArray<IPdfObject*>& objects) override;
    Tsl::CBaseFile* GetSourceFile() const override { return m_sourceFile; }
    std::int64_t GetHeaderOffset() const override { return m_headerOffset; }
    TPdfVersion GetVersion() const override { return m_version; }
    void SetVersion(TPdfVersion version) override { m_version = version; }
    // The factory comes with the typed-object framework; asking for it
    // while the document has none is an internal error.
    AutoTypified::CTypifiedObjectsFactory* GetTypifiedFactory() const override;
    void CopyObjectContent(IPdfObject* target, IPdfObject* source) override;
    void SwapObjectContents(IPdfObject* a, IPdfObject* b) override;
    std::int32_t GetAccessLevel() const override { return m_accessLevel; }
    TPdfEncryptionSettings* GetEncryptionSettings() const override;
    bool IsLinearized() const override { return m_linearized; }
    CFdfDocument* GetFdfDocument() override { return GetFdfDocumentPtr(); }
    CFdfDocument* GetFdfDocumentPtr() override { return nullptr; }
    CPdfDocument* GetPdfDocument() override { return GetPdfDocumentPtr(); }
    CPdfDocument* GetPdfDocumentPtr() override { return nullptr; }
    void ResetObjects() override;

    // Every value of the document is made by this creator.
    CPdfValueCreator& GetValueCreator() noexcept { return m_valueCreator; }
    // The store of the document's objects.
    CPdfObjectsManager& GetObjectsManager() const;
    CPdfObjectsDepository& GetDepository() noexcept { return m_depository; }
    // The temporary file of stream data; a document without a place
    // controller is an internal error.
    Tsl::CBaseFile* GetTempFile() const;
    IFilePlaceControler* GetPlaceControler() const noexcept { return m_placeControler.Get(); }

    // Stores a copy of the record; the file is then closed to its holder
    // until a password opens it (access level 0).
    void SetEncryptionSettings(const TPdfEncryptionSettings& settings);
    void SetAccessLevel(std::int32_t accessLevel) noexcept { m_accessLevel = accessLevel; }
    // While set, strings and streams read from the file are decrypted.
    IPdfEncryptor* GetObjectEncryptor() const noexcept { return m_objectEncryptor.Get(); }
    // The cipher of the strings of objects read from the file: the object
    // encryptor, unless the security handler leaves strings as they are.
    IPdfEncryptor* GetStringEncryptor() const noexcept;
    void SetObjectEncryptor(IPdfEncryptor* encryptor);

    // What the file reader learned about the source file.
    void SetSourceFile(Tsl::CBaseFile* file) noexcept
    {
        m_sourceFile = file;
        m_sourceLength = -1;
    }
    // The source file's length as the reader found it, -1 when not known.
    // Every object the reader found lies within it, so that loading one need
    // not ask the file.
    std::int64_t GetSourceLength() const noexcept { return m_sourceLength; }
    void SetSourceLength(std::int64_t length) noexcept { m_sourceLength = length; }
    void SetHeaderOffset(std::int64_t offset) noexcept { m_headerOffset = offset; }
    std::int64_t GetLastXrefOffset() const noexcept { return m_lastXrefOffset; }
    void SetLastXrefOffset(std::int64_t offset) noexcept { m_lastXrefOffset = offset; }
    void SetLinearized(bool linearized) noexcept { m_linearized = linearized; }
    bool HasXrefStreams() const noexcept { return m_xrefStreams; }
    void SetHasXrefStreams(bool xrefStreams) noexcept { m_xrefStreams = xrefStreams; }
    // Whether the objects were found by scanning the file, not through its
    // cross-reference sections (which the scan found wanting): an update
    // cannot chain to them. The first call checks the table against the file,
    // once: it may read the header of every entry and, where one misses,
    // scan the whole file, and then marks the document repaired.
    bool CheckWhetherRepaired();
    void SetRepaired(bool repaired) noexcept { m_repaired = repaired; }
    // The Encrypt entry of the trailer that named the file's security
    // handler: a reference to an object that is no object of the document,
    // or a direct dictionary; neither when the file is not encrypted. An
    // incremental update names the same handler.
    struct CEncryptEntry {
        std::int32_t number = -1;
        std::int32_t generation = -1;
        Tsl::CPtr<CPdfDictionary> dictionary;
        // The dictionary as the file holds it, direct or not, for reading
        // through the typed classes; the writers never write it.
        Tsl::CPtr<CPdfDictionary> asRead;
    };
    const CEncryptEntry& GetEncryptEntry() const noexcept { return m_encryptEntry; }
    void SetEncryptEntry(const CEncryptEntry& entry) { m_encryptEntry = entry; }

    // Splits the source file into its revisions at every "%%EOF" marker:
    // one span per marker, from the byte after the previous marker (the
    // file's start for the first) to the marker's last byte, appended to the
    // array. Leaves the file positioned at its end.
    void ScanForEndOfFile(Tsl::CArray<CRevisionSpan>& revisions);

    // The host's callback of the reader that opened the document (null for
    // none), kept for the document's life: damage met in later reads goes
    // there too.
    void SetWarningCallback(IPdfWarningCallback* callback) { m_warningCallback = callback; }
    IPdfWarningCallback* GetWarningCallback() const noexcept { return m_warningCallback.Get(); }
    // Recoverable damage of a later read: the callback hears of it, and a
    // non-zero answer raises the error.
    void Warning(const Tsl::CMessage& message, const Tsl::CError& error) const;
    // The one listener to the typed edits of the document's values; null
    // for none. The listener stays the caller's.
    void SetValueEditListener(IValueEditListener* listener) noexcept { m_editListener = listener; }
    void NoteDictionaryEdit(std::int64_t id)
    {
        if (m_editListener)
            m_editListener->DictionaryEdited(id);
    }
    void NoteArrayEdit(const CPdfArray* array)
    {
        if (m_editListener)
            m_editListener->ArrayEdited(array);
    }
    void NoteEntryEdit(const CPdfDictionary& dictionary, const Tsl::CString& key)
    {
        if (m_editListener)
            m_editListener->EntryEdited(dictionary, key);
    }

    // The process-local id by which archives name the document.
    std::uint64_t GetArchiveId() const noexcept { return m_archiveId; }

protected:
    ~CDocument() override;

    CPdfValueCreator m_valueCreator;

private:
    Tsl::CBaseFile* m_sourceFile = nullptr;
    IValueEditListener* m_editListener = nullptr;
    std::int64_t m_sourceLength = -1;
    std::int64_t m_headerOffset = -1;
    TPdfVersion m_version = PdfVersion_1_0;
    Tsl::CPtr<AutoTypified::CTypifiedObjectsFactory> m_typifiedFactory;
    Tsl::CPtrOwner<CPdfObjectsManager> m_objectsManager;
    CPdfObjectsDepository m_depository;
    Tsl::CPtr<IFilePlaceControler> m_placeControler;
    Tsl::CPtr<IPdfEncryptor> m_objectEncryptor;
    Tsl::CPtr<IPdfWarningCallback> m_warningCallback;
    Tsl::CPtrOwner<TPdfEncryptionSettings> m_encryptionSettings;
    std::int32_t m_accessLevel = PdfAccessFull;
    std::int64_t m_lastXrefOffset = -1;
    bool m_linearized = false;
    bool m_xrefStreams = false;
    bool m_repaired = false;
    CEncryptEntry m_encryptEntry;
    std::uint64_t m_archiveId = 0;
};

} // namespace Quillon
