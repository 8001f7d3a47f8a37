#pragma once
#include "ui/PixelImage.h"
#include <cstdint>

// Decodes a PNG file into premultiplied BGRA: 0, rc::CannotOpen (missing or
// unreadable file), rc::MalformedData (not a PNG, or damaged) or
// rc::OutOfMemory (too large).
uint32_t decodePngFile(const wchar_t* path, PixelImage& out);
uint32_t decodePngMemory(const void* data, uint32_t length, PixelImage& out);
