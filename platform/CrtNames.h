#pragma once
// The Microsoft C run-time names the text functions are written against. On
// Windows they are the run-time's own; a native build of the parsers (tests,
// fuzzing, build tools) gets equivalents with the same results: counted
// formatting that reports a cut as -1 without terminating, %s and %c taking
// wide arguments in wide formats, and case folding of ASCII letters only (the
// "C" locale).
#ifndef _WIN32
#include <cstdarg>
#include <cstddef>

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
int _stricmp(const char* a, const char* b);
int _wcsicmp(const wchar_t* a, const wchar_t* b);
#endif
