// The internal PDF values: the nine kinds as counted objects, their ids and the
// reference targets through which references name indirect objects.
//
// Operations that return plain pointers (Lookup, GetAt, GetValueAt, the As and
// GetResolved operations) lend them without adding a count; they stay valid
// while the holder keeps the value.
#pragma once

#include "Base/PdfCompactVector.h"
#include "Base/PdfGapVector.h"
#include "Base/PdfTypes.h"
#include "Quillon/Types.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Values/PdfDictionaryEntries.h"

#include <cstdint>
#include <string_view>

namespace Tsl {
class CArchive;
}

namespace Quillon {

class CDocument;
class CPdfValueCreator;
class IPdfEncryptor;
class IPdfObject;
class CPdfObject;
class CPdfNull;
class CPdfObjRef;
class CPdfDictionary;
class CPdfArray;
class CPdfString;
class CPdfFloat;
class CPdfInt;
class CPdfName;
class CPdfBool;

// The first of `count` consecutive session-unique ids, none of which is
// handed out again.
QUILLON_API std::int64_t AllocateSessionUniqueIdBlock(std::int64_t count) noexcept;

// A 64-bit id unique while the process runs.
class QUILLON_API CObjectUniqueId {
public:
    // Takes the next session-unique id.
    CObjectUniqueId() noexcept : m_id(AllocateNewSessionUniqueId()) {}
    explicit CObjectUniqueId(std::int64_t id) noexcept : m_id(id) {}
    CObjectUniqueId(const CObjectUniqueId&) = default;
    CObjectUniqueId& operator=(const CObjectUniqueId&) = default;

    std::int64_t Get() const noexcept { return m_id; }
    // Version 0, then the id as 8 raw bytes.
    void SerializeUniqueId(Tsl::CArchive& archive);

private:
    std::int64_t m_id;
};

class QUILLON_API CPdfValue : public virtual Tsl::IObject {
public:
    // Decrypt or encrypt, in place, the strings the value holds, with the key
    // of the indirect object that holds the value. Other kinds do nothing.
    virtual void Decrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation);
    virtual void Encrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation);
    virtual TPdfValueType GetType() const = 0;
    // A copy made by the target creator (null is an internal error for every
    // kind but the reference).
    virtual void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const = 0;
    // Equality by content; reals are equal when they differ by less than 0.001.
    virtual bool IsEqual(const CPdfValue* other) const = 0;

    // GetResolvedX: the value this one stands for through the document, as
    // that kind, or null when it is missing or of another kind. AsX: this
    // value as that kind; another kind is an internal error.
    virtual CPdfNull* GetResolvedNull(CDocument* document);
    virtual CPdfNull* AsNull();
    // Does not resolve: the same as AsObjRef.
    virtual CPdfObjRef* GetResolvedObjRef(CDocument* document);
    virtual CPdfObjRef* AsObjRef();
    virtual CPdfDictionary* GetResolvedDictionary(CDocument* document);
    virtual CPdfDictionary* AsDictionary();
    virtual CPdfArray* GetResolvedArray(CDocument* document);
    virtual CPdfArray* AsArray();
    virtual CPdfString* GetResolvedString(CDocument* document);
    virtual CPdfString* AsString();
    virtual CPdfFloat* GetResolvedFloat(CDocument* document);
    virtual CPdfFloat* AsFloat();
    virtual CPdfInt* GetResolvedInt(CDocument* document);
    virtual CPdfInt* AsInt();
    virtual CPdfName* GetResolvedName(CDocument* document);
    virtual CPdfName* AsName();
    virtual CPdfBool* GetResolvedBool(CDocument* document);
    virtual CPdfBool* AsBool();

    // A hash of the content, equal for equal values of the kinds whose
    // equality is exact. The hash of a real is exact on its bits while the
    // equality of reals is tolerant, so two equal reals (and two equal
    // containers holding them) may hash differently: never use the hash to
    // find values that IsEqual would accept.
    virtual std::uint32_t GetHashCode() const = 0;

    const CPdfNull* AsNull() const { return const_cast<CPdfValue*>(this)->AsNull(); }
    const CPdfObjRef* AsObjRef() const { return const_cast<CPdfValue*>(this)->AsObjRef(); }
    const CPdfDictionary* AsDictionary() const { return const_cast<CPdfValue*>(this)->AsDictionary(); }
    const CPdfArray* AsArray() const { return const_cast<CPdfValue*>(this)->AsArray(); }
    const CPdfString* AsString() const { return const_cast<CPdfValue*>(this)->AsString(); }
    const CPdfFloat* AsFloat() const { return const_cast<CPdfValue*>(this)->AsFloat(); }
    const CPdfInt* AsInt() const { return const_cast<CPdfValue*>(this)->AsInt(); }
    const CPdfName* AsName() const { return const_cast<CPdfValue*>(this)->AsName(); }
    const CPdfBool* AsBool() const { return const_cast<CPdfValue*>(this)->AsBool(); }

    // The direct value this value stands for: itself when it is direct; for a
    // reference, the value at the end of its chain, or null when an object is
    // missing or the chain comes back on itself.
    void Resolve(Tsl::CPtr<CPdfValue>& result, CDocument* document);
    // The last reference of a chain (the one whose object holds a direct value
    // or nothing); a direct value gives itself; null as for Resolve.
    void ResolveReferenceChain(Tsl::CPtr<CPdfValue>& result, CDocument* document);
    // The kind of Resolve's result; Null when there is none.
    TPdfValueType GetResolvedType(CDocument* document);

