// The native side of platform/Sha256.h: OpenSSL's digest interface.
#include "platform/Sha256.h"

#include <openssl/evp.h>

Sha256::Sha256()
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // ok_ is set only once both steps succeed.
    if (!context) return;
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        return;
    }
    state_ = context;
    ok_ = true;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state_));
}

void Sha256::update(const void* data, size_t size)
{
    // Empty input skips the digest call. After one failed update, every later update does nothing
    // and finish returns false.
    if (ok_ && size > 0 && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state_), data, size) != 1) ok_ = false;
}

bool Sha256::finish(unsigned char digest[DigestSize])
{
    if (!ok_) return false;
    unsigned int length = 0;
    ok_ = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(state_), digest, &length) == 1 && length == DigestSize;
    bool result = ok_;
    // A digest can be taken only once; later calls return false.
    ok_ = false;
    return result;
}
