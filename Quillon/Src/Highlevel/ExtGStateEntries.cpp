/*
 * Builds and compares sets of ExtGState entries that the graphic state has no field for. Apply and
 * FromEntries are the two ways a set comes about: both filter out null values and modelled keys
 * and keep one entry per key. IsSame and CanBecome rely on that uniqueness and look keys up
 * through Find, a linear search. An empty result is handed out as null, so callers meet null far
 * more often than a set without entries, and both mean the same.
 */
#include "Highlevel/ExtGStateEntries.h"

#include "Values/PdfEntities.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace HighlevelContent {

namespace {

// The keys the graphic state has a field for, and the dictionary's type.
constexpr std::array<std::string_view, 20> ModelledKeys = {
    "Type", "LW", "LC", "LJ", "ML", "D",  "RI", "OP", "op", "OPM",
    "Font", "FL", "SM", "SA", "BM", "SMask", "CA", "ca", "AIS", "TK",
};

// The two keys of one parameter: the later form supersedes the earlier one
// where a reader knows both.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> PairedKeys = {{
    {"TR", "TR2"},
    {"BG", "BG2"},
    {"UCR", "UCR2"},
}};

// Works in both directions: TR gives TR2 and TR2 gives TR. A key outside the pairs, such as HT,
// gives an empty view, which Apply takes as having no partner.
std::string_view OtherKeyOf(std::string_view key)
{
    for (const auto& [first, second] : PairedKeys) {
        if (key == first)
            return second;
        if (key == second)
            return first;
    }
    return {};
}

// The keys whose parameter a gs can set back to the device's default.
constexpr std::array<std::string_view, 7> KeysWithDefault = {"TR", "TR2", "BG", "BG2", "UCR", "UCR2", "HT"};

bool HasDefault(const Tsl::CString& key)
{
    return std::find(KeysWithDefault.begin(), KeysWithDefault.end(), std::string_view(key.Std())) !=
           KeysWithDefault.end();
}

} // namespace

CExtGStateEntries::~CExtGStateEntries() = default;

bool CExtGStateEntries::IsModelled(const Tsl::CString& key)
{
    return std::find(ModelledKeys.begin(), ModelledKeys.end(), std::string_view(key.Std())) != ModelledKeys.end();
}

Tsl::CPtr<CExtGStateEntries> CExtGStateEntries::Apply(CExtGStateEntries* earlier, const Quillon::CPdfDictionary& gs)
{
    // Starts out sharing the earlier set, so a gs with only modelled keys, say LW and CA,
    // allocates nothing and answers the same pointer.
    Tsl::CPtr<CExtGStateEntries> result(earlier);
    const std::int32_t count = gs.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CString key;
        gs.GetKeyAt(key, i);
        Quillon::CPdfValue* value = gs.GetValueAt(i);
        if (!value || value->GetType() == Quillon::PdfValueNull || IsModelled(key))
            continue;
        // Copy on first write: other holders share the earlier set, so it must not be touched.
        // After the copy the pointers differ, and further entries go into the same new set. With
        // no earlier set both sides are null and an empty one is made.
        if (result.Get() == earlier) {
            Tsl::CPtr<CExtGStateEntries> made(new CExtGStateEntries());
            if (earlier)
                made->m_entries = earlier->m_entries;
            result = made;
        }
        std::vector<CEntry>& entries = result->m_entries;
        const std::string_view other = OtherKeyOf(key.Std());
        // Over {TR2, HT}, a gs giving just TR drops TR2 and leaves {HT, TR}. When the gs gives
        // both keys, neither removes the other, whatever their order in the dictionary.
        if (!other.empty() && !gs.HasKey(Tsl::CString(std::string(other)))) {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [other](const CEntry& entry) { return entry.Key.Std() == other; }),
                          entries.end());
        }
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&key](const CEntry& entry) { return entry.Key == key; });
        if (found != entries.end())
            found->Value = value;
        else
            entries.push_back(CEntry{key, Tsl::CPtr<Quillon::CPdfValue>(value)});
    }
    if (result && result->m_entries.empty())
        return nullptr;
    return result;
}

Tsl::CPtr<CExtGStateEntries> CExtGStateEntries::FromEntries(const std::vector<CEntry>& entries)
{
    Tsl::CPtr<CExtGStateEntries> made(new CExtGStateEntries());
    for (const CEntry& entry : entries) {
        if (!entry.Value || entry.Value->GetType() == Quillon::PdfValueNull || IsModelled(entry.Key))
            continue;
        std::vector<CEntry>& kept = made->m_entries;
        const auto found = std::find_if(kept.begin(), kept.end(),
                                        [&entry](const CEntry& other) { return other.Key == entry.Key; });
        // The later value takes the earlier one's place in the order: A=1, B=2, A=3 becomes A=3,
        // B=2.
        if (found != kept.end())
            found->Value = entry.Value;
        else
            kept.push_back(entry);
    }
    if (made->m_entries.empty())
        return nullptr;
    return made;
}

bool CExtGStateEntries::CanBecome(const CExtGStateEntries* inEffect, const CExtGStateEntries* wanted)
{
    if (!inEffect)
        return true;
    for (const CEntry& entry : inEffect->m_entries) {
        // With {TR, HT} in effect and nothing wanted the answer is true, since both can go back to
        // the default. A key outside that list must appear in the wanted set, though its value may
        // differ, because a new gs can overwrite it.
        if (!HasDefault(entry.Key) && !(wanted && wanted->Find(entry.Key)))
            return false;
    }
    return true;
}

bool CExtGStateEntries::IsSame(const CExtGStateEntries* a, const CExtGStateEntries* b)
{
    if (a == b)
        return true;
    const std::size_t sizeA = a ? a->m_entries.size() : 0;
    const std::size_t sizeB = b ? b->m_entries.size() : 0;
    if (sizeA != sizeB)
        return false;
    // Must come before the loop: one side may be null and the other an empty set. Past this point
    // both sizes are equal and above zero, so both pointers can be followed.
    if (sizeA == 0)
        return true;
    // Keys are unique within a set, so equal sizes and a match in b for each entry of a prove
    // equality without a second pass; order plays no part.
    for (const CEntry& entry : a->m_entries) {
        const Quillon::CPdfValue* other = b->Find(entry.Key);
        if (!other || !entry.Value->IsEqual(other))
            return false;
    }
    return true;
}

Quillon::CPdfValue* CExtGStateEntries::Find(const Tsl::CString& key) const
{
    for (const CEntry& entry : m_entries) {
        if (entry.Key == key)
            return entry.Value.Get();
    }
    return nullptr;
}

} // namespace HighlevelContent
