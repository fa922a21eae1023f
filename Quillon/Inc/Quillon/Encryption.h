// The public types of the standard security handler: the encryption request
// of a save, the record of a document's security handler, and the counted
// object that carries such a record between parameter objects.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>

namespace Quillon {

// The method of an encryption request.
enum TPdfEncryptionMethod : std::int32_t {
    PdfEncryptionNone = 0,
    PdfEncryptionKeep = 1, // the encryption of the document as it was read
    PdfEncryptionRc4 = 2,
    PdfEncryptionAes128 = 3,
    PdfEncryptionAes256 = 4,
};

// How a save is to be encrypted. The passwords are wiped when the record goes.
struct QUILLON_API TPdfEncryptionRequest {
    std::int32_t Method = PdfEncryptionNone;
    std::int32_t KeyLength = 5; // RC4 key length in bytes; AES lengths follow the method
    Tsl::CUnicodeString UserPassword;
    Tsl::CUnicodeString OwnerPassword; // empty: the user password takes its place
    std::int32_t P = -4;               // permission bits
    // Whether metadata streams are encrypted too. Only a handler with crypt
    // filters (AES, or RC4 without the classic handler) can leave them clear.
    bool EncryptMetadata = true;
    // RC4 only: the classic handler without crypt filters (V 1 for a 5-byte
    // key, else V 2), which PDF 1.1 to 1.4 readers know; false gives an RC4
    // crypt filter (V 4), which needs a 16-byte key. A request with only its
    // method set encrypts with the classic handler and a 40-bit key.
    bool ClassicHandler = true;

    TPdfEncryptionRequest() = default;
    TPdfEncryptionRequest(const TPdfEncryptionRequest&) = default;
    TPdfEncryptionRequest& operator=(const TPdfEncryptionRequest& other);
    ~TPdfEncryptionRequest();
};

// Everything the standard security handler of one document knows: the
// values of the encryption dictionary and, once known, the file key. Byte
// arrays keep up to 32 bytes without a block of their own. The file key is
// wiped when the record goes or is assigned over.
struct QUILLON_API TPdfEncryptionSettings {
    static constexpr std::size_t InlineBytes = 32;
    using CBytes = Tsl::CFastArray<std::uint8_t, InlineBytes>;

    bool Aes = false; // the crypt filter method is AESV2 or AESV3, else RC4
    std::int32_t V = 1;
    std::int32_t KeyLength = 5; // file key length in bytes (Length / 8)
    std::int32_t R = 2;
    std::int32_t P = -4;
    CBytes O;     // 32 bytes, 48 for revisions 5 and 6
    CBytes U;     // 32 or 48 bytes
    CBytes Perms; // 16 bytes
    bool EncryptMetadata = true;
    CBytes FileKey;
    CBytes FirstIdString; // the first string of the file's ID
    CBytes OE;            // 32 bytes
    CBytes UE;            // 32 bytes
    // A crypt filter of the identity leaves the streams (StmF) or the
    // strings (StrF) of a file as they are; the other kind stays encrypted.
    bool EncryptStreams = true;
    bool EncryptStrings = true;
    // The crypt filter of embedded file streams (EFF, StmF's when absent):
    // a handler may leave streams and strings in the clear and encrypt only
    // the files it carries.
    bool EncryptEmbeddedFiles = true;
    // The crypt filters of the handler's CF that use its method, by name. A
    // stream whose Crypt filter names one of them is decrypted with the
    // file key; one that names another (but Identity) cannot be read.
    Tsl::CArray<Tsl::CString> CryptFilterNames;

    TPdfEncryptionSettings() = default;
    TPdfEncryptionSettings(const TPdfEncryptionSettings&) = default;
    TPdfEncryptionSettings& operator=(const TPdfEncryptionSettings& other);
    ~TPdfEncryptionSettings();
};

// Registered class name of the counted settings holder.
inline constexpr char16_t PdfFileEncryptionParamsClassName[] = u"Quillon.PdfFileEncryptionParams";

// A counted holder of one settings record; made by name it holds the defaults.
class IPdfFileEncryptionParams : public virtual Tsl::IObject {
public:
    // A new holder with a copy of the record.
    virtual Tsl::CPtr<IPdfFileEncryptionParams> Clone() const = 0;
    // The record itself, for reading and changing.
    virtual TPdfEncryptionSettings& GetSettings() = 0;
    virtual void SetSettings(const TPdfEncryptionSettings& settings) = 0;

protected:
    ~IPdfFileEncryptionParams() override = default;
};

} // namespace Quillon
