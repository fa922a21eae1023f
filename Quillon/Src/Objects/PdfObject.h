// Indirect objects: the handle of one object of a document.
//
// The handle carries the object's identity (unique id, number, generation and
// the reference key that references to it hold) and stays while the document
// holds it; the content behind it (PdfObjectImpl.h) may come and go. Unless
// said otherwise an operation loads the content first.
#pragma once

#include "Values/PdfEntities.h"
#include "Objects/PdfObjectProxy.h"
#include "Quillon/Export.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class CDocument;
class CPdfObjectImpl;
class IPdfObjectMoniker;
struct CPdfReferenceScan;
class IPdfObjectStream;

class QUILLON_API IPdfObject : public virtual Tsl::IObject {
public:
    // Removes every entry of a dictionary value.
    virtual void ClearDictionary() = 0;
    // The stream part, or null for a plain object.
    virtual IPdfObjectStream* GetStream() = 0;
    virtual void SetStream(IPdfObjectStream* stream) = 0;
    // A new stream part over a region of the file (a length of all ones takes
    // the length from the dictionary).
    virtual IPdfObjectStream* CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length) = 0;
    virtual IPdfObjectStream* CreateEmptyStream() = 0;
    virtual IPdfObjectStream* GetOrCreateStream() = 0;
    virtual void RemoveStream() = 0;
    // Does not load.
    virtual CDocument* GetDocument() const = 0;
    // Positive for a live object; the negated number marks a deleted one.
    // Does not load.
    virtual std::int32_t GetObjectNumber() const = 0;
    virtual std::int32_t GetGeneration() const = 0;
    virtual std::int64_t GetUniqueId() const = 0;
    // A new registered object of the same document with a copy of the content.
    virtual Tsl::CPtr<CPdfObject> Clone() = 0;
    // Negates the number when the state changes. Does not load.
    virtual void SetDeleted(bool deleted) = 0;
    // The number is 0 or less.
    virtual bool IsDeleted() const = 0;
    // The source must be a CPdfObject.
    virtual void CopyContentFrom(IPdfObject* source) = 0;
    virtual void MergeDictionary(IPdfObject* source) = 0;
    virtual void SetKeepUncompressed(bool keep) = 0;
    // Moves the content to the temporary object store; a pinned object stays.
    virtual void Unload() = 0;
    virtual CPdfObjectImpl* GetImpl() = 0;
    // The content lies in the temporary object store. Does not load.
    virtual bool IsSerialized() const = 0;
    virtual void SetPinned(bool pinned) = 0;
    virtual bool IsPinned() const = 0;

protected:
    ~IPdfObject() override = default;
};

class QUILLON_API CPdfObject : public IPdfObject, public CObjectUniqueId {
public:
    // A reference key not yet given by an objects manager.
    static constexpr std::int64_t NoReferenceKey = -1;

    // A new object with an empty content (no value, no stream part) and a
    // fresh unique id.
    CPdfObject(CDocument* document, std::int32_t objectNumber);
    // An object whose content the locator brings on first use.
    CPdfObject(CDocument* document, Tsl::CPtr<IPdfObjectMoniker> locator, std::int32_t objectNumber,
               std::int32_t generation);
    // An object whose content is read from its place in the document's
    // source file on first use.
    CPdfObject(CDocument* document, const CPdfContentPlace& place, std::int32_t objectNumber, std::int32_t generation);
    // The copy of an object of another document: the source's unique id and
    // reference key, generation 0, a copy of the source's content.
    CPdfObject(CDocument* targetDocument, CPdfObject& source, std::int32_t objectNumber);

    void ClearDictionary() override;
    IPdfObjectStream* GetStream() override;
    void SetStream(IPdfObjectStream* stream) override;
    IPdfObjectStream* CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length) override;
    IPdfObjectStream* CreateEmptyStream() override;
    IPdfObjectStream* GetOrCreateStream() override;
    void RemoveStream() override;
    CDocument* GetDocument() const override;
    std::int32_t GetObjectNumber() const override { return m_objectNumber; }
    std::int32_t GetGeneration() const override { return m_generation; }
    std::int64_t GetUniqueId() const override { return Get(); }
    Tsl::CPtr<CPdfObject> Clone() override;
    void SetDeleted(bool deleted) override;
    bool IsDeleted() const override { return m_objectNumber <= 0; }
    void CopyContentFrom(IPdfObject* source) override;
    void MergeDictionary(IPdfObject* source) override;
    void SetKeepUncompressed(bool keep) override;
    void Unload() override;
    CPdfObjectImpl* GetImpl() override;
    bool IsSerialized() const override;
    void SetPinned(bool pinned) override;
    bool IsPinned() const override;

    // The root value, loaded on demand; may be null. Null too while the
    // object's own content is being read, so that a damaged file whose value
    // needs itself resolves to nothing instead of looping.
    virtual Tsl::CPtr<CPdfValue> GetValue();
    virtual void SetValue(CPdfValue* value);
    // Exchanges the contents' values and stream parts; the other must be a
    // CPdfObject.
    virtual void SwapContents(IPdfObject* other);
    // The id of the reference target that references to this object carry.
    virtual std::int64_t GetReferenceKey() const { return m_referenceKey; }
    virtual void SetReferenceKey(const std::int64_t& key) { m_referenceKey = key; }
    virtual void GetFileSpan(std::int64_t& start, std::int64_t& end);

    // The file announced the object but does not hold it.
    bool IsFake();
    // The content lies in the source file (the file's object, whatever it
    // holds); false for an object made in memory. Does not load.
    bool HasFilePlace() const { return m_proxy.HasFilePlace(); }
    // Whether the content is in memory (no locator at work).
    bool IsLoaded() const noexcept { return m_proxy.IsLoaded(); }
    // Lets go of an unchanged content read from the source file; the next
    // use reads it again. The caller answers for nothing having changed it:
    // a writer lets go of what it alone read. False when the content stays
    // (pinned, made in memory, from the temporary object store, or standing
    // for an object the file does not hold).
    bool DropFileContent() { return m_proxy.DropFileContent(); }
    // The references of a content not in memory that lies in the source
    // file, found without loading it; false when only a load can tell.
    bool ScanFileReferences(CPdfReferenceScan& scan)
    {
        return m_proxy.ScanFileReferences(scan, LiveNumber(), m_generation);
    }
    // Of the same contents: hands the object's text to the reading, without
    // loading it; false when only a load can tell.
    bool QuickReadFileText(std::vector<char>& bytes, IPdfQuickTextReading& reading) const
    {
        return m_proxy.QuickReadFileText(bytes, reading, LiveNumber(), m_generation);
    }

protected:
    ~CPdfObject() override;

private:
    // The number the object was made with, deleted or not (the lowest
    // number has no positive counterpart and stays as it is).
    std::int32_t LiveNumber() const noexcept
    {
        return m_objectNumber < 0 && m_objectNumber != INT32_MIN ? -m_objectNumber : m_objectNumber;
    }

    CPdfObjectProxy m_proxy;

protected:
    std::int32_t m_objectNumber;
    std::int32_t m_generation;
    std::int64_t m_referenceKey = NoReferenceKey;
};

} // namespace Quillon
