#pragma once
// Small pictures made in memory: PNG through libpng's simplified writer and
// one-colour 24-bit Windows bitmaps.
#include <windows.h>
#include <png.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// Empty when libpng refuses the image.
inline std::vector<uint8_t> encodePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

inline std::vector<uint8_t> solidBitmap(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    const int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + stride * h;
    ih.biSize = sizeof(ih);
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::vector<uint8_t> out(fh.bfSize, 0);
    memcpy(out.data(), &fh, sizeof(fh));
    memcpy(out.data() + sizeof(fh), &ih, sizeof(ih));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = out.data() + fh.bfOffBits + y * stride + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return out;
}

} // namespace testsupport
