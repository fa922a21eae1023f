// Archive round trips of counted objects through a memory file.
#pragma once

#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <vector>

namespace ArchiveTest {

// The bytes of the object written as an archived object (class name, then
// its Serialize).
inline std::vector<unsigned char> Store(const Tsl::IObject* object)
{
    Tsl::CMemoryFile file(u"archive");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        archive.WriteObject(object);
        archive.Close();
    }
    return file.DetachData();
}

// The object read back from bytes that Store wrote, cast to T (an archive
// error when it is no T).
template <class T> Tsl::CPtr<T> Load(std::vector<unsigned char> bytes)
{
    Tsl::CMemoryFile file(std::move(bytes), u"archive");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    Tsl::CPtr<T> object = archive.ReadObjectOf<T>();
    archive.Close();
    return object;
}

template <class T> Tsl::CPtr<T> RoundTrip(const Tsl::IObject* object)
{
    return Load<T>(Store(object));
}

// The bytes of the object's own Serialize, without its class name.
inline std::vector<unsigned char> StoreBody(Tsl::IObject& object)
{
    Tsl::CMemoryFile file(u"archive");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        object.Serialize(archive);
        archive.Close();
    }
    return file.DetachData();
}

// The archived bytes with the 32-bit count at the offset made -1; bytes too
// short to hold a count there are a failure of the test.
inline std::vector<unsigned char> WithNegativeCount(std::vector<unsigned char> bytes, std::size_t at)
{
    constexpr std::size_t CountBytes = 4;
    if (bytes.size() < at || bytes.size() - at < CountBytes) {
        ADD_FAILURE() << "no count at " << at << " in " << bytes.size() << " bytes";
        return bytes;
    }
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), CountBytes, 0xFF);
    return bytes;
}

// Reads the bytes into the object with its own Serialize.
inline void LoadBody(Tsl::IObject& object, std::vector<unsigned char> bytes)
{
    Tsl::CMemoryFile file(std::move(bytes), u"archive");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    object.Serialize(archive);
    archive.Close();
}

} // namespace ArchiveTest
