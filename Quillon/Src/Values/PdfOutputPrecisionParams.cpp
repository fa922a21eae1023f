#include "Values/PdfOutputPrecisionParams.h"

#include "Tsl/MemoryManager.h"

#include <cmath>

namespace Quillon {

namespace {

constexpr std::int32_t EndOfTable = -1;

constexpr CPdfOutputPrecisionParams::CKindRow KindTable[] = {
    {CPdfOutputPrecisionParams::KindColorComponent, 2, 2},
    {CPdfOutputPrecisionParams::KindCharacterSpacing, 2, 2},
    {CPdfOutputPrecisionParams::KindWordSpacing, 2, 2},
    {CPdfOutputPrecisionParams::KindHorizontalScaling, 2, 0},
    {CPdfOutputPrecisionParams::KindLeading, 2, 2},
    {CPdfOutputPrecisionParams::KindFontSize, 2, 1},
    {CPdfOutputPrecisionParams::KindTextRise, 2, 2},
    {CPdfOutputPrecisionParams::KindLineWidth, 2, 1},
    {CPdfOutputPrecisionParams::KindMiterLimit, 2, 1},
    {CPdfOutputPrecisionParams::KindFlatness, 2, 1},
    {CPdfOutputPrecisionParams::KindDash, 2, 1},
    {CPdfOutputPrecisionParams::KindPathCoordinate, 3, 2},
    {CPdfOutputPrecisionParams::KindMatrix, 3, 2},
    {CPdfOutputPrecisionParams::KindCoarse, 1, 0},
    {EndOfTable, 0, 0},
};

} // namespace

CPdfOutputPrecisionParams::~CPdfOutputPrecisionParams() = default;

Tsl::CPtr<CPdfOutputPrecisionParams> CPdfOutputPrecisionParams::GetInstance()
{
    // Made with the runtime heap switched in, so that it never lives in the
    // arena of its first caller; kept until the process ends.
    static const Tsl::CPtr<CPdfOutputPrecisionParams> instance = [] {
        Tsl::CMemoryManagerSwitcher heap(Tsl::RuntimeHeap());
        return Tsl::CPtr<CPdfOutputPrecisionParams>(new CPdfOutputPrecisionParams());
    }();
    return instance;
}

const CPdfOutputPrecisionParams::CKindRow& CPdfOutputPrecisionParams::FindKindRow(std::int32_t kind)
{
    if (kind == EndOfTable)
        TSL_INTERNAL_ERROR();
    for (const CKindRow* row = KindTable; row->kind != EndOfTable; ++row) {
        if (row->kind == kind)
            return *row;
    }
    TSL_INTERNAL_ERROR();
}

std::int32_t CPdfOutputPrecisionParams::GetPrecision(TMode mode, std::int32_t kind, double value)
{
    if (mode == ModeFixed)
        return FixedDigits;
    if (mode != ModeAdaptive)
        TSL_INTERNAL_ERROR();
    const double magnitude = std::fabs(value);
    // NaN and the infinities have no digits to count.
    if (magnitude < AdaptiveZeroLimit || !std::isfinite(magnitude))
        return 0;
    const CKindRow& row = FindKindRow(kind);
    const auto exponent = static_cast<std::int32_t>(std::floor(std::log10(magnitude)));
    std::int32_t digits = row.significantDigits - exponent;
    if (digits < row.minimumDigits)
        digits = row.minimumDigits;
    if (digits > MaxAdaptiveDigits)
        digits = MaxAdaptiveDigits;
    return digits;
}

void RegisterOutputPrecisionParamsClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterCreateObjectFunction(
        PdfOutputPrecisionParamsClassName,
        []() -> Tsl::CPtr<Tsl::IObject> {
            return Tsl::CPtr<Tsl::IObject>(CPdfOutputPrecisionParams::GetInstance().Get());
        },
        type, &typeid(CPdfOutputPrecisionParams));
}

} // namespace Quillon
