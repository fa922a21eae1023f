// Password checks of the standard security handler, revisions 2 to 6.
#pragma once

#include "Security/PdfEncryption.Utils.h"
#include "Quillon/Encryption.h"
#include "Quillon/Export.h"
#include "Tsl/String.h"

#include <cstdint>
#include <vector>

namespace Quillon {

// Decides whether a password opens an encrypted file, as its owner or as its
// user password, and derives the file key. It works on a copy of the
// document's settings record and the first string of the file's ID; it lives
// for one authentication. A wrong password is a false result, never an error.
class QUILLON_API CPdfDecryptor {
public:
    CPdfDecryptor(const TPdfEncryptionSettings& settings, CByteSpan firstIdString);
    CPdfDecryptor(const CPdfDecryptor&) = delete;
    CPdfDecryptor& operator=(const CPdfDecryptor&) = delete;
    ~CPdfDecryptor();

    // True when the text is the owner password; the file key is then set.
    bool CheckOwnerPassword(const Tsl::CUnicodeString& password);
    // True when the text is the user password; the file key is then set.
    bool CheckUserPassword(const Tsl::CUnicodeString& password);
    // The settings with the derived file key and the metadata flag in force.
    void GetFileKey(TPdfEncryptionSettings& target) const;

private:
    // Revisions above 6 are not known; below 2 is an internal error.
    bool IsKnownRevision() const;
    // Revisions 2 to 4: the checks of one byte form of the password.
    bool CheckRc4OwnerBytes(CByteSpan password);
    bool CheckRc4UserBytes(CByteSpan password);
    // Revisions 2 to 4: true when one of the password's byte forms passes the check.
    bool CheckEachByteForm(const Tsl::CUnicodeString& password, bool owner);
    // Revisions 5 and 6.
    bool CheckSha2Password(const Tsl::CUnicodeString& password, bool owner);
    // Revisions 2 to 4: the user check on 32 padded bytes, or on the bytes
    // that decrypting O gave.
    bool CheckRc4UserPassword(CByteSpan paddedPassword);
    bool CheckRc4UserPasswordOnce(CByteSpan paddedPassword);
    bool CheckRevision5(const Tsl::CString& password, bool owner);
    bool CheckRevision6(const Tsl::CString& password, bool owner);
    // The file key wrapped in UE or OE, unwrapped with the key.
    void UnwrapFileKey(CByteSpan key, const CEncryptionBytes& wrapped);

    TPdfEncryptionSettings m_settings;
    CEncryptionBytes m_firstIdString;
    CEncryptionBytes m_fileKey;
    bool m_encryptMetadata;
};

} // namespace Quillon
