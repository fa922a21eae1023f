// The locator of an object stored inside an object stream.
#pragma once

#include "Objects/PdfGeneralObjectMoniker.h"

#include <cstdint>

namespace Quillon {

class CPdfCompressedObjectMoniker final : public IPdfObjectMoniker {
public:
    CPdfCompressedObjectMoniker(std::int32_t streamNumber, std::int32_t index) noexcept
        : m_streamNumber(streamNumber), m_index(index)
    {
    }

    std::int32_t GetKind() const override { return PdfMonikerObjectStream; }
    // Reads the object from the stream's decoded data (which is decrypted as
    // a whole, so the value itself is not). The header of the stream must be
    // known to the document's objects manager (internal error otherwise).
    Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) override;

    std::int32_t GetStreamNumber() const noexcept { return m_streamNumber; }
    std::int32_t GetIndex() const noexcept { return m_index; }

private:
    ~CPdfCompressedObjectMoniker() override = default;

    std::int32_t m_streamNumber;
    std::int32_t m_index;
};

} // namespace Quillon
