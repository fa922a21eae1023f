#include "Metadata/ICCProfilesManager.h"

#include "Base/QuillonMessages.h"
#include "Metadata/PlainTypifiedItem.h"
#include "Quillon/Metadata.h"
#include "Tsl/Registry.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectsFactory.h"

namespace Quillon {

namespace {

const Tsl::CString KeyDestOutputProfile("DestOutputProfile");

} // namespace

CICCProfilesManager::CICCProfilesManager(CDocument* document) : m_document(document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
}

Tsl::CPtr<IPdfObject> CICCProfilesManager::GetProfileStream(std::int32_t kind)
{
    if (kind != ICCProfileStorageRgb)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    if (!m_rgbProfile) {
        AutoTypified::CTypifiedObjectsFactory& factory = *m_document->GetTypifiedFactory();
        // The profile is written into an object that nothing names yet: a
        // failure leaves the document as it was.
        Tsl::CPtr<CPdfObject> object = factory.CreateNewObject();
        Tsl::CPtr<CPlainTypifiedItem> item = factory.CreateTypifiedFromObject<CPlainTypifiedItem>(object.Get());
        Tsl::CPtr<IICCProfileCreator> creator = Tsl::CreateObject<IICCProfileCreator>(ICCProfileCreatorClassName);
        creator->SetProfileKind(ICCProfileSRGB);
        creator->WriteProfile(item.Get());
        m_rgbProfile = object;
    }
    return Tsl::CPtr<IPdfObject>(m_rgbProfile.Get());
}

void CICCProfilesManager::SetOutputIntentProfile(AutoTypified::ITypifiedItem* outputIntent, std::int32_t kind)
{
    if (!outputIntent)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPdfObject> profile = GetProfileStream(kind);
    Tsl::CheckedCast<AutoTypified::CTypifiedItem>(outputIntent)->SetIndirectObject(KeyDestOutputProfile, profile.Get());
}

} // namespace Quillon
