// The host-facing values and their conversion from and to internal values.
#pragma once

#include "Base/EditStamp.h"
#include "Values/PdfEntities.h"
#include "Quillon/Types.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"

#include <cstdint>
#include <type_traits>

namespace Quillon {

class CPdfDocument;

class QUILLON_API CPdfNullImpl final : public IPdfNull {
public:
    CPdfNullImpl() = default;
    TPdfValueType GetType() const override { return PdfValueNull; }
    // A null argument is an internal error.
    bool IsEqual(const IPdfValue* other) const override;
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CPdfNullImpl() override = default;
};

class QUILLON_API CPdfRefImpl final : public IPdfRef {
public:
    CPdfRefImpl() = default;
    CPdfRefImpl(std::int32_t objectNumber, std::int32_t generation)
        : m_objectNumber(objectNumber), m_generation(generation)
    {
    }
    TPdfValueType GetType() const override { return PdfValueObjRef; }
    bool IsEqual(const IPdfValue* other) const override;
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;
    std::int32_t GetObjectNumber() const override { return m_objectNumber; }
    std::int32_t GetGeneration() const override { return m_generation; }

private:
    ~CPdfRefImpl() override = default;

    std::int32_t m_objectNumber = 0;
    std::int32_t m_generation = 0;
};

class QUILLON_API CPdfDictImpl final : public IPdfDict, public IEditStamped {
public:
    struct CEntry {
        Tsl::CString key;
        Tsl::CPtr<IPdfValue> value;
    };

    CPdfDictImpl() = default;
    TPdfValueType GetType() const override { return PdfValueDictionary; }
    bool IsEqual(const IPdfValue* other) const override;
    // The copy shares the values.
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;
    // Indices outside 0..count-1 are internal errors.
    Tsl::CPtr<IPdfValue> GetValueAt(std::int32_t index) const override;
    Tsl::CPtr<IPdfValue> GetValue(const Tsl::CString& key) const override;
    void SetValue(const Tsl::CString& key, IPdfValue* value) override;
    void SetInt(const Tsl::CString& key, std::int32_t value) override;
    std::int32_t GetCount() const override { return static_cast<std::int32_t>(m_entries.GetSize()); }
    Tsl::CString GetKeyAt(std::int32_t index) const override;
    // The latest change of the dictionary or of a value it holds, however
    // deep: a value shared by several holders tells each of them.
    std::int64_t GetEditStamp() const noexcept override;
    // A copy that shares no container with this one: every dictionary and
    // array it holds is copied in turn (to the depth limit of the stamps,
    // below which values are cloned). The copy keeps this one's stamp.
    Tsl::CPtr<IPdfValue> CopyDeep() const;

private:
    ~CPdfDictImpl() override = default;
    const CEntry* Find(const Tsl::CString& key) const;
    const CEntry& EntryAt(std::int32_t index) const;

    Tsl::CArray<CEntry> m_entries;
    CEditStamp m_edits;
};

class QUILLON_API CPdfArrayImpl final : public IPdfArray, public IEditStamped {
public:
    CPdfArrayImpl() = default;
    TPdfValueType GetType() const override { return PdfValueArray; }
    bool IsEqual(const IPdfValue* other) const override;
    // A deep copy.
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;
    std::int32_t GetCount() const override { return static_cast<std::int32_t>(m_elements.GetSize()); }
    // Indices outside the ranges are internal errors.
    Tsl::CPtr<IPdfValue> GetAt(std::int32_t index) const override;
    void InsertAt(IPdfValue* value, std::int32_t index) override;
    void RemoveAt(std::int32_t index) override;
    // The same element through an array the caller may change.
    virtual Tsl::CPtr<IPdfValue> GetAt(std::int32_t index);
    // Appends; the value must not be null.
    void Add(IPdfValue* value) { InsertAt(value, GetCount()); }
    // The latest change of the array or of an element, however deep.
    std::int64_t GetEditStamp() const noexcept override;
    // As the dictionary's CopyDeep.
    Tsl::CPtr<IPdfValue> CopyDeep() const;

private:
    ~CPdfArrayImpl() override = default;
    void CheckIndex(std::int32_t index) const;

    Tsl::CArray<Tsl::CPtr<IPdfValue>> m_elements;
    CEditStamp m_edits;
};

class QUILLON_API CPdfStringImpl final : public IPdfString, public IEditStamped {
public:
    CPdfStringImpl() = default;
    CPdfStringImpl(bool flag, Tsl::CUnicodeString text) : m_flag(flag), m_text(std::move(text)) {}
    TPdfValueType GetType() const override { return PdfValueString; }
    bool IsEqual(const IPdfValue* other) const override;
    Tsl::CPtr<IPdfValue> Clone() const override;
    // The text only: a string read back keeps the flag it had.
    void Serialize(Tsl::CArchive& archive) override;
    bool GetFlag() const override { return m_flag; }
    void SetFlag(bool flag) override
    {
        m_flag = flag;
        m_edits.Touch();
    }
    Tsl::CUnicodeString GetText() const override { return m_text; }
    void SetText(const Tsl::CUnicodeString& text) override
    {
        m_text = text;
        m_edits.Touch();
    }
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

private:
    ~CPdfStringImpl() override = default;

