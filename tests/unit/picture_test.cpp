/*
 * Tests the picture path from file to screen. placePicture computes where a picture of a given
 * size lands in an area, and the PNG decoder turns PNG data into premultiplied BGRA. scaleSmooth
 * resizes a PixelImage, or a window of the resized result, and PicturePainter chooses the PNG or
 * bitmap path by extension and draws into a device context. TargetDC supplies a white 32-bit DIB
 * so the drawing tests can read back which pixels changed. Pictures are generated in memory by the
 * support helpers and written to temp files where a path is needed.
 */
#include "tests/support/Pictures.h"
#include "platform/Handles.h"
#include "ui/PicturePainter.h"
#include "ui/PicturePlacement.h"
#include "ui/PngDecoder.h"
#include "ui/SmoothScaler.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// mode takes 0 or 1 in these cases; x, y, dw and dh are the expected position and size.
struct PlacementCase {
    RECT area;
    uint32_t w, h;
    int mode;
    int x, y, dw, dh;
};

TEST(PicturePlacementTest, Table)
{
    // A 100x50 picture in a 320x100 area with mode 1 is scaled to width 320 and height 50 * 320 /
    // 100 = 160, past the bottom. With mode 0 it stays 100x50 and sits at x = (320 - 100) / 2 =
    // 110. A 200x400 picture in an area starting at 10 gets height 100, width 50 and x = 10 + (320
    // - 50) / 2 = 145.
    const PlacementCase cases[] = {
        // Fitting picture: widened to the area and past its bottom, or kept and centred.
        {{0, 0, 320, 100}, 100, 50, 1, 0, 0, 320, 160},
        {{0, 0, 320, 100}, 100, 50, 0, 110, 0, 100, 50},
        // Wider than the area: full width, top left.
        {{0, 0, 320, 100}, 640, 100, 0, 0, 0, 320, 50},
        {{0, 0, 320, 100}, 640, 100, 1, 0, 0, 320, 50},
        // Taller: full height, centred with the area's offset.
        {{10, 0, 330, 100}, 200, 400, 0, 145, 0, 50, 100},
        // Same shape as the area but larger: the taller branch, exact fit.
        {{0, 0, 320, 100}, 640, 200, 0, 0, 0, 320, 100},
        // Exactly the area's size, offset area.
        {{5, 7, 325, 107}, 320, 100, 0, 5, 7, 320, 100},
        // Odd leftover width truncates toward zero.
        {{0, 0, 320, 100}, 101, 10, 0, 109, 0, 101, 10},
        // Fit to width with a scale that is not exact in binary: 320 / 3.
        {{0, 0, 320, 100}, 3, 1, 1, 0, 0, 320, 106},
        // Empty picture or empty area: nothing to draw.
        {{0, 0, 320, 100}, 0, 50, 1, 0, 0, 0, 0},
        {{0, 0, 0, 100}, 10, 10, 1, 0, 0, 0, 0},
    };
    for (const PlacementCase& c : cases) {
        const PicturePlacement p = placePicture(c.area, c.w, c.h, c.mode);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.mode << " area " << c.area.left
                                        << "," << c.area.top << "," << c.area.right << "," << c.area.bottom);
        EXPECT_EQ(c.x, p.x);
        EXPECT_EQ(c.y, p.y);
        EXPECT_EQ(c.dw, p.width);
        EXPECT_EQ(c.dh, p.height);
    }
}

TEST(PicturePainterTest, RoadByExtension)
{
    const struct {
        const wchar_t* path;
        bool png;
    } cases[] = {
        {L"C:\\a\\logo.png", true},
        {L"C:\\a\\logo.PNG", true},
        {L"logo.Png", true},
        {L"PNG", true},
        {L"C:\\a\\logo.bmp", false},
        {L"C:\\a\\logo.jpg", false},
        {L"C:\\a\\logo", false},
        {L"NG", false},
        {L"", false},
    };
    // A path counts as PNG when it ends in png in any case, even without a dot, as "PNG" shows;
    // "NG" and the empty string do not.
    for (const auto& c : cases) EXPECT_EQ(c.png, PicturePainter::isPngPath(c.path)) << c.path;
}

// ---- small generated pictures ----

