// The common frame of the PDF and FDF file readers.
//
// A reader fills one document with the structure of one file: the header,
// where the newest cross-reference section lies, the chain of sections with
// their trailers, and, when that fails on damage, a rebuilt object table
// found by scanning the file for object headers. The result is one location
// record per object number, handed to the document's objects manager, which
// loads each object on first use; the reader itself parses only what it
// needs: the linearisation dictionary, trailers, cross-reference streams and
// the encryption dictionary.
//
// The derived readers name the header markers, read the encryption
// dictionary, take the trailer's document-level entries and add their part
// of the final check. Recoverable damage goes to the host's warning
// callback, which may turn it into an error.
//
// Offsets that the file's cross-reference data holds are relative to the
// header offset (where the header marker lies); positions are absolute.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Values/PdfEntities.h"
#include "Syntax/PdfLexeme.h"
#include "Syntax/PdfReadLimits.h"
#include "Base/PdfTypes.h"
#include "Values/PdfValueCreator.h"
#include "Reader/PdfXrefs.h"
#include "Reader/XrefIndex.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/Array.h"
#include "Tsl/File.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Quillon {

class CDocument;
class CPdfSyntaxParser;
class IPdfParsingParams;
class IPdfSavingParams;

// What a trailer's Encrypt entry names: an object, or a dictionary written
// into the trailer itself.
struct TEncryptReference {
    std::int32_t objectNumber = -1;
    std::int32_t generation = -1;
    Tsl::CPtr<CPdfDictionary> dictionary;

    bool IsSet() const noexcept { return objectNumber >= 1 || !dictionary.IsNull(); }
};

// An object of the file's structure (a cross-reference stream, an object
// stream, the encryption dictionary) read at its file position by the reader
// itself: these are no objects of the document, so the objects manager never
// sees them.
struct TPdfFileObject {
    std::int64_t position = -1; // of the header
    std::int32_t number = -1;
    std::int32_t generation = -1;
    Tsl::CPtr<CPdfValue> value;
    // Where the stream data lies; -1 when the value is not followed by the
    // keyword stream.
    std::int64_t dataStart = -1;
    std::int64_t dataLength = -1;

    CPdfDictionary* GetDictionary() const;
    bool HasStream() const noexcept { return dataStart >= 0; }
};

// The cipher a crypt filter names: no encryption, RC4, AES, or a method the
// standard security handler does not know.
enum TPdfCipherKind : std::int32_t {
    PdfCipherIdentity = 0,
    PdfCipherRc4 = 1,
    PdfCipherAes = 2,
    PdfCipherUnknown = 3,
};

// The cipher of a crypt filter's method (its CFM): AESV2 and AESV3 are AES,
// V2 is RC4, any other is unknown.
TPdfCipherKind CipherOfMethod(const CPdfName& method);

class CCommonFileReader {
public:
    // The initial table size of the reader's sets.
    static constexpr std::uint32_t InitialSetSize = 31;
    // Lexers over tables read ahead in large blocks, those over a few
    // values of the structure in small ones.
    static constexpr int DefaultReadAhead = 0x20000;
    static constexpr int SmallReadAhead = 0x1000;
    // PDF 1.8 and 1.9 are read as PDF 1.7.
    static constexpr std::int32_t LastMinorOfVersion1 = 9;

    // A null file, parsing-parameters object or document is an internal
    // error; the callback may be null. None of them is owned.
    CCommonFileReader(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams, CDocument* document,
                      IPdfWarningCallback* callback);
    CCommonFileReader(const CCommonFileReader&) = delete;
    CCommonFileReader& operator=(const CCommonFileReader&) = delete;

    // The derived readers' part, in this order.
    virtual ~CCommonFileReader();

protected:
    // Forgets what was read: the tables and the items (the PDF reader also
    // gives the document fresh saving parameters).
    virtual void ResetReadState() = 0;
    // Reads the encryption dictionary that the newest trailer names.
    virtual void ReadEncryption(const TEncryptReference& reference) = 0;
    // Takes the trailer's document-level entries and finds the catalog.
    virtual void ReadTrailerInfo(bool afterRepair) = 0;
    // The final check of a read document: the objects of the five highest
    // numbers must lie in the file. The derived readers add theirs before
    // this one.
    virtual void CheckDocument();
    // The part of the final check made for every kind of file, also for one
    // read through cross-reference streams: the catalog and what it must
    // name. Nothing here.
    virtual void CheckCatalog() {}
    // "%PDF", "%FDF".
    virtual Tsl::CString GetHeaderMarker() const = 0;
    // Searched when the first is absent; empty for none.
    virtual Tsl::CString GetAlternativeHeaderMarker() const = 0;
    // The text right before the version digits: "PDF-", "FDF-".
    virtual Tsl::CString GetVersionPrefix() const = 0;

public:
    // Reads the whole structure into the document; false when reading
    // failed, after the error went to the callback. Exceptions that are not
    // check errors (memory, internal errors) pass.
    bool Read();
    // Whether the file is a readable PDF file, without reading its
    // cross-reference data.
    bool ReadQuick();

