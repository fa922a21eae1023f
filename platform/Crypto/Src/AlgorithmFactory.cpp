/*
 * Maps a digest identifier to a new SHA-2 object; an unknown identifier gives a null pointer,
 * which callers must check for.
 */
#include "AlgorithmFactory.h"

#include "Sha2Algorithm.h"

namespace PdfCrypto {

Tsl::CPtr<IHashAlgorithm> CAlgorithmFactory::CreateAlgorithm(int identifier)
{
    switch (identifier) {
    case HAI_SHA256:
    case HAI_SHA384:
    case HAI_SHA512:
        return Tsl::CPtr<IHashAlgorithm>(new CSha2Algorithm(identifier));
    default:
        return nullptr;
    }
}

} // namespace PdfCrypto
