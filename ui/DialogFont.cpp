/*
 * Picks and creates the font for wizard pages. pageFont prefers a face chosen by language index
 * when fontFaceInstalled confirms it, and otherwise keeps the dialog template's font with defaults
 * for an empty face or zero size. createDialogFont turns the choice into a font for a given DPI,
 * and dialogBaseUnits measures that font for converting dialog units to pixels.
 */
#include "ui/DialogFont.h"
#include "platform/Handles.h"
#include <cwchar>

namespace {

constexpr WORD NativePoints = 9;

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    // Returning 0 stops the enumeration after the first match.
    return 0;
}

void copyFace(wchar_t (&out)[LF_FACESIZE], const wchar_t* face)
{
    wcsncpy(out, face, LF_FACESIZE - 1);
    // Longer names are cut to LF_FACESIZE - 1 characters and always terminated.
    out[LF_FACESIZE - 1] = L'\0';
}

} // namespace

const wchar_t* nativeDialogFace(int32_t languageIndex)
{
    // Index 1 and 4 to 11 get Segoe UI, 2 gets JhengHei UI, and every other index, including 0 and
    // 3, gets YaHei UI.
    if (languageIndex == 1 || (languageIndex >= 4 && languageIndex <= 11)) return L"Segoe UI";
    if (languageIndex == 2) return L"Microsoft JhengHei UI";
    return L"Microsoft YaHei UI";
}

bool fontFaceInstalled(const wchar_t* face)
{
    if (!face || !*face) return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    copyFace(wanted.lfFaceName, face);
    WindowDC screen(nullptr);
    bool found = false;
    if (screen) EnumFontFamiliesExW(screen.get(), &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

DialogFontChoice templateFont(const DialogTemplateLayout& layout)
{
    DialogFontChoice choice;
    copyFace(choice.face, layout.face[0] ? layout.face : L"MS Shell Dlg");
    choice.points = layout.points ? layout.points : 8;
    choice.weight = layout.weight;
    choice.italic = layout.italic;
    choice.charset = layout.charset;
    return choice;
}

DialogFontChoice pageFont(int32_t languageIndex, const DialogTemplateLayout& layout,
                          bool (*installed)(const wchar_t*))
{
    const wchar_t* face = nativeDialogFace(languageIndex);
    // A null check function counts as "not installed". With the native face, the template's
    // weight, italics and charset are not copied.
    if (!installed || !installed(face)) return templateFont(layout);
    DialogFontChoice choice;
    copyFace(choice.face, face);
    choice.points = NativePoints;
    return choice;
}

HFONT createDialogFont(const DialogFontChoice& choice, UINT dpi)
{
    LOGFONTW font{};
    // A negative height asks for the character height in pixels: 9 points at 96 DPI gives
    // MulDiv(9, 96, 72) = 12, so -12.
    font.lfHeight = -MulDiv(choice.points, static_cast<int>(dpi), 72);
    font.lfWeight = choice.weight;
    font.lfItalic = choice.italic;
    font.lfCharSet = choice.charset;
    font.lfQuality = DEFAULT_QUALITY;
    copyFace(font.lfFaceName, choice.face);
    return CreateFontIndirectW(&font);
}

SIZE dialogBaseUnits(HFONT font)
{
    static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE units{8, 16};
    UniqueMemoryDC dc(CreateCompatibleDC(nullptr));
    // Falls back to 8 by 16 when the context or font is missing, or when measuring fails below.
    if (!dc || !font) return units;
    SelectedObject selected(dc.get(), font);
    TEXTMETRICW metrics{};
    SIZE extent{};
    if (!GetTextMetricsW(dc.get(), &metrics) || !GetTextExtentPoint32W(dc.get(), letters, 52, &extent))
        return units;
    // Rounds the average width of the 52 letters: an extent of 364 gives (14 + 1) / 2 = 7.
    units.cx = (extent.cx / 26 + 1) / 2;
    units.cy = metrics.tmHeight;
    return units;
}
