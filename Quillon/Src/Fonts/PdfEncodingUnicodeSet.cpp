/*
 * Works out which UTF-16 units each two-byte encoding can show by joining three CMaps: the
 * collection's own, which tells which CIDs exist, and a horizontal and a vertical one, which lead
 * from a code to a CID. The storage is the way in: the first request for an id builds its set, and
 * later requests get the same object. All walking of the CMaps happens during construction, so a
 * finished set is only read. Storage and sets are made on the runtime heap because they outlive
 * the call that made them.
 */
#include "Fonts/PdfEncodingUnicodeSet.h"

#include "Fonts/PdfCMap.h"

#include "Tsl/MemoryManager.h"
#include "Tsl/Registry.h"

#include <charconv>

namespace PdfFonts {
namespace {

struct CEncodingRow {
    std::int32_t id;
    const char* collection;
    const char* horizontal;
    const char* vertical;
};

// Ids 3 and 4, like 5 and 6 or 7 and 8, share their UCS2 CMaps and differ only in the collection,
// whose supplement then decides which characters remain. The last row only ends the table.
constexpr CEncodingRow EncodingRows[] = {
    {2, "Identity-H", "Identity-H", "Identity-V"},
    {3, "Adobe-GB1-2", "UniGB-UCS2-H", "UniGB-UCS2-V"},
    {4, "Adobe-GB1-4", "UniGB-UCS2-H", "UniGB-UCS2-V"},
    {5, "Adobe-CNS1-0", "UniCNS-UCS2-H", "UniCNS-UCS2-V"},
    {6, "Adobe-CNS1-3", "UniCNS-UCS2-H", "UniCNS-UCS2-V"},
    {7, "Adobe-Japan1-2", "UniJIS-UCS2-H", "UniJIS-UCS2-V"},
    {8, "Adobe-Japan1-4", "UniJIS-UCS2-H", "UniJIS-UCS2-V"},
    {9, "Adobe-Korea1-1", "UniKS-UCS2-H", "UniKS-UCS2-V"},
    {-1, nullptr, nullptr, nullptr},
};

const CEncodingRow& RowOf(std::int32_t id)
{
    // Without this check, -1 would match the end row and hand its null names to the constructor.
    TSL_CHECK_INTERNAL(id != -1 && id != 0 && id != 1);
    for (const CEncodingRow& row : EncodingRows)
        if (row.id == id)
            return row;
    TSL_INTERNAL_ERROR();
}

Quillon::IPdfCMap* CMapOf(Quillon::IPdfCMapCreator& creator, const char* name)
{
    Quillon::IPdfCMap* cmap = creator.GetCMap(Tsl::CString(name));
    TSL_CHECK_INTERNAL(cmap != nullptr);
    return cmap;
}

// Guards only the Storage pointer; the map of sets has its own lock, m_lock.
std::mutex StorageLock;
Tsl::CPtr<CPdfEncodingUnicodeSetStorage> Storage;

Tsl::CPtr<Tsl::IObject> CreateStorage()
{
    return Tsl::CPtr<Tsl::IObject>(CPdfEncodingUnicodeSetStorage::GetInstance().Get());
}

} // namespace

CPdfEncodingUnicodeSet::CPdfEncodingUnicodeSet(std::int32_t encodingId) : m_encodingId(encodingId)
{
    const CEncodingRow& row = RowOf(encodingId);
    const std::string collection(row.collection);
    // This name has a single hyphen, so the split below would fail its check.
    if (collection == "Identity-H") {
        m_registry = "Adobe";
        m_ordering = "Identity";
        m_supplement = 0;
    } else {
        // "Adobe-Japan1-4" has hyphens at 5 and 12, which gives "Adobe", "Japan1" and supplement
        // 4.
        const std::size_t first = collection.find('-');
        const std::size_t second = collection.find('-', first + 1);
        TSL_CHECK_INTERNAL(first != std::string::npos && second != std::string::npos);
        m_registry = Tsl::CString(collection.substr(0, first));
        m_ordering = Tsl::CString(collection.substr(first + 1, second - first - 1));
        const char* begin = collection.c_str() + second + 1;
        const char* end = collection.c_str() + collection.size();
        const auto parsed = std::from_chars(begin, end, m_supplement);
        TSL_CHECK_INTERNAL(parsed.ec == std::errc() && parsed.ptr == end && begin != end);
    }
    const auto creator = Tsl::CreateObject<Quillon::IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
    m_collectionCMap = CMapOf(*creator, row.collection);
    m_horizontalCMap = CMapOf(*creator, row.horizontal);
    m_verticalCMap = CMapOf(*creator, row.vertical);
    FillCharacters();
}

void CPdfEncodingUnicodeSet::FillCharacters()
{
    TSL_CHECK_INTERNAL(m_characters.IsEmpty());
    Tsl::CUnicodeSet collectionCodes;
    Tsl::CUnicodeSet collectionValues;
    m_collectionCMap->GetCodeSets(collectionCodes, collectionValues);
    if (m_encodingId == 2) {
        // Identity: every code of the collection that the CMaps map to one of its CIDs.
        collectionCodes.ForEach([&](char16_t code) {
            const std::int32_t h = m_horizontalCMap->CodeToCID(code);
            const std::int32_t v = m_verticalCMap->CodeToCID(code);
            // The range test comes before the cast: a CID of 0x10041 would otherwise be cut to
            // 0x0041 and could match by accident.
            if ((h >= 0 && h <= 0xFFFF && collectionValues.Contains(static_cast<char16_t>(h))) ||
                (v >= 0 && v <= 0xFFFF && collectionValues.Contains(static_cast<char16_t>(v))))
                m_characters.Add(code);
        });
        return;
    }
    // The codes of a UCS2 CMap are the Unicode characters: a character is showable when
    // it maps to a CID the collection's supplement defines. The collection CMap's own codes
    // are codes of its byte encoding, not characters, so they are not the ones to walk.
    const std::int32_t count = m_collectionCMap->GetCIDCount();
    const auto defined = [&](std::int32_t cid) {
        if (cid < 0)
            return false;
        // CIDs count from 0, so with a count of 100, CID 99 is defined and 100 is not. Without a
        // count, the CIDs the collection CMap maps to decide.
        if (count > 0)
            return cid < count;
        return cid <= 0xFFFF && collectionValues.Contains(static_cast<char16_t>(cid));
    };
    Tsl::CUnicodeSet characters;
    Tsl::CUnicodeSet cids;
    m_horizontalCMap->GetCodeSets(characters, cids);
    m_verticalCMap->GetCodeSets(characters, cids);
    characters.ForEach([&](char16_t character) {
        // One direction is enough, so a character in the set may still have no CID in the other.
        if (defined(m_horizontalCMap->CodeToCID(character)) || defined(m_verticalCMap->CodeToCID(character)))
            m_characters.Add(character);
    });
}

std::int32_t CPdfEncodingUnicodeSet::GetCIDForCharacter(char16_t character, bool vertical) const
{
    // The supplement is not consulted here: a character absent from GetCharacters can still get a
    // CID.
    const std::int32_t cid = (vertical ? m_verticalCMap : m_horizontalCMap)->CodeToCID(character);
    return cid < 0 ? -1 : cid;
}

Tsl::CPtr<CPdfEncodingUnicodeSetStorage> CPdfEncodingUnicodeSetStorage::GetInstance()
{
    std::lock_guard<std::mutex> guard(StorageLock);
    if (!Storage) {
        // The storage outlives any arena of the caller.
        Tsl::CMemoryManagerSwitcher heap(Tsl::RuntimeHeap());
        Storage = Tsl::CPtr<CPdfEncodingUnicodeSetStorage>(new CPdfEncodingUnicodeSetStorage());
    }
    return Storage;
}

CPdfEncodingUnicodeSet* CPdfEncodingUnicodeSetStorage::GetUnicodeSet(std::int32_t encodingId)
{
    TSL_CHECK_INTERNAL(encodingId != -1);
    if (encodingId == 0 || encodingId == 1)
        return nullptr;
    // Held while a set is built, so requests for other ids wait too.
    std::lock_guard<std::mutex> guard(m_lock);
    Tsl::CPtr<CPdfEncodingUnicodeSet>& set = m_sets[encodingId];
    if (!set) {
        Tsl::CMemoryManagerSwitcher heap(Tsl::RuntimeHeap());
        try {
            set = Tsl::CPtr<CPdfEncodingUnicodeSet>(new CPdfEncodingUnicodeSet(encodingId));
        } catch (...) {
            // The lookup above already entered a null pointer; removing it leaves no trace of the
            // failed build, and the next request starts afresh.
            m_sets.erase(encodingId);
            throw;
        }
    }
    // The map keeps ownership and no filled entry is ever removed, so callers may hold the plain
    // pointer while the storage lives.
    return set.Get();
}

// Creation by class name leads to the same shared storage as GetInstance, which CPdfFontCluster
// calls directly.
void RegisterEncodingUnicodeSetClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterCreateObjectFunction(EncodingUnicodeSetStorageClassName, &CreateStorage, type,
                                      &typeid(CPdfEncodingUnicodeSetStorage));
}

} // namespace PdfFonts