    bool m_flag = false;
    Tsl::CUnicodeString m_text;
    CEditStamp m_edits;
};

class QUILLON_API CPdfFloatImpl final : public IPdfFloat, public IEditStamped {
public:
    CPdfFloatImpl() = default;
    explicit CPdfFloatImpl(double value) : m_value(value) {}
    TPdfValueType GetType() const override { return PdfValueFloat; }
    // Exact: a NaN equals nothing.
    bool IsEqual(const IPdfValue* other) const override;
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;
    double GetValue() const override { return m_value; }
    void SetValue(double value) override
    {
        m_value = value;
        m_edits.Touch();
    }
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

private:
    ~CPdfFloatImpl() override = default;

    double m_value = 0.0;
    CEditStamp m_edits;
};

class QUILLON_API CPdfIntImpl final : public IPdfInt, public IEditStamped {
public:
    CPdfIntImpl() = default;
    explicit CPdfIntImpl(std::int64_t value) : m_value(value) {}
    TPdfValueType GetType() const override { return PdfValueInt; }
    bool IsEqual(const IPdfValue* other) const override;
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;
    std::int64_t GetValue() const override { return m_value; }
    void SetValue(std::int64_t value) override
    {
        m_value = value;
        m_edits.Touch();
    }
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

private:
    ~CPdfIntImpl() override = default;

    std::int64_t m_value = 0;
    CEditStamp m_edits;
};

class QUILLON_API CPdfNameImpl final : public IPdfName, public IEditStamped {
public:
    CPdfNameImpl() = default;
    explicit CPdfNameImpl(Tsl::CString name) : m_name(std::move(name)) {}
    TPdfValueType GetType() const override { return PdfValueName; }
    bool IsEqual(const IPdfValue* other) const override;
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;
    Tsl::CString GetName() const override { return m_name; }
    void SetName(const Tsl::CString& name) override
    {
        m_name = name;
        m_edits.Touch();
    }
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

private:
    ~CPdfNameImpl() override = default;

    Tsl::CString m_name;
    CEditStamp m_edits;
};

class QUILLON_API CPdfBoolImpl final : public IPdfBool, public IEditStamped {
public:
    CPdfBoolImpl() = default;
    explicit CPdfBoolImpl(bool value) : m_value(value) {}
    TPdfValueType GetType() const override { return PdfValueBool; }
    bool IsEqual(const IPdfValue* other) const override;
    Tsl::CPtr<IPdfValue> Clone() const override;
    void Serialize(Tsl::CArchive& archive) override;
    bool GetValue() const override { return m_value; }
    void SetValue(bool value) override
    {
        m_value = value;
        m_edits.Touch();
    }
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

private:
    ~CPdfBoolImpl() override = default;

    bool m_value = false;
    CEditStamp m_edits;
};

// The library's own class of each kind of host value.
template <class I> struct TOwnValueClass;
template <> struct TOwnValueClass<IPdfNull> { using Type = CPdfNullImpl; };
template <> struct TOwnValueClass<IPdfRef> { using Type = CPdfRefImpl; };
template <> struct TOwnValueClass<IPdfDict> { using Type = CPdfDictImpl; };
template <> struct TOwnValueClass<IPdfArray> { using Type = CPdfArrayImpl; };
template <> struct TOwnValueClass<IPdfString> { using Type = CPdfStringImpl; };
template <> struct TOwnValueClass<IPdfFloat> { using Type = CPdfFloatImpl; };
template <> struct TOwnValueClass<IPdfInt> { using Type = CPdfIntImpl; };
template <> struct TOwnValueClass<IPdfName> { using Type = CPdfNameImpl; };
template <> struct TOwnValueClass<IPdfBool> { using Type = CPdfBoolImpl; };

// A host value as the interface of its kind (I, const or not), or null.
// One of the library's own classes, each final, is known by its dynamic
// type and reached from the whole object at once; a value of a host's own
// class goes through a cast, which searches the classes it derives from.
template <class I>
I* ValueAs(std::conditional_t<std::is_const_v<I>, const IPdfValue, IPdfValue>* value)
{
    using Own = typename TOwnValueClass<std::remove_const_t<I>>::Type;
    using OwnQ = std::conditional_t<std::is_const_v<I>, const Own, Own>;
    if (OwnQ* own = Tsl::ExactCast<OwnQ>(value))
        return own;
    return value ? dynamic_cast<I*>(value) : nullptr;
}

// A copy of the value that shares no dictionary or array with it (Clone of a
// dictionary shares its values); null for null. A value of a host's own
// class is cloned.
QUILLON_API Tsl::CPtr<IPdfValue> CopyValueDeep(const IPdfValue* value);

// Converts the values of one PDF document to public values and back.
class QUILLON_API CPdfValueConverter {
public:
    explicit CPdfValueConverter(CPdfDocument* document);

    // Null for null. References report the number and generation the
    // document gives them (-1 and 0 for a target it does not have).
    Tsl::CPtr<IPdfValue> ToPublicValue(CPdfValue* value) const;
    // A value of the converter's document; null for null.
    Tsl::CPtr<CPdfValue> ToInternalValue(const IPdfValue* value) const;

private:
    CPdfDocument* m_document;
    CPdfValueCreator* m_creator;
};

// Registers the public value classes by name.
void RegisterPublicValueClasses(Tsl::CRegistrationType type);

} // namespace Quillon
