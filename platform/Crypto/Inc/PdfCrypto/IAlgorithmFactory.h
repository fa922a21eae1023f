// The factory of message digests, chosen by identifier.
#pragma once

#include "PdfCrypto/IHashAlgorithm.h"
#include "Tsl/Object.h"

namespace PdfCrypto {

// Registered class name of the factory.
inline constexpr char16_t AlgorithmFactoryClassName[] = u"Varnet.Crypto.IAlgorithmFactory";

// Algorithm identifiers of CreateAlgorithm.
enum THashAlgorithmId : int {
    HAI_SHA256 = 2, // 32-byte digest
    HAI_SHA384 = 3, // 48-byte digest
    HAI_SHA512 = 4, // 64-byte digest
};

class IAlgorithmFactory : public virtual Tsl::IObject {
public:
    // A new digest of the algorithm; null for an identifier it does not know.
    virtual Tsl::CPtr<IHashAlgorithm> CreateAlgorithm(int identifier) = 0;

protected:
    ~IAlgorithmFactory() override = default;
};

} // namespace PdfCrypto
