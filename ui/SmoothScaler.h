#pragma once
#include "ui/PixelImage.h"
#include <cstdint>

// A part of a scaled picture: the picture is thought scaled to
// scaledWidth x scaledHeight, and only the pixels of the window
// (left, top, width, height) inside it are produced.
struct ScaleWindow {
    uint32_t scaledWidth = 0;
    uint32_t scaledHeight = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Smooth resampling with a triangle filter: bilinear when enlarging, a
// filter as wide as the reduction when shrinking, so every source pixel
// contributes. Works on premultiplied pixels. 0, rc::MissingArgument
// (empty source or window outside the scaled picture) or rc::OutOfMemory.
uint32_t scaleSmooth(const PixelImage& source, const ScaleWindow& window, PixelImage& out);
