// The read-stream interface: every producer of bytes that a decoder reads
// through, and every decoding stage, is one.
//
// A read stream is reference counted with a plain count: a stream and the
// chain of stages it belongs to stay on one thread at a time. The count starts
// at 0; the creator's holder takes the first reference and the holder that
// drops the last one deletes the stream. A stage holds a counted reference to
// the stream below it. Hold streams in Tsl::CPtr.
#pragma once

#include "Image/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Image {

class IMAGE_API CReadImageStream : public Tsl::CFastObject {
public:
    CReadImageStream() noexcept = default;

    // Goes back to the first byte; the next Read delivers it.
    virtual void Reset() = 0;
    // Copies up to `count` bytes into `buffer` and returns how many; 0 means
    // the stream is exhausted.
    virtual int Read(void* buffer, int count) = 0;
    // Passes over up to `count` bytes and returns how many.
    virtual int Skip(int count) = 0;
    // A descriptive name of the stream.
    virtual Tsl::CUnicodeString Name() const = 0;

    void AddRef() const noexcept { ++m_refCount; }
    void Release() const noexcept
    {
        if (--m_refCount == 0)
            delete this;
    }
    long GetRefCount() const noexcept { return m_refCount; }

protected:
    ~CReadImageStream() override;

private:
    mutable long m_refCount = 0;
};

using CReadImageStreamPtr = Tsl::CPtr<CReadImageStream>;

// Skip for stages that cannot jump: reads up to `count` bytes through the
// stream's own Read and returns how many it got. A negative count is an
// internal error.
IMAGE_API int SkipByReading(CReadImageStream& stream, int count);

} // namespace Image
