/*
 * Resolves colour-space names and PDF values to shared space objects. A name leads to a device
 * space, to a pattern space, or through its resource entry to the lookup by value, which first
 * searches the spaces already known and only then makes a new one. The storage owns what it hands
 * out: the device members, the list of made spaces and the list of patterns hold the references,
 * while the hash maps only point into them. Callers get plain pointers that rely on the storage
 * staying alive.
 */
#include "Colour/ColorSpaceStorage.h"

#include "Colour/ColorSpaceCIE.h"
#include "Colour/ColorSpaceDeviceCMYK.h"
#include "Colour/ColorSpaceDeviceGray.h"
#include "Colour/ColorSpaceDeviceRGB.h"
#include "Colour/ColorSpaceICCBased.h"
#include "Colour/ColorSpaceIndexed.h"
#include "Colour/ColorSpacePattern.h"
#include "Quillon/TypifiedValues.h"
#include "Typified.CalGrayColourSpaceDict.h"
#include "Typified.CalRGBColourSpaceDict.h"
#include "Typified.ICCProfileStreamDict.h"
#include "Typified.LabColourSpaceDict.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

namespace HighlevelContent {

using Quillon::AutoTypified::IColourSpace;

// The device spaces exist from the start, so they can stand in for other values at any time.
CColorSpaceStorage::CColorSpaceStorage()
    : m_deviceRGB(new CColorSpaceDeviceRGB()), m_deviceGray(new CColorSpaceDeviceGray()),
      m_deviceCMYK(new CColorSpaceDeviceCMYK())
{
}

CColorSpaceStorage::~CColorSpaceStorage() = default;

IColorSpaceDeviceRGB* CColorSpaceStorage::GetDeviceRGB()
{
    return m_deviceRGB.Get();
}

IColorSpaceDeviceGray* CColorSpaceStorage::GetDeviceGray()
{
    return m_deviceGray.Get();
}

IColorSpace* CColorSpaceStorage::GetDeviceCMYK()
{
    return m_deviceCMYK.Get();
}

IColorSpace* CColorSpaceStorage::GetDeviceSpaceByCount(std::int32_t components)
{
    switch (components) {
    case 1:
        return GetDeviceGray();
    case 3:
        return GetDeviceRGB();
    case 4:
        return GetDeviceCMYK();
    default:
        return nullptr;
    }
}

IColorSpace* CColorSpaceStorage::GetColorSpace(IColourSpace* value)
{
    if (!value)
        return nullptr;
    if (IColorSpace* found = Find(*value))
        return found;
    return Make(*value);
}

IColorSpace* CColorSpaceStorage::Find(IColourSpace& value)
{
    // Device families are answered before any hash is taken, and Make is never reached for them.
    switch (static_cast<std::int32_t>(value.GetFamily())) {
    case ColorFamily_DeviceGray:
        return GetDeviceGray();
    case ColorFamily_DeviceRGB:
        return GetDeviceRGB();
    case ColorFamily_DeviceCMYK:
        return GetDeviceCMYK();
    default:
        break;
    }
    // Different values can share a hash, so each candidate is confirmed by comparing the values.
    const auto [first, last] = m_madeByHash.equal_range(value.GetHashCode());
    for (auto entry = first; entry != last; ++entry) {
        if (value.IsEqual(entry->second.value.Get()))
            return entry->second.space;
    }
    return nullptr;
}

IColorSpace* CColorSpaceStorage::Make(IColourSpace& value)
{
    Tsl::CPtr<IColorSpace> space;
    switch (static_cast<std::int32_t>(value.GetFamily())) {
    case ColorFamily_CalGray:
        // The family's dictionary is tested before the space is built, so a value that lacks it
        // ends with no space.
        if (value.GetCalGray())
            space = new CColorSpaceCalGray(&value);
        break;
    case ColorFamily_CalRGB:
        if (value.GetCalRGB())
            space = new CColorSpaceCalRGB(&value);
        break;
    case ColorFamily_Lab:
        if (value.GetLab())
            space = new CColorSpaceLab(&value);
        break;
    case ColorFamily_ICCBased: {
        if (!value.GetICCBased())
            break;
        Tsl::CPtr<CColorSpaceICCBased> icc(new CColorSpaceICCBased(&value));
        // A profile that did not open makes no space.
        if (!icc->HasProfile())
            break;
        if (icc->IsUsable()) {
            space = icc;
            break;
        }
        // The profile opened, but the stream's N does not fit it: the
        // device space of the number of components the content gives.
        IColorSpace* standIn = GetDeviceSpaceByCount(icc->GetFallbackComponentCount());
        // An N of 2 with a four-component profile gives DeviceCMYK here. Recording the value lets
        // Find answer the next request without opening the profile again. The space is not added
        // to m_made, because the device member already owns it.
        if (standIn)
            m_madeByHash.emplace(value.GetHashCode(), TMadeEntry{Tsl::CPtr<IColourSpace>(&value), standIn});
        return standIn;
    }
    case ColorFamily_Indexed: {
        // The constructor calls GetColorSpace on this same storage for its base, so both m_made
        // and m_madeByHash may grow during this line. A base made that way stands in m_made before
        // the Indexed space itself.
        Tsl::CPtr<CColorSpaceIndexed> indexed(new CColorSpaceIndexed(&value, this));
        if (indexed->IsValid())
            space = indexed;
        break;
    }
    case ColorFamily_Separation:
    case ColorFamily_DeviceN:
        space = new CColorSpaceUnsupported(&value);
        break;
    default:
        break;
    }
    if (!space)
        return nullptr;
    // This list holds the reference that keeps the space alive; the map entry below has only a
    // plain pointer to it.
    m_made.Add(space);
    // The entry keeps the value the space holds, so that it is compared as
    // the space has it.
    if (IColourSpace* made = space->GetColourSpaceValue())
        m_madeByHash.emplace(made->GetHashCode(), TMadeEntry{Tsl::CPtr<IColourSpace>(made), space.Get()});
    return space.Get();
}

std::uint32_t CColorSpaceStorage::GetResourcesHash(Quillon::AutoTypified::IResourceDict& resources)
{
    const Quillon::CPdfDictionary* dictionary =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(&resources)->GetDictionary();
    // Resources without a dictionary share the hash 0 and are told apart later by comparison.
    if (!dictionary)
        return 0;
    auto found = m_resourcesHashes.find(dictionary);
    if (found == m_resourcesHashes.end()) {
        // Holding a reference keeps the address from being reused by another dictionary, which
        // would then be given the wrong hash. The const is cast away only to hold it.
        Tsl::CPtr<Quillon::CPdfDictionary> kept(const_cast<Quillon::CPdfDictionary*>(dictionary));
        found = m_resourcesHashes.emplace(dictionary, THashedResources{kept, dictionary->GetHashCode()}).first;
    }
    return found->second.hash;
}

bool CColorSpaceStorage::AreSameResources(Quillon::AutoTypified::IResourceDict& resources,
                                          Quillon::AutoTypified::IResourceDict& known)
{
    using Quillon::AutoTypified::CTypifiedItem;
    // The same dictionary is recognised by its address, which saves comparing contents. The null
    // test keeps two resources without a dictionary from matching on that ground alone.
    const Quillon::CPdfDictionary* mine = Tsl::CheckedCast<CTypifiedItem>(&resources)->GetDictionary();
    if (mine && mine == Tsl::CheckedCast<CTypifiedItem>(&known)->GetDictionary())
        return true;
    return resources.IsEqual(&known);
}

IColorSpace* CColorSpaceStorage::GetPatternSpace(Quillon::AutoTypified::IResourceDict& resources,
                                                 Quillon::AutoTypified::IColourSpace* value)
{
    // The resources' hash fills the upper half and the entry's hash the lower: 0x12 and 0x34 give
    // 0x0000001200000034. The cast must come before the shift, as a 32-bit value cannot be shifted
    // by 32.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(GetResourcesHash(resources)) << 32) | (value ? value->GetHashCode() : 0);
    const auto [first, last] = m_patternsByHash.equal_range(key);
    for (auto entry = first; entry != last; ++entry) {
        CColorSpacePattern& pattern = *m_patterns[entry->second];
        if (!AreSameResources(resources, *pattern.GetResources()))
            continue;
        IColourSpace* known = pattern.GetPatternValue();
        // A real entry may also hash to 0, so the key alone does not show whether the space was
        // named Pattern; both sides must lack an entry or both must have equal ones.
        if (!known && !value)
            return &pattern;
        if (known && value && known->IsEqual(value))
            return &pattern;
    }
    Tsl::CPtr<CColorSpacePattern> pattern(new CColorSpacePattern(&resources, value));
    // The size is taken before the pattern is added, which makes it the index of the new element.
    // Indexes stay right because nothing is removed from the list.
    m_patternsByHash.emplace(key, m_patterns.GetSize());
    m_patterns.Add(pattern);
    return pattern.Get();
}

IColorSpace* CColorSpaceStorage::GetColorSpaceByName(Quillon::AutoTypified::IResourceDict* resources,
                                                     const Tsl::CString& name)
{
    // The device names are settled before the resources are needed, so they work with a null
    // dictionary and win over entries of the same name.
    if (name == Tsl::CString("DeviceRGB"))
        return GetDeviceRGB();
    if (name == Tsl::CString("DeviceGray"))
        return GetDeviceGray();
    if (name == Tsl::CString("DeviceCMYK"))
        return GetDeviceCMYK();
    if (!resources)
        TSL_INTERNAL_ERROR();
    if (name == Tsl::CString("Pattern"))
        return GetPatternSpace(*resources);
    Tsl::CPtr<IColourSpace> entry = resources->GetColorSpaceEntry(name);
    if (!entry)
        return nullptr;
    // Pattern entries branch off here because their space needs the resources for its pattern
    // names; GetColorSpace receives the value alone and makes nothing for this family.
    if (static_cast<std::int32_t>(entry->GetFamily()) == ColorFamily_Pattern)
        return GetPatternSpace(*resources, entry.Get());
    return GetColorSpace(entry.Get());
}

} // namespace HighlevelContent
