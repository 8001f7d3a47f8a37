// What setup.exe takes from the C++ run-time's exception support.
//
// The engine is built without exceptions and reports failures by result
// codes; only the package readers catch an allocation failure (a hostile
// package). The library's helpers that throw logic and range errors build
// their exception objects from a copy-on-write string, and its default
// terminate handler prints the demangled type of the exception on stderr, which
// a GUI program does not have. Together they cost about 100 KB of a static
// link (the demangler, the old string, stdio formatting). Here the errors
// nothing catches end the program at once, as an escaping exception does, and
// the allocation failures are still thrown. Only setup.exe links this file;
// the tools and tests keep the library's own helpers.

#include <cstdlib>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc()
{
    throw bad_alloc();
}
void __throw_bad_array_new_length()
{
    throw bad_array_new_length();
}

// Programming errors: a length beyond max_size, an index out of range, a
// string made from a null pointer, a failed cast.
[[noreturn]] static void programmingError()
{
    std::abort();
}
// clang-format off
void __throw_bad_exception() { programmingError(); }
void __throw_bad_cast() { programmingError(); }
void __throw_bad_typeid() { programmingError(); }
void __throw_logic_error(const char*) { programmingError(); }
void __throw_domain_error(const char*) { programmingError(); }
void __throw_invalid_argument(const char*) { programmingError(); }
void __throw_length_error(const char*) { programmingError(); }
void __throw_out_of_range(const char*) { programmingError(); }
void __throw_out_of_range_fmt(const char*, ...) { programmingError(); }
void __throw_runtime_error(const char*) { programmingError(); }
void __throw_range_error(const char*) { programmingError(); }
void __throw_overflow_error(const char*) { programmingError(); }
void __throw_underflow_error(const char*) { programmingError(); }
// clang-format on
} // namespace std
