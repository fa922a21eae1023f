// The ICC profiles of a document (IPdfDocument::GetICCProfilesManager).
//
// So far the store holds the profile that PDF/A and PDF/E saves name as
// their output intent's destination profile. Profile kinds: 2 the
// document's RGB profile (the built-in sRGB profile); other kinds report
// ERR_QUILLON_FEATURE_NOT_IMPLEMENTED.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class IPdfObject;

namespace AutoTypified {
class ITypifiedItem;
}

inline constexpr std::int32_t ICCProfileStorageRgb = 2;

class IICCProfileStorage : public virtual Tsl::IObject {
public:
    // The document's profile stream of the kind, made on first use and
    // shared by every later request.
    virtual Tsl::CPtr<IPdfObject> GetProfileStream(std::int32_t kind) = 0;
    // Names the profile stream of the kind as the output intent's
    // "DestOutputProfile"; a null output intent is an internal error.
    virtual void SetOutputIntentProfile(AutoTypified::ITypifiedItem* outputIntent, std::int32_t kind) = 0;
};

} // namespace Quillon
