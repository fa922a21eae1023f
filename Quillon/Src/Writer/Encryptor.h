// The string encryptor of a save: encrypts the strings of the object that is
// being written with that object's key.
#pragma once

#include "Security/PdfEncryption.Utils.h"
#include "Security/PdfObjEncryptor.h"
#include "Writer/PdfWriterInterfaces.h"
#include "Quillon/Export.h"

#include <cstdint>

namespace Quillon {

class QUILLON_API CEncryptor final : public IStringEncryptor {
public:
    static constexpr std::int32_t NoObject = -1;

    // An empty file key is an internal error.
    CEncryptor(CByteSpan fileKey, bool aes, std::int32_t revision);
    ~CEncryptor() override;
    CEncryptor(const CEncryptor&) = delete;
    CEncryptor& operator=(const CEncryptor&) = delete;

    // The object whose strings follow: number at least 1, generation at least 0.
    void SetObject(std::int32_t objectNumber, std::int32_t generation);
    // No object: strings pass unencrypted (the trailer's file identifier).
    void ResetObject() noexcept;
    std::int32_t GetObjectNumber() const noexcept { return m_objectNumber; }
    std::int32_t GetGeneration() const noexcept { return m_generation; }

    void Encrypt(const BYTE* bytes, std::size_t length, CByteArray& out) override;

    // The per-object cipher, for the writer's stream encryption; positioned on
    // the current object by the last Encrypt.
    CPdfObjEncryptor& GetObjectEncryptor() const { return *m_objectEncryptor; }

private:
    Tsl::CPtr<CPdfObjEncryptor> m_objectEncryptor;
    std::int32_t m_objectNumber = NoObject;
    std::int32_t m_generation = NoObject;
};

} // namespace Quillon
