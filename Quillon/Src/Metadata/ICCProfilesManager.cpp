#include "Metadata/ICCProfilesManager.h"

#include "Quillon/Metadata.h"
#include "Tsl/Registry.h"
#include "Typified.ICCProfileStreamDictImpl.h"
#include "Typified.ImageDict.h"
#include "Typified.OutputIntentDict.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectsFactory.h"

namespace Quillon {

CICCProfilesManager::CICCProfilesManager(CDocument* document) : m_document(document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
}

std::int32_t CICCProfilesManager::ProfileKindOf(std::int32_t kind)
{
    switch (kind) {
    case ICCProfileStorageOneBit:
    case ICCProfileStorageGray:
        return ICCProfileGray;
    case ICCProfileStorageRgb:
        return ICCProfileSRGB;
    default:
        TSL_INTERNAL_ERROR();
    }
}

Tsl::CPtr<AutoTypified::IICCProfileStreamDict> CICCProfilesManager::GetStream(std::int32_t kind)
{
    const std::int32_t profileKind = ProfileKindOf(kind);
    Tsl::CPtr<AutoTypified::IICCProfileStreamDict>& entry = m_streams[profileKind];
    if (!entry) {
        AutoTypified::CTypifiedObjectsFactory& factory = *m_document->GetTypifiedFactory();
        // The profile is written into an object that nothing names yet: a
        // failure leaves the document as it was, and a stream that the file
        // named before is never written over.
        Tsl::CPtr<CPdfObject> object = factory.CreateNewObject();
        Tsl::CPtr<AutoTypified::IICCProfileStreamDict> stream(
            factory.CreateTypifiedFromObject<AutoTypified::CICCProfileStreamDictImpl>(object.Get()).Get());
        Tsl::CPtr<IICCProfileCreator> creator = Tsl::CreateObject<IICCProfileCreator>(ICCProfileCreatorClassName);
        creator->SetProfileKind(profileKind);
        creator->WriteProfile(stream.Get());
        entry = stream;
    }
    return entry;
}

void CICCProfilesManager::SetImageProfile(AutoTypified::IImageDict* image, std::int32_t kind)
{
    if (!image)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AutoTypified::IICCProfileStreamDict> stream = GetStream(kind);
    // The image gets a colour space of its own: the one it named may be an
    // object that other images share, which must not change with it.
    if (image->HasColorSpace())
        image->RemoveColorSpace();
    Tsl::CPtr<AutoTypified::IColourSpace> space = image->GetOrCreateColorSpace();
    if (!space)
        TSL_INTERNAL_ERROR();
    space->SetICCBased(stream.Get());
}

void CICCProfilesManager::SetOutputIntentProfile(AutoTypified::IOutputIntentDict* outputIntent, std::int32_t kind)
{
    if (!outputIntent)
        TSL_INTERNAL_ERROR();
    outputIntent->SetDestOutputProfile(GetStream(kind).Get());
}

Tsl::CPtr<IPdfObject> CICCProfilesManager::GetProfileStream(std::int32_t kind)
{
    return GetStream(kind)->GetObject();
}

} // namespace Quillon
