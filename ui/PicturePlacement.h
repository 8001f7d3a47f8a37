#pragma once
#include <windows.h>
#include <cstdint>

// Drawing mode bits of the picture painter.
constexpr int PictureFitToWidth = 1;

// Where a w x h picture lands in an area: always top-aligned and horizontally
// centred, keeping its aspect ratio; too large pictures shrink to fit, fitting
// ones keep their size or, with PictureFitToWidth, take the area's width
// (and may then reach past the area's bottom).
struct PicturePlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// An empty picture or an empty area gives a placement of size 0.
PicturePlacement placePicture(const RECT& area, uint32_t pictureWidth, uint32_t pictureHeight, int mode);