protected:
    CPdfValue() = default;
    ~CPdfValue() override;

private:
    template <class T> T* GetResolvedAs(CDocument* document, TPdfValueType type);
    template <class T> T* CheckedAs(TPdfValueType type);
};

class QUILLON_API CPdfNull final : public CPdfValue {
public:
    static Tsl::CPtr<CPdfNull> Create();

    TPdfValueType GetType() const override { return PdfValueNull; }
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;

    Tsl::CString ToText() const;

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    CPdfNull() = default;
    ~CPdfNull() override;
};

class QUILLON_API CPdfBool final : public CPdfValue {
public:
    static Tsl::CPtr<CPdfBool> Create(bool value);
    static Tsl::CPtr<CPdfBool> CreateDefault() { return Create(false); }

    TPdfValueType GetType() const override { return PdfValueBool; }
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;
    // "true" or "false".
    virtual Tsl::CString ToText() const;

    bool GetValue() const noexcept { return m_value; }

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfBool(bool value = false) : m_value(value) {}
    ~CPdfBool() override;

    bool m_value;
};

class QUILLON_API CPdfInt final : public CPdfValue {
public:
    // The integers from SharedMin on, SharedCount of them, are made once and
    // shared: Create gives the same value every time (and so does Clone).
    static constexpr std::int64_t SharedMin = -128;
    static constexpr std::int64_t SharedCount = 2176;

    static Tsl::CPtr<CPdfInt> Create(std::int64_t value);
    // A fresh integer 0 of its own, never a shared one: an archive being read
    // fills it in place.
    static Tsl::CPtr<CPdfInt> CreateDefault();

    TPdfValueType GetType() const override { return PdfValueInt; }
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;
    Tsl::CString ToText() const;

    std::int64_t GetValue() const noexcept { return m_value; }

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfInt(std::int64_t value = 0) : m_value(value) {}
    ~CPdfInt() override;

    std::int64_t m_value;
};

class QUILLON_API CPdfFloat final : public CPdfValue {
public:
    // Reals within this distance of each other are equal.
    static constexpr double EqualityTolerance = 0.001;

    static Tsl::CPtr<CPdfFloat> Create(double value);
    static Tsl::CPtr<CPdfFloat> CreateDefault() { return Create(0.0); }

    TPdfValueType GetType() const override { return PdfValueFloat; }
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;
    // Three fractional digits at most.
    Tsl::CString ToText() const;

    double GetValue() const noexcept { return m_value; }

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfFloat(double value = 0.0) : m_value(value) {}
    ~CPdfFloat() override;

    double m_value;
};

// A name's bytes, without the leading slash.
class QUILLON_API CPdfName final : public CPdfValue {
public:
    TPdfValueType GetType() const override { return PdfValueName; }
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;
    // "/" and the escaped bytes.
    Tsl::CString ToText() const;

    void GetName(Tsl::CString& name) const;
    Tsl::CString GetName() const;
    // A shared name cannot be set (an internal error): its holder takes a
    // new name in its place.
    void SetName(const Tsl::CString& name);
    void GetBytes(CByteArray& bytes) const;
    void CopyBytesTo(CByteArray& bytes) const;
    const CNameBytes& GetNameBytes() const noexcept { return m_bytes; }
    // Whether the name's bytes are exactly the text.
    bool IsName(const char* text) const noexcept;
    CPdfValueCreator* GetCreator() const noexcept { return m_creator; }
    // A name read from a file keeps its bytes as they were read, zero bytes
    // ("#00") included, and is written back so; a name made otherwise cannot
    // hold a zero byte in a file. Copies keep the mark, SetName clears it.
    bool IsAsRead() const noexcept { return m_asRead; }
    void MarkAsRead() noexcept { m_asRead = true; }
    // A name read from a file is one cell for every place of its document
    // that holds the same bytes (CPdfValueCreator::TakeReadName), so it never
    // changes.
    bool IsShared() const noexcept { return m_shared; }

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfName(CPdfValueCreator* creator = nullptr) : m_creator(creator) {}
    ~CPdfName() override;

