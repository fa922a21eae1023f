// The sample table of a sampled function: its size as the function's keys
// give it, and a read of the stream's data bounded by that size.
#pragma once

#include "Quillon/TypifiedValues.h"
#include "Tsl/Array.h"

#include <cstdint>

namespace Quillon::AutoTypified {

// The most a sample table may hold: a file cannot make a read unbounded.
constexpr std::int64_t MaxSampleTableBytes = std::int64_t(64) * 1024 * 1024;
// The most inputs a sampled function may have.
constexpr std::int32_t MaxSampleInputs = 32;

// The byte count of a sample table: the product of the sizes, times the
// outputs, times the bits per sample, rounded up to whole bytes. -1 when the
// keys describe no table (no size, a size below 1, no output, bits per
// sample other than 1, 2, 4, 8, 12, 16, 24 or 32) or one past
// MaxSampleTableBytes.
QUILLON_API std::int64_t SampleTableByteCount(const std::int64_t* sizes, std::int32_t sizeCount, std::int64_t outputs,
                                                 std::int64_t bitsPerSample);

// The same through a sampled function's typed class: its Size, its outputs
// (half its Range count) and its BitsPerSample.
template <class F> std::int64_t SampleTableByteCount(F& function)
{
    const std::int32_t count = function.GetSizeCount();
    if (count < 1 || count > MaxSampleInputs)
        return -1;
    std::int64_t sizes[MaxSampleInputs];
    for (std::int32_t i = 0; i < count; ++i)
        sizes[i] = function.GetSizeAt(i);
    return SampleTableByteCount(sizes, count, function.GetRangeCount() / 2, function.GetBitsPerSample());
}

// At most byteCount bytes of the stream's data from its start: the surplus
// of a longer stream is not read, a shorter one gives what it has. False,
// with nothing in samples, when byteCount is below 0.
QUILLON_API bool ReadSampleTable(ITypifiedStream& stream, std::int64_t byteCount, Tsl::CArray<unsigned char>& samples);

} // namespace Quillon::AutoTypified
