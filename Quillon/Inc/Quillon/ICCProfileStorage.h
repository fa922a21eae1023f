// The ICC profiles of a document (IPdfDocument::GetICCProfilesManager).
//
// The store writes each of the library's built-in profiles into the document
// at most once and points every later request at that same stream: images
// the library makes and the output intents of PDF/A and PDF/E saves. Colour
// kinds: 0 one-bit and 1 gray take the generic gray profile, 2 colour the
// sRGB profile; any other kind is an internal error.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class IPdfObject;

namespace AutoTypified {
class IImageDict;
class IOutputIntentDict;
} // namespace AutoTypified

inline constexpr std::int32_t ICCProfileStorageOneBit = 0;
inline constexpr std::int32_t ICCProfileStorageGray = 1;
inline constexpr std::int32_t ICCProfileStorageRgb = 2;

class IICCProfileStorage : public virtual Tsl::IObject {
public:
    // The image's ColorSpace becomes [/ICCBased stream] over the document's
    // shared stream of the kind. A stream the image named before is left as
    // it is (other images may share it): the first request of a kind writes
    // a new stream. A null image is an internal error.
    virtual void SetImageProfile(AutoTypified::IImageDict* image, std::int32_t kind) = 0;
    // The output intent's "DestOutputProfile" becomes the shared stream of
    // the kind; a null output intent is an internal error.
    virtual void SetOutputIntentProfile(AutoTypified::IOutputIntentDict* outputIntent, std::int32_t kind) = 0;
    // The document's profile stream of the kind, made on first use and
    // shared by every later request; nothing names it until it is set.
    virtual Tsl::CPtr<IPdfObject> GetProfileStream(std::int32_t kind) = 0;
};

} // namespace Quillon
