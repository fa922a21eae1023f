// The special members of the security handler's records: secrets are wiped
// before their storage is given back or written over.
#include "PdfCrypto/SecureWipe.h"
#include "Quillon/Encryption.h"

namespace Quillon {

// Copies field by field after wiping the old passwords; a field added to the record must be added
// here too, or the target keeps its old value.
TPdfEncryptionRequest& TPdfEncryptionRequest::operator=(const TPdfEncryptionRequest& other)
{
    // On self-assignment the wipe would destroy the very passwords that are to be copied.
    if (this != &other) {
        PdfCrypto::SecureWipe(UserPassword.Std());
        PdfCrypto::SecureWipe(OwnerPassword.Std());
        Method = other.Method;
        KeyLength = other.KeyLength;
        UserPassword = other.UserPassword;
        OwnerPassword = other.OwnerPassword;
        P = other.P;
        EncryptMetadata = other.EncryptMetadata;
        ClassicHandler = other.ClassicHandler;
    }
    return *this;
}

TPdfEncryptionRequest::~TPdfEncryptionRequest()
{
    // The members are destroyed only after this body has run, so the characters are still there to
    // be overwritten.
    PdfCrypto::SecureWipe(UserPassword.Std());
    PdfCrypto::SecureWipe(OwnerPassword.Std());
}

TPdfEncryptionSettings& TPdfEncryptionSettings::operator=(const TPdfEncryptionSettings& other)
{
    if (this != &other) {
        // The file key is the one field wiped here. This must come before FileKey is assigned
        // below, since that may release or reuse the old storage.
        PdfCrypto::SecureWipeArray(FileKey);
        Aes = other.Aes;
        V = other.V;
        KeyLength = other.KeyLength;
        R = other.R;
        P = other.P;
        O = other.O;
        U = other.U;
        Perms = other.Perms;
        EncryptMetadata = other.EncryptMetadata;
        FileKey = other.FileKey;
        FirstIdString = other.FirstIdString;
        OE = other.OE;
        UE = other.UE;
        EncryptStreams = other.EncryptStreams;
        EncryptStrings = other.EncryptStrings;
        EncryptEmbeddedFiles = other.EncryptEmbeddedFiles;
        CryptFilterNames = other.CryptFilterNames;
    }
    return *this;
}

TPdfEncryptionSettings::~TPdfEncryptionSettings()
{
    PdfCrypto::SecureWipeArray(FileKey);
}

} // namespace Quillon
