// RC4 over nettle.
#pragma once

#include "Varnet/IRc4Encryption.h"

#include <nettle/arcfour.h>

namespace PdfCrypto {

class CRc4Encryption : public Varnet::IRc4Encryption {
public:
    CRc4Encryption() = default;

    void SetKey(const unsigned char* key, std::size_t length) override;
    void Process(const unsigned char* input, unsigned char* output, std::size_t length) override;

protected:
    ~CRc4Encryption() override;

private:
    // State of the key stream, advanced by each Process call that has data, so one object can
    // serve only one stream at a time.
    arcfour_ctx m_context{};
    // Set by SetKey and checked by Process.
    bool m_hasKey = false;
};

} // namespace PdfCrypto
