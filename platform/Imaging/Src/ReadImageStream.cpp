/*
 * Skips bytes in a stream by reading them into a scratch block on the stack and dropping them.
 */
#include "Image/ReadImageStream.h"

#include <algorithm>

namespace Image {
namespace {

constexpr int SkipBlockSize = 4096;

} // namespace

CReadImageStream::~CReadImageStream() = default;

int SkipByReading(CReadImageStream& stream, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    unsigned char scratch[SkipBlockSize];
    int skipped = 0;
    while (skipped < count) {
        int got = stream.Read(scratch, std::min(count - skipped, SkipBlockSize));
        // An early end is no error: the caller sees a result smaller than `count`.
        if (got <= 0)
            break;
        skipped += got;
    }
    return skipped;
}

} // namespace Image
