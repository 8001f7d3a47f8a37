#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

// What a dialog template says about its layout: the dialog's size and each
// control's rectangle in dialog units, and the template's font. The dialog
// keeps it to lay itself out again for another DPI or another font.
struct DialogTemplateItem {
    int id = 0;
    RECT units{}; // left, top, right, bottom in dialog units
};

struct DialogTemplateLayout {
    int width = 0; // dialog units
    int height = 0;
    WORD points = 0; // 0: the template names no font
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
    wchar_t face[LF_FACESIZE] = L"";
    std::vector<DialogTemplateItem> items;
};

// Reads an extended dialog template (DIALOGEX). False for a classic template
// or one that ends before its last control.
bool readDialogTemplate(const void* data, size_t size, DialogTemplateLayout& layout);

// The template of the program's own resources with that id.
bool loadDialogTemplate(UINT templateId, DialogTemplateLayout& layout);
