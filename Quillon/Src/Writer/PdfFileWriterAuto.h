// The PDF writer of a full save: one document into one output file.
//
// A save writes the header, then every object that a reader of the new file
// can reach from the trailer's Root and Info, each under its own number and
// generation, the small ones packed into object streams when the saving
// parameters ask for them, and ends with one cross-reference section (a
// cross-reference stream or a classic table with its trailer) and startxref.
// The writer also sets up the standard security handler of an encrypted
// output, writes its encryption dictionary, and gives the file its
// identifier.
//
// The writer lives on the stack of one save: constructor, Save, destructor.
// A document that names an incremental-update field is saved instead as an
// incremental update of its source file (PdfIncrementalFileWriter.h).
//
// The work is split over three files: the driver (PdfFileWriterAuto.cpp),
// the collection of the objects and the writing of one object with its
// stream (PdfFileWriterAuto.Collect.cpp), and the object streams and
// cross-reference output (PdfFileWriterAuto.Xref.cpp).
#pragma once

#include "Writer/CommonFileWriter.h"
#include "Writer/Encryptor.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredPackage.h"
#include "Writer/PdfStoredXrefSection.h"
#include "Writer/PdfQuickPacker.h"
#include "Writer/PdfWritePipeline.h"
#include "Quillon/Encryption.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Tsl {
class CBaseFile;
class CMemoryFile;
} // namespace Tsl

namespace Quillon {

class CPdfArray;
class CPdfDictionary;
class CPdfDocument;
class CPdfObject;

class QUILLON_API CPdfFileWriterAuto : public CCommonFileWriter {
public:
    // Whether a full save packs the objects it alone reads from their text
    // (on by default); off, each is loaded to be written. The output is the
    // same either way.
    static void SetQuickPacking(bool on) noexcept;
    static bool GetQuickPacking() noexcept;
    // The objects the save packed from their text.
    std::int64_t GetQuickPackedCount() const noexcept { return m_quickPackedCount; }
    // The streams (not object streams) whose data the save's workers
    // compressed: those of 1 KB or more.
    std::int64_t GetStreamsGivenToWorkers() const noexcept { return m_streamsGivenToWorkers; }

    // The collection mode of a full save.
    static constexpr std::int32_t CollectAllMode = 0;
    // The one package key of a full save.
    static constexpr std::int32_t FullSavePackageKey = -2;
    // Generations above this cannot be written in a cross-reference section.
    static constexpr std::int32_t MaxGeneration = 65535;
    // The 32 hexadecimal digits mixed into the first string of a new file
    // identifier.
    static constexpr char FileIdText[] = "5155494C4C4F4E2046494C4520494420";
    // Objects inside object streams are written one entry per line.
    static constexpr std::int32_t PackageLayoutLevel = 2;

    // Sets up the encryption of the output: the document may gain a file
    // identifier here. A document that is encrypted and not opened by a
    // password cannot be saved (ERR_QUILLON_PASSWORD_NOT_FOUND). The held
    // object is kept for the save and never called.
    CPdfFileWriterAuto(CPdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* output,
                       Tsl::IObject* heldObject = nullptr);
    ~CPdfFileWriterAuto() override;

    void Save() override;
    void CollectObjects(std::int32_t mode) override;
    void WriteEntity(IPdfStoredEntity* entity) override;
    void WriteObjectBody(CPdfStoredObject* object, bool headerWritten) override;
    std::int64_t WriteObjectHeader(std::int32_t number, std::int32_t generation) override;
    TPdfVersion GetOutputVersion() override;

    // The security handler of the output, or null when it is not encrypted.
    const TPdfEncryptionSettings* GetEncryptionSettings() const noexcept { return m_encryptionSettings.Get(); }
    bool IsEncrypting() const noexcept { return !m_encryptor.IsNull(); }
    bool UsesObjectStreams() const noexcept { return m_useObjectStreams; }
    bool UsesXrefStream() const noexcept { return m_useXrefStream; }