std::vector<uint8_t> solidRgba(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    std::vector<uint8_t> px;
    // RGBA byte order, w * h pixels of one colour.
    for (uint32_t i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
    return px;
}

std::wstring writeTemp(const wchar_t* name, const std::vector<uint8_t>& bytes)
{
    const std::wstring path = testsupport::tempPath(name);
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // A write failure is recorded, but the path is still returned.
    EXPECT_TRUE(f && WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    return path;
}

TEST(PngDecoderTest, DecodesPremultipliedBgra)
{
    // Red opaque, green half transparent, blue transparent, white.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    const std::vector<uint8_t> png = testsupport::encodePng(2, 2, rgba);
    PixelImage img;
    ASSERT_EQ(0u, decodePngMemory(png.data(), static_cast<uint32_t>(png.size()), img));
    ASSERT_EQ(2u, img.width);
    ASSERT_EQ(2u, img.height);
    // Premultiplied BGRA: red's 255 moves to the third byte, green at alpha 128 becomes 128, and
    // transparent blue becomes all zero.
    const uint8_t expected[16] = {0, 0, 255, 255, 0, 128, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(expected[i], img.pixels[i]) << i;
    // Some pixels have alpha below 255, so the image is not opaque.
    EXPECT_FALSE(img.opaque());
}

TEST(PngDecoderTest, FailuresGiveCodes)
{
    PixelImage img;
    const uint8_t junk[] = "not a png at all";
    // A non-PNG buffer and truncated PNG data give the same code, and a missing file gives
    // another.
    EXPECT_EQ(0xE0600003u, decodePngMemory(junk, sizeof(junk), img));
    std::vector<uint8_t> png = testsupport::encodePng(4, 4, solidRgba(4, 4, 1, 2, 3));
    png.resize(png.size() / 2); // damaged: the image data is cut
    EXPECT_EQ(0xE0600003u, decodePngMemory(png.data(), static_cast<uint32_t>(png.size()), img));
    EXPECT_EQ(0xE0600015u, decodePngFile(L"C:\\no\\such\\logo.png", img));
}

PixelImage makeImage(uint32_t w, uint32_t h, const std::vector<uint32_t>& bgra)
{
    PixelImage img;
    img.allocate(w, h);
    // bgra must hold at least w * h entries; each uint32_t becomes one pixel in memory order, B,
    // G, R, A for 0xAARRGGBB on little-endian Windows.
    memcpy(img.pixels.get(), bgra.data(), w * h * 4);
    return img;
}

uint32_t pixelAt(const PixelImage& img, uint32_t x, uint32_t y)
{
    uint32_t v;
    // row(y) points at the start of a row, and x * 4 steps to the pixel within it.
    memcpy(&v, img.row(y) + x * 4, 4);
    return v;
}

TEST(SmoothScalerTest, UniformStaysUniform)
{
    const PixelImage src = makeImage(3, 2, std::vector<uint32_t>(6, 0xFF336699));
    for (uint32_t size : {1u, 2u, 7u, 40u}) {
        PixelImage out;
        // The scale target reads as {result width, height, window x, y, window width, height}, as
        // WindowMatchesTheWholeScaledPicture shows.
        ASSERT_EQ(0u, scaleSmooth(src, {size, size, 0, 0, size, size}, out));
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) ASSERT_EQ(0xFF336699u, pixelAt(out, x, y)) << size;
    }
}

TEST(SmoothScalerTest, ShrinkAveragesAndEnlargeBlends)
{
    // A 4x4 black/white checkerboard shrunk to 2x2 is middle grey everywhere.
    std::vector<uint32_t> board;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) board.push_back(((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000);
    PixelImage out;
    ASSERT_EQ(0u, scaleSmooth(makeImage(4, 4, board), {2, 2, 0, 0, 2, 2}, out));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) {
            // The low byte is blue; in grey all three channels are equal.
            const uint32_t grey = pixelAt(out, x, y) & 0xFF;
            // The range allows for rounding in the filter around the ideal 127 or 128.
            EXPECT_GE(grey, 120u);
            EXPECT_LE(grey, 135u);
        }

    // Black and white side by side, enlarged 8 times: a ramp rising left to right.
    ASSERT_EQ(0u, scaleSmooth(makeImage(2, 1, {0xFF000000, 0xFFFFFFFF}), {16, 1, 0, 0, 16, 1}, out));
    // The end pixels keep the source colours exactly.
    EXPECT_EQ(0xFF000000u, pixelAt(out, 0, 0));
    EXPECT_EQ(0xFFFFFFFFu, pixelAt(out, 15, 0));
    // Each pixel is at least as bright as the one to its left.
    for (uint32_t x = 1; x < 16; ++x) EXPECT_GE(pixelAt(out, x, 0) & 0xFF, pixelAt(out, x - 1, 0) & 0xFF);
    const uint32_t middle = pixelAt(out, 8, 0) & 0xFF;
    EXPECT_GT(middle, 60u);
    EXPECT_LT(middle, 200u);
}

TEST(SmoothScalerTest, WindowMatchesTheWholeScaledPicture)
{
    std::vector<uint32_t> px;
    // The multiplier gives each of the 15 pixels a different colour, so a misplaced window would
    // show.
    for (uint32_t i = 0; i < 5 * 3; ++i) px.push_back(0xFF000000u | (i * 0x0F1D2B));
    const PixelImage src = makeImage(5, 3, px);
    PixelImage whole, part;
    ASSERT_EQ(0u, scaleSmooth(src, {23, 11, 0, 0, 23, 11}, whole));
    // A 9x5 window at (6, 4) of the 23x11 result.
    ASSERT_EQ(0u, scaleSmooth(src, {23, 11, 6, 4, 9, 5}, part));
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 9; ++x) ASSERT_EQ(pixelAt(whole, x + 6, y + 4), pixelAt(part, x, y));
    // The window runs from 20 to 20 + 9 = 29, past the result's width of 23.
    EXPECT_NE(0u, scaleSmooth(src, {23, 11, 20, 0, 9, 5}, part)); // window past the right edge
}

// ---- drawing into a test device context, reading back where pixels landed ----

class TargetDC {
public:
    // The negative height makes the DIB top-down, so bits_[y * w + x] is pixel (x, y) with row 0
    // at the top.
    TargetDC(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap_.reset(
            CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0));
        dc_.reset(CreateCompatibleDC(nullptr));
        // The old object is kept so the destructor can put it back.
        previous_ = SelectObject(dc_.get(), bitmap_.get());
        // Fills the target with white at alpha 0; at() masks the alpha off.
        for (int i = 0; i < w * h; ++i) bits_[i] = 0x00FFFFFF;
    }
    // Restores the old object before the members release the DC and then the bitmap.
    ~TargetDC() { SelectObject(dc_.get(), previous_); }
    HDC dc() const { return dc_.get(); }
    uint32_t at(int x, int y) const { return bits_[y * w_ + x] & 0xFFFFFF; }
    // Bounding box of every pixel that is no longer white.
    RECT painted() const
    {
        // GdiFlush makes GDI finish queued drawing before the bits are read directly.
        GdiFlush();
        // Starts inverted, so an untouched target returns right = -1, which
        // UnreadableFilesDrawNothing checks.
        RECT r{w_, h_, -1, -1};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (at(x, y) != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }

private:
    int w_, h_;
    uint32_t* bits_ = nullptr;
    UniqueGdiObject bitmap_;
    UniqueMemoryDC dc_;
    HGDIOBJ previous_ = nullptr;
};

TEST(PicturePainterTest, PixelsLandWherePlaced)
{
    // The bitmap and PNG files share one colour, so both drawing paths are checked against the
    // same boxes.
    const std::wstring bmp100x50 =
        writeTemp(L"orv_paint_100x50.bmp", testsupport::solidBitmap(100, 50, 200, 30, 40));
    const std::wstring png100x50 =
        writeTemp(L"orv_paint_100x50.png", testsupport::encodePng(100, 50, solidRgba(100, 50, 200, 30, 40)));
    const std::wstring bmp640x100 =
        writeTemp(L"orv_paint_640x100.bmp", testsupport::solidBitmap(640, 100, 200, 30, 40));
    const std::wstring png200x400 = writeTemp(
        L"orv_paint_200x400.Png", testsupport::encodePng(200, 400, solidRgba(200, 400, 200, 30, 40)));
    const struct {
        const std::wstring* path;
        RECT area;
        int mode;
        RECT expected; // clipped by the 400 x 200 target
    } cases[] = {
        {&bmp100x50, {0, 0, 320, 100}, 1, {0, 0, 320, 160}},
        {&png100x50, {0, 0, 320, 100}, 1, {0, 0, 320, 160}},
        {&bmp100x50, {0, 0, 320, 100}, 0, {110, 0, 210, 50}},
        {&png100x50, {0, 0, 320, 100}, 0, {110, 0, 210, 50}},
        {&bmp640x100, {0, 0, 320, 100}, 1, {0, 0, 320, 50}},
        {&png200x400, {10, 0, 330, 100}, 1, {145, 0, 195, 100}},
        // Widened past the target's bottom: clipped, the visible part still drawn.
        {&png200x400, {0, 0, 400, 1000}, 1, {0, 0, 400, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << *c.path << " mode " << c.mode);
        TargetDC target(400, 200);
        ASSERT_TRUE(PicturePainter().draw(target.dc(), c.area, c.path->c_str(), c.mode));
        const RECT r = target.painted();
        EXPECT_EQ(c.expected.left, r.left);
        EXPECT_EQ(c.expected.top, r.top);
        EXPECT_EQ(c.expected.right, r.right);
        EXPECT_EQ(c.expected.bottom, r.bottom);
        // The inside is the picture's colour (0xRRGGBB in the DIB's B, G, R order).
        EXPECT_EQ(0xC81E28u, target.at((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    for (const std::wstring* p : {&bmp100x50, &png100x50, &bmp640x100, &png200x400}) DeleteFileW(p->c_str());
}

TEST(PicturePainterTest, UnreadableFilesDrawNothing)
{
    // Three failures: a .jpg file, bitmap bytes under a .png name, and a missing file. Each must
    // return false and leave every pixel white.
    const std::wstring fakeJpg = writeTemp(L"orv_paint_fake.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
    // The decoder is chosen by extension, so bitmap content under a .png name fails as PNG.
    const std::wstring fakePng = writeTemp(L"orv_paint_fake.png", testsupport::solidBitmap(4, 4, 0, 0, 0));
    for (const wchar_t* path : {fakeJpg.c_str(), fakePng.c_str(), L"C:\\no\\such\\Logo_Long.bmp"}) {
        TargetDC target(50, 50);
        EXPECT_FALSE(PicturePainter().draw(target.dc(), {0, 0, 50, 50}, path, 1)) << path;
        EXPECT_EQ(-1, target.painted().right) << path;
    }
    DeleteFileW(fakeJpg.c_str());
    DeleteFileW(fakePng.c_str());
}

} // namespace
