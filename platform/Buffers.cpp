/*
 * Reads whole files into zero-terminated heap buffers, and allocates and frees raw malloc blocks.
 * Each buffer handed out here is released with freeBuffer, which also sets the caller's pointer to
 * null. Both readWholeFile overloads open the file and then share one reader, which finds the size
 * by seeking to the end.
 */
#include "platform/Buffers.h"
#include "platform/ResultCodes.h"
#include "platform/UniqueResource.h"
#include "platform/WideFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

uint32_t readOpenedFile(UniqueStdFile file, unsigned char** buffer, uint32_t* length)
{
    if (!file) return rc::CannotOpen;

    if (fseek(file.get(), 0, SEEK_END) != 0) return rc::CannotOpen;
    long end = ftell(file.get());
    if (end < 0 || fseek(file.get(), 0, SEEK_SET) != 0) return rc::CannotOpen;
    size_t size = static_cast<size_t>(end);

    // One spare zero byte, so the content can be read as terminated text.
    std::unique_ptr<unsigned char, decltype(&free)> data(static_cast<unsigned char*>(calloc(size + 1, 1)),
                                                         &free);
    if (!data) return rc::OutOfMemory;
    // On a short read the unique_ptr frees the buffer, and neither output is written.
    if (fread(data.get(), 1, size, file.get()) != size) return rc::ShortRead;
    *buffer = data.release();
    *length = static_cast<uint32_t>(size);
    return rc::Ok;
}

} // namespace

uint32_t readWholeFile(const char* path, unsigned char** buffer, uint32_t* length)
{
    if (!path || !buffer || !length) return rc::MissingArgument;
    return readOpenedFile(UniqueStdFile(fopen(path, "rb")), buffer, length);
}

uint32_t readWholeFile(const wchar_t* path, unsigned char** buffer, uint32_t* length)
{
    if (!path || !buffer || !length) return rc::MissingArgument;
    return readOpenedFile(UniqueStdFile(openWideFile(path, L"rb")), buffer, length);
}

uint32_t allocBuffer(void** out, const void* source, size_t size)
{
    if (!out) return rc::MissingArgument;
    // malloc(0) may hand out null; a zero-size buffer is still a buffer.
    void* data = malloc(size ? size : 1);
    if (!data) return rc::OutOfMemory;
    // With no source the block is zeroed instead: allocBuffer(&p, nullptr, 16) gives 16 zero
    // bytes. A size of 0 copies or clears nothing but still returns a one-byte block.
    if (source)
        memcpy(data, source, size);
    else
        memset(data, 0, size);
    *out = data;
    return rc::Ok;
}

void freeBuffer(void** pointer)
{
    if (!pointer || !*pointer) return;
    free(*pointer);
    *pointer = nullptr;
}
