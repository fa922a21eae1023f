// Locators: what an indirect object keeps while its content is not in memory,
// to bring the content back on first use.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class CDocument;
class CPdfObjectImpl;

// The kinds of locator.
enum TPdfMonikerKind : std::int32_t {
    // At an offset of the document's source file.
    PdfMonikerFileOffset = 0,
    // Inside an object stream.
    PdfMonikerObjectStream = 1,
    // In the document's temporary object store.
    PdfMonikerTemporaryStore = 2,
};

class IPdfObjectMoniker : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetKind() const = 0;
    // The content the locator stands for; null when it cannot be had.
    virtual Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) = 0;

protected:
    ~IPdfObjectMoniker() override = default;
};

// A content moved to the document's temporary object store.
class CPdfSerializedObjectMoniker final : public IPdfObjectMoniker {
public:
    explicit CPdfSerializedObjectMoniker(std::int32_t recordId) noexcept : m_recordId(recordId) {}

    std::int32_t GetKind() const override { return PdfMonikerTemporaryStore; }
    Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) override;

    std::int32_t GetRecordId() const noexcept { return m_recordId; }

private:
    ~CPdfSerializedObjectMoniker() override = default;

    std::int32_t m_recordId;
};

} // namespace Quillon
