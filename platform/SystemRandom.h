#pragma once
#include <cstddef>

// Fills `buffer` from the system's cryptographic random source
// (RtlGenRandom, else CryptGenRandom). False when neither gives the bytes.
bool systemRandom(void* buffer, size_t size);
