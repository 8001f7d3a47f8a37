/*
 * Allocates the pixel buffer within the size limit and tests whether every alpha byte is 255.
 */
#include "ui/PixelImage.h"
#include "platform/ResultCodes.h"
#include <new>

uint32_t PixelImage::allocate(uint32_t newWidth, uint32_t newHeight)
{
    const uint64_t count = static_cast<uint64_t>(newWidth) * newHeight;
    // The old buffer is freed first, so any failure leaves an empty 0 x 0 image.
    pixels.reset();
    width = height = 0;
    if (count > MaxImagePixels) return rc::OutOfMemory;
    pixels.reset(new (std::nothrow) uint8_t[count * 4 + 4]);
    if (!pixels) return rc::OutOfMemory;
    width = newWidth;
    height = newHeight;
    return rc::Ok;
}

// An empty image counts as opaque.
bool PixelImage::opaque() const
{
    const uint64_t count = static_cast<uint64_t>(width) * height;
    for (uint64_t i = 0; i < count; ++i)
        if (pixels[i * 4 + 3] != 255) return false;
    return true;
}
