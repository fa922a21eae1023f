// ICC profiles as Little CMS, the outside check, reads them.
#pragma once

#include <lcms2.h>
#include <string>

namespace IccTest {

// The defaults describe a profile that did not open, so a caller looks at opens before it trusts
// the other fields.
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
    // The count follows from the colour space signature alone: 1 for grey, 3 for RGB, 4 for CMYK.
    opened.components = static_cast<int>(cmsChannelsOf(opened.colourSpace));
    opened.version = cmsGetProfileVersion(profile);
    cmsCloseProfile(profile);
    return opened;
}

// A grey profile of gamma 2.2 that Little CMS makes, as file bytes.
inline std::string GrayProfile()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsUInt32Number size = 0;
    std::string bytes;
    // Saving takes two calls: with a null buffer the first only reports the size, and the second
    // writes into a string of that length.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        // A failed write leaves no half-filled buffer behind, so an empty result is the one sign
        // of failure.
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    // The profile holds its own copy of the curve, so the curve is freed separately, even when no
    // profile was made.
    if (curve)
        cmsFreeToneCurve(curve);
    return bytes;
}

} // namespace IccTest
