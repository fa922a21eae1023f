// How many fractional digits a printed number gets: one rule for the whole
// process, shared by the content writers and the file serializer.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

#include <atomic>
#include <cstdint>

namespace Quillon {

inline constexpr char16_t PdfOutputPrecisionParamsClassName[] = u"Quillon.PdfOutputPrecisionParamsClass";

class QUILLON_API CPdfOutputPrecisionParams final : public virtual Tsl::IObject {
public:
    enum TMode : std::int32_t {
        // Nine digits for every number.
        ModeFixed = 0,
        // Digits after the leading digit by the kind of number, within the
        // kind's minimum and MaxAdaptiveDigits.
        ModeAdaptive = 1,
    };

    // What a number stands for.
    enum TKind : std::int32_t {
        KindColorComponent = 0,
        KindCharacterSpacing = 1,
        KindWordSpacing = 2,
        KindHorizontalScaling = 3,
        KindLeading = 4,
        KindFontSize = 5,
        KindTextRise = 6,
        KindLineWidth = 7,
        KindMiterLimit = 8,
        KindFlatness = 9,
        KindDash = 10,
        KindPathCoordinate = 11,
        // Matrix entries, text offsets and every real of object syntax.
        KindMatrix = 12,
        KindCoarse = 13,
    };

    struct CKindRow {
        std::int32_t kind;
        std::int32_t significantDigits;
        std::int32_t minimumDigits;
    };

    static constexpr std::int32_t FixedDigits = 9;
    static constexpr std::int32_t MaxAdaptiveDigits = 5;
    // Magnitudes below this print as integers in the adaptive mode.
    static constexpr double AdaptiveZeroLimit = 0.00001;

    // The one instance, made on first use.
    static Tsl::CPtr<CPdfOutputPrecisionParams> GetInstance();

    // Fractional digits for a number of the kind. In the adaptive mode a kind
    // outside the table is an internal error.
    std::int32_t GetPrecision(std::int32_t kind, double value) const { return GetPrecision(GetMode(), kind, value); }
    // The same in the mode given: for a writer that keeps the mode it was
    // made with.
    static std::int32_t GetPrecision(TMode mode, std::int32_t kind, double value);
    // The row of the kind; an unknown kind is an internal error.
    static const CKindRow& FindKindRow(std::int32_t kind);

    TMode GetMode() const noexcept { return static_cast<TMode>(m_mode.load(std::memory_order_relaxed)); }
    // Set by every file writer from its saving parameters; it stays until
    // the next writer sets it.
    void SetMode(TMode mode) noexcept { m_mode.store(mode, std::memory_order_relaxed); }

private:
    CPdfOutputPrecisionParams() = default;
    ~CPdfOutputPrecisionParams() override;

    std::atomic<std::int32_t> m_mode{ModeFixed};
};

void RegisterOutputPrecisionParamsClass(Tsl::CRegistrationType type);

} // namespace Quillon
