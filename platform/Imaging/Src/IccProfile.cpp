#include "Image/IccProfile.h"

#include "Image/LittleCmsLibrary.h"

#include <lcms2.h>

namespace Image {

namespace {

// Little CMS reports damaged profiles through its error handler; the caller
// learns of them from the result alone.
void IgnoreLcmsError(cmsContext, cmsUInt32Number, const char*) {}

constexpr std::size_t IccHeaderSize = 128;

std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

bool ReadIccProfileInfo(const void* bytes, std::size_t size, TIccProfileInfo& info)
{
    if (!bytes || size < IccHeaderSize || size > 0xFFFFFFFFu)
        return false;
    const auto* header = static_cast<const unsigned char*>(bytes);
    // The size the header declares must be the data's: a profile cut short
    // or followed by other bytes is not this profile.
    if (BigEndian32(header) != size)
        return false;
    cmsContext context = LittleCms().CreateContext(nullptr, nullptr);
    if (!context)
        return false;
    LittleCms().SetLogErrorHandlerTHR(context, IgnoreLcmsError);
    cmsHPROFILE profile = LittleCms().OpenProfileFromMemTHR(context, bytes, static_cast<cmsUInt32Number>(size));
    bool known = false;
    if (profile) {
        const cmsColorSpaceSignature space = LittleCms().GetColorSpace(profile);
        const cmsUInt32Number components = LittleCms().ChannelsOf(space);
        // Little CMS answers 3 for a signature it does not know.
        known = LittleCms().LcmsColorSpace(space) != 0;
        info.DeviceClass = LittleCms().GetDeviceClass(profile);
        info.ColourSpace = space;
        info.ConnectionSpace = LittleCms().GetPCS(profile);
        info.Components = static_cast<std::int32_t>(components);
        info.Version = LittleCms().GetEncodedICCversion(profile);
        LittleCms().CloseProfile(profile);
    }
    LittleCms().DeleteContext(context);
    return known;
}

} // namespace Image
