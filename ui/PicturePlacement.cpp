/*
 * Computes where a picture is drawn in an area; every case starts from the area's top-left corner
 * and then adjusts size and x.
 */
#include "ui/PicturePlacement.h"

PicturePlacement placePicture(const RECT& area, uint32_t pictureWidth, uint32_t pictureHeight, int mode)
{
    PicturePlacement p;
    const long long areaWidth = static_cast<long long>(area.right) - area.left;
    const long long areaHeight = static_cast<long long>(area.bottom) - area.top;
    p.x = area.left;
    p.y = area.top;
    // A zero side would divide by zero below; there is nothing to draw anyway.
    if (pictureWidth == 0 || pictureHeight == 0 || areaWidth <= 0 || areaHeight <= 0) return p;

    const double w = pictureWidth;
    const double h = pictureHeight;
    const double W = static_cast<double>(areaWidth);
    const double H = static_cast<double>(areaHeight);
    const double aspect = w / h;

    // Fitting picture: 100 x 50 in a 400 x 300 area gives x = left + 150; with PictureFitToWidth
    // the scale of 4 gives 400 x 200 at x = left.
    if (pictureWidth <= areaWidth && pictureHeight <= areaHeight) {
        const double scale = (mode & PictureFitToWidth) ? W / w : 1.0;
        p.width = static_cast<int>(w * scale);
        p.height = static_cast<int>(h * scale);
        p.x = static_cast<int>(area.left + (areaWidth - p.width) / 2);
        return p;
    }
    // Picture wider than the area's shape: full width at the top-left corner, so 800 x 100 in 400
    // x 100 gives 400 x 50.
    if (aspect > W / H) {
        p.width = static_cast<int>(areaWidth);
        p.height = static_cast<int>(W / aspect);
        return p;
    }
    // Taller shape: full height, centred, so 100 x 200 in 400 x 100 gives 50 x 100 at x = left +
    // 175.
    p.height = static_cast<int>(areaHeight);
    p.width = static_cast<int>(H * aspect);
    p.x = area.left + static_cast<int>((W - H * aspect) * 0.5);
    return p;
}
