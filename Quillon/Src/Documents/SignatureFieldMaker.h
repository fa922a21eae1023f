// The maker of empty signature fields that a host adds to a document before
// an incremental save (Quillon/FormFields.h).
#pragma once

#include "Quillon/FormFields.h"
#include "Tsl/Registry.h"

namespace Quillon {

class CSignatureFieldMaker final : public ISignatureFieldMaker {
public:
    AutoTypified::IFieldDict* AddSignatureFieldForUpdate(IPdfDocument* document, const Tsl::CUnicodeString& name,
                                                         std::int32_t pageIndex) override;

private:
    ~CSignatureFieldMaker() override = default;
};

void RegisterSignatureFieldMakerClass(Tsl::CRegistrationType type);

} // namespace Quillon
