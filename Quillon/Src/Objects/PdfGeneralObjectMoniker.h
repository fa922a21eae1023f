// Locators: what an indirect object keeps while its content is not in memory,
// to bring the content back on first use.
#pragma once

#include "Syntax/PdfQuickObjectReader.h"
#include "Syntax/PdfQuickReferenceScanner.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <vector>

namespace Quillon {

class CDocument;
class CPdfObjectImpl;
class CPdfSyntaxParser;
class CPdfValue;
struct CPdfReferenceScan;

// The kinds of locator.
enum TPdfMonikerKind : std::int32_t {
    // At an offset of the document's source file.
    PdfMonikerFileOffset = 0,
    // Inside an object stream.
    PdfMonikerObjectStream = 1,
    // In the document's temporary object store.
    PdfMonikerTemporaryStore = 2,
};

class IPdfObjectMoniker : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetKind() const = 0;
    // The content the locator stands for; null when it cannot be had.
    virtual Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) = 0;

protected:
    ~IPdfObjectMoniker() override = default;
};

// A content moved to the document's temporary object store.
class CPdfSerializedObjectMoniker final : public IPdfObjectMoniker {
public:
    explicit CPdfSerializedObjectMoniker(std::int32_t recordId) noexcept : m_recordId(recordId) {}

    std::int32_t GetKind() const override { return PdfMonikerTemporaryStore; }
    Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) override;

    std::int32_t GetRecordId() const noexcept { return m_recordId; }

private:
    ~CPdfSerializedObjectMoniker() override = default;

    std::int32_t m_recordId;
};

// A reading of an object's text, handed more of it while it asks for more.
class IPdfQuickTextReading {
public:
    // `available`: the bytes from the header on up to the end of the file,
    // of which `size` are given.
    virtual TQuickScanResult Read(const char* bytes, std::size_t size, std::int64_t available) = 0;

protected:
    ~IPdfQuickTextReading() = default;
};

// Where an object stands in its file: what the quick reads and the scan of
// a moniker of a file offset need, so that an object the file holds is read
// without a moniker made for the read.
struct CPdfObjectFilePlace {
    Tsl::CBaseFile* file;
    std::int64_t offset;
    std::int32_t objectNumber;
    std::int32_t generation;
    bool exact;

    // As CPdfObjectMoniker's ScanReferences and QuickRead.
    bool ScanReferences(CDocument* document, CPdfReferenceScan& scan) const;
    bool QuickRead(CDocument& document, std::vector<char>& bytes, IPdfQuickTextReading& reading) const;
    // The length of the file for a load from the position: the one the
    // reader found, asked of the file only where that is not known.
    std::int64_t LengthForLoad(CDocument& document, std::int64_t position) const;
    // Reads more of the file from the position while the attempt asks
    // for more; true once it finds.
    template <class TAttempt>
    bool QuickReadAt(std::int64_t position, std::int64_t fileLength, std::vector<char>& bytes,
                     TAttempt&& attempt) const;
    // A lexer over the file from the position on, past the header
    // "number generation obj" whose numbers it gives; null when no header
    // is there.
    Tsl::CPtr<CPdfSyntaxParser> OpenPastHeader(std::int64_t position, std::int64_t fileLength, std::int64_t& number,
                                               std::int64_t& generation) const;
};

// An object at an offset of the document's source file.
class CPdfObjectMoniker final : public IPdfObjectMoniker {
public:
    // The file is not counted and must stay open while objects load from it.
    // `exact`: the object's header was found at the offset; otherwise Load
    // looks for it near the offset.
    CPdfObjectMoniker(Tsl::CBaseFile* file, std::int64_t offset, std::int32_t objectNumber, std::int32_t generation,
                      bool exact);

