/*
 * Stores and loads the two arrays of a permutation through one routine, which asks the archive
 * whether to write or to read.
 */
#include "Documents/Permutation.h"

#include "Tsl/Archive.h"

namespace Quillon {

namespace {

constexpr int PermutationVersion = 0;

void SerializeArray(Tsl::CArchive& archive, Tsl::CArray<std::int32_t>& array)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(array.GetSize());
        for (const std::int32_t element : array)
            archive << element;
        return;
    }
    // Loading replaces what the array held. A count of 3 must find 12 more bytes in the archive
    // before the array grows.
    array.RemoveAll();
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    // The elements must be there before room is made for them.
    archive.CheckRemaining(static_cast<std::uint64_t>(count) * sizeof(std::int32_t));
    array.SetSize(static_cast<std::size_t>(count));
    for (std::int32_t& element : array)
        archive >> element;
}

} // namespace

void CPermutation::Serialize(Tsl::CArchive& archive)
{
    int version = PermutationVersion;
    archive.SerializeVersion(version);
    // Neither array carries a mark of its own, so the order of these two calls is part of the
    // format.
    SerializeArray(archive, m_forward);
    SerializeArray(archive, m_inverse);
}

void RegisterPermutationClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPermutation>(PermutationClassName, type);
}

} // namespace Quillon
