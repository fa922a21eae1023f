/*
 * Checks that a permutation's two arrays survive storing and loading, and that damaged counts are
 * refused. Store and Load run the same Serialize over a memory file, with the archive's mode
 * setting the direction, so a test can alter the bytes in between.
 */
#include "ArchiveTestSupport.h"
#include "Documents/Permutation.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Quillon::CPermutation;

Tsl::CPtr<CPermutation> NewPermutation()
{
    return Tsl::CreateObject<CPermutation>(Quillon::PermutationClassName);
}

// The bytes of a stored permutation.
std::vector<unsigned char> Store(CPermutation& permutation)
{
    Tsl::CMemoryFile file(u"permutation");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
    permutation.Serialize(archive);
    // Closed before the bytes are taken, so the archive is finished with the file.
    archive.Close();
    return file.DetachData();
}

// An error from Serialize passes straight to the caller, which the damage test relies on.
Tsl::CPtr<CPermutation> Load(std::vector<unsigned char> data)
{
    Tsl::CMemoryFile file(std::move(data), u"permutation");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    Tsl::CPtr<CPermutation> loaded = NewPermutation();
    loaded->Serialize(archive);
    return loaded;
}

TEST(CPermutation, RoundTripsThroughAnArchive)
{
    Tsl::CPtr<CPermutation> empty = NewPermutation();
    Tsl::CPtr<CPermutation> loaded = Load(Store(*empty));
    EXPECT_TRUE(loaded->GetForward().IsEmpty());
    EXPECT_TRUE(loaded->GetInverse().IsEmpty());

    Tsl::CPtr<CPermutation> permutation = NewPermutation();
    // The arrays undo each other: forward[0] is 2, so inverse[2] is 0.
    permutation->GetForward() = {2, 0, 1};
    permutation->GetInverse() = {1, 2, 0};
    std::vector<unsigned char> bytes = Store(*permutation);
    // The version, then each array as a 32-bit count and 32-bit elements.
    EXPECT_EQ(bytes.size(), 1u + 4 + 12 + 4 + 12);
    loaded = Load(std::move(bytes));
    EXPECT_EQ(loaded->GetForward(), (Tsl::CArray<std::int32_t>{2, 0, 1}));
    EXPECT_EQ(loaded->GetInverse(), (Tsl::CArray<std::int32_t>{1, 2, 0}));
}

TEST(CPermutation, ANegativeOrShortCountIsAnArchiveError)
{
    Tsl::CPtr<CPermutation> permutation = NewPermutation();
    permutation->GetForward() = {5};
    std::vector<unsigned char> bytes = Store(*permutation);
    // The first count follows the version byte.
    const std::vector<unsigned char> negative = ArchiveTest::WithNegativeCount(bytes, 1);
    ValueTest::ExpectCheckError([&] { Load(negative); }, Tsl::ERR_BAD_ARCHIVE);
    // A count that claims more elements than the archive holds.
    std::vector<unsigned char> long_ = bytes;
    // In either byte order the count stays positive and is at least 127. That needs 508 bytes, and
    // only 8 follow.
    long_[1] = 0x7F;
    ValueTest::ExpectCheckError([&] { Load(long_); }, Tsl::ERR_BAD_ARCHIVE);
}

} // namespace
