// The ICC profile store of one document: the built-in profile streams the
// document was given, one per profile (generic gray, sRGB), each written
// once through "Sendara.Quillon.ICCProfileCreator" into a new object and
// shared by every image and output intent that names it.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Quillon/ICCProfileStorage.h"
#include "Typified.ICCProfileStreamDict.h"

namespace Quillon {

class QUILLON_API CICCProfilesManager final : public IICCProfileStorage {
public:
    // The store names its document without a counted reference: the
    // document holds the store.
    explicit CICCProfilesManager(CDocument* document);

    void SetImageProfile(AutoTypified::IImageDict* image, std::int32_t kind) override;
    void SetOutputIntentProfile(AutoTypified::IOutputIntentDict* outputIntent, std::int32_t kind) override;
    Tsl::CPtr<IPdfObject> GetProfileStream(std::int32_t kind) override;

    // The built-in profile of a colour kind (1 sRGB, 2 generic gray of the
    // ICC profile creator); another kind is an internal error.
    static std::int32_t ProfileKindOf(std::int32_t kind);

private:
    ~CICCProfilesManager() override = default;

    // The shared stream of the colour kind, written on the first request. A
    // failed write leaves the entry empty, so the next request writes again.
    Tsl::CPtr<AutoTypified::IICCProfileStreamDict> GetStream(std::int32_t kind);

    CDocument* m_document;
    // By the profile kind; empty until the profile is first asked for.
    Tsl::CPtr<AutoTypified::IICCProfileStreamDict> m_streams[3];
};

} // namespace Quillon