    // Reports recoverable damage: nothing when the condition holds; else the
    // callback hears of it, and a non-zero answer raises the error without
    // parameters.
    void Warning(bool condition, const Tsl::CError& error, const Tsl::CMessage& message);

    // The three flags a probe hands to the host: the file's trailer names an
    // encryption dictionary; the cross-reference stream read last has a key
    // "Compressed"; the third has no source.
    bool GetEncryptedFlag() const noexcept { return m_encrypted; }
    bool GetCompressedKeyFlag() const noexcept { return m_compressedKey; }
    bool GetThirdProbeFlag() const noexcept { return m_thirdProbeFlag; }

    std::int64_t GetHeaderOffset() const noexcept { return m_headerOffset; }
    TPdfVersion GetVersion() const noexcept { return m_version; }
    bool IsLinearizedFile() const noexcept { return m_linearized; }
    // The offset of the newest section, as startxref or the search gave it.
    std::int64_t GetXrefOffset() const noexcept { return m_xrefOffset; }
    // Whether a cross-reference stream was read.
    bool HasReadXrefStream() const noexcept { return m_readXrefStream; }
    // The items, one per object number by ascending number once they were
    // handed to the objects manager: made from the table then (for a look at
    // a small file; the manager finds the items of a large one as it needs
    // them).
    CXrefItemArray GetItems() const;
    const Tsl::CHashTable<std::int32_t>& GetXrefStreamNumbers() const noexcept { return m_xrefStreamNumbers; }
    CPdfReadLimits& GetReadLimits() noexcept { return m_limits; }

    // Whether an object header "N G obj" starts at the position, with N the
    // expected number when one is given (not -1) or else not preceded by a
    // digit; number and generation are those of the header.
    static bool ParseObjectHeaderBackward(Tsl::CBaseFile& file, std::int64_t position, std::int32_t expectedNumber,
                                          std::int32_t& number, std::int32_t& generation);
    // The same test for many positions, mostly rising, as a table's entries
    // give them: the file is read in blocks, each kept while the positions
    // fall within it.
    class CHeaderWindowReader {
    public:
        explicit CHeaderWindowReader(Tsl::CBaseFile& file) : m_file(file), m_length(file.GetLength()) {}
        bool ParseObjectHeader(std::int64_t position, std::int32_t expectedNumber, std::int32_t& number,
                               std::int32_t& generation);

    private:
        static constexpr std::int64_t BlockBytes = 0x10000;
        Tsl::CBaseFile& m_file;
        std::int64_t m_length;
        std::vector<BYTE> m_block;
        std::int64_t m_start = -1;
        std::int64_t m_got = 0;
    };
    // The objects of the source file of a document read before, found as
    // the repair finds them: one item per number, its last definition in the
    // file, the objects inside object streams among them. Nothing of the
    // document changes.
    static CXrefItemArray ScanObjectHeaders(CDocument& document);
    // The header test over the bytes from the one before the position on.
    static bool ParseObjectHeaderBytes(const BYTE* bytes, std::int64_t got, std::int32_t expectedNumber,
                                       std::int32_t& number, std::int32_t& generation);
    // 1.0 to 1.6 as they are, 1.7 to 1.9 as 1.7, 2.0; -1 for any other.
    static std::int32_t VersionFromDigits(std::int32_t major, std::int32_t minor);

protected:
    // The file's frame.
    void ReadHeader();
    bool IsLinearized();
    std::int64_t FindStartXref();
    std::int64_t ReadStartXrefValue(std::int64_t position);
    std::int64_t FindXrefBackward();
    bool IsXrefAt(std::int64_t offset);
    void HasXrefAfterHeader();

