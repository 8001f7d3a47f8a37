#pragma once
#include "ui/DialogTemplate.h"
#include <windows.h>
#include <cstdint>

// The wizard's font: the face native dialogs of Vista and later use for the
// page's language, at 9 points; the template's own font where that face is
// not installed (Windows XP, or a system without the East Asian fonts).
struct DialogFontChoice {
    wchar_t face[LF_FACESIZE] = L"";
    WORD points = 0;
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
};

// Native face for the script's language index: Segoe UI for en_us (and the
// languages without texts of their own, 4 to 11), Microsoft JhengHei UI for
// zh_tw (2), Microsoft YaHei UI for zh_cn and every other index.
const wchar_t* nativeDialogFace(int32_t languageIndex);
bool fontFaceInstalled(const wchar_t* face);
// The font of a page in that language; `installed` decides whether a face exists.
DialogFontChoice pageFont(int32_t languageIndex, const DialogTemplateLayout& layout,
                          bool (*installed)(const wchar_t*) = fontFaceInstalled);
// The template's own font.
DialogFontChoice templateFont(const DialogTemplateLayout& layout);

// The font at `dpi` pixels per inch.
HFONT createDialogFont(const DialogFontChoice& choice, UINT dpi);
// Dialog base units of a font as the dialog manager measures them: the
// average width of the 52 Latin letters (rounded) and the cell height.
SIZE dialogBaseUnits(HFONT font);
