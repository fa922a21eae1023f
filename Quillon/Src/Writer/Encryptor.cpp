/*
 * Copies a string's bytes and encrypts the copy in place under the number and generation of the
 * current object, or leaves it plain when none is set.
 */
#include "Writer/Encryptor.h"

namespace Quillon {

CEncryptor::CEncryptor(CByteSpan fileKey, bool aes, std::int32_t revision)
{
    if (fileKey.empty())
        TSL_INTERNAL_ERROR();
    m_objectEncryptor = new CPdfObjEncryptor(fileKey, aes, revision);
}

CEncryptor::~CEncryptor() = default;

void CEncryptor::SetObject(std::int32_t objectNumber, std::int32_t generation)
{
    if (objectNumber < 1 || generation < 0)
        TSL_INTERNAL_ERROR();
    m_objectNumber = objectNumber;
    m_generation = generation;
}

void CEncryptor::ResetObject() noexcept
{
    m_objectNumber = NoObject;
    m_generation = NoObject;
}

void CEncryptor::Encrypt(const BYTE* bytes, std::size_t length, CByteArray& out)
{
    out.RemoveAll();
    if (length)
        out.Append(bytes, length);
    if (m_objectNumber == NoObject)
        return;
    if (m_objectNumber < 1 || m_generation < 0)
        TSL_INTERNAL_ERROR();
    // Set again at each call, because the stream encryption shares this cipher and may have moved
    // it to another object.
    m_objectEncryptor->SetObject(m_objectNumber, m_generation);
    m_objectEncryptor->Encrypt(out);
}

} // namespace Quillon