    CNameBytes m_bytes;
    CPdfValueCreator* m_creator;
    bool m_asRead = false;
    bool m_shared = false;
};

class QUILLON_API CPdfString final : public CPdfValue {
public:
    void Decrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation) override;
    void Encrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation) override;
    TPdfValueType GetType() const override { return PdfValueString; }
    // The copy's hex-form flag is clear.
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;

    // The hexadecimal form when `hex`, else the literal form; the string's own
    // flag is not consulted.
    Tsl::CString ToText(bool hex) const;
    Tsl::CString ToLiteralText() const;
    Tsl::CString ToHexText() const;

    void GetBytes(CByteArray& bytes) const;
    void CopyBytesTo(CStringBytes& bytes) const;
    const CStringBytes& GetStringBytes() const noexcept { return m_bytes; }
    // The bytes decoded as a PDF text string.
    void GetUnicodeText(Tsl::CUnicodeString& text) const;
    // Whether the string is to be written in hexadecimal form.
    bool IsHexForm() const noexcept { return m_hexForm; }
    void SetHexForm(bool hexForm) noexcept { m_hexForm = hexForm; }
    CPdfValueCreator* GetCreator() const noexcept { return m_creator; }

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfString(CPdfValueCreator* creator = nullptr) : m_creator(creator) {}
    ~CPdfString() override;

    bool m_hexForm = false;
    CStringBytes m_bytes;
    CPdfValueCreator* m_creator;
};

class QUILLON_API CPdfArray final : public CPdfValue {
public:
    void Decrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation) override;
    void Encrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation) override;
    TPdfValueType GetType() const override { return PdfValueArray; }
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;

    std::int32_t GetSize() const noexcept { return static_cast<std::int32_t>(m_elements.GetSize()); }
    // Room for `count` elements in all, so that elements added one by one
    // take no more than they need.
    void Reserve(std::int32_t count);
    // Indices outside 0..size-1 (0..size for InsertAt) and null values are
    // internal errors; an array never holds a null element.
    CPdfValue* GetAt(std::int32_t index) const;
    void Add(CPdfValue* value);
    void SetAt(std::int32_t index, CPdfValue* value);
    void InsertAt(std::int32_t index, CPdfValue* value);
    void RemoveAt(std::int32_t index);
    // Releases the elements from the last to the first; keeps the buffer.
    void RemoveAll();

    // Null 0.0, a real its value, an integer converted; another kind is an
    // internal error. Elements are not resolved.
    double GetNumberAt(std::int32_t index) const;
    // Null 0, an integer its low 32 bits, a real rounded half away from zero
    // (saturated to the 32-bit range); another kind is an internal error.
    std::int32_t GetIntAt(std::int32_t index) const;
    // The element must be a name.
    void GetNameAt(Tsl::CString& name, std::int32_t index) const;

    CPdfValueCreator* GetCreator() const noexcept { return m_creator; }

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfArray(CPdfValueCreator* creator = nullptr) : m_creator(creator) {}
    ~CPdfArray() override;
    void CheckIndex(std::int32_t index) const;
    void SerializeAtDepth(Tsl::CArchive& archive, int depth);

    // An edit near the last one moves only the elements between them: a
    // list of many thousands edited a few places further each time (the
    // kids of one parent, changed page by page) moves a page's worth.
    CPdfGapVector<Tsl::CPtr<CPdfValue>> m_elements;
    CPdfValueCreator* m_creator;
};

class QUILLON_API CPdfDictionary final : public CPdfValue, public CObjectUniqueId {
public:
    // The storage of the entries (PdfDictionaryImpl.h).
    class IDictImpl;
    class CArrayDictImpl;
    class CHashTableDictImpl;
    enum TBodyKind : std::int32_t {
        ArrayBody = 0,
        HashTableBody = 1,
    };
    // A store that leaves an array body with this many entries moves them to
    // a hash-table body.
    static constexpr std::int32_t HashTableThreshold = 31;

    // A new body of the kind holding the entries of `old` (when given) in its
    // order; `old` is not changed. Another kind is an internal error.
    static IDictImpl* CreateBody(std::int32_t kind, IDictImpl* old);