    // The MD5 digest of the Info strings (UTF-16LE) and of FileIdText: the
    // same for every document whose Info says the same. `info` may be null.
    static void MakeFileIdFirst(CPdfDictionary* info, CDocument* document, CByteArray& id);
    // The MD5 digest of the current time as a SYSTEMTIME record.
    static void MakeFileIdSecond(CByteArray& id);
    // The bytes needed by the number (0 for 0).
    static std::int32_t GetByteCount(std::uint64_t value) noexcept;

protected:
    void CollectAllObjects();
    // Gives each object the file holds, in the order of its number, to
    // `take` with its stored object made and prepared, unless it went into
    // an object stream. `section` (or none) lists the stored objects; with
    // `renumbered` they are written under generation 0 and take their
    // numbers later.
    void CollectWrittenObjects(CPdfStoredXrefSection* section, bool renumbered,
                               const std::function<void(CPdfObject&, CPdfStoredObject&)>& take);
    // After the walk: the writer's own objects take numbers above every
    // number the document now holds.
    void KeepOwnNumbersAboveTheDocuments();
    // A linearised file (PdfFileWriterAuto.Linearized.cpp).
    void SaveLinearized();
    // Writes a written object again at its offset; the text must not grow.
    void RewriteInPlace(CPdfStoredObject& object);
    // True when the object has been dealt with: packed, or left out. The
    // packed object lets go of its source once written when asked.
    bool TryPackIntoObjectStream(CPdfObject* object, CPdfStoredXrefSection* section, bool releaseSource = false);
    // Packs the object into the open package of the full save, with the
    // text of its value when it was written already (or null).
    void AddPackageMember(CPdfObject& object, CPdfStoredXrefSection& section, bool releaseSource,
                          const std::vector<BYTE>* text);
    CPdfStoredPackage* GetOpenPackage(std::int32_t key, CPdfStoredXrefSection* section);
    // Queues the packages still open, in opening order.
    void CloseOpenPackages();

    void WritePackage(CPdfStoredPackage* package);
    // The package's stream data: the members' numbers and offsets, then the
    // members; its dictionary gets Type, N and First.
    void SerializePackage(CPdfStoredPackage* package, CByteArray& data);
    // The header and the bodies as the package's data, and the dictionary's
    // entries that say where they are.
    void FillPackageData(CPdfStoredPackage& package, const std::vector<char>& header,
                         std::basic_string_view<BYTE> bodies, CByteArray& data);
    // A package just queued: its data is made now and compressed on a
    // worker while the save goes on, when the save has workers.
    void PreparePackage(CPdfStoredPackage* package);
    // An object just queued whose stream (not a short one) the save
    // compresses as it stands: its data is read now and compressed on a
    // worker, when the save has workers.
    void PrepareStream(CPdfStoredObject& object);
    void EntityWritten(IPdfStoredEntity& entity) override;
    bool IsReadyToWrite(IPdfStoredEntity& entity, std::size_t waiting) override;
    void WriteXrefSection(CPdfStoredXrefSection* section);
    std::int64_t WriteXrefStream(CPdfStoredXrefSection* section);
    // Widths of the second and third field of the rows 0..rowCount-1.
    void ComputeXrefStreamWidths(CPdfStoredXrefSection* section, std::int32_t& w1, std::int32_t& w2);
    void WriteXrefStreamRows(CPdfStoredXrefSection* section, std::int64_t rowCount, std::int32_t w0, std::int32_t w1,
                             std::int32_t w2, CByteArray& rows);
    std::int64_t WriteXrefTableSection(CPdfStoredXrefSection* section);
    // The rows of the subsections, with the lines of all but the first;
    // spaces in place of the rows when `rows` is false.
    void WriteXrefTableRows(CPdfStoredXrefSection* section, bool rows);
    // Returns the position of a Prev value still to be written, or -1.
    std::int64_t WriteTrailer(std::int32_t size, bool withTrailerEntries, std::int64_t previousOffset,
                              bool previousPending);
    void WriteStartXref(std::int64_t offset);
    void CompleteXrefSection(CPdfStoredXrefSection* section);

public:
    // Strings that follow pass unencrypted (a trailer's identifier).
    void ResetEncryptorObject();
    // The output's encryption dictionary, made from its security handler at
    // the first asking: an object of the writer's own, listed in no section,
    // written unencrypted. Internal error when the output is not encrypted.
    CPdfStoredObject& GetEncryptionDictionaryObject();

private:
    void SetUpEncryption();
    // An incremental update is encrypted as the file it updates is.
    void SetUpUpdateEncryption();
    void CreateEncryptionDictionary();
    // The trailer's ID as an array of two strings, made (and stored into the
    // trailer) when the trailer has none that can be written as it is.
    CPdfArray* GetFileId(bool forEncryption);
    CPdfDictionary& GetTrailerDictionary() const;
    CPdfDocument& GetPdfDocument() const noexcept { return *m_pdfDocument; }
    // WriteObjectBody with the stream data of an object the writer made (an
    // object stream, a cross-reference stream), or null.
    // `compressed` (or null) is the data already compressed as the save
    // compresses it. Data of rows of `rowWidth` bytes (0: not rows) that the
    // save compresses is compressed through the PNG Up predictor, which
    // turns rows that differ little into runs of zeros.
    void WriteObjectBody(CPdfStoredObject* object, bool headerWritten, const CByteArray* data,
                         const std::vector<BYTE>* compressed = nullptr, std::int32_t rowWidth = 0);
    // The stream of a stored object (its stream part, or the data the writer
    // made), compressed and encrypted as the save needs, with the dictionary
    // that describes what is written.
    std::int64_t WriteObjectStream(CPdfStoredObject& object, CPdfDictionary& dictionary, IPdfObjectStream* stream,
                                   const CByteArray* data, const std::vector<BYTE>* compressed,
                                   std::int32_t rowWidth);
    void CompleteDeferredSections();
    // Parks a stored object in the objects file cache in low-memory mode.
    void ParkInLowMemory(CPdfStoredObject& object);

