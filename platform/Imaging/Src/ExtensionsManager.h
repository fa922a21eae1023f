// The extension manager behind "Image.ExtensionsManager". This imaging
// library builds every codec and converter in, so there is nothing to load.
#pragma once

#include "Image/ExtensionsManager.h"

namespace Image {

class CExtensionsManager final : public IExtensionsManager {
public:
    bool LoadExtensions() override { return true; }
};

} // namespace Image
