#pragma once
#include "ui/PicturePlacement.h"
#include <windows.h>

// Draws a picture file into an area of a device context, keeping its aspect
// ratio (placement in PicturePlacement.h). Files whose name ends in "PNG"
// (any case) are decoded with libpng and scaled smoothly; everything else is
// loaded as a Windows bitmap and stretched with HALFTONE. Nothing is cached.
class PicturePainter {
public:
    // True when the picture was loaded and drawn; false when loading failed,
    // with nothing drawn. The device context must be valid.
    bool draw(HDC dc, const RECT& area, const wchar_t* path, int mode);

    // True when the path names a PNG file by its last three characters.
    static bool isPngPath(const wchar_t* path);

private:
    bool drawBitmap(HDC dc, const RECT& area, const wchar_t* path, int mode);
    bool drawPng(HDC dc, const RECT& area, const wchar_t* path, int mode);
};
