/*
 * Draws a BMP or PNG file into an area of a device context in the placement mode that placePicture
 * applies. The file's extension picks the path: bitmaps load through LoadImage and stretch with
 * halftoning; PNGs are decoded, only their visible part is scaled smoothly, then copied straight
 * when opaque or alpha-blended otherwise.
 */
#include "ui/PicturePainter.h"
#include "platform/Handles.h"
#include "ui/PngDecoder.h"
#include "ui/SmoothScaler.h"
#include <cstring>
#include <cwchar>
#include <cwctype>

bool PicturePainter::isPngPath(const wchar_t* path)
{
    if (!path) return false;
    const size_t length = wcslen(path);
    // Only the last three letters are checked, case-insensitively, with no dot required.
    if (length < 3) return false;
    const wchar_t* tail = path + length - 3;
    return towupper(tail[0]) == L'P' && towupper(tail[1]) == L'N' && towupper(tail[2]) == L'G';
}

bool PicturePainter::draw(HDC dc, const RECT& area, const wchar_t* path, int mode)
{
    if (!dc || !path) return false;
    return isPngPath(path) ? drawPng(dc, area, path, mode) : drawBitmap(dc, area, path, mode);
}

bool PicturePainter::drawBitmap(HDC dc, const RECT& area, const wchar_t* path, int mode)
{
    // Width and height 0 load the bitmap at its own size.
    UniqueGdiObject bitmap(LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) return false;
    BITMAP info{};
    if (!GetObjectW(bitmap.get(), sizeof(info), &info)) return false;
    UniqueMemoryDC memory(CreateCompatibleDC(dc));
    if (!memory) return false;
    SelectedObject selected(memory.get(), bitmap.get());
    SetStretchBltMode(dc, HALFTONE);
    // HALFTONE needs the brush origin set again after the mode changes.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    const PicturePlacement p =
        placePicture(area, static_cast<uint32_t>(info.bmWidth), static_cast<uint32_t>(info.bmHeight), mode);
    StretchBlt(dc, p.x, p.y, p.width, p.height, memory.get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    return true;
}

bool PicturePainter::drawPng(HDC dc, const RECT& area, const wchar_t* path, int mode)
{
    PixelImage picture;
    if (decodePngFile(path, picture) != 0) return false;
    const PicturePlacement p = placePicture(area, picture.width, picture.height, mode);
    // An empty placement draws nothing but still counts as drawn.
    if (p.width <= 0 || p.height <= 0) return true;

    // Scale only the part that can show: a picture widened to the area may
    // reach far past the window's bottom.
    RECT target{p.x, p.y, p.x + p.width, p.y + p.height};
    RECT clip{};
    // Without clip information the whole target is treated as visible.
    if (GetClipBox(dc, &clip) == ERROR) clip = target;
    RECT visible{};
    if (!IntersectRect(&visible, &target, &clip)) return true;

    ScaleWindow window;
    window.scaledWidth = static_cast<uint32_t>(p.width);
    window.scaledHeight = static_cast<uint32_t>(p.height);
    // Offsets are relative to the scaled picture's corner. Example: p.y = -200 with the clip's top
    // at 0 gives window.top 200.
    window.left = static_cast<uint32_t>(visible.left - p.x);
    window.top = static_cast<uint32_t>(visible.top - p.y);
    window.width = static_cast<uint32_t>(visible.right - visible.left);
    window.height = static_cast<uint32_t>(visible.bottom - visible.top);
    PixelImage scaled;
    if (scaleSmooth(picture, window, scaled) != 0) return false;

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = static_cast<LONG>(scaled.width);
    // A negative height makes the rows top-down, as the scaled pixels are stored.
    bmi.bmiHeader.biHeight = -static_cast<LONG>(scaled.height); // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    // Opaque pixels need no blending and go straight to the device.
    if (scaled.opaque()) {
        SetDIBitsToDevice(dc, visible.left, visible.top, scaled.width, scaled.height, 0, 0, 0, scaled.height,
                          scaled.pixels.get(), &bmi, DIB_RGB_COLORS);
        return true;
    }
    void* bits = nullptr;
    UniqueGdiObject section(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueMemoryDC memory(CreateCompatibleDC(dc));
    if (!section || !bits || !memory) return false;
    // 32-bit rows carry no padding, so width * height * 4 bytes cover the image.
    memcpy(bits, scaled.pixels.get(), static_cast<size_t>(scaled.width) * scaled.height * 4);
    SelectedObject selected(memory.get(), section.get());
    // With AC_SRC_ALPHA and constant alpha 255 each pixel's own alpha decides, and AlphaBlend
    // expects premultiplied colours.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // gdi32's own export, which msimg32's AlphaBlend forwards to.
    GdiAlphaBlend(dc, visible.left, visible.top, scaled.width, scaled.height, memory.get(), 0, 0, scaled.width,
               scaled.height, blend);
    return true;
}
