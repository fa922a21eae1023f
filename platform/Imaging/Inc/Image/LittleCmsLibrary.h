// Little CMS, loaded when a colour converter or an ICC profile first needs it:
// a host whose files use only the device colour spaces never maps it.
#pragma once

#include "Image/Export.h"

#include <lcms2.h>

namespace Image {

// The Little CMS functions the colour services call.
struct CLittleCms {
    decltype(&::cmsAdaptToIlluminant) AdaptToIlluminant;
    decltype(&::cmsBuildGamma) BuildGamma;
    decltype(&::cmsBuildParametricToneCurve) BuildParametricToneCurve;
    decltype(&::cmsChannelsOf) ChannelsOf;
    decltype(&::cmsCloseProfile) CloseProfile;
    decltype(&::cmsCreateContext) CreateContext;
    decltype(&::cmsCreateGrayProfile) CreateGrayProfile;
    decltype(&::cmsCreateLab4Profile) CreateLab4Profile;
    decltype(&::cmsCreateProfilePlaceholder) CreateProfilePlaceholder;
    decltype(&::cmsCreateTransform) CreateTransform;
    decltype(&::cmsCreate_sRGBProfile) CreateSrgbProfile;
    decltype(&::cmsD50_XYZ) D50XYZ;
    decltype(&::cmsD50_xyY) D50xyY;
    decltype(&::cmsDeleteContext) DeleteContext;
    decltype(&::cmsDeleteTransform) DeleteTransform;
    decltype(&::cmsDoTransform) DoTransform;
    decltype(&::cmsFormatterForColorspaceOfProfile) FormatterForColorspaceOfProfile;
    decltype(&::cmsFreeToneCurve) FreeToneCurve;
    decltype(&::cmsGetColorSpace) GetColorSpace;
    decltype(&::cmsGetDeviceClass) GetDeviceClass;
    decltype(&::cmsGetEncodedICCversion) GetEncodedICCversion;
    decltype(&::cmsGetPCS) GetPCS;
    decltype(&::_cmsLCMScolorSpace) LcmsColorSpace;
    decltype(&::cmsLab2XYZ) Lab2XYZ;
    decltype(&::cmsOpenProfileFromMem) OpenProfileFromMem;
    decltype(&::cmsOpenProfileFromMemTHR) OpenProfileFromMemTHR;
    decltype(&::cmsSetColorSpace) SetColorSpace;
    decltype(&::cmsSetDeviceClass) SetDeviceClass;
    decltype(&::cmsSetLogErrorHandlerTHR) SetLogErrorHandlerTHR;
    decltype(&::cmsSetPCS) SetPCS;
    decltype(&::cmsSetProfileVersion) SetProfileVersion;
    decltype(&::cmsWriteTag) WriteTag;
    decltype(&::cmsXYZ2Lab) XYZ2Lab;
    decltype(&::cmsXYZ2xyY) XYZ2xyY;
};

// The functions, the library loaded on the first call, on whichever thread.
// A library that cannot be loaded, or lacks one of them, is an internal error
// (the build linked against it, so the installation is broken).
IMAGE_API const CLittleCms& LittleCms();

} // namespace Image
