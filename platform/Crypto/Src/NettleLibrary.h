// nettle, loaded when a cipher, a hash or a keystream first needs it: a host
// that reads files without encryption never maps it.
#pragma once

#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/chacha.h>
#include <nettle/sha2.h>

namespace PdfCrypto {

// The nettle functions the cipher services call.
struct CNettle {
    decltype(&::nettle_aes128_set_encrypt_key) Aes128SetEncryptKey;
    decltype(&::nettle_aes128_invert_key) Aes128InvertKey;
    decltype(&::nettle_aes128_encrypt) Aes128Encrypt;
    decltype(&::nettle_aes128_decrypt) Aes128Decrypt;
    decltype(&::nettle_aes256_set_encrypt_key) Aes256SetEncryptKey;
    decltype(&::nettle_aes256_invert_key) Aes256InvertKey;
    decltype(&::nettle_aes256_encrypt) Aes256Encrypt;
    decltype(&::nettle_aes256_decrypt) Aes256Decrypt;
    decltype(&::nettle_cbc_encrypt) CbcEncrypt;
    decltype(&::nettle_cbc_decrypt) CbcDecrypt;
    decltype(&::nettle_arcfour_set_key) ArcfourSetKey;
    decltype(&::nettle_arcfour_crypt) ArcfourCrypt;
    decltype(&::nettle_chacha_set_key) ChachaSetKey;
    decltype(&::nettle_chacha_set_nonce) ChachaSetNonce;
    decltype(&::nettle_chacha_set_counter) ChachaSetCounter;
    decltype(&::nettle_chacha_crypt) ChachaCrypt;
    decltype(&::nettle_sha256_init) Sha256Init;
    decltype(&::nettle_sha256_update) Sha256Update;
    decltype(&::nettle_sha256_digest) Sha256Digest;
    decltype(&::nettle_sha384_init) Sha384Init;
    decltype(&::nettle_sha384_digest) Sha384Digest;
    decltype(&::nettle_sha512_init) Sha512Init;
    decltype(&::nettle_sha512_update) Sha512Update;
    decltype(&::nettle_sha512_digest) Sha512Digest;
};

// The functions, the library loaded on the first call, on whichever thread.
// A library that cannot be loaded, or lacks one of them, is an internal error
// (the build linked against it, so the installation is broken).
const CNettle& Nettle();

} // namespace PdfCrypto
