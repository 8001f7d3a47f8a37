// What setup.exe takes from the C++ run-time's exception support: nothing.
//
// The engine is built without exceptions and reports failures by result
// codes; the package readers bound what a hostile package can make them
// allocate. The library's own allocation functions and its helpers that throw
// logic, range and allocation errors would still link the unwinder, the
// exception globals and the thread library they need (about 60 KB), and its
// guarded statics the thread library as well. Here a failed allocation and a
// programming error end the process with the failure exit code, as an
// escaping exception would have, and the nothrow allocations hand back null.
// Only setup.exe links this file; the tools and tests keep the library's own.

#include "app/ExitStatus.h"
#include "platform/ProcessEnd.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void runtimeFailure()
{
    endProcessNow(ExitStatus::Failed);
}

void* allocate(size_t size)
{
    return std::malloc(size ? size : 1);
}

void* allocateOrEnd(size_t size)
{
    void* block = allocate(size);
    if (!block) runtimeFailure();
    return block;
}

} // namespace

// clang-format off
void* operator new(size_t size) { return allocateOrEnd(size); }
void* operator new[](size_t size) { return allocateOrEnd(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
// clang-format on

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    runtimeFailure();
}
} // namespace __gnu_cxx

namespace std {
// Allocation failures, a length beyond max_size, an index out of range, a
// string made from a null pointer, an empty std::function called.
// clang-format off
void __throw_bad_alloc() { runtimeFailure(); }
void __throw_bad_array_new_length() { runtimeFailure(); }
void __throw_bad_exception() { runtimeFailure(); }
void __throw_bad_cast() { runtimeFailure(); }
void __throw_bad_typeid() { runtimeFailure(); }
void __throw_bad_function_call() { runtimeFailure(); }
void __throw_logic_error(const char*) { runtimeFailure(); }
void __throw_domain_error(const char*) { runtimeFailure(); }
void __throw_invalid_argument(const char*) { runtimeFailure(); }
void __throw_length_error(const char*) { runtimeFailure(); }
void __throw_out_of_range(const char*) { runtimeFailure(); }
void __throw_out_of_range_fmt(const char*, ...) { runtimeFailure(); }
void __throw_runtime_error(const char*) { runtimeFailure(); }
void __throw_range_error(const char*) { runtimeFailure(); }
void __throw_overflow_error(const char*) { runtimeFailure(); }
void __throw_underflow_error(const char*) { runtimeFailure(); }
// clang-format on
} // namespace std

// The guards of function-local statics. The compiler tests the guard's first
// byte before it calls in; the word after it marks an initialisation in
// progress, which another thread waits out. An initialisation that throws
// cannot happen here, so abort only releases the mark.
namespace {
struct StaticGuard {
    volatile char done;
    char unused[3];
    volatile LONG busy;
};
static_assert(sizeof(StaticGuard) == 8, "the guard is 64 bits wide");
} // namespace

extern "C" int __cxa_guard_acquire(StaticGuard* guard)
{
    for (;;) {
        if (guard->done) return 0;
        if (InterlockedCompareExchange(&guard->busy, 1, 0) == 0) {
            if (!guard->done) return 1;
            InterlockedExchange(&guard->busy, 0);
            return 0;
        }
        Sleep(0);
    }
}

extern "C" void __cxa_guard_release(StaticGuard* guard)
{
    MemoryBarrier();
    guard->done = 1;
    InterlockedExchange(&guard->busy, 0);
}

extern "C" void __cxa_guard_abort(StaticGuard* guard)
{
    InterlockedExchange(&guard->busy, 0);
}
