// The glyph metrics arrays of a CIDFont (its /W and /W2): integers (CIDs),
// reals and nested arrays (runs of metrics) in any order. The wrapper gives
// each element operation in one form per element kind and tells the kind of
// each element; it does not interpret the runs (GlyphMetrics.h reads them).
//
// A wrapper holds its PDF array (shared with the dictionary: two wrappers of
// one array see each other's changes) and is made only by the typed-array
// wrap of the factory. A wrapper handed out for a key that holds no array
// yet holds an array of its own, stored under the key on its first change.
// Readers never change the array. A position the operation does not accept,
// or an array argument of another class, is an internal error: the caller
// asked for it.
#pragma once

#include "TypifiedArray.h"

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon::AutoTypified {

class IGlyphMetricsArray : public virtual Tsl::IObject {
public:
    virtual void AppendInt(std::int64_t value) = 0;
    virtual void AppendNumber(double value) = 0;
    virtual void AppendArray(IGlyphMetricsArray* array) = 0;
    virtual void RemoveAt(std::int32_t index) = 0;
    virtual std::int64_t GetIntAt(std::int32_t index) const = 0;
    virtual std::int64_t GetIntAt(std::int32_t index) = 0;
    virtual double GetNumberAt(std::int32_t index) const = 0;
    virtual double GetNumberAt(std::int32_t index) = 0;
    virtual Tsl::CPtr<IGlyphMetricsArray> GetArrayAt(std::int32_t index) = 0;
    virtual Tsl::CPtr<const IGlyphMetricsArray> GetArrayAt(std::int32_t index) const = 0;
    virtual std::int32_t GetCount() const = 0;
    virtual std::int32_t GetElementKindAt(std::int32_t index) const = 0;
    virtual std::int64_t InsertNewIntAt(std::int32_t index) = 0;
    virtual double InsertNewNumberAt(std::int32_t index) = 0;
    virtual Tsl::CPtr<IGlyphMetricsArray> InsertNewArrayAt(std::int32_t index) = 0;
    virtual void InsertIntAt(std::int32_t index, std::int64_t value) = 0;
    virtual void InsertNumberAt(std::int32_t index, double value) = 0;
    virtual void InsertArrayAt(std::int32_t index, IGlyphMetricsArray* array) = 0;
    virtual void SetIntAt(std::int32_t index, std::int64_t value) = 0;
    virtual void SetNumberAt(std::int32_t index, double value) = 0;
    virtual void SetArrayAt(std::int32_t index, IGlyphMetricsArray* array) = 0;
};

class QUILLON_API CGlyphMetricsArrayImpl final : public IGlyphMetricsArray, public CTypifiedArray {
public:
    // The element kinds GetElementKindAt answers; -1 for any other element.
    enum TElementKind : std::int32_t { ElementInt = 0, ElementNumber = 1, ElementArray = 2 };

    CGlyphMetricsArrayImpl(CPdfArray* array, CTypifiedObjectsFactory* factory);

    void AppendInt(std::int64_t value) override;
    void AppendNumber(double value) override;
    void AppendArray(IGlyphMetricsArray* array) override;
    void RemoveAt(std::int32_t index) override;
    std::int64_t GetIntAt(std::int32_t index) const override;
    std::int64_t GetIntAt(std::int32_t index) override;
    double GetNumberAt(std::int32_t index) const override;
    double GetNumberAt(std::int32_t index) override;
    Tsl::CPtr<IGlyphMetricsArray> GetArrayAt(std::int32_t index) override;
    Tsl::CPtr<const IGlyphMetricsArray> GetArrayAt(std::int32_t index) const override;
    std::int32_t GetCount() const override;
    std::int32_t GetElementKindAt(std::int32_t index) const override;
    std::int64_t InsertNewIntAt(std::int32_t index) override;
    double InsertNewNumberAt(std::int32_t index) override;
    Tsl::CPtr<IGlyphMetricsArray> InsertNewArrayAt(std::int32_t index) override;
    void InsertIntAt(std::int32_t index, std::int64_t value) override;
    void InsertNumberAt(std::int32_t index, double value) override;
    void InsertArrayAt(std::int32_t index, IGlyphMetricsArray* array) override;
    void SetIntAt(std::int32_t index, std::int64_t value) override;
    void SetNumberAt(std::int32_t index, double value) override;
    void SetArrayAt(std::int32_t index, IGlyphMetricsArray* array) override;

private:
    void Put(TPlace place, std::int32_t index, const Tsl::CPtr<CPdfValue>& value);
};

} // namespace Quillon::AutoTypified