    // Room for `count` entries in all in the storage of a small dictionary,
    // so that entries stored one by one take no more than they need; a
    // dictionary kept in a hash table is left as it is.
    void Reserve(std::int32_t count);

    void Decrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation) override;
    void Encrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation) override;
    TPdfValueType GetType() const override { return PdfValueDictionary; }
    // The copy has a fresh id and the same keep-uncompressed flag.
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    // Ignores the order of the keys; a null argument is an internal error.
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;

    // A null value removes the key.
    void SetAt(const Tsl::CString& key, CPdfValue* value);
    // SetAt of a key given by its bytes.
    void SetAtBytes(const char* key, std::size_t length, CPdfValue* value);
    // SetAtBytes of a value (not null) under a key the dictionary does not
    // hold, as a reader that checked its keys distinct stores them: no
    // search for the key.
    void AddDistinctKeyBytes(const char* key, std::size_t length, CPdfValue* value);
    CPdfValue* Lookup(const Tsl::CString& key) const;
    bool HasKey(const Tsl::CString& key) const;
    // The value when it is a name (or an integer), else null; not resolved.
    CPdfName* LookupName(const Tsl::CString& key) const;
    CPdfInt* LookupInteger(const Tsl::CString& key) const;
    std::int32_t GetCount() const;
    // Positions 0..count-1 in the body's order; others are internal errors.
    void GetKeyAt(Tsl::CString& key, std::int32_t position) const;
    CPdfValue* GetValueAt(std::int32_t position) const;
    // The value at the position, and its key's bytes in place (no copy is
    // made): valid until the dictionary is changed.
    CPdfValue* GetEntryAt(std::int32_t position, std::string_view& key) const;
    void RemoveKey(const Tsl::CString& key);
    void RemoveAll();
    // The value under the key, resolved when it is a reference; null when the
    // key is absent or the reference does not resolve.
    CPdfValue* GetResolvedValue(const Tsl::CString& key, CDocument* document);

    bool GetKeepUncompressed() const noexcept { return m_keepUncompressed; }
    void SetKeepUncompressed(bool keep) noexcept { m_keepUncompressed = keep; }
    // A signature dictionary that a host is going to sign: the file writer
    // leaves gaps for its Contents and ByteRange and reports where they are.
    // Apart from the keep-uncompressed flag, which only keeps an object out
    // of object streams. Copied by Clone; not part of equality or the hash.
    bool GetWriteAsSignature() const noexcept { return m_writeAsSignature; }
    void SetWriteAsSignature(bool write) noexcept { m_writeAsSignature = write; }
    // A dictionary the typed layer made for a typed class (a create, a new
    // element or entry, a new object, the first edit of an object that held
    // nothing): a down-cast of any typed wrapper of it writes the subclass's
    // fixed names into it where they are absent, while a dictionary a file
    // or a host made is only read. Never written to a file; copied by Clone
    // (a copy is what its source is) and kept by the archive form; not part
    // of equality or the hash.
    bool IsMadeForKind() const noexcept { return m_madeForKind; }
    void SetMadeForKind(bool made) noexcept { m_madeForKind = made; }
    bool IsHashTable() const;
    CPdfValueCreator* GetCreator() const noexcept { return m_creator; }

    // A dictionary may be made in one block with the room of its first
    // entries (CPdfValueCreator::CreateDictionaryWithRoom), which goes back
    // whole with it.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* memory) noexcept { ::operator delete(memory); }

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfDictionary(CPdfValueCreator* creator = nullptr);
    // The entries go to the room of `count` entries (CPdfDictionaryEntries::UseRoom), if any.
    CPdfDictionary(CPdfValueCreator* creator, std::int64_t uniqueId, void* room, std::int32_t count);
    ~CPdfDictionary() override;
    // Moves the entries kept inside to a hash body.
    void MoveToHashBody();
    // SetAtBytes, or AddDistinctKeyBytes where `distinct`.
    void StoreBytes(const char* key, std::size_t length, CPdfValue* value, bool distinct);

    CPdfValueCreator* m_creator;
    // A small dictionary keeps its entries inside itself (an array body's
    // storage, without a block of its own); from HashTableThreshold entries
    // on they are in the hash body, and `m_entries` is empty.
    CPdfDictionaryEntries m_entries;
    CHashTableDictImpl* m_hash = nullptr;
    bool m_keepUncompressed = false;
    bool m_writeAsSignature = false;
    bool m_madeForKind = false;
};

