/*
 * Captures a window as it appears on screen. It copies the window's rectangle from the screen DC
 * into a top-down 32-bit DIB section, reorders the pixel bytes into RGBA, PNG-encodes them and
 * writes the file. It returns false for an empty window or when any step fails.
 */
#pragma once
// Saves what the screen shows of a window as a PNG file, for a person to look at.
#include "platform/Handles.h"
#include "tests/support/Pictures.h"
#include <string>
#include <vector>

namespace gui {

inline bool saveScreenshot(HWND window, const std::wstring& path)
{
    RECT r{};
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return false;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    BITMAPINFO bmi{};
    // The negative height makes the DIB top-down, so row 0 is the window's top row and the buffer
    // can be read in order without flipping.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    WindowDC screen(nullptr);
    UniqueGdiObject bitmap(CreateDIBSection(screen.get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueMemoryDC memory(CreateCompatibleDC(screen.get()));
    if (!bitmap || !memory) return false;
    {
        SelectedObject selected(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY);
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    const unsigned char* src = static_cast<const unsigned char*>(bits);
    // DIB pixels are stored as blue, green, red, unused, so the first and third bytes are swapped
    // and alpha is forced to opaque.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = src[i + 2], rgba[i + 1] = src[i + 1], rgba[i + 2] = src[i], rgba[i + 3] = 255;
    }
    const std::vector<uint8_t> png = testsupport::encodePng(w, h, rgba);
    if (png.empty()) return false;
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
           written == png.size();
}

} // namespace gui
