// The part of an indirect object that brings its content into memory on first
// use and can move it out again.
#pragma once

#include "Tsl/Object.h"

namespace Quillon {

class CDocument;
class CPdfObjectImpl;
class IPdfObjectMoniker;
struct CPdfReferenceScan;

// Holds the loaded content, the locator that brings it back, or both: a
// content read from the source file keeps the locator that read it, so that
// it can be let go and read again. Objects made in memory start loaded;
// objects announced by a file start with a locator.
class CPdfObjectProxy {
public:
    CPdfObjectProxy(CDocument* document, Tsl::CPtr<CPdfObjectImpl> content) noexcept;
    CPdfObjectProxy(CDocument* document, Tsl::CPtr<IPdfObjectMoniker> locator) noexcept;
    CPdfObjectProxy(const CPdfObjectProxy&) = delete;
    CPdfObjectProxy& operator=(const CPdfObjectProxy&) = delete;
    ~CPdfObjectProxy();

    CDocument* GetDocument() const noexcept { return m_document; }

    // The content, loaded through the locator when needed. A failed load
    // keeps the locator, so that the next call tries again. A load that needs
    // the content of the very object being loaded (a damaged file, such as a
    // stream whose length is a reference to itself) is a file error.
    CPdfObjectImpl* GetImpl();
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
    bool ScanFileReferences(CPdfReferenceScan& scan);
    void SetPinned(bool pinned) noexcept { m_pinned = pinned; }
    bool IsPinned() const noexcept { return m_pinned; }

private:
    CDocument* m_document;
    Tsl::CPtr<CPdfObjectImpl> m_content;
    Tsl::CPtr<IPdfObjectMoniker> m_locator;
    bool m_pinned = false;
    bool m_loading = false;
};

} // namespace Quillon
