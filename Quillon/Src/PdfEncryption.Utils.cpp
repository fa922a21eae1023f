#include "PdfEncryption.Utils.h"

#include "PdfCrypto/IAlgorithmFactory.h"
#include "PdfCrypto/WipeGuard.h"
#include "Tsl/Registry.h"
#include "Varnet/IAesEncryption.h"

#include <cstring>
#include <vector>

namespace Quillon {
namespace {

using CBytes = std::vector<std::uint8_t>;

// Every round runs at least this many times; then the last byte of the
// round's output decides.
constexpr unsigned MinimumRounds = 64;
constexpr unsigned FinalRoundMargin = 32;
// K1 is this many copies of (password, K, user data).
constexpr std::size_t Repetitions = 64;
// AES-128 key and vector are the first two 16-byte halves of K.
constexpr std::size_t RoundKeySize = 16;
constexpr std::size_t RoundIvSize = Varnet::IAesEncryption::BlockSize;
// The next hash is chosen by the first 16 bytes of E, modulo 3.
constexpr std::size_t SelectorBytes = 16;
constexpr int HashChoices = 3;

void Append(CBytes& target, std::span<const std::uint8_t> bytes)
{
    target.insert(target.end(), bytes.begin(), bytes.end());
}

void HashInto(PdfCrypto::IAlgorithmFactory& factory, int identifier,
              std::span<const std::span<const std::uint8_t>> parts, CBytes& hash)
{
    Tsl::CPtr<PdfCrypto::IHashAlgorithm> algorithm = factory.CreateAlgorithm(identifier);
    TSL_CHECK_INTERNAL(algorithm);
    for (auto part : parts)
        algorithm->Update(part.data(), part.size());
    algorithm->GetHash(hash);
}

} // namespace

void ComputeRevision6Hash(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                          std::span<const std::uint8_t> userData, std::uint8_t (&result)[Revision6HashSize])
{
    TSL_CHECK_INTERNAL(salt.size() == Revision6SaltSize);
    TSL_CHECK_INTERNAL(userData.empty() || userData.size() == Revision6UserDataSize);
    Tsl::CPtr<PdfCrypto::IAlgorithmFactory> factory =
        Tsl::CreateObject<PdfCrypto::IAlgorithmFactory>(PdfCrypto::AlgorithmFactoryClassName);
    TSL_CHECK_INTERNAL(factory);

    CBytes k, e;
    PdfCrypto::CWipeGuard wipeK(k), wipeE(e);
    const std::span<const std::uint8_t> first[] = {password, salt, userData};
    HashInto(*factory, PdfCrypto::HAI_SHA256, first, k);

    for (unsigned round = 0; round < MinimumRounds || round < unsigned(e.back()) + FinalRoundMargin; ++round) {
        e.clear();
        e.reserve(RoundIvSize + Repetitions * (password.size() + k.size() + userData.size()));
        for (std::size_t i = 0; i < Repetitions; ++i) {
            Append(e, password);
            Append(e, k);
            Append(e, userData);
        }
        Tsl::CPtr<Varnet::IAesEncryption> aes =
            Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
        TSL_CHECK_INTERNAL(aes);
        aes->SetKey(k.data(), RoundKeySize);
        aes->Encrypt(e, false, true, k.data() + RoundKeySize);
        e.erase(e.begin(), e.begin() + RoundIvSize); // the vector the service put in front

        unsigned sum = 0;
        for (std::size_t i = 0; i < SelectorBytes; ++i)
            sum += e[i];
        const std::span<const std::uint8_t> next[] = {e};
        HashInto(*factory, PdfCrypto::HAI_SHA256 + static_cast<int>(sum % HashChoices), next, k);
    }
    std::memcpy(result, k.data(), Revision6HashSize);
}

} // namespace Quillon
