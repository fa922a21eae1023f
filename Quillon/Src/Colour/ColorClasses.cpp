#include "Colour/ColorClasses.h"

#include "Colour/ColorSpaceCIE.h"
#include "Colour/ColorSpaceDeviceCMYK.h"
#include "Colour/ColorSpaceDeviceGray.h"
#include "Colour/ColorSpaceDeviceRGB.h"
#include "Colour/ColorSpaceIndexed.h"
#include "Colour/ColorSpacePattern.h"

namespace HighlevelContent {

void RegisterColorClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CColorDeviceGray>(u"HighlevelContent.CColorDeviceGray", type);
    Tsl::RegisterClass<CColorDeviceRGB>(u"HighlevelContent.CColorDeviceRGB", type);
    // The two keys below are spelled so by the hosts that read archives.
    Tsl::RegisterClass<CColorDeviceCMYK>(u"HighlevelConent.CCoplorDeviceCMYK", type);
    Tsl::RegisterClass<CColorCalGray>(u"HighlevelContent.CColorCalGray", type);
    Tsl::RegisterClass<CColorCalRGB>(u"HighlevelConent.CColorCalRGB", type);
    Tsl::RegisterClass<CColorLab>(u"HighlevelContent.CColorLab", type);
    Tsl::RegisterClass<CColorIndexed>(u"HighlevelContent.CColorIndexed", type);
    Tsl::RegisterClass<CColorPattern>(u"HighlevelContent.CColorPattern", type);
    Tsl::RegisterClass<CColorUnsupported>(u"HighlevelContent.CColorUnsupported", type);
}

} // namespace HighlevelContent
