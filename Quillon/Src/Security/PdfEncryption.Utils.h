// The algorithms of the standard security handler that reading and writing
// share: password preparation, the key derivations of revisions 2 to 4, the
// password hash of revision 6, and the set-up of a new handler for a save.
#pragma once

#include "Quillon/Encryption.h"
#include "Quillon/Export.h"
#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Quillon {

using CEncryptionBytes = TPdfEncryptionSettings::CBytes;
using CByteSpan = std::span<const std::uint8_t>;

// The 32 bytes with which passwords of revisions 2 to 4 are padded, and the
// plain text of their U value.
constexpr std::size_t PasswordPaddingSize = 32;
extern const std::uint8_t PasswordPadding[PasswordPaddingSize];
// Passwords of revisions 5 and 6 count with their first 127 UTF-8 bytes.
constexpr std::size_t MaxUtf8PasswordBytes = 127;
// RC4 file keys of revisions 2 to 4 are 40 to 128 bits long: the set-up of a
// save and the reader share the bound. Revisions 5 and 6 have a 32-byte key.
constexpr std::size_t MinRc4FileKeySize = 5;
constexpr std::size_t MaxRc4FileKeySize = 16;
constexpr std::size_t Aes256KeySize = 32;
constexpr bool IsRc4FileKeyLength(std::int32_t length) noexcept
{
    return length >= static_cast<std::int32_t>(MinRc4FileKeySize) &&
           length <= static_cast<std::int32_t>(MaxRc4FileKeySize);
}

// Sizes of the revision 6 hash's inputs and result.
constexpr std::size_t Revision6SaltSize = 8;
constexpr std::size_t Revision6UserDataSize = 48; // the U value, for the owner's hashes
constexpr std::size_t Revision6HashSize = 32;

// Revisions 5 and 6: U and O are a 32-byte hash, an 8-byte validation salt and
// an 8-byte key salt.
constexpr std::size_t SaltedHashSize = 32;
constexpr std::size_t ValidationSaltOffset = SaltedHashSize;
constexpr std::size_t KeySaltOffset = ValidationSaltOffset + Revision6SaltSize;
constexpr std::size_t SaltedValueSize = KeySaltOffset + Revision6SaltSize;

inline CByteSpan AsSpan(const CEncryptionBytes& bytes) noexcept
{
    return CByteSpan(bytes.GetData(), bytes.GetSize());
}
inline CByteSpan AsSpan(const Tsl::CString& bytes) noexcept
{
    return CByteSpan(bytes.GetBytes(), bytes.GetLength());
}
inline void Assign(CEncryptionBytes& target, CByteSpan bytes)
{
    target.RemoveAll();
    target.Append(bytes.data(), bytes.size());
}

// A password of revisions 2 to 4 in its padded form: its first 32 bytes,
// followed by as much of the padding as is missing.
void PadPassword(CByteSpan password, std::uint8_t (&padded)[PasswordPaddingSize]) noexcept;
// A password of revisions 5 and 6: UTF-8, cut to at most 127 bytes.
Tsl::CString PasswordToUtf8(const Tsl::CUnicodeString& password);
// A password of revisions 2 to 4 as a save writes it: PDFDocEncoding, the
// standard's encoding for these revisions, when it holds every character;
// else (Cyrillic, Greek, CJK, ...) its UTF-8 bytes, which other tools take
// as the bytes of the password, so that no character is lost to a "?".
QUILLON_API Tsl::CString PasswordToPdfDocBytes(const Tsl::CUnicodeString& password);
// The bytes with which a password of revisions 2 to 4 may have been written,
// in the order a check tries them: the form above, then code page 1252 (what
// this library wrote before), the code page of the user's language and the
// UTF-8 bytes. Each form appears once; conversions that would lose a
// character are left out. The caller wipes the forms.
QUILLON_API void GetPasswordByteForms(const Tsl::CUnicodeString& password, std::vector<Tsl::CString>& forms);
// Wipes and empties the forms.
void WipePasswordByteForms(std::vector<Tsl::CString>& forms) noexcept;

// RC4 with a fresh cipher object, in place.
void Rc4(CByteSpan key, std::uint8_t* data, std::size_t length);
// The 19 further passes of revisions 3 and 4, pass i keyed with every key
// byte XOR i: i = 1 to 19 when encrypting, 19 down to 1 when decrypting.
void Rc4ExtraPasses(CByteSpan key, std::uint8_t* data, std::size_t length, bool decrypt);
// AES-256 of whole blocks with a zero vector and no padding, in place (the
// wrapping of the file key in UE, OE and Perms).
void Aes256NoPadding(CByteSpan key, std::vector<std::uint8_t>& data, bool decrypt);

// Revisions 2 to 4: the file key from the padded user password (32 bytes,
// or the bytes that decrypting O gave), the settings' O, P, R and key length,
// the first ID string and the metadata flag. Internal error for R 2 with a
// key length other than 5 and for a length above 16.
void ComputeRc4FileKey(CByteSpan paddedPassword, const TPdfEncryptionSettings& settings, CByteSpan firstIdString,
                       bool encryptMetadata, CEncryptionBytes& fileKey);
// Revisions 2 to 4: the RC4 key that encrypts the padded user password into O.
void ComputeOwnerKey(const std::uint8_t (&paddedOwnerPassword)[PasswordPaddingSize], std::int32_t revision,
                     std::int32_t keyLength, CEncryptionBytes& ownerKey);
// Revisions 2 to 4: the 32-byte U value of a file key.
void ComputeRc4UValue(CByteSpan fileKey, std::int32_t revision, CByteSpan firstIdString,
                      std::uint8_t (&u)[PasswordPaddingSize]);

// The password hash of revision 6 (ISO 32000-2, Algorithm 2.B): the hashes
// stored in U and O and the keys that wrap the file key into UE and OE.
// `password` is UTF-8, already cut to at most 127 bytes; `salt` is 8 bytes
// and `userData` empty or 48 bytes, else internal error. SHA-2 and AES come
// from the registered cipher and digest services.
QUILLON_API void ComputeRevision6Hash(CByteSpan password, CByteSpan salt, CByteSpan userData,
                                      std::uint8_t (&result)[Revision6HashSize]);

// A new record for a save with the request's standard security handler:
// V, R and the key length from the method, the values of the revision, and
// the file key (drawn for revision 6, derived for the others). Methods other
// than RC4, AES-128 and AES-256 are internal errors.
QUILLON_API TPdfEncryptionSettings SetUpStandardSecurityHandler(const TPdfEncryptionRequest& request,
                                                                CByteSpan firstIdString);

} // namespace Quillon