    CPdfDocument* m_pdfDocument;
    Tsl::CPtrOwner<TPdfEncryptionSettings> m_encryptionSettings;
    bool m_encryptMetadata = false;
    Tsl::CPtrOwner<CEncryptor> m_encryptor;
    bool m_compressStreams;
    bool m_useObjectStreams;
    bool m_useXrefStream;
    bool m_lowMemory;
    // A full save writes each object as soon as it is collected.
    bool m_writeWhileCollecting = false;
    // Whether the collection fetched every page to mend a kid that does not
    // load.
    bool m_pagesFetched = false;
    Tsl::CArray<Tsl::CPtr<IPdfStoredEntity>> m_deferredSections;
    Tsl::CPtr<CPdfStoredObject> m_encryptionDictionaryObject;
    Tsl::CArray<Tsl::CPtr<CPdfStoredPackage>> m_packages;
    Tsl::CArray<CPdfStoredPackage*> m_openPackages;
    Tsl::CMap<std::int32_t, CPdfStoredPackage*> m_packageByKey;
    Tsl::CPtr<IPdfSavingParams> m_packageParams;
    // The unique ids of the document's objects the file holds; references
    // to any other object of the document are written as null.
    CObjectIdSet m_writtenIds;
    // The cross-reference stream object of each section that has one, made
    // once, so that a section written again reuses it.
    Tsl::CMap<const CPdfStoredXrefSection*, Tsl::CPtr<CPdfStoredObject>> m_xrefStreamObjects;
    Tsl::CPtr<Tsl::IObject> m_heldObject;
    // The compression of the packages of a full save on workers, while the
    // objects are collected; the last member, so that its workers are
    // joined before anything they read goes.
    std::unique_ptr<CPdfWritePipeline> m_pipeline;
    // While a full save collects: the packing of unread objects from their text.
    std::unique_ptr<CPdfQuickPacker> m_quickPacker;
    std::int64_t m_quickPackedCount = 0;
    std::int64_t m_streamsGivenToWorkers = 0;
    // Once collected, every entity is written in turn, waiting for workers.
    bool m_pipelineDraining = false;
};

// Fetches every page of the document, so that the walk mends what it meets
// on the way (a kid that is neither page nor node becomes a blank page, a
// tree whose counts claim pages its kids do not hold counts fewer), each
// mend told to the host.
void FetchEveryPage(CPdfDocument& document);

} // namespace Quillon
