/*
 * Tests the two stages that put an encryptor into a stream chain. A creator is given the
 * encryptor; its CreateStream reads the whole source and has the encryptor transform it once, and
 * the resulting stage serves Read, Skip and Reset from that result. A counting encryptor makes the
 * number of calls visible, and the real CPdfObjEncryptor shows what an empty source turns into.
 */
#include "CryptoTestSupport.h"
#include "Streams/CryptDecoder.h"
#include "Streams/CryptEncoder.h"
#include "Security/PdfObjEncryptor.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace CryptoTest;
using Quillon::CCryptDecoderCreator;
using Quillon::CCryptEncoderCreator;

// Counts its calls, and turns every byte around (x -> 255 - x) so that the
// stage's output shows that it ran.
class CCountingEncryptor : public Quillon::IPdfEncryptor {
public:
    void SetObject(std::int32_t, std::int32_t) override {}
    void Encrypt(Quillon::CByteArray& data) override { Flip(data, m_encrypts); }
    void Decrypt(Quillon::CByteArray& data) override { Flip(data, m_decrypts); }

    int m_encrypts = 0;
    int m_decrypts = 0;

private:
    // 255 - x undoes itself, so one routine serves both directions; the counter passed in tells
    // them apart.
    static void Flip(Quillon::CByteArray& data, int& calls)
    {
        ++calls;
        for (auto& byte : data)
            byte = static_cast<Quillon::BYTE>(255 - byte);
    }
};

Bytes Flipped(Bytes bytes)
{
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(255 - byte);
    return bytes;
}

TEST(CryptStage, ReadsTheWholeSourceAndCallsTheEncryptorOnce)
{
    Bytes data(200000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    auto encryptor = Tsl::MakeObject<CCountingEncryptor>();
    // A source that delivers less than asked before its end still gives all.
    CCryptDecoderCreator decoders(encryptor.Get());
    auto decoder = decoders.CreateStream(StreamTest::MakeSource(data, 1000).Get());
    // Already 1 before the first Read: the data is decrypted while the stage is created.
    EXPECT_EQ(encryptor->m_decrypts, 1);
    EXPECT_EQ(StreamTest::ReadAll(*decoder, 4096), Flipped(data));

    CCryptEncoderCreator encoders(encryptor.Get());
    auto encoder = encoders.CreateStream(StreamTest::MakeSource(data).Get());
    EXPECT_EQ(encryptor->m_encrypts, 1);
    EXPECT_EQ(StreamTest::ReadAll(*encoder), Flipped(data));
    EXPECT_EQ(encryptor->m_decrypts, 1);
}

TEST(CryptStage, ResetReplaysAndSkipPassesOver)
{
    auto encryptor = Tsl::MakeObject<CCountingEncryptor>();
    // The creator is a temporary and gone after this line, so the stage must work without it.
    auto stage = CCryptDecoderCreator(encryptor.Get()).CreateStream(StreamTest::MakeSource(FromText("abcdef")).Get());
    unsigned char buffer[8] = {};
    EXPECT_EQ(stage->Skip(2), 2);
    EXPECT_EQ(stage->Read(buffer, 3), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), Flipped(FromText("cde")));
    // Of the six bytes, 2 were skipped and 3 read, so only f is left to pass over.
    EXPECT_EQ(stage->Skip(10), 1);
    EXPECT_EQ(stage->Read(buffer, 8), 0);
    stage->Reset();
    EXPECT_EQ(stage->Read(buffer, 8), 6);
    EXPECT_EQ(Bytes(buffer, buffer + 6), Flipped(FromText("abcdef")));
    EXPECT_TRUE(stage->Name().IsEmpty());
    // Reset replayed the stored result; a second decryption would raise the count to 2.
    EXPECT_EQ(encryptor->m_decrypts, 1);

    ExpectInternalError([&] { stage->Read(nullptr, 1); });
    ExpectInternalError([&] { stage->Read(buffer, -1); });
    ExpectInternalError([&] { stage->Skip(-1); });
}

TEST(CryptStage, AnEmptySourceStillPassesThroughTheEncryptor)
{
    const Bytes key = FromHex("474258b004f2ce0017adeb6e79574357");
    for (bool aes : {false, true}) {
        auto encryptor = Tsl::MakeObject<Quillon::CPdfObjEncryptor>(key, aes, 4);
        // Must come before CreateStream, which already encrypts and needs the object's key by
        // then.
        encryptor->SetObject(3, 0);
        auto encoder = CCryptEncoderCreator(encryptor.Get()).CreateStream(StreamTest::MakeSource({}).Get());
        // AES turns no text into a vector and a full block of padding, 16 + 16 bytes, so an empty
        // source must not bypass the encryptor; RC4 gives nothing.
        EXPECT_EQ(StreamTest::ReadAll(*encoder).size(), aes ? 32u : 0u);
    }
}

TEST(CryptStage, NullEncryptorsAndSourcesAreInternalErrors)
{
    ExpectInternalError([] { CCryptDecoderCreator creator(nullptr); });
    ExpectInternalError([] { CCryptEncoderCreator creator(nullptr); });
    auto encryptor = Tsl::MakeObject<CCountingEncryptor>();
    ExpectInternalError([&] { CCryptEncoderCreator(encryptor.Get()).CreateStream(nullptr); });
    ExpectInternalError([&] { CCryptDecoderCreator(encryptor.Get()).CreateStream(nullptr); });
}

} // namespace
