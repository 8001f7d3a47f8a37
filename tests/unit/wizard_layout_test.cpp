// The wizard's layout rules: reading a dialog template, the font of a page
// language, dialog units to pixels at a DPI, centring, the status mailbox
// between worker and window, message maps without empty entries.
#include "platform/Handles.h"
#include "ui/DialogFont.h"
#include "ui/DialogTemplate.h"
#include "ui/MessageMap.h"
#include "ui/StatusMailbox.h"
#include "ui/WindowPlacement.h"
#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A DIALOGEX template written word by word.
class TemplateBytes {
public:
    void word(uint16_t w) { words_.push_back(w); }
    void dword(uint32_t d)
    {
        word(static_cast<uint16_t>(d & 0xFFFF));
        word(static_cast<uint16_t>(d >> 16));
    }
    void text(const wchar_t* s)
    {
        for (; *s; ++s) word(static_cast<uint16_t>(*s));
        word(0);
    }
    void align()
    {
        if (words_.size() % 2) word(0);
    }
    void header(uint16_t count, int16_t cx, int16_t cy, uint16_t points, const wchar_t* face)
    {
        word(1), word(0xFFFF), dword(0), dword(0), dword(DS_SETFONT | WS_POPUP), word(count);
        word(0), word(0), word(static_cast<uint16_t>(cx)), word(static_cast<uint16_t>(cy));
        word(0), word(0), text(L"Caption");
        word(points), word(FW_NORMAL), word(0x0100); // italic 0, charset 1
        text(face);
    }
    void item(int16_t x, int16_t y, int16_t cx, int16_t cy, uint32_t id, uint16_t extra = 0)
    {
        align();
        dword(0), dword(0), dword(WS_CHILD);
        word(static_cast<uint16_t>(x)), word(static_cast<uint16_t>(y));
        word(static_cast<uint16_t>(cx)), word(static_cast<uint16_t>(cy));
        dword(id);
        word(0xFFFF), word(0x0082); // static
        text(L"Text");
        word(extra);
        for (uint16_t i = 0; i < (extra + 1) / 2; ++i) word(0);
    }
    const void* data() const { return words_.data(); }
    size_t size() const { return words_.size() * 2; }
    std::vector<uint16_t> words_;
};

TEST(WizardLayoutTest, ReadsTheDialogTemplate)
{
    TemplateBytes t;
    t.header(2, 320, 200, 8, L"Tahoma");
    t.item(10, 85, 300, 45, 1001);
    t.item(10, 153, 300, 10, 1009, 2);
    DialogTemplateLayout layout;
    ASSERT_TRUE(readDialogTemplate(t.data(), t.size(), layout));
    EXPECT_EQ(320, layout.width);
    EXPECT_EQ(200, layout.height);
    EXPECT_EQ(8, layout.points);
    EXPECT_STREQ(L"Tahoma", layout.face);
    ASSERT_EQ(2u, layout.items.size());
    EXPECT_EQ(1009, layout.items[1].id);
    EXPECT_EQ(10, layout.items[1].units.left);
    EXPECT_EQ(153, layout.items[1].units.top);
    EXPECT_EQ(310, layout.items[1].units.right);
    EXPECT_EQ(163, layout.items[1].units.bottom);

    // Cut anywhere before the last control's end: refused, never read past.
    for (size_t cut = 0; cut + 2 <= t.size(); cut += 2)
        EXPECT_FALSE(readDialogTemplate(t.data(), cut, layout)) << cut;
    // A classic DIALOG template is not read.
    const uint16_t classic[12] = {0};
    EXPECT_FALSE(readDialogTemplate(classic, sizeof classic, layout));
}

bool everyFace(const wchar_t*)
{
    return true;
}
bool noFace(const wchar_t*)
{
    return false;
}

