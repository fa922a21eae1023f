/*
 * Fills a table of Little CMS function pointers from the library at run time, so callers reach the
 * colour engine through the table and not through linked symbols. LittleCms() hands the library
 * file name and FindAll to the system loader, and FindAll looks up one function after another. The
 * table is usable only as a whole: one name that is not found makes the lookup fail.
 */
#include "Image/LittleCmsLibrary.h"

#include "Tsl/Object.h"
#include "Tsl/SystemLibrary.h"

namespace Image {
namespace {

// The library's file name as the build linked it, found as the loader finds
// the libraries a program needs.
constexpr const char* LittleCmsLibraryFile = IMAGE_LCMS2_LIBRARY_FILE;

// The strings are the library's exported names and must match exactly, irregular ones such as
// "_cmsLCMScolorSpace" included. A field added to CLittleCms needs its own lookup here, or nothing
// in this function sets it.
bool FindAll(void* library, CLittleCms& f)
{
    const Tsl::CFunctionFinder find(library);
    // The && chain stops at the first name not found, leaving the later fields unset, so a table
    // is not to be used after false.
    return find("cmsAdaptToIlluminant", f.AdaptToIlluminant) && find("cmsBuildGamma", f.BuildGamma) &&
           find("cmsBuildParametricToneCurve", f.BuildParametricToneCurve) && find("cmsChannelsOf", f.ChannelsOf) &&
           find("cmsCloseProfile", f.CloseProfile) && find("cmsCreateContext", f.CreateContext) &&
           find("cmsCreateGrayProfile", f.CreateGrayProfile) && find("cmsCreateLab4Profile", f.CreateLab4Profile) &&
           find("cmsCreateProfilePlaceholder", f.CreateProfilePlaceholder) &&
           find("cmsCreateTransform", f.CreateTransform) && find("cmsCreate_sRGBProfile", f.CreateSrgbProfile) &&
           find("cmsD50_XYZ", f.D50XYZ) && find("cmsD50_xyY", f.D50xyY) && find("cmsDeleteContext", f.DeleteContext) &&
           find("cmsDeleteTransform", f.DeleteTransform) && find("cmsDoTransform", f.DoTransform) &&
           find("cmsFormatterForColorspaceOfProfile", f.FormatterForColorspaceOfProfile) &&
           find("cmsFreeToneCurve", f.FreeToneCurve) && find("cmsGetColorSpace", f.GetColorSpace) &&
           find("cmsGetDeviceClass", f.GetDeviceClass) && find("cmsGetEncodedICCversion", f.GetEncodedICCversion) &&
           find("cmsGetPCS", f.GetPCS) && find("_cmsLCMScolorSpace", f.LcmsColorSpace) &&
           find("cmsLab2XYZ", f.Lab2XYZ) && find("cmsOpenProfileFromMem", f.OpenProfileFromMem) &&
           find("cmsOpenProfileFromMemTHR", f.OpenProfileFromMemTHR) && find("cmsSetColorSpace", f.SetColorSpace) &&
           find("cmsSetDeviceClass", f.SetDeviceClass) && find("cmsSetLogErrorHandlerTHR", f.SetLogErrorHandlerTHR) &&
           find("cmsSetPCS", f.SetPCS) && find("cmsSetProfileVersion", f.SetProfileVersion) &&
           find("cmsWriteTag", f.WriteTag) && find("cmsXYZ2Lab", f.XYZ2Lab) && find("cmsXYZ2xyY", f.XYZ2xyY);
}

} // namespace

const CLittleCms& LittleCms()
{
    const CLittleCms* functions = Tsl::LoadSystemFunctions<CLittleCms>(LittleCmsLibraryFile, FindAll);
    // Checked before the dereference, so callers get a reference and need no null test of their
    // own.
    TSL_CHECK_INTERNAL(functions != nullptr);
    return *functions;
}

} // namespace Image
