/*
 * Gives the extension manager interface its destructor, defined out of line.
 */
#include "ExtensionsManager.h"

namespace Image {

IExtensionsManager::~IExtensionsManager() = default;

} // namespace Image
