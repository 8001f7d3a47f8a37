#pragma once
#include <cstdint>

// Ends this process at once with `exitCode`: no destructor, exit handler or
// log line runs, since the failures that call it (memory exhausted, a broken
// precondition of the C++ library) leave nothing that could safely run.
[[noreturn]] void endProcessNow(uint32_t exitCode);
