// The imaging library's extension manager ("Image.ExtensionsManager"): asked
// once, when a library that uses the imaging objects loads, to load the
// imaging extensions (further codecs and converters) before any is created.
#pragma once

#include "Image/Export.h"
#include "Tsl/Object.h"

namespace Image {

inline constexpr const char16_t* ExtensionsManagerClassName = u"Image.ExtensionsManager";

class IMAGE_API IExtensionsManager : public virtual Tsl::IObject {
public:
    // Loads the extensions that are not loaded yet; true when every one
    // loaded. Calling it again loads nothing twice.
    virtual bool LoadExtensions() = 0;

protected:
    ~IExtensionsManager() override;
};

} // namespace Image
