// The digest factory of the crypto module.
#pragma once

#include "PdfCrypto/IAlgorithmFactory.h"

namespace PdfCrypto {

class CAlgorithmFactory : public IAlgorithmFactory {
public:
    CAlgorithmFactory() = default;

    Tsl::CPtr<IHashAlgorithm> CreateAlgorithm(int identifier) override;

protected:
    ~CAlgorithmFactory() override = default;
};

} // namespace PdfCrypto
