// The decode array an image implies when its dictionary has none: the
// ranges of its colour components as the colour space (or the image mask)
// gives them.
#pragma once

#include "Quillon/Export.h"

#include <vector>

namespace Quillon::AutoTypified {

class CTypifiedItem;

// Two numbers per component: [0 1] for an image mask; [0 1] for each
// component of a device, calibrated, separation or DeviceN space;
// [0 2^bpc-1] for an indexed space; the profile's Range (else [0 1]s) for an
// ICCBased space; [0 100] and the Range of a Lab space. Empty when the
// dictionary says too little (no colour space, an unknown family, a bad
// depth), so that nothing is invented. Reads only.
QUILLON_API std::vector<double> ImpliedImageDecode(const CTypifiedItem& image);

} // namespace Quillon::AutoTypified
