// The part of an indirect object that brings its content into memory on first
// use and can move it out again.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>
#include <vector>

namespace Quillon {

class CDocument;
class CPdfObjectImpl;
struct CPdfObjectFilePlace;
class IPdfObjectMoniker;
class IPdfQuickTextReading;
struct CPdfReferenceScan;

// Where the content of an object of the document's source file lies: at an
// offset of the file, or inside an object stream. A handle keeps this in
// place of a locator object, which is made only for the time of a load, so
// that a file of a million objects costs no million locators.
struct CPdfContentPlace {
    enum TKind : std::uint8_t {
        // At the offset of the document's source file.
        SourceFile = 1,
        // At the index of the object stream of the number.
        ObjectStream = 2,
    };

    static CPdfContentPlace InSourceFile(std::int64_t offset, bool exact) noexcept
    {
        return {offset, SourceFile, exact};
    }
    static CPdfContentPlace InObjectStream(std::int32_t streamNumber, std::int32_t index) noexcept
    {
        return {static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(streamNumber)) << 32 |
                                          static_cast<std::uint32_t>(index)),
                ObjectStream, false};
    }
    std::int32_t GetStreamNumber() const noexcept
    {
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(where) >> 32);
    }
    std::int32_t GetIndex() const noexcept { return static_cast<std::int32_t>(static_cast<std::uint64_t>(where)); }

    // The offset, or the stream number and the index, packed.
    std::int64_t where;
    TKind kind;
    // The object's header was found at the offset.
    bool exact;
};

// Holds the loaded content, the locator that brings it back, or both: a
// content read from the source file keeps the locator that read it (or its
// place), so that it can be let go and read again. Objects made in memory
// start loaded; objects announced by a file start with a locator or a place.
class CPdfObjectProxy {
public:
    CPdfObjectProxy(CDocument* document, Tsl::CPtr<CPdfObjectImpl> content) noexcept;
    CPdfObjectProxy(CDocument* document, Tsl::CPtr<IPdfObjectMoniker> locator) noexcept;
    CPdfObjectProxy(CDocument* document, const CPdfContentPlace& place) noexcept;
    CPdfObjectProxy(const CPdfObjectProxy&) = delete;
    CPdfObjectProxy& operator=(const CPdfObjectProxy&) = delete;
    ~CPdfObjectProxy();

    CDocument* GetDocument() const noexcept { return m_document; }

    // The content, loaded through the locator (or from the place, as the
    // object of the number and generation) when needed. A failed load
    // keeps the locator, so that the next call tries again. A load that needs
    // the content of the very object being loaded (a damaged file, such as a
    // stream whose length is a reference to itself) is a file error.
    CPdfObjectImpl* GetImpl(std::int32_t objectNumber, std::int32_t generation);
    bool IsLoaded() const noexcept { return !m_content.IsNull(); }
    // True while the locator is at work.
    bool IsLoading() const noexcept { return m_loading; }
    // The content lies in the document's temporary object store.
    bool IsSerialized() const;
    // Moves a loaded, unpinned content to the temporary object store.
    void Unload();
    // Lets go of a loaded content that the source file holds, to be read
    // from the file again on next use; the caller answers for it being
    // unchanged. False, and nothing done, for a pinned content, one made in
    // memory or taken from the temporary object store, one being read, and
    // one that stands for an object missing from its file.
    bool DropFileContent();
    // Of a content not in memory that lies at an offset of the source file:
    // the references of its value, found without loading it (the locator's
    // ScanReferences). False when the content is elsewhere or only a load
    // can tell.
    bool ScanFileReferences(CPdfReferenceScan& scan, std::int32_t objectNumber, std::int32_t generation);
    // Of the same contents: hands the text of the object to the reading
    // (the locator's QuickRead), without loading it or a word to the host.
    bool QuickReadFileText(std::vector<char>& bytes, IPdfQuickTextReading& reading, std::int32_t objectNumber,
                           std::int32_t generation) const;
    void SetPinned(bool pinned) noexcept { m_pinned = pinned; }
    bool IsPinned() const noexcept { return m_pinned; }

    // The content lies in the source file, and can be read from it again.
    bool HasFilePlace() const;

private:
    // The locator of the content: the one kept, or one made for the place.
    Tsl::CPtr<IPdfObjectMoniker> LocatorFor(std::int32_t objectNumber, std::int32_t generation) const;
    // The place of a content not in memory at an offset of the source
    // file: false for any other content.
    bool FilePlaceFor(std::int32_t objectNumber, std::int32_t generation, CPdfObjectFilePlace& place) const;

    CDocument* m_document;
    Tsl::CPtr<CPdfObjectImpl> m_content;
    Tsl::CPtr<IPdfObjectMoniker> m_locator;
    // Meaningful while m_placeKind is not 0, when m_locator is null.
    std::int64_t m_placeWhere = 0;
    std::uint8_t m_placeKind = 0;
    bool m_placeExact = false;
    bool m_pinned = false;
    bool m_loading = false;
};

} // namespace Quillon
