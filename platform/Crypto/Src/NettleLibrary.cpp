/*
 * Fills a table of nettle's functions by symbol name and hands it to the module's ciphers and
 * digests through Nettle(). The base library's loader receives the file name and FindAll; a null
 * table from it becomes an internal error, so callers use the returned reference without a check.
 */
#include "NettleLibrary.h"

#include "Tsl/Object.h"
#include "Tsl/SystemLibrary.h"

namespace PdfCrypto {
namespace {

// The library's file name as the build linked it, found as the loader finds
// the libraries a program needs.
constexpr const char* NettleLibraryFile = CRYPTO_NETTLE_LIBRARY_FILE;

// Stops at the first name that is not found, which leaves the remaining pointers unset, so the
// table is usable only when this returns true. A function added to CNettle needs its lookup here
// as well. SHA-384 has no update entry because it takes its data through SHA-512's.
bool FindAll(void* library, CNettle& f)
{
    const Tsl::CFunctionFinder find(library);
    return find("nettle_aes128_set_encrypt_key", f.Aes128SetEncryptKey) &&
           find("nettle_aes128_invert_key", f.Aes128InvertKey) && find("nettle_aes128_encrypt", f.Aes128Encrypt) &&
           find("nettle_aes128_decrypt", f.Aes128Decrypt) &&
           find("nettle_aes256_set_encrypt_key", f.Aes256SetEncryptKey) &&
           find("nettle_aes256_invert_key", f.Aes256InvertKey) && find("nettle_aes256_encrypt", f.Aes256Encrypt) &&
           find("nettle_aes256_decrypt", f.Aes256Decrypt) && find("nettle_cbc_encrypt", f.CbcEncrypt) &&
           find("nettle_cbc_decrypt", f.CbcDecrypt) && find("nettle_arcfour_set_key", f.ArcfourSetKey) &&
           find("nettle_arcfour_crypt", f.ArcfourCrypt) && find("nettle_chacha_set_key", f.ChachaSetKey) &&
           find("nettle_chacha_set_nonce", f.ChachaSetNonce) && find("nettle_chacha_set_counter", f.ChachaSetCounter) &&
           find("nettle_chacha_crypt", f.ChachaCrypt) && find("nettle_sha256_init", f.Sha256Init) &&
           find("nettle_sha256_update", f.Sha256Update) && find("nettle_sha256_digest", f.Sha256Digest) &&
           find("nettle_sha384_init", f.Sha384Init) && find("nettle_sha384_digest", f.Sha384Digest) &&
           find("nettle_sha512_init", f.Sha512Init) && find("nettle_sha512_update", f.Sha512Update) &&
           find("nettle_sha512_digest", f.Sha512Digest);
}

} // namespace

const CNettle& Nettle()
{
    const CNettle* functions = Tsl::LoadSystemFunctions<CNettle>(NettleLibraryFile, FindAll);
    TSL_CHECK_INTERNAL(functions != nullptr);
    return *functions;
}

} // namespace PdfCrypto
