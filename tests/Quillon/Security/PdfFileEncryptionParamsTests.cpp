/*
 * Checks the encryption settings object through its interface: an instance made by class name
 * starts from known defaults, SetSettings and Clone carry a settings record across, and the record
 * survives assignment to itself.
 */
#include "Security/PdfFileEncryptionParams.h"

#include <gtest/gtest.h>

namespace {

using Quillon::IPdfFileEncryptionParams;
using Quillon::TPdfEncryptionSettings;

TEST(CPdfFileEncryptionParams, MadeByNameItHoldsTheDefaults)
{
    auto params = Tsl::CreateObject<IPdfFileEncryptionParams>(Quillon::PdfFileEncryptionParamsClassName);
    const TPdfEncryptionSettings& settings = params->GetSettings();
    EXPECT_FALSE(settings.Aes);
    EXPECT_EQ(settings.V, 1);
    EXPECT_EQ(settings.KeyLength, 5);
    EXPECT_EQ(settings.R, 2);
    EXPECT_EQ(settings.P, -4);
    EXPECT_TRUE(settings.EncryptMetadata);
    EXPECT_TRUE(settings.O.IsEmpty() && settings.U.IsEmpty() && settings.FileKey.IsEmpty());
}

TEST(CPdfFileEncryptionParams, CloneCopiesEveryField)
{
    auto params = Tsl::CreateObject<IPdfFileEncryptionParams>(Quillon::PdfFileEncryptionParamsClassName);
    TPdfEncryptionSettings settings;
    settings.Aes = true;
    settings.R = 6;
    settings.EncryptMetadata = false;
    const std::uint8_t key[40] = {1, 2, 3}; // more than the inline room
    settings.FileKey.Append(key, sizeof(key));
    settings.UE.Append(key, 32);
    params->SetSettings(settings);

    Tsl::CPtr<IPdfFileEncryptionParams> clone = params->Clone();
    // Emptying the original's key after the clone is made shows that the clone has its own
    // storage; a shared buffer would leave copy.FileKey empty or changed below.
    params->GetSettings().FileKey.RemoveAll();
    const TPdfEncryptionSettings& copy = clone->GetSettings();
    EXPECT_TRUE(copy.Aes);
    EXPECT_EQ(copy.R, 6);
    EXPECT_FALSE(copy.EncryptMetadata);
    EXPECT_EQ(copy.FileKey, settings.FileKey);
    EXPECT_EQ(copy.UE, settings.UE);
}

TEST(TPdfEncryptionSettings, AssignmentToItselfKeepsTheFileKey)
{
    TPdfEncryptionSettings settings;
    const std::uint8_t key[16] = {9, 8, 7};
    settings.FileKey.Append(key, sizeof(key));
    // Through the reference, source and destination are one object: an assignment that emptied its
    // destination before copying would leave 0 bytes instead of 16.
    const TPdfEncryptionSettings& same = settings;
    settings = same;
    EXPECT_EQ(settings.FileKey.GetSize(), sizeof(key));
    EXPECT_EQ(settings.FileKey[0], 9);
}

} // namespace
