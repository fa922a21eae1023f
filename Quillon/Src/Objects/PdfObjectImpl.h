// The content of an indirect object: its root value and its stream part.
//
// A content may be absent from its object for a while (not read from the
// file yet, or moved to the temporary object store); every operation on it
// goes through the object, which loads it first.
#pragma once

#include "Values/PdfEntities.h"
#include "Objects/PdfObjectStream.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Tsl {
class CArchive;
class CBaseFile;
} // namespace Tsl

namespace Quillon {

class CDocument;
class CPdfObject;

class CPdfObjectImpl : public virtual Tsl::IObject {
public:
    // The length of a stream part that is to be taken from the dictionary's
    // Length entry.
    static constexpr std::uint32_t LengthFromDictionary = 0xFFFFFFFF;

    // An empty content (no document, number and generation -1), as the
    // temporary object store makes it before reading one back.
    CPdfObjectImpl() noexcept;
    // Keeps the arguments as they are.
    CPdfObjectImpl(CDocument* document, std::int32_t objectNumber, std::int32_t generation, Tsl::CPtr<CPdfValue> value,
                   Tsl::CPtr<IPdfObjectStream> stream) noexcept;
    // The copy of a content of another document for the target document: the
    // value cloned by the target's creator (its references keep their target
    // ids), the stream part copied, mark clear, no file span. The number must
    // be positive or -1 and the source's generation not negative.
    CPdfObjectImpl(CDocument* targetDocument, CPdfObjectImpl& source, std::int32_t objectNumber);

    // Removes every entry of a dictionary value; other values stay.
    virtual void ClearDictionary();
    // Replaces the value, unchecked and uncloned; null is allowed.
    virtual void SetValue(CPdfValue* value);
    virtual IPdfObjectStream* GetStream();
    // Keeps a stream part; null leaves the content without one.
    virtual void SetStream(IPdfObjectStream* stream);
    // A new stream part over the file region, replacing the old one; a
    // missing or null value becomes an empty dictionary first.
    virtual IPdfObjectStream* CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length);
    // CreateStream on the document's temporary file, empty.
    virtual IPdfObjectStream* CreateEmptyStream();
    virtual IPdfObjectStream* GetOrCreateStream();
    virtual void RemoveStream();
    virtual void SetMark(bool mark);
    virtual bool GetMark() const;
    // Takes a clone of the source's value and a copy of its stream part;
    // clears the mark. Number, generation and file span stay.
    virtual void CopyFrom(CPdfObjectImpl* source);
    // Exchanges values and stream parts; the rest stays with each content.
    virtual void Swap(CPdfObjectImpl* other);
    // Clones every entry of the source's dictionary into this dictionary.
    virtual void MergeDictionary(CPdfObjectImpl* source);
    virtual void SetKeepUncompressed(bool keep);
    virtual std::int32_t GetObjectNumber() const;
    virtual std::int32_t GetGeneration() const;
    virtual CDocument* GetDocument() const;
    // A new registered object of the document with a clone of the value and
    // a copy of the stream part.
    virtual Tsl::CPtr<CPdfObject> Clone();
    // Where the object lies in the source file: the header's first byte and
    // the last byte of the value or stream data; both 0 when not read there.
    virtual void GetFileSpan(std::int64_t& start, std::int64_t& end) const;
    // The content of an object that the file announced but does not hold.
    virtual bool IsFake() const;

    // The archive form of the temporary object store.
    void Serialize(Tsl::CArchive& archive) override;

    Tsl::CPtr<CPdfValue> GetValue() const { return m_value; }
    void SetFileSpan(std::int64_t start, std::int64_t end) noexcept;
    // Lets the stream part forget its stored data without freeing it, when the
    // content goes to the temporary object store.
    void DropStreamCache();

protected:
    ~CPdfObjectImpl() override;

    // The dictionary value; a missing value is an internal error.
    CPdfDictionary* GetDictionaryValue() const;

    CDocument* m_document;
    std::int32_t m_objectNumber;
    std::int32_t m_generation;
    Tsl::CPtr<CPdfValue> m_value;
    Tsl::CPtr<IPdfObjectStream> m_stream;
    // The span's start shares its word with the mark: a content is one of
    // the most numerous blocks of a loaded document.
    std::int64_t m_fileSpanStart : 63 = 0;
    bool m_mark : 1 = false;
    std::int64_t m_fileSpanEnd = 0;
};

// What an object becomes when the file announces it but its header cannot be
// found: an empty dictionary.
class CFakePdfObject final : public CPdfObjectImpl {
public:
    CFakePdfObject(CDocument* document, std::int32_t objectNumber, std::int32_t generation);

    bool IsFake() const override { return true; }

private:
    ~CFakePdfObject() override = default;
};

// The registered name under which the temporary object store makes contents.
inline constexpr char16_t PdfObjectImplClassName[] = u"Quillon.CPdfObjectImpl";

// Registers the classes of indirect objects that are made by name.
void RegisterPdfObjectClasses(Tsl::CRegistrationType type);

} // namespace Quillon
