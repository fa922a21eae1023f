/*
 * Works out how many bytes a table of packed samples takes, then reads at most that many from a
 * stream. The count from the first function is meant for the second, where the -1 of a refused
 * table gives false and an empty array.
 */
#include "Typified/SampleTable.h"

namespace Quillon::AutoTypified {

std::int64_t SampleTableByteCount(const std::int64_t* sizes, std::int32_t sizeCount, std::int64_t outputs,
                                  std::int64_t bitsPerSample)
{
    switch (bitsPerSample) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32:
        break;
    default:
        return -1;
    }
    if (!sizes || sizeCount < 1 || sizeCount > MaxSampleInputs || outputs < 1)
        return -1;
    // Counted in bits; each factor is checked before it multiplies, so that
    // no product passes the limit.
    const std::int64_t limit = MaxSampleTableBytes * 8;
    std::int64_t bits = bitsPerSample;
    if (outputs > limit / bits)
        return -1;
    bits *= outputs;
    for (std::int32_t i = 0; i < sizeCount; ++i) {
        if (sizes[i] < 1 || sizes[i] > limit / bits)
            return -1;
        bits *= sizes[i];
    }
    // Three 12-bit samples are 36 bits: (36 + 7) / 8 gives 5 bytes, the last one half used.
    return (bits + 7) / 8;
}

bool ReadSampleTable(ITypifiedStream& stream, std::int64_t byteCount, Tsl::CArray<unsigned char>& samples)
{
    samples.RemoveAll();
    if (byteCount < 0 || byteCount > MaxSampleTableBytes)
        return false;
    samples.SetSize(static_cast<std::size_t>(byteCount));
    std::int64_t read = 0;
    while (read < byteCount) {
        // The cast loses nothing: the count was held to MaxSampleTableBytes, 67108864, above.
        const std::int32_t got = stream.Read(read, samples.GetData() + read, static_cast<std::int32_t>(byteCount - read));
        if (got <= 0)
            break;
        read += got;
    }
    // A short read still succeeds, so callers must look at the size.
    samples.SetSize(static_cast<std::size_t>(read));
    return true;
}

} // namespace Quillon::AutoTypified