TEST(WizardLayoutTest, PageFontFollowsTheLanguage)
{
    DialogTemplateLayout layout;
    layout.points = 8;
    wcscpy(layout.face, L"Tahoma");
    const struct {
        int32_t languageIndex;
        const wchar_t* face;
    } cases[] = {
        {1, L"Segoe UI"},           {0, L"Microsoft YaHei UI"},
        {3, L"Microsoft YaHei UI"}, {2, L"Microsoft JhengHei UI"},
        {5, L"Segoe UI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languageIndex);
        const DialogFontChoice native = pageFont(c.languageIndex, layout, everyFace);
        EXPECT_STREQ(c.face, native.face);
        EXPECT_EQ(9, native.points);
        // Where the face is missing (Windows XP): the template's font.
        const DialogFontChoice fallback = pageFont(c.languageIndex, layout, noFace);
        EXPECT_STREQ(L"Tahoma", fallback.face);
        EXPECT_EQ(8, fallback.points);
    }
}

TEST(WizardLayoutTest, FontHeightFollowsTheDpi)
{
    DialogFontChoice choice;
    wcscpy(choice.face, L"Tahoma");
    choice.points = 9;
    for (UINT dpi : {96u, 144u, 192u}) {
        UniqueGdiObject font(createDialogFont(choice, dpi));
        LOGFONTW info{};
        ASSERT_TRUE(GetObjectW(font.get(), sizeof(info), &info));
        EXPECT_EQ(-MulDiv(9, static_cast<int>(dpi), 72), info.lfHeight) << dpi;
    }
}

TEST(WizardLayoutTest, CentredInTheWorkArea)
{
    const struct {
        RECT work;
        SIZE size;
        POINT at;
    } cases[] = {
        {{0, 0, 1024, 768}, {486, 350}, {269, 209}},
        {{1920, 0, 3840, 1040}, {729, 525}, {2515, 257}}, // second monitor, taskbar below
        {{0, 40, 800, 600}, {1000, 700}, {0, 40}},        // larger than the area: top-left kept inside
        {{-1280, -200, 0, 824}, {400, 300}, {-840, 162}}, // monitor left of and above the primary
    };
    for (const auto& c : cases) {
        const POINT p = centredIn(c.work, c.size);
        EXPECT_EQ(c.at.x, p.x);
        EXPECT_EQ(c.at.y, p.y);
    }
}

TEST(WizardLayoutTest, MailboxAsksForOneMessageAtATime)
{
    StatusMailbox mailbox;
    EXPECT_TRUE(mailbox.put(L"Copying a", 10));
    // A thousand more actions before the window takes the news: no more messages.
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(mailbox.put((L"Copying " + std::to_wstring(i)).c_str(), i / 10));
    std::wstring text;
    int position = -1;
    mailbox.take(text, position);
    EXPECT_EQ(L"Copying 999", text);
    EXPECT_EQ(99, position);
    EXPECT_TRUE(mailbox.put(nullptr, 100));
    mailbox.take(text, position);
    EXPECT_EQ(L"", text);
    EXPECT_EQ(100, position);
}

struct MapOwner {
    int calls = 0;
    bool handle(WPARAM, LPARAM, LRESULT&)
    {
        ++calls;
        return true;
    }
};

TEST(WizardLayoutTest, MessageMapEntriesAllHaveHandlers)
{
    static constexpr MessageMapEntry<MapOwner> full[] = {{WM_PAINT, 0, 0, &MapOwner::handle}};
    static_assert(everyEntryHandled(full), "");
    // Sized larger than its initialiser: the last entry is empty and matches WM_NULL.
    static constexpr MessageMapEntry<MapOwner> padded[2] = {{WM_PAINT, 0, 0, &MapOwner::handle}};
    static_assert(!everyEntryHandled(padded), "");
    MapOwner owner;
    LRESULT result = 0;
    EXPECT_FALSE(dispatchMessageMap(&owner, padded, WM_NULL, 0, 0, result));
    EXPECT_TRUE(dispatchMessageMap(&owner, padded, WM_PAINT, 0, 0, result));
    EXPECT_EQ(1, owner.calls);
}

} // namespace
