/*
 * Parses an extended dialog template (DIALOGEX) into a DialogTemplateLayout. TemplateReader walks
 * the bytes with a sticky ok flag: once a read would pass the end, it and every later read leave
 * their values at zero and ok stays false, so the parser reads field after field and checks once.
 * readDialogTemplate keeps the dialog size, the font and each control's id and rectangle and skips
 * the rest; loadDialogTemplate finds the template among the executable's resources and hands its
 * bytes over.
 */
#include "ui/DialogTemplate.h"
#include <cstring>
#include <cwchar>

namespace {

// Walks the template's words without reading past its end.
class TemplateReader {
public:
    TemplateReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    WORD word()
    {
        WORD value = 0;
        take(&value, sizeof(value));
        return value;
    }
    DWORD dword()
    {
        DWORD value = 0;
        take(&value, sizeof(value));
        return value;
    }
    short signedWord() { return static_cast<short>(word()); }
    BYTE byte()
    {
        BYTE value = 0;
        take(&value, sizeof(value));
        return value;
    }
    // A name or ordinal: 0, 0xFFFF and a word, or a NUL-ended string
    // (copied into `out` when given).
    void nameOrOrdinal(wchar_t* out = nullptr, size_t capacity = 0)
    {
        const WORD first = word();
        // 0xFFFF marks an ordinal: one more word follows and nothing is copied.
        if (first == 0xFFFF) {
            word();
            return;
        }
        size_t length = 0;
        // Reading stops at the NUL or the data's end; characters beyond capacity - 1 are read but
        // dropped, so `out` always ends with a NUL. Example: a 40-character face into LF_FACESIZE
        // (32) keeps the first 31.
        for (WORD c = first; ok_ && c != 0; c = word())
            if (out && length + 1 < capacity) out[length++] = static_cast<wchar_t>(c);
        if (out && capacity) out[length] = L'\0';
    }
    void skip(size_t bytes)
    {
        // Comparing against size_ - offset_ cannot overflow, since offset_ never passes size_.
        if (!ok_ || bytes > size_ - offset_) {
            ok_ = false;
            return;
        }
        offset_ += bytes;
    }
    // Pads to the next multiple of four counted from the template's start: offset 6 skips 2,
    // offset 8 skips 0.
    void alignToDword() { skip((4 - offset_ % 4) % 4); }

private:
    void take(void* out, size_t bytes)
    {
        if (!ok_ || bytes > size_ - offset_) {
            ok_ = false;
            return;
        }
        memcpy(out, data_ + offset_, bytes);
        offset_ += bytes;
    }

    const unsigned char* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

} // namespace

bool readDialogTemplate(const void* data, size_t size, DialogTemplateLayout& layout)
{
    // Cleared first so an earlier template's items never mix with this one's.
    layout = DialogTemplateLayout();
    if (!data) return false;
    TemplateReader r(static_cast<const unsigned char*>(data), size);
    const WORD version = r.word();
    const WORD signature = r.word();
    // Version 1 with signature 0xFFFF marks a DIALOGEX; a classic template begins with its style
    // and fails here.
    if (!r.ok() || version != 1 || signature != 0xFFFF) return false;
    r.dword(); // help id
    r.dword(); // extended style
    const DWORD style = r.dword();
    const WORD count = r.word();
    // The dialog's x and y are read past; its position is not kept.
    r.signedWord();
    r.signedWord();
    layout.width = r.signedWord();
    layout.height = r.signedWord();
    r.nameOrOrdinal(); // menu
    r.nameOrOrdinal(); // class
    r.nameOrOrdinal(); // caption
    // The font block is present only when the style asks for a font.
    if (style & (DS_SETFONT | DS_SHELLFONT)) {
        layout.points = r.word();
        layout.weight = r.word();
        layout.italic = r.byte();
        layout.charset = r.byte();
        r.nameOrOrdinal(layout.face, LF_FACESIZE);
    }
    for (WORD i = 0; i < count && r.ok(); ++i) {
        // Each item begins on a DWORD boundary.
        r.alignToDword();
        r.dword(); // help id
        r.dword(); // extended style
        r.dword(); // style
        DialogTemplateItem item;
        item.units.left = r.signedWord();
        item.units.top = r.signedWord();
        // The template stores width and height; these become right and bottom. Example: x 7, cx 50
        // gives left 7, right 57.
        item.units.right = item.units.left + r.signedWord();
        item.units.bottom = item.units.top + r.signedWord();
        item.id = static_cast<int>(r.dword());
        r.nameOrOrdinal(); // class
        r.nameOrOrdinal(); // title
        // A word giving the creation data's length, then that many bytes.
        r.skip(r.word());  // creation data
        if (r.ok()) layout.items.push_back(item);
    }
    // True only when every counted item was read within the data.
    return r.ok() && layout.items.size() == count;
}

bool loadDialogTemplate(UINT templateId, DialogTemplateLayout& layout)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // SizeofResource bounds the reader to the resource's bytes.
    return data && readDialogTemplate(data, SizeofResource(module, found), layout);
}
