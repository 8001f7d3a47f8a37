#pragma once
#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: report it and abort, so the
// fuzzer keeps the input and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                    \
            abort();                                                                                         \
        }                                                                                                    \
    } while (0)

// The entry point of every target (libFuzzer's).
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);
