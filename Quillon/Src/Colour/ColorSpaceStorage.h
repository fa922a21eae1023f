// The colour-space storage of one document: turns the colour spaces that the
// document's content names (an operand such as /DeviceRGB or /CS0, a PDF
// value such as [/ICCBased 12 0 R]) into the high-level colour spaces, and
// keeps each for the document's life, so that all colours of one PDF colour
// space share one colour-space object.
//
// The device families always give the storage's own three device spaces.
// Every other space is found again by value equality of the PDF colour-space
// value it was made from; Pattern spaces by equality of the resource
// dictionary their pattern names are looked up in. The lists only grow.
//
// Both lookups go through a hash of the value's content, so that a page of a
// large document does not compare its value with every space made for the
// pages before it; equal hashes are then told apart by value equality as
// before. The hash of a resource dictionary is taken once for each
// dictionary met (the storage keeps the dictionaries it has hashed): a
// dictionary is found again as itself before its content is compared. A
// value changed in place after its space was made is found again as itself,
// and by the content it had then.
//
// A value that makes no space (a missing family dictionary or stream, a
// profile that does not open, an Indexed space without a usable base, the
// Pattern family asked by value, a name of no family) gives null and leaves
// no entry, so it is tried again when asked again. An ICCBased space whose
// profile opens but whose N is absent, not 1, 3 or 4, or not the profile's
// own count, gives the device space of that number of components.
#pragma once

#include "Quillon/Export.h"
#include "Quillon/HighlevelColors.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"

#include <unordered_map>
#include <vector>

namespace Quillon {
class CPdfDictionary;
}

namespace HighlevelContent {

class CColorSpaceDeviceCMYK;
class CColorSpaceDeviceGray;
class CColorSpaceDeviceRGB;
class CColorSpacePattern;

class QUILLON_API CColorSpaceStorage final : public IColorSpaceStorage {
public:
    CColorSpaceStorage();

    IColorSpaceDeviceRGB* GetDeviceRGB() override;
    IColorSpaceDeviceGray* GetDeviceGray() override;
    IColorSpace* GetDeviceCMYK() override;
    IColorSpace* GetColorSpace(Quillon::AutoTypified::IColourSpace* value) override;
    // The device names first, then "Pattern", then the resources' ColorSpace
    // entry of the name; a null resource dictionary with any other name is
    // an internal error.
    IColorSpace* GetColorSpaceByName(Quillon::AutoTypified::IResourceDict* resources,
                                     const Tsl::CString& name) override;

    // The device space of a number of components (1 gray, 3 RGB, 4 CMYK);
    // null for any other number.
    IColorSpace* GetDeviceSpaceByCount(std::int32_t components);
    // The spaces made from PDF values so far, in the order of making.
    std::size_t GetMadeCount() const noexcept { return m_made.GetSize(); }
    std::size_t GetPatternCount() const noexcept { return m_patterns.GetSize(); }

private:
    ~CColorSpaceStorage() override;

    IColorSpace* Find(Quillon::AutoTypified::IColourSpace& value);
    // The new space of the value; null when the value makes none. Device
    // spaces standing in for an ICCBased value are recorded with the value.
    IColorSpace* Make(Quillon::AutoTypified::IColourSpace& value);
    // One space per resource dictionary and entry naming it (null for the
    // name Pattern).
    IColorSpace* GetPatternSpace(Quillon::AutoTypified::IResourceDict& resources,
                                 Quillon::AutoTypified::IColourSpace* value = nullptr);

    // A space made from a PDF value, or a device space found for a value
    // that names another family (an ICCBased stream whose N does not fit).
    struct TMadeEntry {
        Tsl::CPtr<Quillon::AutoTypified::IColourSpace> value;
        IColorSpace* space;
    };
    // The hash of a resource dictionary's content, by the dictionary.
    struct THashedResources {
        Tsl::CPtr<Quillon::CPdfDictionary> dictionary;
        std::uint32_t hash;
    };

    std::uint32_t GetResourcesHash(Quillon::AutoTypified::IResourceDict& resources);
    static bool AreSameResources(Quillon::AutoTypified::IResourceDict& resources,
                                 Quillon::AutoTypified::IResourceDict& known);

    Tsl::CPtr<CColorSpaceDeviceRGB> m_deviceRGB;
    Tsl::CPtr<CColorSpaceDeviceGray> m_deviceGray;
    Tsl::CPtr<CColorSpaceDeviceCMYK> m_deviceCMYK;
    Tsl::CArray<Tsl::CPtr<IColorSpace>> m_made;
    Tsl::CArray<Tsl::CPtr<CColorSpacePattern>> m_patterns;
    // By the content hash of the value.
    std::unordered_multimap<std::uint32_t, TMadeEntry> m_madeByHash;
    // By the content hashes of the resources and of the entry that named
    // the space (0 for the name Pattern); the index in m_patterns.
    std::unordered_multimap<std::uint64_t, std::size_t> m_patternsByHash;
    std::unordered_map<const Quillon::CPdfDictionary*, THashedResources> m_resourcesHashes;
};

} // namespace HighlevelContent
