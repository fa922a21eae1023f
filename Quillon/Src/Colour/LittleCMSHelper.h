// The colour-management helper ("HighlevelContent.CLittleCMSLibraryHelper"):
// one object per process that opens the ICC profiles of ICCBased colour
// spaces with Little CMS, and the opened profile, owned by its colour space.
//
// Profile bytes are outside input: bytes Little CMS does not open, a profile
// stream that is not an object of its own, or data that does not decode give
// no profile, never an error.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon::AutoTypified {
class IICCProfileStreamDict;
}

namespace HighlevelContent {

inline constexpr char16_t LittleCMSLibraryHelperClassName[] = u"HighlevelContent.CLittleCMSLibraryHelper";

// One opened profile: the handle Little CMS gave (never null), closed once
// when the profile dies.
class QUILLON_API CICCProfile final : public virtual Tsl::IObject {
public:
    explicit CICCProfile(void* handle);

    // The Little CMS profile handle (cmsHPROFILE), for the ICC converters.
    void* GetHandle() const noexcept { return m_handle; }
    // The number of components of the profile's data colour space; 0 when
    // the header names no colour space Little CMS knows.
    std::int32_t GetComponentCount() const;

private:
    ~CICCProfile() override;

    void* m_handle;
};

class QUILLON_API CLittleCMSLibraryHelper final : public virtual Tsl::IObject {
public:
    // The one instance, made on first use under a lock.
    static Tsl::CPtr<CLittleCMSLibraryHelper> GetInstance();

    // The profile of an ICC profile stream; null for a null dictionary, a
    // direct dictionary, an object without stream data, data that does not
    // decode, and bytes Little CMS does not open.
    Tsl::CPtr<CICCProfile> OpenProfile(Quillon::AutoTypified::IICCProfileStreamDict* profileStream);
    // The profile of the bytes; null when Little CMS does not open them (a
    // null pointer or a size of 0 among them).
    Tsl::CPtr<CICCProfile> OpenProfile(const void* bytes, std::int64_t size);

private:
    CLittleCMSLibraryHelper() = default;
    ~CLittleCMSLibraryHelper() override = default;
};

void RegisterLittleCMSHelperClass(Tsl::CRegistrationType type);

} // namespace HighlevelContent
