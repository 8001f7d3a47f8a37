#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 (FIPS 180-4) in portable code, for the hash a winget manifest
// names: the builder writes the same manifest on every host without a
// crypto library.
class Sha256Digest {
public:
    Sha256Digest();
    void update(const void* data, size_t size);
    // The digest as 64 upper-case hexadecimal digits; takes no more input.
    std::string finishHex();

private:
    void block(const unsigned char* data);

    uint32_t state_[8];
    unsigned char pending_[64];
    size_t pendingSize_ = 0;
    uint64_t total_ = 0;
};
