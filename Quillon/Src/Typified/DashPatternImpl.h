// The editable view of a line dash pattern [dashArray dashPhase] where it
// stands in a document.
#pragma once

#include "Values/PdfEntities.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon::AutoTypified {

class CTypifiedObjectsFactory;

class QUILLON_API CDashPatternImpl final : public IDashPattern {
public:
    // The array must have the dash-pattern shape (internal error otherwise).
    CDashPatternImpl(CPdfArray* array, CTypifiedObjectsFactory* factory);

    // Two elements: an array of lengths, then the phase as an integer or a
    // real, each given directly or by reference (resolved through the
    // document; a missing object or a chain that comes back on itself is not
    // of the shape).
    static bool HasDashPatternShape(CPdfArray& array, CDocument* document);

    double GetPhase() override;
    // Element 1 becomes a new real.
    void SetPhase(double phase) override;
    std::int32_t GetDashCount() override;
    // The index must lie in 0..count-1; lengths are read as numbers (an
    // integer, a real, or null as 0); anything else in the dash array reads
    // as 0.
    double GetDash(std::int32_t index) override;
    // The index must lie in 0..count; a new real is inserted there.
    void InsertDash(std::int32_t index, double length) override;
    CDocument* GetDocument() override;

    CPdfArray* GetArray() const noexcept { return m_array.Get(); }

private:
    ~CDashPatternImpl() override;
    // The array of lengths and the phase, each resolved; they keep the
    // shape the constructor checked unless the file was changed since, when
    // the lengths read as none and the phase as 0.
    Tsl::CPtr<CPdfValue> GetElement(std::int32_t index) const;
    Tsl::CPtr<CPdfValue> GetDashArray() const;

    Tsl::CPtr<CPdfArray> m_array;
    CTypifiedObjectsFactory* m_factory;
};

} // namespace Quillon::AutoTypified
