/*
 * Checks a caller's ICC profile against its stated component count, keeps it, and later writes
 * either it or a built-in profile into a stream object. The kind and the custom profile are set
 * independently, and they meet only in WriteProfile, where the kind picks the source.
 */
#include "Metadata/ICCProfileCreatorImpl.h"

#include "Base/QuillonMessages.h"
#include "Image/IccProfile.h"
#include "Metadata/BuiltinIccProfiles.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Typified.KeyNames.h"
#include "Typified/TypifiedItem.h"

#include <limits>

namespace Quillon {

const Tsl::CMessage MSG_QUILLON_INVALID_ICC_PROFILE("MSG_QUILLON_INVALID_ICC_PROFILE");

std::int32_t CIICCProfileCreatorImpl::GetProfileComponents(const unsigned char* bytes, std::size_t size)
{
    Image::TIccProfileInfo info;
    if (!Image::ReadIccProfileInfo(bytes, size, info))
        return 0;
    return info.Components;
}

bool CIICCProfileCreatorImpl::GetProfile(std::vector<unsigned char>& profile, std::int32_t& components)
{
    // A count of -1 marks that no profile was set; the caller's arguments are then left untouched.
    if (m_components == -1)
        return false;
    profile = m_profile;
    components = m_components;
    return true;
}

void CIICCProfileCreatorImpl::SetProfile(const std::vector<unsigned char>& profile, std::int32_t components)
{
    const std::int32_t found = GetProfileComponents(profile.data(), profile.size());
    // The test for 0 is needed on its own: unreadable bytes given with a count of 0 would
    // otherwise match. A three-component profile given with a count of 4 is refused as well,
    // before the members change.
    if (found == 0 || found != components)
        GenerateInvalidFileError(MSG_QUILLON_INVALID_ICC_PROFILE);
    m_profile = profile;
    m_components = components;
}

void CIICCProfileCreatorImpl::WriteProfile(AutoTypified::ITypifiedItem* profileStream)
{
    if (m_kind < ICCProfileCustom || m_kind > ICCProfileCMYK)
        TSL_INTERNAL_ERROR();
    if (!profileStream)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPdfObject> object = profileStream->GetObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::int32_t components = 0;
    if (m_kind == ICCProfileCustom) {
        // "N" -1 and no data would make a stream no reader can use.
        if (m_components == -1)
            TSL_INTERNAL_ERROR();
        bytes = m_profile.data();
        size = m_profile.size();
        components = m_components;
    } else {
        const TBuiltinIccProfile builtin = GetBuiltinIccProfile(m_kind);
        bytes = builtin.Bytes;
        size = builtin.Size;
        components = builtin.Components;
    }
    // The stream's Write takes a 32-bit signed length, so a size above 2147483647 must be stopped
    // before the cast below.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        TSL_INTERNAL_ERROR();
    // The cast comes before CreateEmptyStream so that an item of the wrong type fails while the
    // old data is still in place.
    AutoTypified::CTypifiedItem& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(profileStream);
    IPdfObjectStream* stream = object->CreateEmptyStream();
    item.SetInteger(AutoTypified::Key_N, components);
    if (size > 0)
        stream->Write(bytes, static_cast<std::int32_t>(size));
}

} // namespace Quillon
