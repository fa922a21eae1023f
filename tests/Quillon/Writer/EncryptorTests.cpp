/*
 * Checks how the writer's string encryptor depends on the current object: with none set, bytes
 * pass through, and with one set they come out as CPdfObjEncryptor makes them for the same key and
 * object. Bad arguments must raise an internal error.
 */
#include "Writer/Encryptor.h"
#include "ErrorTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Quillon::CByteArray;
using Quillon::CEncryptor;

constexpr std::uint8_t FileKey[] = {1, 2, 3, 4, 5};
constexpr std::int32_t Revision2 = 2;

TEST(CEncryptor, WithoutAnObjectStringsPassUnchanged)
{
    CEncryptor encryptor(FileKey, false, Revision2);
    // The zero byte shows that the given size counts, not a terminator.
    const std::uint8_t text[] = {'H', 'i', 0, 0xFF};
    CByteArray out;
    encryptor.Encrypt(text, sizeof text, out);
    ASSERT_EQ(out.GetSize(), sizeof text);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), text));
}

TEST(CEncryptor, StringsAreEncryptedWithTheKeyOfTheObject)
{
    CEncryptor encryptor(FileKey, false, Revision2);
    const std::uint8_t text[] = {'s', 'e', 'c', 'r', 'e', 't'};
    encryptor.SetObject(7, 0);
    CByteArray out;
    encryptor.Encrypt(text, sizeof text, out);

    Tsl::CPtr<Quillon::CPdfObjEncryptor> reference(new Quillon::CPdfObjEncryptor(FileKey, false, Revision2));
    reference->SetObject(7, 0);
    CByteArray expected;
    expected.Append(text, sizeof text);
    reference->Encrypt(expected);
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(std::equal(out.begin(), out.end(), text));

    encryptor.ResetObject();
    EXPECT_EQ(encryptor.GetObjectNumber(), -1);
    // The output array still holds the encrypted bytes, so this also shows that Encrypt replaces
    // its content rather than appending to it.
    encryptor.Encrypt(text, sizeof text, out);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), text));
}

TEST(CEncryptor, ArgumentsAreChecked)
{
    ErrorTest::ExpectInternalError([] { CEncryptor encryptor(Quillon::CByteSpan(), false, Revision2); });
    CEncryptor encryptor(FileKey, false, Revision2);
    // Object numbers start at 1 and generations at 0.
    ErrorTest::ExpectInternalError([&] { encryptor.SetObject(0, 0); });
    ErrorTest::ExpectInternalError([&] { encryptor.SetObject(1, -1); });
}

} // namespace
