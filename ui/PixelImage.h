#pragma once
#include <cstdint>
#include <memory>

// A 32-bit top-down picture in memory: B, G, R, A bytes per pixel, colours
// premultiplied by alpha (the layout AlphaBlend takes).
struct PixelImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;

    // 0 or rc::OutOfMemory; the contents are undefined.
    uint32_t allocate(uint32_t newWidth, uint32_t newHeight);
    uint8_t* row(uint32_t y) const { return pixels.get() + static_cast<size_t>(y) * width * 4; }
    bool opaque() const;
};

// Largest picture decoded or produced, in pixels: 64 MB of memory.
constexpr uint64_t MaxImagePixels = 16u * 1024u * 1024u;
