/*
 * Exercises the saving parameters, and at the end the parsing parameters, through their interfaces
 * on objects created by class name. MakeParams gives an object in its default state, and
 * MakePlainParams strips it so that the encryption request alone settles the minimum version. The
 * version is whatever was last set or copied, the minimum is derived from the other settings, and
 * IsVersionSufficient compares the two. Each test builds its own objects, so nothing carries over
 * between tests.
 */
#include "ErrorTestSupport.h"
#include "Security/PdfFileEncryptionParams.h"
#include "Documents/PdfSavingParams.h"

#include <gtest/gtest.h>

namespace {

using Quillon::IPdfSavingParams;
using Quillon::TPdfEncryptionRequest;
using Quillon::TPdfVersion;

// The number is the minor digit of a PDF 1.x version: Version(2) is PDF 1.2, which linearisation
// needs below. The cast checks no range.
constexpr TPdfVersion Version(int v)
{
    return static_cast<TPdfVersion>(v);
}

Tsl::CPtr<IPdfSavingParams> MakeParams()
{
    return Tsl::CreateObject<IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
}

// Object streams, the cross-reference stream and linearisation off, so that
// only the encryption request decides.
Tsl::CPtr<IPdfSavingParams> MakePlainParams(const TPdfEncryptionRequest& request)
{
    Tsl::CPtr<IPdfSavingParams> params = MakeParams();
    params->SetUseObjectStreams(false);
    params->SetUseXrefStream(false);
    params->SetEncryption(request);
    return params;
}

TEST(CPdfSavingParamsImpl, MadeByNameItHoldsTheDefaults)
{
    Tsl::CPtr<IPdfSavingParams> params = MakeParams();
    EXPECT_EQ(params->GetVersion(), Version(7));
    // The default object and cross-reference streams ask for 5, so the default version 7 suffices.
    EXPECT_EQ(params->GetMinimumVersion(), Version(5));
    EXPECT_TRUE(params->IsVersionSufficient());
    EXPECT_EQ(params->GetPdfAMode(), 0);
    EXPECT_FALSE(params->GetPdfEMode());
    EXPECT_EQ(params->GetEncryption().Method, Quillon::PdfEncryptionNone);
    EXPECT_EQ(params->GetEncryption().KeyLength, 5);
    EXPECT_EQ(params->GetEncryption().P, -4);
    EXPECT_FALSE(params->GetFileEncryptionParams());
    EXPECT_TRUE(params->GetCompressStreams());
    EXPECT_TRUE(params->GetUseObjectStreams());
    EXPECT_TRUE(params->GetUseXrefStream());
    EXPECT_FALSE(params->GetLinearize());
    EXPECT_EQ(params->GetLayoutLevel(), 3);
    EXPECT_EQ(params->GetLineEnd(), 1);
    EXPECT_EQ(params->GetLineLength(), 120);
    EXPECT_FALSE(params->GetUnloadWrittenObjects());
    EXPECT_FALSE(params->GetAdaptivePrecision());
}

TEST(CPdfSavingParamsImpl, LowerVersionsNeedObjectAndXrefStreamsOff)
{
    Tsl::CPtr<IPdfSavingParams> params = MakeParams();
    params->SetVersion(Version(4));
    EXPECT_FALSE(params->IsVersionSufficient());
    params->SetUseObjectStreams(false);
    // The cross-reference stream alone still asks for more than 4, so both have to go.
    EXPECT_FALSE(params->IsVersionSufficient());
    params->SetUseXrefStream(false);
    EXPECT_EQ(params->GetMinimumVersion(), Version(0));
    EXPECT_TRUE(params->IsVersionSufficient());
}

TEST(CPdfSavingParamsImpl, MinimumVersionOfTheEncryptionRequest)
{
    struct CCase {
        std::int32_t method;
        std::int32_t keyLength;
        std::int32_t p;
        bool classicHandler;
        int minimum;
    };
    // None and Keep ask for nothing. For RC4 with the classic handler and a 5 byte key, 0xF00 and
    // -4 both have bit 0x800 and give 1. Clearing just that bit in -4 raises the minimum to 4, as
    // does a 16 byte key. Without the classic handler the same request needs 5.
    const CCase cases[] = {
        {Quillon::PdfEncryptionNone, 5, -4, false, 0},        {Quillon::PdfEncryptionKeep, 5, -4, false, 0},
        {Quillon::PdfEncryptionRc4, 5, 0xF00, true, 1},       {Quillon::PdfEncryptionRc4, 5, -4, true, 1},
        {Quillon::PdfEncryptionRc4, 5, -4 & ~0x800, true, 4}, {Quillon::PdfEncryptionRc4, 16, -4, true, 4},
        {Quillon::PdfEncryptionRc4, 5, -4, false, 5},         {Quillon::PdfEncryptionAes128, 5, 0, true, 6},
        {Quillon::PdfEncryptionAes256, 16, -4, false, 7},
    };
    for (const CCase& c : cases) {
        TPdfEncryptionRequest request;
        request.Method = c.method;
        request.KeyLength = c.keyLength;
        request.P = c.p;
        request.ClassicHandler = c.classicHandler;
        // The message leaves out the handler flag, so the two rows with RC4, 5 and -4 are told
        // apart by the expected 1 or 5.
        EXPECT_EQ(MakePlainParams(request)->GetMinimumVersion(), Version(c.minimum))
            << "method " << c.method << " key " << c.keyLength << " P " << c.p;
    }
}

TEST(CPdfSavingParamsImpl, LinearisationAloneNeedsPdf12)
{
    Tsl::CPtr<IPdfSavingParams> params = MakePlainParams(TPdfEncryptionRequest());
    params->SetLinearize(true);
    EXPECT_EQ(params->GetMinimumVersion(), Version(2));
}

TEST(CPdfSavingParamsImpl, AnUnknownEncryptionMethodIsAnInternalError)
{
    TPdfEncryptionRequest request;
    // The setter takes the unknown method without complaint; the error comes when the minimum is
    // worked out. Building the object outside the checked lambda pins this down.
    request.Method = 5;
    Tsl::CPtr<IPdfSavingParams> params = MakePlainParams(request);
    ErrorTest::ExpectInternalError([&] { params->GetMinimumVersion(); });
}

TEST(CPdfSavingParamsImpl, LineLengthsBelowEightyAreRefused)
{
    Tsl::CPtr<IPdfSavingParams> params = MakeParams();
    // The bound is inclusive, and the setter returns the value it was given.
    EXPECT_EQ(params->SetLineLength(80), 80);
    ErrorTest::ExpectInternalError([&] { params->SetLineLength(79); });
    // The refused 79 changed nothing: the earlier 80 stands, not the default 120.
    EXPECT_EQ(params->GetLineLength(), 80);
    // Only the writer checks these.
    EXPECT_EQ(params->SetLayoutLevel(9), 9);
    EXPECT_EQ(params->SetLineEnd(2), 2);
}

TEST(CPdfSavingParamsImpl, CopyFromTakesOnlyTheGroupsOfTheMask)
{
    Tsl::CPtr<IPdfSavingParams> source = MakeParams();
    // Each value set here differs from the default, so whatever reaches the target shows.
    source->SetVersion(Version(4));
    source->SetCompressStreams(false);
    source->SetUseObjectStreams(false);
    source->SetUseXrefStream(false);
    source->SetLinearize(true);
    source->SetAdaptivePrecision(true);
    source->SetLayoutLevel(0);
    source->SetLineLength(200);
    source->SetPdfAMode(1);

    Tsl::CPtr<IPdfSavingParams> target = MakeParams();
    target->CopyFrom(source.Get(), IPdfSavingParams::CopyAdaptivePrecision);
    EXPECT_TRUE(target->GetAdaptivePrecision());
    // Only the one masked flag came across; the source's 4 and its uncompressed streams did not.
    EXPECT_EQ(target->GetVersion(), Version(7));
    EXPECT_TRUE(target->GetCompressStreams());

    target->CopyFrom(source.Get(), 0x7F);
    EXPECT_EQ(target->GetVersion(), Version(4));
    EXPECT_FALSE(target->GetCompressStreams());
    EXPECT_FALSE(target->GetUseObjectStreams());
    EXPECT_FALSE(target->GetUseXrefStream());
    EXPECT_TRUE(target->GetLinearize());
    // Never copied.
    EXPECT_EQ(target->GetLayoutLevel(), 3);
    EXPECT_EQ(target->GetLineLength(), 120);
    EXPECT_EQ(target->GetPdfAMode(), 0);

    target->CopyFrom(nullptr, 0x7F);
    // A null source raises no error and leaves the version at the copied 4 rather than the default
    // 7.
    EXPECT_EQ(target->GetVersion(), Version(4));
}

TEST(CPdfSavingParamsImpl, CopyingTheEncryptionClonesTheFileParameters)
{
    Tsl::CPtr<IPdfSavingParams> source = MakeParams();
    TPdfEncryptionRequest request;
    request.Method = Quillon::PdfEncryptionAes128;
    request.UserPassword = u"user";
    source->SetEncryption(request);
    Tsl::CPtr<Quillon::IPdfFileEncryptionParams> fileParams =
        Tsl::CreateObject<Quillon::IPdfFileEncryptionParams>(Quillon::PdfFileEncryptionParamsClassName);
    fileParams->GetSettings().R = 4;
    source->SetFileEncryptionParams(fileParams.Get());

    Tsl::CPtr<IPdfSavingParams> target = MakeParams();
    target->CopyFrom(source.Get(), IPdfSavingParams::CopyEncryption);
    EXPECT_EQ(target->GetEncryption().Method, Quillon::PdfEncryptionAes128);
    EXPECT_EQ(target->GetEncryption().UserPassword, Tsl::CUnicodeString(u"user"));
    ASSERT_TRUE(target->GetFileEncryptionParams());
    // Equal settings in a different object: a shared one would let later changes through one set
    // of parameters show in the other.
    EXPECT_NE(target->GetFileEncryptionParams().Get(), fileParams.Get());
    EXPECT_EQ(target->GetFileEncryptionParams()->GetSettings().R, 4);

    // A source without file parameters clears the target's.
    target->CopyFrom(MakeParams().Get(), IPdfSavingParams::CopyEncryption);
    EXPECT_FALSE(target->GetFileEncryptionParams());
    EXPECT_EQ(target->GetEncryption().Method, Quillon::PdfEncryptionNone);
}

TEST(CPdfParsingParamsImpl, MadeByNameEveryOptionIsOn)
{
    auto params = Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    EXPECT_TRUE(params->GetKeepEncryptionParams());
    EXPECT_TRUE(params->GetSecondOption());
    EXPECT_TRUE(params->GetAllowRepair());
    params->SetAllowRepair(false);
    params->SetSecondOption(false);
    EXPECT_FALSE(params->GetAllowRepair());
    EXPECT_FALSE(params->GetSecondOption());
    // Turning two options off leaves the third on, so the flags are independent of each other.
    EXPECT_TRUE(params->GetKeepEncryptionParams());
}

} // namespace
