/*
 * Checks the bytes and the N entry that the ICC profile creator writes into a stream object, for
 * its built-in profiles and for one handed to it. IccTest::Open reads the written profile back,
 * and its header fields are compared with Little CMS constants. BuiltinBytes also supplies valid
 * profiles to later tests, which hand them in as custom ones or damage them. The kind, and for
 * kind 0 the profile too, has to be set before writing.
 */
#include "ErrorTestSupport.h"
#include "IccTestSupport.h"
#include "MetadataTestSupport.h"
#include "Metadata/ICCProfileCreatorImpl.h"

#include <gtest/gtest.h>

namespace {

using Quillon::IICCProfileCreator;

Tsl::CPtr<IICCProfileCreator> NewCreator()
{
    return Tsl::CreateObject<IICCProfileCreator>(Quillon::ICCProfileCreatorClassName);
}

std::int64_t N(const MetadataTest::TStreamObject& stream)
{
    // -100 is no component count, so an N that was not read cannot pass for one.
    std::int64_t n = -100;
    stream.item->GetInteger("N", n);
    return n;
}

std::string BuiltinBytes(std::int32_t kind)
{
    MetadataTest::TStreamObject stream;
    Tsl::CPtr<IICCProfileCreator> creator = NewCreator();
    creator->SetProfileKind(kind);
    creator->WriteProfile(stream.item.Get());
    return stream.Data();
}

TEST(CIICCProfileCreatorImpl, WritesTheBuiltInProfilesWithTheirComponents)
{
    const struct {
        std::int32_t kind;
        cmsProfileClassSignature deviceClass;
        cmsColorSpaceSignature colourSpace;
        cmsColorSpaceSignature connectionSpace;
        int components;
        double version;
    } cases[] = {{1, cmsSigDisplayClass, cmsSigRgbData, cmsSigXYZData, 3, 2.1},
                 {2, cmsSigDisplayClass, cmsSigGrayData, cmsSigXYZData, 1, 2.2},
                 {3, cmsSigOutputClass, cmsSigCmykData, cmsSigLabData, 4, 2.2}};
    for (const auto& c : cases) {
        MetadataTest::TStreamObject stream;
        Tsl::CPtr<IICCProfileCreator> creator = NewCreator();
        creator->SetProfileKind(c.kind);
        creator->WriteProfile(stream.item.Get());
        const IccTest::TOpened profile = IccTest::Open(stream.Data());
        ASSERT_TRUE(profile.opens) << c.kind;
        EXPECT_EQ(profile.deviceClass, c.deviceClass);
        EXPECT_EQ(profile.colourSpace, c.colourSpace);
        EXPECT_EQ(profile.connectionSpace, c.connectionSpace);
        EXPECT_EQ(profile.components, c.components);
        EXPECT_NEAR(profile.version, c.version, 1e-6);
        EXPECT_EQ(N(stream), c.components);
        // Written again, the stream holds the same bytes, not twice as many.
        const std::string first = stream.Data();
        creator->WriteProfile(stream.item.Get());
        EXPECT_EQ(stream.Data(), first);
    }
    // The same bytes on every build and run.
    EXPECT_EQ(BuiltinBytes(2), BuiltinBytes(2));
}

TEST(CIICCProfileCreatorImpl, WritesACustomProfileExactly)
{
    // The built-in gray profile serves as the custom one: it is a valid profile with one
    // component, and its bytes are known for the comparison at the end.
    const std::string gray = BuiltinBytes(2);
    const std::vector<unsigned char> bytes(gray.begin(), gray.end());
    Tsl::CPtr<IICCProfileCreator> creator = NewCreator();
    std::vector<unsigned char> out;
    std::int32_t components = 0;
    // A built-in kind does not count as a custom profile: GetProfile returns false until
    // SetProfile has been given one.
    creator->SetProfileKind(1);
    EXPECT_FALSE(creator->GetProfile(out, components));
    creator->SetProfile(bytes, 1);
    ASSERT_TRUE(creator->GetProfile(out, components));
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(components, 1);
    // Kind 0 selects the custom profile, so the gray bytes are written and not the RGB ones of
    // kind 1.
    creator->SetProfileKind(0);
    MetadataTest::TStreamObject stream;
    creator->WriteProfile(stream.item.Get());
    EXPECT_EQ(stream.Data(), gray);
    EXPECT_EQ(N(stream), 1);
}

// A profile that is no ICC profile, or whose colour space has another
// number of components, is refused and the creator keeps what it had.
TEST(CIICCProfileCreatorImpl, RefusesWhatIsNoMatchingProfile)
{
    const std::string rgb = BuiltinBytes(1);
    std::vector<unsigned char> good(rgb.begin(), rgb.end());
    std::vector<unsigned char> badSignature = good;
    // Offset 36 of an ICC header starts the signature 'acsp'; one changed letter is enough for
    // refusal.
    badSignature[36] = 'x';
    // 200 bytes keep the 128-byte header whole, but the size it states no longer fits the data;
    // the extra byte in longer breaks the same match from the other side.
    std::vector<unsigned char> cut(good.begin(), good.begin() + 200);
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    Tsl::CPtr<IICCProfileCreator> creator = NewCreator();
    creator->SetProfile(good, 3);
    for (const std::vector<unsigned char>& bad : {std::vector<unsigned char>(), std::vector<unsigned char>(128, 0),
                                                  badSignature, cut, longer}) {
        ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] { creator->SetProfile(bad, 3); });
    }
    // The profile itself is valid here, but its RGB colour space has 3 components, not 4.
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] { creator->SetProfile(good, 4); });
    std::vector<unsigned char> out;
    std::int32_t components = 0;
    ASSERT_TRUE(creator->GetProfile(out, components));
    EXPECT_EQ(out, good);
    EXPECT_EQ(components, 3);
}

TEST(CIICCProfileCreatorImpl, RefusesAKindItCannotWriteBeforeTouchingTheStream)
{
    MetadataTest::TStreamObject stream;
    stream.object->CreateEmptyStream()->Write("kept", 4);
    Tsl::CPtr<IICCProfileCreator> creator = NewCreator();
    // Three settings that cannot be written: no kind chosen, kind 4, and kind 0 with no profile
    // handed in. The data and the absent N checked at the end show that none of them changed the
    // stream.
    ErrorTest::ExpectInternalError([&] { creator->WriteProfile(stream.item.Get()); });
    creator->SetProfileKind(4);
    ErrorTest::ExpectInternalError([&] { creator->WriteProfile(stream.item.Get()); });
    creator->SetProfileKind(0);
    ErrorTest::ExpectInternalError([&] { creator->WriteProfile(stream.item.Get()); });
    EXPECT_EQ(stream.Data(), "kept");
    EXPECT_FALSE(stream.item->HasKey("N"));
}

} // namespace
