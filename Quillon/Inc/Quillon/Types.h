// Value kinds, session-unique ids and the host-facing value interfaces.
//
// Hosts see PDF values only through these counted interfaces. A public value
// is self-contained: it knows no document, a reference carries only an object
// number and a generation, and string text is held as Unicode.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

// The kind code every PDF value reports, internal and public alike.
enum TPdfValueType : std::int32_t {
    PdfValueNull = 0,
    PdfValueObjRef = 1,
    PdfValueDictionary = 2,
    PdfValueArray = 3,
    PdfValueString = 4,
    PdfValueFloat = 5,
    PdfValueInt = 6,
    PdfValueName = 7,
    PdfValueBool = 8,
};
constexpr std::int32_t PdfValueTypeCount = 9;

constexpr bool IsValidPdfValueType(std::int32_t code) noexcept
{
    return code >= 0 && code < PdfValueTypeCount;
}

// The next id of the process-wide counter: 0 for the first call, then 1, 2 ...
// Dictionaries, reference targets and indirect objects take their ids from it.
// Safe to call from any thread; ids are never reused while the process runs.
QUILLON_API std::int64_t AllocateNewSessionUniqueId() noexcept;

class IPdfValue : public virtual Tsl::IObject {
public:
    virtual TPdfValueType GetType() const = 0;
    // Equality by content. Strings compare their text only, reals exactly.
    virtual bool IsEqual(const IPdfValue* other) const = 0;
    // A new value with the same content; arrays are copied deeply, the values
    // of a dictionary are shared with the copy.
    virtual Tsl::CPtr<IPdfValue> Clone() const = 0;
};

class IPdfNull : public virtual IPdfValue {};

class IPdfRef : public virtual IPdfValue {
public:
    virtual std::int32_t GetObjectNumber() const = 0;
    virtual std::int32_t GetGeneration() const = 0;
};

// Entries keep their insertion order; a value may be null.
class IPdfDict : public virtual IPdfValue {
public:
    virtual Tsl::CPtr<IPdfValue> GetValueAt(std::int32_t index) const = 0;
    // Null when the key is absent or holds null.
    virtual Tsl::CPtr<IPdfValue> GetValue(const Tsl::CString& key) const = 0;
    // Replaces the value of an existing key in place, else appends an entry.
    virtual void SetValue(const Tsl::CString& key, IPdfValue* value) = 0;
    virtual void SetInt(const Tsl::CString& key, std::int32_t value) = 0;
    virtual std::int32_t GetCount() const = 0;
    virtual Tsl::CString GetKeyAt(std::int32_t index) const = 0;
};

class IPdfArray : public virtual IPdfValue {
public:
    virtual std::int32_t GetCount() const = 0;
    virtual Tsl::CPtr<IPdfValue> GetAt(std::int32_t index) const = 0;
    // Index 0..count; the value must not be null.
    virtual void InsertAt(IPdfValue* value, std::int32_t index) = 0;
    virtual void RemoveAt(std::int32_t index) = 0;
};

// The flag is the host's own mark; conversions and equality ignore it.
class IPdfString : public virtual IPdfValue {
public:
    virtual bool GetFlag() const = 0;
    virtual void SetFlag(bool flag) = 0;
    virtual Tsl::CUnicodeString GetText() const = 0;
    virtual void SetText(const Tsl::CUnicodeString& text) = 0;
};

class IPdfInt : public virtual IPdfValue {
public:
    virtual std::int64_t GetValue() const = 0;
    virtual void SetValue(std::int64_t value) = 0;
};

class IPdfFloat : public virtual IPdfValue {
public:
    virtual double GetValue() const = 0;
    virtual void SetValue(double value) = 0;
};

// The name's bytes without the leading slash.
class IPdfName : public virtual IPdfValue {
public:
    virtual Tsl::CString GetName() const = 0;
    virtual void SetName(const Tsl::CString& name) = 0;
};

class IPdfBool : public virtual IPdfValue {
public:
    virtual bool GetValue() const = 0;
    virtual void SetValue(bool value) = 0;
};

} // namespace Quillon
