/*
 * Fills a buffer with cryptographic random bytes, trying RtlGenRandom through advapi32 first and
 * the CryptoAPI second.
 */
#include "platform/SystemRandom.h"
#include "platform/SystemLibrary.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

// RtlGenRandom is exported by advapi32 as SystemFunction036 from Windows XP on.
using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);

bool fromRtlGenRandom(void* buffer, ULONG size)
{
    const auto generate = systemlib::advapi32.function<RtlGenRandomFn>("SystemFunction036");
    return generate && generate(buffer, size);
}

bool fromCryptoApi(void* buffer, DWORD size)
{
    HCRYPTPROV provider = 0;
    // A verify context needs no stored key container, and CRYPT_SILENT forbids any prompt.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return false;
    const bool done = CryptGenRandom(provider, size, static_cast<BYTE*>(buffer)) != FALSE;
    CryptReleaseContext(provider, 0);
    return done;
}

} // namespace

bool systemRandom(void* buffer, size_t size)
{
    // Both sources take a 32-bit count, so a larger request is refused rather than cut.
    if (!buffer || size > 0xFFFFFFFFu) return false;
    if (size == 0) return true;
    return fromRtlGenRandom(buffer, ULONG(size)) || fromCryptoApi(buffer, DWORD(size));
}
