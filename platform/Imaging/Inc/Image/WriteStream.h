// The write-stream interface: where a writer's bytes go.
#pragma once

#include "Image/Export.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Image {

// Origins of IWriteStream::Seek.
inline constexpr int WriteSeekFromStart = 0;
inline constexpr int WriteSeekFromCurrent = 1;
inline constexpr int WriteSeekFromEnd = 2;

class IMAGE_API IWriteStream : public virtual Tsl::IObject {
public:
    // Writes all `count` bytes.
    virtual void Write(const void* buffer, std::int64_t count) = 0;
    // True when Seek is supported.
    virtual bool CanSeek() const = 0;
    // Moves the write position relative to an origin (WriteSeek*) and returns
    // the new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;

protected:
    ~IWriteStream() override;
};

} // namespace Image