class QUILLON_API CPdfObjRef final : public CPdfValue {
public:
    // No target.
    static constexpr std::int64_t NoTarget = -1;

    // A reference to the object, through its reference key.
    static void CreateForObject(Tsl::CPtr<CPdfObjRef>& reference, const CPdfObject* object);
    // A reference to the number and generation in the document, whose objects
    // manager gives the target (an existing one or a new unbound one).
    static void CreateForNumber(Tsl::CPtr<CPdfObjRef>& reference, std::int32_t objectNumber, std::int32_t generation,
                                CDocument* document);
    // The target id CreateForNumber gives the number and generation in the
    // document (the objects manager takes them in as CreateForNumber does),
    // and a reference to a target id had so.
    static std::int64_t TargetIdForNumber(std::int32_t objectNumber, std::int32_t generation, CDocument* document);
    static void CreateForTargetId(Tsl::CPtr<CPdfObjRef>& reference, std::int64_t targetId);
    static void CreateCopy(Tsl::CPtr<CPdfObjRef>& reference, const CPdfObjRef* source);
    static void CreateEmpty(Tsl::CPtr<CPdfObjRef>& reference);

    TPdfValueType GetType() const override { return PdfValueObjRef; }
    // Keeps the target id: ids are unique in the whole process.
    void Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const override;
    bool IsEqual(const CPdfValue* other) const override;
    std::uint32_t GetHashCode() const override;
    void Serialize(Tsl::CArchive& archive) override;

    // "number generation R"; `objectNumber` -1 takes the number from the
    // document. "null" when the document has no target of that id.
    Tsl::CString ToText(CDocument* document, std::int32_t objectNumber = -1) const;

    std::int64_t GetTargetId() const noexcept { return m_targetId; }
    // The target's object, null when the document has no target of this id.
    void GetObject(Tsl::CPtr<CPdfObject>& object, CDocument* document) const;
    void GetObjectPtr(Tsl::CPtr<IPdfObject>& object, CDocument* document) const;
    // -1 and 0 when the document has no target of this id.
    std::int32_t GetObjectNumber(CDocument* document) const;
    std::int32_t GetGeneration(CDocument* document) const;

private:
    friend class CPdfValueCreator;
    friend struct CPdfValueFactory;
    explicit CPdfObjRef(std::int64_t targetId = NoTarget) : m_targetId(targetId) {}
    ~CPdfObjRef() override;

    std::int64_t m_targetId;
};

// What references name: an object number and generation or, once an object is
// registered for it, that object. Owned by the objects manager of a document,
// which finds it by its id (the id references carry).
class QUILLON_API CPdfRefTarget final : public virtual Tsl::IObject, public CObjectUniqueId {
public:
    // An unbound target with a fresh id.
    static Tsl::CPtr<CPdfRefTarget> Create(std::int32_t objectNumber, std::int32_t generation);
    // An unbound target with the given id.
    static Tsl::CPtr<CPdfRefTarget> CreateWithId(std::int64_t targetId, std::int32_t objectNumber,
                                                 std::int32_t generation);
    // A target with the given id, bound to the object (number and generation
    // are then read from the object).
    static Tsl::CPtr<CPdfRefTarget> CreateBound(std::int64_t objectId, std::int64_t targetId);

    void BindToObject(std::int64_t objectId) noexcept;
    bool IsBound() const noexcept { return m_bound; }
    std::int64_t GetBoundObjectId() const noexcept { return m_boundObjectId; }

    // The object of the target through the document, or null.
    void GetObject(Tsl::CPtr<CPdfObject>& object, CDocument* document) const;
    // Unbound: the stored values (the document is not consulted for the
    // number). Bound: the object's; a missing object is an internal error.
    std::int32_t GetObjectNumber(CDocument* document) const;
    std::int32_t GetGeneration(CDocument* document) const;

private:
    CPdfRefTarget(std::int32_t objectNumber, std::int32_t generation);
    CPdfRefTarget(std::int64_t targetId, std::int32_t objectNumber, std::int32_t generation);
    CPdfRefTarget(std::int64_t objectId, std::int64_t targetId);
    ~CPdfRefTarget() override;
    Tsl::CPtr<CPdfObject> GetBoundObject(CDocument* document) const;

    std::int32_t m_objectNumber;
    std::int32_t m_generation;
    bool m_bound;
    std::int64_t m_boundObjectId;
};

// Reads one value in object form (null for the null marker); an object that
// is not a value is the archive error.
QUILLON_API Tsl::CArchive& operator>>(Tsl::CArchive& archive, Tsl::CPtr<CPdfValue>& value);

} // namespace Quillon
