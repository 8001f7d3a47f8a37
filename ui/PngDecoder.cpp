/*
 * Reads a PNG file whole into memory, decodes it with libpng's simplified API into a PixelImage,
 * then premultiplies the colours by alpha. decodePngFile checks the file's size, reads the bytes
 * and hands them to decodePngMemory. A guard frees libpng's state on every return path.
 */
#include "ui/PngDecoder.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include <png.h>
#include <cstring>
#include <new>

namespace {

// Larger files are no logo.
constexpr uint32_t MaxPngFileSize = 32u * 1024u * 1024u;

struct PngImageGuard {
    png_image image;
    PngImageGuard()
    {
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImageGuard() { png_image_free(&image); }
};

void premultiply(PixelImage& img)
{
    const uint64_t count = static_cast<uint64_t>(img.width) * img.height;
    uint8_t* p = img.pixels.get();
    for (uint64_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        // Rounds to nearest: colour 200 with alpha 128 gives (25600 + 127) / 255 = 100, and alpha
        // 0 gives 0.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
}

} // namespace

uint32_t decodePngMemory(const void* data, uint32_t length, PixelImage& out)
{
    if (!data || length == 0) return rc::MalformedData;
    PngImageGuard guard;
    if (!png_image_begin_read_from_memory(&guard.image, data, length)) return rc::MalformedData;
    // Set between begin and finish read, so libpng converts any PNG colour type to B, G, R, A
    // bytes.
    guard.image.format = PNG_FORMAT_BGRA;
    if (guard.image.width == 0 || guard.image.height == 0) return rc::MalformedData;
    // Pictures over MaxImagePixels return rc::OutOfMemory here.
    const uint32_t result = out.allocate(guard.image.width, guard.image.height);
    if (result != rc::Ok) return result;
    // Row stride 0 lets libpng use width x 4 bytes, matching PixelImage's rows.
    if (!png_image_finish_read(&guard.image, nullptr, out.pixels.get(), 0, nullptr)) {
        out.allocate(0, 0);
        return rc::MalformedData;
    }
    premultiply(out);
    return rc::Ok;
}

uint32_t decodePngFile(const wchar_t* path, PixelImage& out)
{
    UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return rc::CannotOpen;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return rc::CannotOpen;
    // Files over 32 MB count as too large.
    if (size.QuadPart > MaxPngFileSize) return rc::OutOfMemory;
    const DWORD length = static_cast<DWORD>(size.QuadPart);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
    if (!bytes) return rc::OutOfMemory;
    DWORD read = 0;
    // A short read also counts as unreadable.
    if (!ReadFile(file.get(), bytes.get(), length, &read, nullptr) || read != length) return rc::CannotOpen;
    return decodePngMemory(bytes.get(), length, out);
}
