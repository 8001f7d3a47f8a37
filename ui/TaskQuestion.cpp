#include "ui/TaskQuestion.h"

#include <commctrl.h>

namespace {

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Version 6 of the common controls, which the manifest asks for, has task
// dialogs; the library is loaded already (the program imports it).
TaskDialogIndirectFn taskDialogIndirect()
{
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    return controls ? reinterpret_cast<TaskDialogIndirectFn>(
                          reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")))
                    : nullptr;
}

// Windows XP: the buttons' labels go into the text, the box gets as many
// standard buttons, in order (OK; OK, Cancel; Yes, No, Cancel).
int askWithMessageBox(const TaskQuestion& question)
{
    std::wstring text =
        question.instruction.empty() ? question.text : question.instruction + L"\n\n" + question.text;
    UINT type = MB_OK;
    static const int kStandard[3][3] = {{IDOK}, {IDOK, IDCANCEL}, {IDYES, IDNO, IDCANCEL}};
    const size_t count = question.buttons.size();
    if (count == 2) type = MB_OKCANCEL;
    if (count >= 3) type = MB_YESNOCANCEL;
    if (count >= 2) {
        text += L"\n";
        static const wchar_t* const kNames[3][3] = {{L"OK"}, {L"OK", L"Cancel"}, {L"Yes", L"No", L"Cancel"}};
        for (size_t i = 0; i < count && i < 3; ++i)
            text += L"\n" + std::wstring(kNames[count >= 3 ? 2 : 1][i]) + L": " + question.buttons[i].text;
    }
    const int answer = MessageBoxW(question.owner, text.c_str(), question.caption.c_str(), type | MB_TOPMOST);
    if (count < 2) return answer == 0 ? 0 : (question.buttons.empty() ? IDOK : question.buttons[0].id);
    for (size_t i = 0; i < count && i < 3; ++i)
        if (kStandard[count >= 3 ? 2 : 1][i] == answer) return question.buttons[i].id;
    return answer == 0 ? 0 : IDCANCEL;
}

} // namespace

int askTaskQuestion(const TaskQuestion& question)
{
    TaskDialogIndirectFn show = taskDialogIndirect();
    if (!show) return askWithMessageBox(question);

    std::vector<TASKDIALOG_BUTTON> buttons;
    for (const TaskQuestion::Button& button : question.buttons)
        buttons.push_back({button.id, button.text.c_str()});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = question.owner;
    // A message may be closed (Escape, the title bar's X: IDCANCEL); a
    // question with buttons of its own is answered by one of them.
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW | (buttons.empty() ? TDF_ALLOW_DIALOG_CANCELLATION : 0);
    config.pszWindowTitle = question.caption.c_str();
    config.pszMainIcon = question.icon;
    config.pszMainInstruction = question.instruction.empty() ? nullptr : question.instruction.c_str();
    config.pszContent = question.text.c_str();
    if (buttons.empty()) {
        config.dwCommonButtons = TDCBF_OK_BUTTON;
    } else {
        config.cButtons = static_cast<UINT>(buttons.size());
        config.pButtons = buttons.data();
        config.nDefaultButton = question.defaultButton ? question.defaultButton : buttons[0].nButtonID;
    }
    int clicked = 0;
    if (FAILED(show(&config, &clicked, nullptr, nullptr))) return askWithMessageBox(question);
    return clicked;
}
