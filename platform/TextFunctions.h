#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Bounded text and memory functions. Capacities include the terminating NUL;
// wide capacities count 16-bit units, narrow ones bytes. Every function
// always terminates its destination when it writes at all.

int copyText(char* dest, size_t capacity, const char* src);
int copyWideText(wchar_t* dest, size_t capacity, const wchar_t* src);

int appendText(char* dest, size_t capacity, const char* src);
int appendWideText(wchar_t* dest, size_t capacity, const wchar_t* src);

// 1 when the whole output fitted, 0 when cut or on a bad argument.
int formatText(char* dest, int capacity, const char* format, ...);
int formatWideText(wchar_t* dest, int capacity, const wchar_t* format, ...);
int formatTextV(char* dest, int capacity, const char* format, va_list args);
int formatWideTextV(wchar_t* dest, int capacity, const wchar_t* format, va_list args);

// Null counts as empty.
int compareTextNoCase(const char* a, const char* b);
int compareWideTextNoCase(const wchar_t* a, const wchar_t* b);

wchar_t* lowerAsciiWide(wchar_t* text, size_t count);

int copyBytes(void* dest, size_t capacity, const void* src, size_t length);
int fillBytes(void* buffer, int value, size_t length);
uint32_t copyBytesOut(const void* src, uint32_t length, void* dest, uint32_t* capacity);

// ANSI code page conversions (platform/CodePages.cpp); capacity in/out
// (characters written including the NUL).
uint32_t ansiToWide(const char* text, wchar_t* buffer, int* capacity);
uint32_t wideToAnsi(const wchar_t* text, char* buffer, int* capacity);
