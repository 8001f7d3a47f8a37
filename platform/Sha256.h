#pragma once
#include <cstddef>
#include <cstdint>

// SHA-256 of a byte stream fed in pieces. The engine computes it with the
// system's CryptoAPI (the AES provider, present since Windows XP SP3); the
// native build of the package writer with OpenSSL's libcrypto. Both sit
// behind this one interface, so the writer and the reader share the code
// that decides what is hashed.
class Sha256 {
public:
    static constexpr size_t DigestSize = 32;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the hash could not be set up, or an update failed; finish
    // then fails too.
    bool ok() const { return ok_; }
    void update(const void* data, size_t size);
    // Writes the digest; the object takes no more input afterwards.
    bool finish(unsigned char digest[DigestSize]);

private:
    void* state_ = nullptr;
    void* provider_ = nullptr;
    bool ok_ = false;
};