    // The chain of cross-reference sections.
    void ReadXrefChain(std::int64_t offset);
    void ReadXrefSection(std::int64_t& offset, TEncryptReference& reference);
    // The section of either kind (a classic table or a cross-reference
    // stream) nearest the position, within 256 bytes; false when there is
    // none.
    bool FindSectionNear(std::int64_t& position);
    // The last section of either kind in the last megabyte; -1 for none.
    std::int64_t FindSectionBackward();
    // Whether a later revision (a trailer, a startxref past the section's
    // own, a cross-reference stream) follows the section at the position.
    // It looks at the bytes as they stand, not at objects: a keyword or the
    // type name inside a later stream's data, a string or a comment counts
    // too (the file is then read by the scan, which finds every object). A
    // later cross-reference stream counts only when its header stands within
    // 1,024 bytes before its /Type /XRef, among the first eight such names:
    // a later revision that lost its trailer keyword and its startxref, and
    // whose stream dictionary holds more before its type, is not seen.
    bool IsFollowedByLaterRevision(std::int64_t position);
    // Reads the section of either kind at the position as the section of
    // the order; false when none starts there.
    bool ReadSectionAt(std::int64_t position, std::int32_t order, std::int64_t& offset, TEncryptReference& reference);
    void ReadXrefTable(std::int64_t position, std::int64_t& offset, TEncryptReference& reference);
    Tsl::CPtr<CPdfXrefTable> ReadXrefTableRows(std::int64_t position);
    // The rows of a table written in the fixed form (each subsection header
    // followed by its count of rows of the fixed width, then "trailer"),
    // checked and left in the file; false, with nothing added, for a table
    // of any other form, which the lexer reads.
    bool ReadFixedTableRows(std::int64_t position, CPdfXrefSections& sections, std::int64_t& trailerPosition);
    // The trailer dictionary after the keyword trailer; null, with a warning,
    // when the value there is no dictionary. A null lexer is an internal error.
    Tsl::CPtr<CPdfTrailer> ReadTrailer(CPdfSyntaxParser* lexer);
    // Whether a cross-reference stream object lies at the position.
    bool ReadXrefStreamObject(std::int64_t position, TPdfFileObject& object);
    void ReadXrefStream(const TPdfFileObject& object, std::int64_t& offset, TEncryptReference& reference);
    // The rows of a cross-reference stream from its decoded data.
    void ReadXrefStreamRows(const CPdfDictionary& dictionary, const std::vector<BYTE>& data, std::int64_t& offset);
    // One field of a row: the big-endian number of its width's bytes, or the
    // default for a field of width 0.
    static std::int64_t ReadXrefStreamField(const BYTE* row, const std::int32_t (&widths)[3], std::int32_t field,
                                            std::int64_t defaultValue);
    static bool HasCompressedKey(const CPdfDictionary* dictionary);
    void NoteEncrypt(CPdfValue* value, TEncryptReference& reference);
    void AddXrefTable(CPdfXrefTable* table);

    // The repair.
    void Reconstruct();
    // The repair's items of the file, the trailers and the encryption left
    // alone (ScanObjectHeaders).
    CXrefItemArray ScanObjectHeaderItems();
    std::int64_t FindNextObjectHeader(std::int64_t position);
    std::int64_t FindKeywordForward(std::int64_t position, const Tsl::CString& pattern);
    // A search that ends before the limit.
    std::int64_t FindKeywordForward(std::int64_t position, const Tsl::CString& pattern, std::int64_t limit);
    // The start of the next header, and where its "obj" lies.
    std::int64_t FindNextObjectHeader(std::int64_t position, std::int64_t& hit);
    // Where the object whose header starts at `header` and ends at the
    // position ends: after its "endobj", or at the header of the next object
    // when that comes first.
    std::int64_t FindObjectEnd(std::int64_t header, std::int64_t position);

    // Lookups in what was read.
    Tsl::CPtr<CPdfValue> FindTrailerBackward(const Tsl::CString& key, std::int64_t limit);
    CPdfArray* GetTrailerId();
    CPdfValue* GetTrailerInfo();
    // The catalog object; raises MSG_QUILLON_PAGES_ROOT_NOT_FOUND instead of
    // giving null.
    Tsl::CPtr<CPdfObject> FindCatalog(bool afterRepair);
    Tsl::CPtr<CPdfObject> FindRootInTrailers();
    Tsl::CPtr<CPdfObject> FindRootByTrailerSearch();
    Tsl::CPtr<CPdfObject> FindCatalogByType();
    // The cipher of the streams (StmF), and of the strings (StrF), that the
    // encryption dictionary asks for. A null dictionary is an internal error.
    TPdfCipherKind ReadCryptFilters(const CPdfDictionary* encryption);
    TPdfCipherKind ReadStringCryptFilter(const CPdfDictionary* encryption);
    // The cipher of the crypt filter named under the key.
    TPdfCipherKind ReadCryptFilter(const CPdfDictionary* encryption, const char* key);
    std::int32_t FindItemIndex(std::int32_t number, std::int32_t generation) const;

