/*
 * Wraps a CryptoAPI hash object. The constructor acquires a verify-only AES provider and a SHA-256
 * hash, update feeds the hash in pieces, and finish reads the digest once. ok_ becomes true only
 * when both handles exist; any failure clears it, and finish clears it too, so later updates and
 * finishes do nothing.
 */
#include "platform/Sha256.h"

#include <windows.h>
#include <wincrypt.h>

// PROV_RSA_AES is the oldest provider that offers CALG_SHA_256; a verify-only
// context needs no key container and no profile.
Sha256::Sha256()
{
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return;
    HCRYPTHASH hash = 0;
    if (!CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
        CryptReleaseContext(provider, 0);
        return;
    }
    provider_ = reinterpret_cast<void*>(provider);
    state_ = reinterpret_cast<void*>(hash);
    ok_ = true;
}

Sha256::~Sha256()
{
    // The hash is destroyed before the provider it was created from is released.
    if (state_) CryptDestroyHash(reinterpret_cast<HCRYPTHASH>(state_));
    if (provider_) CryptReleaseContext(reinterpret_cast<HCRYPTPROV>(provider_), 0);
}

void Sha256::update(const void* data, size_t size)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    while (ok_ && size > 0) {
        // CryptHashData takes a DWORD length, so the input is fed in pieces of at most 0x40000000
        // bytes (1 GiB).
        DWORD piece = size > 0x40000000u ? 0x40000000u : DWORD(size);
        if (!CryptHashData(reinterpret_cast<HCRYPTHASH>(state_), bytes, piece, 0)) ok_ = false;
        bytes += piece;
        size -= piece;
    }
}

bool Sha256::finish(unsigned char digest[DigestSize])
{
    if (!ok_) return false;
    DWORD length = DigestSize;
    // A digest of any other length counts as a failure.
    ok_ = CryptGetHashParam(reinterpret_cast<HCRYPTHASH>(state_), HP_HASHVAL, digest, &length, 0) &&
          length == DigestSize;
    bool result = ok_;
    ok_ = false;
    return result;
}
