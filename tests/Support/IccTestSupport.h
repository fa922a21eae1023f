// ICC profiles as Little CMS, the outside check, reads them.
#pragma once

#include <lcms2.h>
#include <string>

namespace IccTest {

struct TOpened {
    bool opens = false;
    cmsProfileClassSignature deviceClass{};
    cmsColorSpaceSignature colourSpace{};
    cmsColorSpaceSignature connectionSpace{};
    int components = 0;
    double version = 0;
};

inline TOpened Open(const std::string& bytes)
{
    TOpened opened;
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!profile)
        return opened;
    opened.opens = true;
    opened.deviceClass = cmsGetDeviceClass(profile);
    opened.colourSpace = cmsGetColorSpace(profile);
    opened.connectionSpace = cmsGetPCS(profile);
    opened.components = static_cast<int>(cmsChannelsOf(opened.colourSpace));
    opened.version = cmsGetProfileVersion(profile);
    cmsCloseProfile(profile);
    return opened;
}

} // namespace IccTest