    std::int32_t GetKind() const override { return PdfMonikerFileOffset; }
    // Reads the object: its header, its value (decrypted when the document
    // has an object encryptor) and its stream part. A header that cannot be
    // found gives a fake content; damage raises ERR_QUILLON_INVALID_FILE.
    Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) override;

    // Finds the references of the object's value as Load would read them,
    // without making the value or the stream part, and without a word to the
    // host: false when only a load can tell (the header is not where it was
    // found, or the value holds damage a load reports), and the caller loads.
    bool ScanReferences(CDocument* document, CPdfReferenceScan& scan);

    // Hands the object's text at its offset to the reading, in more bytes
    // while it asks for more, as a load reads the object without the lexer:
    // false when its header is not known to be there or the reading does
    // not find, and only a load can tell.
    bool QuickRead(CDocument& document, std::vector<char>& bytes, IPdfQuickTextReading& reading) const;

    CPdfObjectFilePlace Place() const noexcept
    {
        return CPdfObjectFilePlace{m_file, m_offset, m_objectNumber, m_generation, m_exact};
    }
    std::int32_t GetObjectNumber() const noexcept { return m_objectNumber; }
    std::int32_t GetGeneration() const noexcept { return m_generation; }
    // Offset just past the value read by the last Load; -1 before.
    std::int64_t GetValueEnd() const noexcept { return m_valueEnd; }

    // Where the header of the object starts within HeaderSearchSpan bytes
    // around the offset (half of them before it), or -1.
    static std::int64_t FindObjectHeaderNear(Tsl::CBaseFile& file, std::int64_t offset, std::int32_t objectNumber,
                                             std::int32_t generation);
    // The distance from the offset to the first "endstream" after it, or -1.
    static std::int64_t ScanForEndstream(Tsl::CBaseFile& file, std::int64_t dataStart);

    static constexpr int HeaderSearchSpan = 512;
    // Read-ahead and lexer ring of an object at an offset: most are small.
    static constexpr int ObjectReadAhead = 512;
    static constexpr int ObjectRingSize = 512;
    static constexpr int StreamKeywordRingSize = 1024;
    static constexpr int EndstreamScanChunk = 1048576;
    // The bytes first read for a quick scan of the references, how much more
    // is read while the value goes on past them, and the most read at once
    // (a larger value is left to the lexer).
    static constexpr std::int64_t QuickScanWindow = 512;
    static constexpr std::int64_t QuickScanGrowth = 8;
    static constexpr std::int64_t LargestQuickScanWindow = 1 << 23;
    // Fewer bytes after a value than this hold no stream part.
    static constexpr std::int64_t MinStreamTail = 16;

    // A moniker may live on the stack for the time of one load: the object
    // of the source file keeps only its place, and its first load needs no
    // block of its own.
    ~CPdfObjectMoniker() override = default;

private:
    // The object at the position read by the quick reader; false when only
    // the parser can tell.
    bool QuickLoadValue(CDocument& document, std::int64_t position, std::int64_t fileLength,
                        CPdfQuickObjectReader::CObject& object) const;
    // Takes the generation of the header read; a header of another number
    // is a file error.
    void TakeHeader(std::int32_t number, std::int32_t generation);
    // The content of a value read, with its stream part when the data start
    // at the offset (-1: none).
    Tsl::CPtr<CPdfObjectImpl> MakeContent(CDocument& document, std::int64_t position, std::int64_t fileLength,
                                          const Tsl::CPtr<CPdfValue>& value, std::int64_t dataStart,
                                          std::int64_t spanEnd);

    // Reads the stream part whose data starts at the offset and gives it to
    // the content; the offset of the last byte of its data, or -1 when its
    // length cannot be had. The file's length is the one the load began with.
    std::int64_t ReadStreamPart(CDocument& document, CPdfObjectImpl& content, CPdfValue* value, std::int64_t fileLength,
                                std::int64_t dataStart);

    Tsl::CBaseFile* m_file;
    std::int64_t m_offset;
    std::int64_t m_valueEnd = -1;
    bool m_exact;
    std::int32_t m_objectNumber;
    std::int32_t m_generation;
};

// Counts, for the life of the guard, one load of an object in progress on
// this thread; a load nested deeper than CPdfReadLimits::MaxNestedObjectLoads
// raises ERR_QUILLON_INVALID_FILE.
class CObjectLoadNesting {
public:
    CObjectLoadNesting();
    ~CObjectLoadNesting();
    CObjectLoadNesting(const CObjectLoadNesting&) = delete;
    CObjectLoadNesting& operator=(const CObjectLoadNesting&) = delete;
};

} // namespace Quillon
