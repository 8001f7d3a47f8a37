/*
 * Declares the file-reading and raw-buffer helpers. The template freeBuffer frees a typed pointer
 * and sets it to null without a cast at each call.
 */
#pragma once
#include <cstddef>
#include <cstdint>

// Whole file, zero-terminated; free with freeBuffer.
uint32_t readWholeFile(const char* path, unsigned char** buffer, uint32_t* length);
uint32_t readWholeFile(const wchar_t* path, unsigned char** buffer, uint32_t* length);
uint32_t allocBuffer(void** out, const void* source, size_t size);
void freeBuffer(void** pointer);

template <class T> inline void freeBuffer(T** pointer)
{
    freeBuffer(reinterpret_cast<void**>(pointer));
}
