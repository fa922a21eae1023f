// The factory of the values of one document (or of one reader or writer).
#pragma once

#include "Values/PdfEntities.h"
#include "Tsl/Registry.h"

#include <cstdint>
#include <memory>

namespace Quillon {

// Arrays, dictionaries, names and strings made here record their creator, so
// a creator must outlive the values it made. It is not counted: its owner
// (a document, a reader, a writer) holds it as a member.
class QUILLON_API CPdfValueCreator {
public:
    CPdfValueCreator();
    ~CPdfValueCreator();
    CPdfValueCreator(const CPdfValueCreator&) = delete;
    CPdfValueCreator& operator=(const CPdfValueCreator&) = delete;

    void CreateArray(Tsl::CPtr<CPdfArray>& array);
    // A fresh unique id, an array body and the keep-uncompressed flag clear.
    void CreateDictionary(Tsl::CPtr<CPdfDictionary>& dictionary);
    // The same with the unique id given (one the caller took as a fresh one)
    // and, in the same block, the room of `count` entries, which later
    // entries outgrow (no room for none, nor for the entries of a hash body).
    void CreateDictionaryWithRoom(Tsl::CPtr<CPdfDictionary>& dictionary, std::int32_t count, std::int64_t uniqueId);
    void CreateEmptyName(Tsl::CPtr<CPdfName>& name);
    void CreateNameFromBytes(Tsl::CPtr<CPdfName>& name, const CNameBytes& bytes);
    void CreateNameFromBytes(Tsl::CPtr<CPdfName>& name, const BYTE* bytes, std::size_t length);
    void CreateNameFromString(Tsl::CPtr<CPdfName>& name, const Tsl::CString& text);
    // A name read from a file, marked as read: the cell of the same bytes
    // this creator handed out lately, or a new one kept for the next read.
    // The cells are shared (a document holds the same few names in most of
    // its dictionaries), so they are never changed; a name longer than a
    // compact name's inline bytes is a cell of its own.
    void TakeReadName(Tsl::CPtr<CPdfName>& name, const BYTE* bytes, std::size_t length);
    // Strings from bytes have the hex-form flag clear.
    void CreateString(Tsl::CPtr<CPdfString>& string);
    void CreateStringFromBytes(Tsl::CPtr<CPdfString>& string, const CByteArray& bytes);
    void CreateStringFromFastBytes(Tsl::CPtr<CPdfString>& string, const CStringBytes& bytes);
    void CreateStringFromBytes(Tsl::CPtr<CPdfString>& string, const BYTE* bytes, std::size_t length);
    // The PDF text-string encoding of the text; the hex-form flag is what the
    // encoding reports.
    void CreateStringFromText(Tsl::CPtr<CPdfString>& string, const Tsl::CUnicodeString& text);
    // An empty value of the kind (a reference without target, real 0.0,
    // integer 0, boolean false ...); a code outside 0..8 is an internal error.
    void CreateValue(Tsl::CPtr<CPdfValue>& value, std::int32_t kind);
    // The same for a creator that may be null (the values then record none).
    static void CreateEmptyValue(Tsl::CPtr<CPdfValue>& value, std::int32_t kind, CPdfValueCreator* creator);
    // Null for null, else the value's copy made by this creator.
    void CloneValue(Tsl::CPtr<CPdfValue>& copy, const CPdfValue* value);

    // Binds the creator to its document, once.
    void SetDocument(CDocument* document);
    CDocument* GetDocument() const noexcept { return m_document; }

    // The process-local id by which archives name this creator; 0 names none.
    std::uint64_t GetArchiveId() const noexcept { return m_archiveId; }
    // The creator of an id read from an archive: null for 0; an id of no live
    // creator is the archive error.
    static CPdfValueCreator* FromArchiveId(Tsl::CArchive& archive, std::uint64_t id);

private:
    struct CReadNames;

    CDocument* m_document = nullptr;
    // Made on the first read name; SlotCount names at most.
    std::unique_ptr<CReadNames> m_readNames;
    Tsl::CPtr<Tsl::IObject> m_archiveHandle;
    std::uint64_t m_archiveId = 0;
};

// Registers the value classes by name, for archives to create them; values
// made so have no creator.
void RegisterPdfValueClasses(Tsl::CRegistrationType type);

} // namespace Quillon
