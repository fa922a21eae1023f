// The body of a stored object: everything a writer knows about one indirect
// object it writes. It names the source object and its numbers, the package
// or the cross-reference section the object goes into, its offsets once
// written, three writing flags, and what is actually written: the source's
// value until the writer needs to change it, then a private copy; the
// source's stream until the writer transforms the data, then a stream over a
// memory file of its own.
//
// A body is parked in the objects file cache while its object is not in use.
// The record written there holds only what the body knows by value (numbers,
// offsets, flags and the values the writer made or changed); the links to
// other objects of the process stay in memory with the stored object
// (CLinks) and are given back when the record is loaded, so no address is
// ever written to the file.
#pragma once

#include "Values/PdfEntities.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/Export.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Tsl {
class CArchive;
}

namespace Quillon {

class CPdfObject;
class CPdfStoredDocument;
class CPdfStoredPackage;
class CPdfStoredXrefSection;
class CPdfValueCreator;

inline constexpr char16_t PdfStoredObjectImplClassName[] = u"Quillon.CPdfStoredObjectImpl";

class QUILLON_API CPdfStoredObjectImpl final : public virtual Tsl::IObject {
public:
    static constexpr std::int32_t NoNumber = -1;
    static constexpr std::int64_t NoOffset = -1;

    // What a body refers to in the process.
    struct CLinks {
        // The object of the document being saved, or of the scratch document.
        CPdfObject* source = nullptr;
        // The scratch object whose stream the body edits.
        CPdfObject* writtenObject = nullptr;
        CPdfStoredDocument* storedDocument = nullptr;
        CPdfStoredPackage* package = nullptr;
        CPdfStoredXrefSection* section = nullptr;
        // The transformed data: a scratch object's stream over a memory file.
        Tsl::CPtr<IPdfObjectStream> dataStream;
        Tsl::CPtrOwner<Tsl::CMemoryFile> memoryFile;
        CPdfObject* scratchObject = nullptr;
    };

    // Empty, for a record to be read into.
    CPdfStoredObjectImpl();
    // An object the writer made in the scratch document: written under its
    // own number and generation 0; the value is the writer's from the start.
    CPdfStoredObjectImpl(CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section, CPdfObject* scratchObject);
    // An object written under its own number and generation.
    CPdfStoredObjectImpl(CPdfObject* source, CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section);
    // An object packed into an object stream under a new number; its flags
    // are off and it is listed in no section by itself. The source's value
    // is taken now, or on first use when the package holds the text it is
    // written as.
    enum TTakeValue : std::uint8_t { TakeValueNow, TakeValueOnUse };
    CPdfStoredObjectImpl(CPdfObject* source, std::int32_t newNumber, CPdfStoredPackage* package,
                         TTakeValue take = TakeValueNow);
    CPdfStoredObjectImpl(CPdfObject* source, std::int32_t newNumber, std::int32_t generation,
                         CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section);

    virtual std::int32_t GetKind() const { return 0; }

    // The private value when there is one, else the value.
    CPdfValue* GetValue();
    // The private value, copied on first use with the scratch document's
    // value creator, so that the writer's edits never reach the document.
    CPdfValue* GetWritableValue();
    void SetValue(CPdfValue* value);

    // The data stream when there is one, else the source's stream, or null.
    IPdfObjectStream* GetStream();
    // The data stream, made on first use over the given memory file (taken
    // over) or a new one.
    IPdfObjectStream* GetDataStream(Tsl::CMemoryFile* memoryFile = nullptr);
    void DropDataStream();
    // The written object's stream becomes one over the whole file.
    void SetStreamData(Tsl::CBaseFile* file);
    void RemoveStream();

    // A new reference to the source object.
    Tsl::CPtr<CPdfObjRef> MakeReference() const;
    CPdfValueCreator& GetScratchValueCreator() const;

