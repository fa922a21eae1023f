// The stream part of a stream object: the bytes between "stream" and
// "endstream", held at one of three levels.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class IContent;

// Levels of the data of a stream part.
enum TPdfStreamLevel : std::int32_t {
    // No filter applies to the bytes.
    PdfStreamDecoded = 0,
    // Decrypted, but the filters of /Filter still apply.
    PdfStreamEncoded = 1,
    // As the file stores them: encrypted too when the document is.
    PdfStreamStored = 2,
};

class IPdfObjectStream : public virtual Tsl::IObject {
public:
    // Reads at the current level from the offset; positions do not change.
    virtual std::int32_t Read(std::int64_t offset, void* buffer, std::int32_t count) = 0;
    // Writes at the write position and advances it; the data grows as needed.
    virtual void Write(const void* buffer, std::int32_t count) = 0;
    virtual std::int64_t GetWritePosition() const = 0;
    virtual void SetWritePosition(std::int64_t position) = 0;
    // The length of the data at its current level.
    virtual std::int64_t GetLength() = 0;
    // Cuts or extends the data.
    virtual void SetLength(std::int64_t length) = 0;
    virtual std::int32_t GetLevel() const = 0;
    // Converts the data in place through the stream's filter chain.
    virtual void ConvertToLevel(std::int32_t level) = 0;
    // Appends the data, converted to the level, at the end of the file.
    virtual void AppendToFile(std::int32_t level, Tsl::CBaseFile* file) = 0;
    // Decodes the data and parses it as a content stream.
    virtual void ParseContent(Tsl::CPtr<IContent>& content) = 0;
    // Replaces the data by the content's text, at level 0.
    virtual void StoreContent(IContent* content) = 0;
    // Decodes the data when the dictionary names an external file.
    virtual void DecodeIfExternal() = 0;

protected:
    ~IPdfObjectStream() override = default;
};

} // namespace Quillon
