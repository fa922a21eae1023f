#include "Documents/FieldDictHelper.h"

#include "Typified.FieldDict.h"
#include "Typified/TypifiedItem.h"

namespace Quillon {

namespace {

bool FieldHoldsKey(AutoTypified::IFieldDict* field, const char* key)
{
    if (field == nullptr)
        TSL_INTERNAL_ERROR();
    auto* item = Tsl::TryCast<AutoTypified::CTypifiedItem>(field);
    if (item == nullptr)
        TSL_INTERNAL_ERROR();
    const Tsl::CPtr<CPdfDictionary> dictionary = GetTypifiedItemDictionary(*item);
    if (dictionary.IsNull())
        TSL_INTERNAL_ERROR();
    return dictionary->HasKey(key);
}

} // namespace

Tsl::CPtr<CPdfDictionary> GetTypifiedItemDictionary(const AutoTypified::CTypifiedItem& item)
{
    return item.GetDictionaryPtr();
}

bool CFieldDictHelper::HasPartialName(AutoTypified::IFieldDict* field)
{
    return FieldHoldsKey(field, "T");
}

bool CFieldDictHelper::HasPMD(AutoTypified::IFieldDict* field)
{
    return FieldHoldsKey(field, "PMD");
}

void RegisterFieldDictHelperClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CFieldDictHelper>(FieldDictHelperClassName, type);
}

} // namespace Quillon
