// The parameter objects of reading and writing, made by hosts by their
// registered names and handed to the services.
#pragma once

#include "Quillon/Encryption.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

// 0 to 7 for PDF 1.0 to 1.7, 8 for PDF 2.0.
enum TPdfVersion : std::int32_t;

inline constexpr char16_t PdfParsingParamsClassName[] = u"Quillon.PdfParsingParams";
inline constexpr char16_t PdfSavingParamsClassName[] = u"Quillon.PdfSavingParams";

// How a file is read. Every option is on in a new object.
class IPdfParsingParams : public virtual Tsl::IObject {
public:
    // After a full read, the file's security-handler settings are attached to
    // the document's saving parameters.
    virtual bool GetKeepEncryptionParams() const = 0;
    virtual void SetKeepEncryptionParams(bool keep) = 0;
    // Kept and handed back only; nothing in the library reads it.
    virtual bool GetSecondOption() const = 0;
    virtual void SetSecondOption(bool option) = 0;
    // A read that fails on damage rebuilds the object table by scanning the
    // whole file; off, the error reaches the host.
    virtual bool GetAllowRepair() const = 0;
    virtual void SetAllowRepair(bool allow) = 0;

protected:
    ~IPdfParsingParams() override = default;
};

// How a file is written. The setters of plain values return the value stored.
class IPdfSavingParams : public virtual Tsl::IObject {
public:
    // Groups of CopyFrom.
    static constexpr std::uint32_t CopyVersion = 0x01;
    // The encryption request and the file's encryption parameters.
    static constexpr std::uint32_t CopyEncryption = 0x02;
    static constexpr std::uint32_t CopyCompressStreams = 0x04;
    static constexpr std::uint32_t CopyObjectStreams = 0x08;
    static constexpr std::uint32_t CopyXrefStream = 0x10;
    static constexpr std::uint32_t CopyLinearize = 0x20;
    static constexpr std::uint32_t CopyAdaptivePrecision = 0x40;

    // Copies the groups of the mask from the other object; the PDF/A and PDF/E
    // settings, the layout, the line settings and the unload flag are never
    // copied. A null object or an empty mask copies nothing.
    virtual void CopyFrom(const IPdfSavingParams* other, std::uint32_t mask) = 0;
    // The output version is at least GetMinimumVersion.
    virtual bool IsVersionSufficient() const = 0;
    // The lowest output version the encryption request and the layout
    // options need.
    virtual TPdfVersion GetMinimumVersion() const = 0;
    virtual TPdfVersion GetVersion() const = 0;
    virtual TPdfVersion SetVersion(TPdfVersion version) = 0;
    // Non-zero asks for an output intent for PDF/A before the save.
    virtual std::int32_t GetPdfAMode() const = 0;
    virtual std::int32_t SetPdfAMode(std::int32_t mode) = 0;
    // With PDF/A mode 0, asks for an output intent for PDF/E.
    virtual bool GetPdfEMode() const = 0;
    virtual bool SetPdfEMode(bool mode) = 0;
    virtual const TPdfEncryptionRequest& GetEncryption() const = 0;
    virtual void SetEncryption(const TPdfEncryptionRequest& request) = 0;
    // The security-handler settings of the file as it was read, or null.
    virtual Tsl::CPtr<IPdfFileEncryptionParams> GetFileEncryptionParams() const = 0;
    virtual void SetFileEncryptionParams(IPdfFileEncryptionParams* params) = 0;
    // Streams without a Filter are written Flate-compressed.
    virtual bool GetCompressStreams() const = 0;
    virtual bool SetCompressStreams(bool compress) = 0;
    // Objects are packed into object streams.
    virtual bool GetUseObjectStreams() const = 0;
    virtual bool SetUseObjectStreams(bool use) = 0;
    // The file ends with a cross-reference stream instead of a table.
    virtual bool GetUseXrefStream() const = 0;
    virtual bool SetUseXrefStream(bool use) = 0;
    virtual bool GetLinearize() const = 0;
    virtual bool SetLinearize(bool linearize) = 0;
    // Whitespace of the object text, 0 (runs together) to 4 (every array
    // element on a line of its own); the writer refuses other values.
    virtual std::int32_t GetLayoutLevel() const = 0;
    virtual std::int32_t SetLayoutLevel(std::int32_t level) = 0;
    // 0 "\r\n", 1 "\n"; the writer refuses other values.
    virtual std::int32_t GetLineEnd() const = 0;
    virtual std::int32_t SetLineEnd(std::int32_t lineEnd) = 0;
    // Wrap width of the object text; below MinLineLength is an internal error.
    virtual std::int32_t GetLineLength() const = 0;
    virtual std::int32_t SetLineLength(std::int32_t length) = 0;
    // Objects are unloaded as soon as the writer is done with them.
    virtual bool GetUnloadWrittenObjects() const = 0;
    virtual bool SetUnloadWrittenObjects(bool unload) = 0;
    // Reals are written with digits that follow their magnitude instead of nine.
    virtual bool GetAdaptivePrecision() const = 0;
    virtual bool SetAdaptivePrecision(bool adaptive) = 0;

    static constexpr std::int32_t MinLineLength = 80;

protected:
    ~IPdfSavingParams() override = default;
};

} // namespace Quillon
