// Replays inputs through a fuzz target without the fuzzer: every file named
// on the command line, and every file inside every directory named there
// (in name order). Built with the sanitizers, it is the test suite's guard
// that a fault the fuzzer once found does not come back. Each input runs on
// a thread with a stack as small as a Windows program's main thread (1 MB),
// so unbounded recursion shows as it would there.
#include "fuzz/FuzzCheck.h"

#include <pthread.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kWindowsStack = 1 << 20;

struct Input {
    const unsigned char* data;
    size_t size;
};

void* runOne(void* argument)
{
    const Input* input = static_cast<const Input*>(argument);
    LLVMFuzzerTestOneInput(input->data, input->size);
    return nullptr;
}

bool runOnSmallStack(const unsigned char* data, size_t size)
{
    Input input{data, size};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWindowsStack);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, runOne, &input) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (fs::is_directory(argv[i], error)) {
            for (const auto& entry : fs::directory_iterator(argv[i]))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        fprintf(stderr, "no inputs\n");
        return 2;
    }
    for (const fs::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        // Exactly the input's size, so a read past its end is seen.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        fprintf(stderr, "%s\n", input.filename().c_str());
        if (!runOnSmallStack(exact.get(), bytes.size())) {
            fprintf(stderr, "cannot start the replay thread\n");
            return 2;
        }
    }
    printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