    // Hands the items, one per object number, to the objects manager: those
    // the repair found, or the table of the sections read.
    void PublishXrefItems();
    // Every item in use of the number, in reading order: the items the
    // repair found, or the entries of the sections read (the newest first).
    CXrefItemArray CollectReadItems(std::int32_t number) const;
    // Gives the saving parameters the document's encryption settings, so
    // that a save keeps them.
    void PrepareEncryptionAfterRead();

    // Objects of the file's structure.
    // Reads the object whose header starts at the position (with the
    // expected number unless it is -1); false when there is no header.
    bool ReadFileObject(std::int64_t position, std::int32_t expectedNumber, TPdfFileObject& object);
    // The Length a stream's dictionary states directly, when "endstream"
    // follows that much data from its start; -1 otherwise.
    std::int64_t ConfirmedStreamLength(const CPdfDictionary* dictionary, std::int64_t dataStart);
    // The stream data of such an object through its filters, at most
    // `wanted` bytes (and never more than the limit of structure streams);
    // fewer only when the data ends.
    // With `decrypt`, data the document's security handler encrypted is
    // decrypted first.
    void DecodeStreamData(const TPdfFileObject& object, std::int64_t wanted, std::vector<BYTE>& data,
                          bool decrypt = false);
    // The value of the object at `index` inside the object stream at the
    // position; null when the stream does not hold it.
    Tsl::CPtr<CPdfValue> ReadObjectStreamValue(std::int64_t streamPosition, std::int32_t streamNumber,
                                               std::int32_t index, std::int32_t& number);

