#pragma once
// Small pictures made in memory: PNG written here with zlib (the engine's
// libpng is built without its writer) and one-colour 24-bit Windows bitmaps.
#include <windows.h>
#include <zlib.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// An 8-bit RGBA PNG of `w` x `h` pixels, rows unfiltered; empty when the
// size is zero or `rgba` is short.
inline std::vector<uint8_t> encodePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba)
{
    if (w == 0 || h == 0 || rgba.size() < size_t(w) * h * 4) return {};
    std::vector<uint8_t> rows;
    rows.reserve((size_t(w) * 4 + 1) * h);
    for (uint32_t y = 0; y < h; ++y) {
        rows.push_back(0); // filter type None
        rows.insert(rows.end(), rgba.begin() + size_t(y) * w * 4, rgba.begin() + size_t(y + 1) * w * 4);
    }
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);

    auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int shift = 24; shift >= 0; shift -= 8) v.push_back(uint8_t(x >> shift));
    };
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(out, uint32_t(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<uint8_t> header;
    be32(header, w);
    be32(header, h);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter choice, no interlace
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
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
