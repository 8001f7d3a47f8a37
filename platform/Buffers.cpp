#include "platform/Buffers.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

uint32_t readWholeFile(const char* path, unsigned char** buffer, uint32_t* length)
{
    if (!path || !buffer || !length) return rc::MissingArgument;
    UniqueStdFile file(fopen(path, "rb"));
    if (!file) return rc::CannotOpen;

    if (fseek(file.get(), 0, SEEK_END) != 0) return rc::CannotOpen;
    long end = ftell(file.get());
    if (end < 0 || fseek(file.get(), 0, SEEK_SET) != 0) return rc::CannotOpen;
    size_t size = static_cast<size_t>(end);

    // One spare zero byte, so the content can be read as terminated text.
    std::unique_ptr<unsigned char, decltype(&free)> data(static_cast<unsigned char*>(calloc(size + 1, 1)),
                                                         &free);
    if (!data) return rc::OutOfMemory;
    if (fread(data.get(), 1, size, file.get()) != size) return rc::ShortRead;
    *buffer = data.release();
    *length = static_cast<uint32_t>(size);
    return rc::Ok;
}

uint32_t allocBuffer(void** out, const void* source, size_t size)
{
    if (!out) return rc::MissingArgument;
    // malloc(0) may hand out null; a zero-size buffer is still a buffer.
    void* data = malloc(size ? size : 1);
    if (!data) return rc::OutOfMemory;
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