    static bool IsKeyword(const CPdfLexeme* lexeme, TPdfKeyword keyword) noexcept;
    static bool IsNameValue(const CPdfValue* value, const char* name);
    // Space, tab, carriage return and line feed: what separates the parts of
    // object headers and of the lines at the end of a file.
    static bool IsLineWhiteSpace(BYTE c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Reads up to `count` bytes at the position; the count read.
    std::int64_t ReadAt(std::int64_t position, void* buffer, std::int64_t count);
    // A lexer over a window from the position, to the end of the file unless
    // a length is given.
    Tsl::CPtr<CPdfSyntaxParser> MakeLexer(std::int64_t position, int ringSize, std::int64_t length = -1,
                                          int readAhead = DefaultReadAhead);
    // The position of an offset of the cross-reference data; -1 for one
    // outside the file.
    std::int64_t ToPosition(std::int64_t offset) const noexcept;
    std::int64_t GetFileLength() const { return m_fileLength; }
    Tsl::CBaseFile& GetFile() const { return *m_file; }
    CDocument* GetDocument() const noexcept { return m_document; }
    IPdfParsingParams& GetParsingParams() const { return *m_parsingParams; }
    CPdfValueCreator& GetValueCreator() noexcept { return m_valueCreator; }
    const Tsl::CArray<Tsl::CPtr<CPdfXrefTable>>& GetTablesRead() const noexcept { return m_tablesRead; }
    std::int32_t GetSectionCounter() const noexcept { return m_sectionCounter; }
    // Empties the tables read and the items (for ResetReadState).
    void ForgetTablesAndItems();
    // Removes every item of the number and generation, and every item of
    // the number inside an object stream.
    void RemoveItems(std::int32_t number, std::int32_t generation);
    IPdfWarningCallback* GetCallback() const noexcept { return m_callback.Get(); }

    Tsl::CPtr<IPdfSavingParams> m_savingParams;

private:
    // A free entry of a section: it hides the entries of older sections.
    struct TFreeEntry {
        std::int32_t number;
        std::int32_t order;
    };
    // The newest revision whose cross-reference stream had a number, and the
    // stream's offset.
    struct TXrefStreamPlace {
        std::int32_t revision;
        std::int64_t offset;
    };
    // Where the repair found an object header, and which object streams and
    // cross-reference streams it met.
    struct TRepairEntry;
    struct TObjectTextEnd;

    // From the end of the file to the final check.
    void ReadStructure();
    // After a failed look at the position: the position of the section of
    // either kind to read instead, or raises.
    std::int64_t LocateSectionNear(std::int64_t position);
    // Whether a cross-reference stream starts at the position; `end`, when
    // given, takes where its data ends.
    bool IsXrefStreamAt(std::int64_t position, std::int64_t* end);
    // The header of the cross-reference stream whose dictionary holds the
    // type name at the position; -1 when there is none.
    std::int64_t XrefStreamHeaderBefore(std::int64_t name);
    // A section found elsewhere than its offset says: the damage is
    // reported, and what an update chains to follows where it stands.
    void NoteRelocatedSection(std::int32_t order, std::int64_t position);
    // The revision a section belongs to: its own order, or for the stream
    // of a hybrid file the order of the table that named it.
    std::int32_t RevisionOf(std::int32_t order) const;
    // Records where a cross-reference stream of the number lies.
    void NoteXrefStreamPlace(std::int32_t number, std::int32_t revision, std::int64_t offset);
    // Keeps, per object number, the entry of the newest revision, unless
    // that revision marks the number free.
    void SelectNewestItems();
    // Drops the numbers of cross-reference streams that an update gave to an
    // object of its own.
    void ReleaseReusedStreamNumbers(const CXrefItemTable& table);
    // The repair's look into an object: whether it is an object stream or a
    // cross-reference stream; the other objects are not parsed.
    void ClassifyRepairedObject(TRepairEntry& entry, std::int64_t end, Tsl::CPtr<CPdfDictionary>& dictionary);
    // The start of the header candidate whose "obj" lies at the hit: the
    // hit itself when no number and generation stand before it.
    std::int64_t HeaderStartBefore(std::int64_t hit);
    // The first object header at or after the position and before the limit
    // that starts a line; -1 when there is none.
    std::int64_t FindHeaderOnLine(std::int64_t position, std::int64_t limit);
    // The same to the end of the file, from the answer of the search before
    // when it holds.
    std::int64_t FindHeaderOnLine(std::int64_t position);
    // The first "endobj" at or after the position, or -1.
    std::int64_t FindEndObj(std::int64_t position);
    // Where the text of the object after the position ends when its strings
    // and comments are passed over: the first "endobj", or "stream" after its
    // dictionary, outside them. False when the "endobj" found lies in a
    // string or comment that does not close before the next header.
    bool ScanObjectText(std::int64_t position, std::int64_t endObj, TObjectTextEnd& textEnd);
    // Where the object's text from the position ends when its strings are
    // not looked into: at the first header that starts a line before the
    // first "endobj", else right after that "endobj"; -1 when neither is
    // found. `endObj` and `next` are where the two lie, or -1.
    std::int64_t FindPlainObjectEnd(std::int64_t position, std::int64_t& endObj, std::int64_t& next);
    // The end of a stream object whose header starts at `header` and whose
    // keyword stream lies at the position.
    std::int64_t FindStreamObjectEnd(std::int64_t header, std::int64_t stream);
    // The end of that object's data when its dictionary states a Length
    // that "endstream" follows; -1 otherwise. Only the dictionary's bytes
    // are parsed.
    std::int64_t StatedStreamDataEnd(std::int64_t header, std::int64_t stream);
    // The bytes from the position on in the chunk the forward searches look
    // at, read anew unless the chunk in hand holds the wanted count: how many
    // there are, fewer only at the end of the file.
    std::int64_t ScanBytesAt(std::int64_t position, std::int64_t wanted, const BYTE*& bytes);
    // Whether the offset of an item that is not compressed holds the header
    // of an object of another number.
    bool HoldsAnotherObject(const CXrefItem& item);
    // Whether the keyword at the position follows the end of a dictionary.
    bool FollowsDictionary(std::int64_t position);
    // The objects of an object stream, read with the document's key when
    // asked; false when the stream gave none.
    bool AddObjectStreamItems(const TRepairEntry& stream, std::vector<TRepairEntry>& entries, bool decrypt);
    // The items of the repair, one per number: its last definition.
    void SelectRepairedItems(std::vector<TRepairEntry>& entries);
    // Every object header of the file, the objects of the object streams
    // that read without the document's key, the trailers when asked for, and
    // the object streams that gave no objects.
    void CollectRepairEntries(std::vector<TRepairEntry>& entries, Tsl::CArray<Tsl::CPtr<CPdfDictionary>>* trailers,
                              std::vector<TRepairEntry>& unread);
    // The trailer dictionaries between the objects the repair found.
    void CollectTrailers(std::int64_t from, std::int64_t to, Tsl::CArray<Tsl::CPtr<CPdfDictionary>>& trailers);
    // The repair's trailer, made of every trailer and cross-reference stream
    // dictionary of the file.
    void FindRepairTrailer(const Tsl::CArray<Tsl::CPtr<CPdfDictionary>>& trailers);
    // Whether the position lies outside every whole object the repair's
    // scan found.
    bool IsBetweenRepairedObjects(std::int64_t position) const;
    Tsl::CPtr<CPdfTrailer> FindTrailerKeywordBackward(std::int64_t limit, std::int64_t& position);
    bool IsCatalog(CPdfObject* object);
    // Whether the object lies in the file with a dictionary as its value
    // that is no cross-reference stream's or object stream's.
    bool IsCatalogCandidate(CPdfObject* object);
    // The header entries (object number, offset after First) of a decoded
    // object stream.
    bool ParseObjectStreamHeader(const TPdfFileObject& stream, const std::vector<BYTE>& data,
                                 Tsl::CArray<std::int32_t>& numbers, Tsl::CArray<std::int64_t>& offsets,
                                 std::int64_t& first);

    CPdfValueCreator m_valueCreator;
    Tsl::CBaseFile* m_file;
    IPdfParsingParams* m_parsingParams;
    CDocument* m_document;
    Tsl::CPtr<IPdfWarningCallback> m_callback;
    Tsl::CArray<Tsl::CPtr<CPdfXrefTable>> m_tablesRead;
    CXrefItemArray m_items;
    Tsl::CArray<TFreeEntry> m_freeEntries;
    // The entries taken away from the sections read.
    std::vector<CXrefIndex::TRemoved> m_removed;
    // What PublishXrefItems handed to the objects manager.
    Tsl::CPtr<CXrefItemTable> m_publishedTable;
    // The rows of classic tables left in the file.
    Tsl::CPtr<CXrefRowSource> m_rowSource;
    // Indexed by section order: the revision of the section.
    Tsl::CArray<std::int32_t> m_revisions;
    std::int32_t m_sectionCounter = -1;
    std::int32_t m_versionMinor = 0;
    std::int32_t m_versionMajor = 0;
    std::int64_t m_headerOffset = 0;
    bool m_encrypted = false;
    bool m_compressedKey = false;
    bool m_thirdProbeFlag = false;
    Tsl::CHashTable<std::int32_t> m_xrefStreamNumbers;
    Tsl::CMap<std::int32_t, TXrefStreamPlace> m_xrefStreamPlaces;
    Tsl::CHashTable<std::int64_t> m_positionsRead;
    Tsl::CPtr<CPdfTrailer> m_backwardTrailer;
    bool m_backwardTrailerSearched = false;
    // Where the trailer the backward search found starts, -1 for none.
    std::int64_t m_backwardTrailerPosition = -1;
    // The stretches of the file before, between and after the objects the
    // repair's scan found, in file order: the last runs from the end of the
    // last whole object to the end of the file.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_repairGaps;

    // What was learnt of the file, handed to the document.
    std::int64_t m_fileLength = 0;
    TPdfVersion m_version = PdfVersion_1_0;
    bool m_linearized = false;
    std::int64_t m_xrefOffset = -1;
    bool m_readXrefStream = false;
    // A forward search kept: where it last started and what it found.
    struct TKeywordSearch {
        std::int64_t from = -1;
        std::int64_t found = -1;
        // The answer of a search from the position: the one found before
        // when the position lies within the bytes searched then.
        template <class TSearch> std::int64_t From(std::int64_t position, TSearch&& search)
        {
            if (from < 0 || position < from || (found >= 0 && position > found)) {
                from = position;
                found = search();
            }
            return found;
        }
    };
    // The last search for "endobj".
    TKeywordSearch m_endObjSearch;
    // The last search for a header that starts a line, to the end of the file.
    TKeywordSearch m_headerOnLineSearch;
    // Objects before this offset end at their first "endobj": a string of an
    // object before them did not close before it.
    std::int64_t m_firstEndObjUntil = -1;
    // The chunk of the file that the forward searches look at.
    std::vector<BYTE> m_scanBuffer;
    std::int64_t m_scanStart = 0;
    std::size_t m_scanLength = 0;
    // While the stream of a hybrid file is read: the order of its table.
    std::int32_t m_hybridTableOrder = -1;
    // The rows of the sections read so far, against the limit of rows.
    std::int64_t m_xrefRows = 0;
    CPdfReadLimits m_limits;
};

} // namespace Quillon
