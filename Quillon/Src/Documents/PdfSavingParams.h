// The options of writing a file. The PDF reader also gives every document it
// fills one of these, marked with how the file was stored.
#pragma once

#include "Quillon/DocumentParams.h"
#include "Quillon/Export.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon {

// Setters store one option each and don't adjust the others, so the order of calls doesn't matter,
// but a combination may need a higher version than the one set. Apart from SetLineLength they take
// values unchecked.
class QUILLON_API CPdfSavingParamsImpl final : public IPdfSavingParams {
public:
    // PDF 1.7.
    static constexpr TPdfVersion DefaultVersion = static_cast<TPdfVersion>(7);
    static constexpr std::int32_t DefaultLayoutLevel = 3;
    static constexpr std::int32_t DefaultLineEnd = 1;
    static constexpr std::int32_t DefaultLineLength = 120;

    CPdfSavingParamsImpl() = default;

    void CopyFrom(const IPdfSavingParams* other, std::uint32_t mask) override;
    // Depends on the current options, so ask again after changing any of them. EnsureOutputIntent
    // asks before it touches the catalog and treats false as an internal error.
    bool IsVersionSufficient() const override;
    TPdfVersion GetMinimumVersion() const override;
    TPdfVersion GetVersion() const override { return m_version; }
    // Accepts a version too low for the other options; IsVersionSufficient is what tells. Like the
    // other setters that return a value, it answers the value now stored.
    TPdfVersion SetVersion(TPdfVersion version) override { return m_version = version; }
    std::int32_t GetPdfAMode() const override { return m_pdfAMode; }
    std::int32_t SetPdfAMode(std::int32_t mode) override { return m_pdfAMode = mode; }
    bool GetPdfEMode() const override { return m_pdfEMode; }
    bool SetPdfEMode(bool mode) override { return m_pdfEMode = mode; }
    // The reference is to the member itself, so a later SetEncryption or a CopyFrom that includes
    // encryption changes what the caller sees through it.
    const TPdfEncryptionRequest& GetEncryption() const override { return m_encryption; }
    void SetEncryption(const TPdfEncryptionRequest& request) override { m_encryption = request; }
    Tsl::CPtr<IPdfFileEncryptionParams> GetFileEncryptionParams() const override { return m_fileEncryptionParams; }
    // Keeps the very object passed, not a clone as CopyFrom does, so later changes to it show here
    // too. Null clears it.
    void SetFileEncryptionParams(IPdfFileEncryptionParams* params) override { m_fileEncryptionParams = params; }
    bool GetCompressStreams() const override { return m_compressStreams; }
    bool SetCompressStreams(bool compress) override { return m_compressStreams = compress; }
    bool GetUseObjectStreams() const override { return m_useObjectStreams; }
    bool SetUseObjectStreams(bool use) override { return m_useObjectStreams = use; }
    bool GetUseXrefStream() const override { return m_useXrefStream; }
    bool SetUseXrefStream(bool use) override { return m_useXrefStream = use; }
    bool GetLinearize() const override { return m_linearize; }
    bool SetLinearize(bool linearize) override { return m_linearize = linearize; }
    std::int32_t GetLayoutLevel() const override { return m_layoutLevel; }
    std::int32_t SetLayoutLevel(std::int32_t level) override { return m_layoutLevel = level; }
    std::int32_t GetLineEnd() const override { return m_lineEnd; }
    std::int32_t SetLineEnd(std::int32_t lineEnd) override { return m_lineEnd = lineEnd; }
    std::int32_t GetLineLength() const override { return m_lineLength; }
    // A length below MinLineLength is an internal error, raised before the stored length changes.
    std::int32_t SetLineLength(std::int32_t length) override;
    bool GetUnloadWrittenObjects() const override { return m_unloadWrittenObjects; }
    bool SetUnloadWrittenObjects(bool unload) override { return m_unloadWrittenObjects = unload; }
    bool GetAdaptivePrecision() const override { return m_adaptivePrecision; }
    bool SetAdaptivePrecision(bool adaptive) override { return m_adaptivePrecision = adaptive; }

private:
    // Private, so that code outside can neither delete an instance nor put one on the stack; its
    // lifetime goes through the interface.
    ~CPdfSavingParamsImpl() override = default;

    // The default is as high as any minimum GetMinimumVersion can give, so a new object is
    // sufficient whatever encryption or streams are then chosen, until the version is lowered.
    TPdfVersion m_version = DefaultVersion;
    // Zero means no PDF/A. Any other value makes EnsureOutputIntent choose the PDF/A intent, and
    // m_pdfEMode is then not looked at.
    std::int32_t m_pdfAMode = 0;
    bool m_pdfEMode = false;
    TPdfEncryptionRequest m_encryption;
    Tsl::CPtr<IPdfFileEncryptionParams> m_fileEncryptionParams;
    bool m_compressStreams = true;
    // Either this or m_useXrefStream alone raises the minimum to 1.5, and both start on. To save
    // as 1.4, both must be switched off; with just one off, the minimum is still 1.5.
    bool m_useObjectStreams = true;
    bool m_useXrefStream = true;
    bool m_linearize = false;
    std::int32_t m_layoutLevel = DefaultLayoutLevel;
    std::int32_t m_lineEnd = DefaultLineEnd;
    std::int32_t m_lineLength = DefaultLineLength;
    bool m_unloadWrittenObjects = false;
    bool m_adaptivePrecision = false;
};

// The lowest version that the encryption request needs. A method outside the
// known ones is an internal error.
QUILLON_API TPdfVersion GetMinimumVersionOfEncryption(const TPdfEncryptionRequest& request);

void RegisterSavingParamsClass(Tsl::CRegistrationType type);

} // namespace Quillon
