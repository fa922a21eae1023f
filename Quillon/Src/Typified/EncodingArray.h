// The /Differences array of an encoding dictionary: codes (integers) and
// glyph names in any order. The wrapper gives each element operation in one
// form per element kind and tells the kind of each element; it does not
// interpret the code and name runs (GlyphMetrics.h reads them).
//
// As the glyph metrics array: the wrapper shares its PDF array, is made
// only by the typed-array wrap, holds an array of its own until its first
// change when the key holds none, and its readers change nothing. A
// position the operation does not accept is an internal error.
#pragma once

#include "TypifiedArray.h"

#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon::AutoTypified {

class IEncodingArray : public virtual Tsl::IObject {
public:
    virtual void AppendName(const Tsl::CString& name) = 0;
    virtual void AppendInt(std::int64_t value) = 0;
    virtual void RemoveAt(std::int32_t index) = 0;
    virtual Tsl::CString GetNameAt(std::int32_t index) const = 0;
    virtual Tsl::CString GetNameAt(std::int32_t index) = 0;
    virtual std::int64_t GetIntAt(std::int32_t index) const = 0;
    virtual std::int64_t GetIntAt(std::int32_t index) = 0;
    virtual std::int32_t GetCount() const = 0;
    virtual std::int32_t GetElementKindAt(std::int32_t index) const = 0;
    virtual Tsl::CString InsertNewNameAt(std::int32_t index) = 0;
    virtual std::int64_t InsertNewIntAt(std::int32_t index) = 0;
    virtual void InsertNameAt(std::int32_t index, const Tsl::CString& name) = 0;
    virtual void InsertIntAt(std::int32_t index, std::int64_t value) = 0;
    virtual void SetNameAt(std::int32_t index, const Tsl::CString& name) = 0;
    virtual void SetIntAt(std::int32_t index, std::int64_t value) = 0;
};

class QUILLON_API CEncodingArrayImpl final : public IEncodingArray, public CTypifiedArray {
public:
    // The element kinds GetElementKindAt answers; -1 for any other element.
    enum TElementKind : std::int32_t { ElementName = 0, ElementInt = 1 };

    CEncodingArrayImpl(CPdfArray* array, CTypifiedObjectsFactory* factory);

    void AppendName(const Tsl::CString& name) override;
    void AppendInt(std::int64_t value) override;
    void RemoveAt(std::int32_t index) override;
    Tsl::CString GetNameAt(std::int32_t index) const override;
    Tsl::CString GetNameAt(std::int32_t index) override;
    std::int64_t GetIntAt(std::int32_t index) const override;
    std::int64_t GetIntAt(std::int32_t index) override;
    std::int32_t GetCount() const override;
    std::int32_t GetElementKindAt(std::int32_t index) const override;
    Tsl::CString InsertNewNameAt(std::int32_t index) override;
    std::int64_t InsertNewIntAt(std::int32_t index) override;
    void InsertNameAt(std::int32_t index, const Tsl::CString& name) override;
    void InsertIntAt(std::int32_t index, std::int64_t value) override;
    void SetNameAt(std::int32_t index, const Tsl::CString& name) override;
    void SetIntAt(std::int32_t index, std::int64_t value) override;

private:
    void Put(TPlace place, std::int32_t index, const Tsl::CPtr<CPdfValue>& value);
};

} // namespace Quillon::AutoTypified
