// The ICC profile store of one document: the profile streams the document
// made, one per kind, each made once (through "Sendara.Quillon.ICCProfileCreator")
// and shared by every output intent that names it.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Quillon/ICCProfileStorage.h"

namespace Quillon {

class QUILLON_API CICCProfilesManager final : public IICCProfileStorage {
public:
    // The store names its document without a counted reference: the
    // document holds the store.
    explicit CICCProfilesManager(CDocument* document);

    Tsl::CPtr<IPdfObject> GetProfileStream(std::int32_t kind) override;
    void SetOutputIntentProfile(AutoTypified::ITypifiedItem* outputIntent, std::int32_t kind) override;

private:
    ~CICCProfilesManager() override = default;

    CDocument* m_document;
    Tsl::CPtr<CPdfObject> m_rgbProfile;
};

} // namespace Quillon
