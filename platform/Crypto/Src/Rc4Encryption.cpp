/*
 * Keeps one RC4 key stream running between calls: SetKey starts it and each Process call goes on
 * where the last one stopped, so data split over several calls gives the same bytes as one call.
 */
#include "Rc4Encryption.h"

#include "NettleLibrary.h"
#include "PdfCrypto/SecureWipe.h"

namespace PdfCrypto {

CRc4Encryption::~CRc4Encryption()
{
    SecureWipeObject(m_context);
}

void CRc4Encryption::SetKey(const unsigned char* key, std::size_t length)
{
    if (!key || length < ARCFOUR_MIN_KEY_SIZE || length > ARCFOUR_MAX_KEY_SIZE)
        TSL_INTERNAL_ERROR();
    Nettle().ArcfourSetKey(&m_context, length, key);
    m_hasKey = true;
}

void CRc4Encryption::Process(const unsigned char* input, unsigned char* output, std::size_t length)
{
    if (!m_hasKey)
        TSL_INTERNAL_ERROR();
    if (length == 0)
        return;
    if (!input || !output)
        TSL_INTERNAL_ERROR();
    Nettle().ArcfourCrypt(&m_context, length, output, input);
}

} // namespace PdfCrypto