    std::int32_t GetOldNumber() const noexcept { return m_oldNumber; }
    std::int32_t GetNewNumber() const noexcept { return m_newNumber; }
    // Records the change in the stored document's renumbering.
    void SetNewNumber(std::int32_t number);
    std::int32_t GetGeneration() const noexcept { return m_generation; }
    CPdfObject* GetSource() const noexcept { return m_links.source; }
    CPdfObject* GetWrittenObject() const noexcept { return m_links.writtenObject; }
    CPdfStoredDocument* GetStoredDocument() const noexcept { return m_links.storedDocument; }
    CPdfStoredXrefSection* GetXrefSection() const noexcept { return m_links.section; }
    // Once; the section lists the object from then on.
    void SetXrefSection(CPdfStoredXrefSection* section);

    bool HasPackage() const noexcept { return m_links.package != nullptr; }
    CPdfStoredPackage* GetPackage() const noexcept { return m_links.package; }
    std::int32_t GetIndexInPackage() const;
    void SetIndexInPackage(std::int32_t index);

    // The first offset known reaches the section's entry.
    void SetOffset(std::int64_t offset);
    void SetOffsets(std::int64_t offset, std::int64_t end);
    void SetEndOffset(std::int64_t end);
    bool IsOffsetKnown() const noexcept { return m_offset >= 0; }
    std::int64_t GetOffset() const;
    std::int64_t GetEndOffset() const;

    bool GetSpacedArrays() const noexcept { return m_spacedArrays; }
    void SetSpacedArrays(bool spaced) noexcept { m_spacedArrays = spaced; }
    bool GetEncrypt() const noexcept { return m_encrypt; }
    void SetEncrypt(bool encrypt) noexcept { m_encrypt = encrypt; }
    bool GetCompress() const noexcept { return m_compress; }
    void SetCompress(bool compress) noexcept { m_compress = compress; }

    // An XMP metadata stream is never compressed by the writer, and every
    // metadata stream stays in the clear when the output is encrypted
    // without EncryptMetadata.
    void ApplyMetadataRules(bool outputEncrypted, bool encryptMetadata);

    // After the record is saved: unloads the source and the written object.
    void ReleaseContent();
    // A source that the save alone read from the file is let go once its
    // object is written (PdfObject.h, DropFileContent), and so are the values taken
    // from it; they are taken again on next use.
    void SetReleaseSource(bool release) noexcept { m_releaseSource = release; }
    void ReleaseSource();
    // Hands out the links before the body goes, and takes them back when its
    // record has been read; values the record did not hold come from the
    // source again.
    CLinks DetachLinks();
    void AttachLinks(CLinks&& links);

    void Serialize(Tsl::CArchive& archive) override;

private:
    // Where a value of the record comes from.
    enum TValueOrigin : std::uint8_t {
        ValueNone = 0,
        // The source object's root value, taken again from the source.
        ValueOfSource = 1,
        // A value of the body's own, written into the record.
        ValueOwn = 2,
    };

    ~CPdfStoredObjectImpl() override;
    void TakeSourceValue(CPdfObject* source);
    void SerializeValue(Tsl::CArchive& archive, Tsl::CPtr<CPdfValue>& value, TValueOrigin& origin);
    void ResolveSourceValues();

    CLinks m_links;
    Tsl::CPtr<CPdfValue> m_value;
    Tsl::CPtr<CPdfValue> m_privateValue;
    TValueOrigin m_valueOrigin = ValueNone;
    TValueOrigin m_privateValueOrigin = ValueNone;
    std::int32_t m_oldNumber = NoNumber;
    std::int32_t m_newNumber = NoNumber;
    std::int32_t m_generation = NoNumber;
    std::int32_t m_index = -1;
    std::int64_t m_offset = NoOffset;
    std::int64_t m_endOffset = NoOffset;
    bool m_spacedArrays = false;
    bool m_encrypt = true;
    bool m_compress = true;
    bool m_releaseSource = false;
};

// Moves the object's content to the temporary object store when it is in
// memory; an object not read yet, a pinned one and one that stands for an
// object missing from its file stay as they are.
QUILLON_API void UnloadIfInMemory(CPdfObject& object);

void RegisterStoredObjectClass(Tsl::CRegistrationType type);

} // namespace Quillon
