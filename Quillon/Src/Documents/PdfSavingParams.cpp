/*
 * Works out the lowest PDF version that a set of saving options needs, and copies chosen options
 * from one parameter object to another. The encryption request gives a starting version, which
 * object streams, cross-reference streams and linearisation can only raise. The result is compared
 * with the chosen version but never written into it, so a caller has to ask whether the version
 * suffices.
 */
#include "Documents/PdfSavingParams.h"

#include <algorithm>

namespace Quillon {

namespace {

// RC4 with a 5-byte key and every permission of revision 3 granted is
// revision 2, which PDF 1.1 readers know.
constexpr std::int32_t Revision2KeyLength = 5;
constexpr std::int32_t Revision3PermissionBits = 0xF00;

// The enumeration's values rise with the version, so std::max and >= can compare versions
// directly.
constexpr TPdfVersion Version10 = static_cast<TPdfVersion>(0);
constexpr TPdfVersion Version11 = static_cast<TPdfVersion>(1);
constexpr TPdfVersion Version14 = static_cast<TPdfVersion>(4);
constexpr TPdfVersion Version15 = static_cast<TPdfVersion>(5);
constexpr TPdfVersion Version16 = static_cast<TPdfVersion>(6);
constexpr TPdfVersion Version17 = static_cast<TPdfVersion>(7);
// Object streams and cross-reference streams came with PDF 1.5, linearised
// files with PDF 1.2.
constexpr TPdfVersion ObjectStreamsVersion = Version15;
constexpr TPdfVersion LinearizedVersion = static_cast<TPdfVersion>(2);

} // namespace

TPdfVersion GetMinimumVersionOfEncryption(const TPdfEncryptionRequest& request)
{
    switch (request.Method) {
    case PdfEncryptionNone:
    case PdfEncryptionKeep:
        return Version10;
    case PdfEncryptionAes128:
        return Version16;
    case PdfEncryptionAes256:
        return Version17;
    case PdfEncryptionRc4:
        // Without the classic handler the handler has an RC4 crypt filter (V 4).
        if (!request.ClassicHandler)
            return Version15;
        if (request.KeyLength != Revision2KeyLength)
            return Version14;
        // All four bits, 0x100 to 0x800, must be set: with a 5-byte key, P & 0xF00 == 0xF00 gives
        // 1.1, while 0xE00 gives 1.4.
        return (request.P & Revision3PermissionBits) == Revision3PermissionBits ? Version11 : Version14;
    default:
        TSL_INTERNAL_ERROR();
    }
}

// Options whose bit is not in the mask keep their values here, as do those with no bit below, such
// as the PDF/A mode and the line length.
void CPdfSavingParamsImpl::CopyFrom(const IPdfSavingParams* other, std::uint32_t mask)
{
    if (!other || mask == 0)
        return;
    if (mask & CopyVersion)
        m_version = other->GetVersion();
    if (mask & CopyEncryption) {
        m_encryption = other->GetEncryption();
        const Tsl::CPtr<IPdfFileEncryptionParams> params = other->GetFileEncryptionParams();
        // A clone keeps the two objects' encryption parameters apart; a source without any clears
        // those held here.
        m_fileEncryptionParams = params ? params->Clone() : nullptr;
    }
    if (mask & CopyCompressStreams)
        m_compressStreams = other->GetCompressStreams();
    if (mask & CopyObjectStreams)
        m_useObjectStreams = other->GetUseObjectStreams();
    if (mask & CopyXrefStream)
        m_useXrefStream = other->GetUseXrefStream();
    if (mask & CopyLinearize)
        m_linearize = other->GetLinearize();
    if (mask & CopyAdaptivePrecision)
        m_adaptivePrecision = other->GetAdaptivePrecision();
}

bool CPdfSavingParamsImpl::IsVersionSufficient() const
{
    return m_version >= GetMinimumVersion();
}

TPdfVersion CPdfSavingParamsImpl::GetMinimumVersion() const
{
    // For example, AES-128 with object streams stays at 1.6, while classic 5-byte RC4 with full
    // permissions, no such streams and linearisation rises from 1.1 to 1.2.
    TPdfVersion minimum = GetMinimumVersionOfEncryption(m_encryption);
    if (m_useObjectStreams || m_useXrefStream)
        minimum = std::max(minimum, ObjectStreamsVersion);
    if (m_linearize)
        minimum = std::max(minimum, LinearizedVersion);
    return minimum;
}

std::int32_t CPdfSavingParamsImpl::SetLineLength(std::int32_t length)
{
    if (length < MinLineLength)
        TSL_INTERNAL_ERROR();
    return m_lineLength = length;
}

void RegisterSavingParamsClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfSavingParamsImpl>(PdfSavingParamsClassName, type);
}

} // namespace Quillon
