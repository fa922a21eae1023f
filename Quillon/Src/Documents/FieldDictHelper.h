// The helper that tells hosts which keys a form field's own dictionary holds
// (Quillon/FormFields.h), and the hand-out of a typed item's dictionary.
#pragma once

#include "Quillon/Export.h"
#include "Quillon/FormFields.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

namespace Quillon {

class CPdfDictionary;

namespace AutoTypified {
class CTypifiedItem;
}

// The dictionary the typed item is bound to, counted for the caller; null
// when the bound object is gone or holds no dictionary.
QUILLON_API Tsl::CPtr<CPdfDictionary> GetTypifiedItemDictionary(const AutoTypified::CTypifiedItem& item);

class CFieldDictHelper final : public IFieldDictHelper {
public:
    bool HasPartialName(AutoTypified::IFieldDict* field) override;
    bool HasPMD(AutoTypified::IFieldDict* field) override;

private:
    ~CFieldDictHelper() override = default;
};

void RegisterFieldDictHelperClass(Tsl::CRegistrationType type);

} // namespace Quillon
