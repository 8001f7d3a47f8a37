/*
 * The optional pages shown before the run (welcome, licence, install folder) and the launch check
 * box after it, all as controls of the one dialog that are shown or hidden by page. setUp reads
 * the wizard options, builds the page list with welcome first, then the licence if it loads, then
 * the folder if offered, labels the controls from the script and shows the first page. onCommand
 * routes the pages' clicks and edit changes; refreshLicense and refreshFolder keep the forward
 * button tied to the current page's condition. beforeStart checks both once more and hands a
 * changed folder to the controller; showLaunchBox and launchIfChecked come after the run.
 */
#include "ui/WizardPageSet.h"
#include "app/InstallFolder.h"
#include "app/SetupController.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "services/UserShellLaunch.h"
#include "ui/DialogScaling.h"
#include "ui/FolderPicker.h"
#include "ui/resources/resource.h"

#include <richedit.h>

namespace {

// The rich edit that stands in for the licence box when the licence is RTF.
constexpr int RichLicenseId = 1023;

// Every control of the pages before the run, shown by page.
constexpr int LicenseControls[] = {IDC_LICENSE_PROMPT, IDC_LICENSE_TEXT, IDC_LICENSE_ACCEPT,
                                   IDC_LICENSE_DECLINE};
constexpr int FolderControls[] = {IDC_FOLDER_PROMPT,  IDC_FOLDER_EDIT,     IDC_BTN_BROWSE,
                                  IDC_SPACE_REQUIRED, IDC_SPACE_AVAILABLE, IDC_PAGE_REASON};

// A text of the script, or the engine's English one.
std::wstring pageText(SetupController& controller, const char* key, const wchar_t* english)
{
    // Falls back to the English text when the key is missing or its value is empty, so a blank
    // script entry cannot leave a control unlabelled.
    TextValue text;
    if (controller.lookupString(key, text) && !text.empty()) return text.wide();
    return english;
}

void showItem(HWND dialog, int id, bool show)
{
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

void setText(HWND dialog, int id, const std::wstring& text)
{
    SetDlgItemTextW(dialog, id, text.c_str());
}

void placeAt(HWND dialog, int id, const DialogScaler& scaler, UINT dpi, LONG x)
{
    // The rectangle sits on a fixed row from 165 to 185 and is 60 wide before scaling; x 186, for
    // example, gives 186 to 246, then converted to pixels for the given dpi.
    const RECT r = scaler.toPixels(RECT{x, 165, x + 60, 185}, dpi);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A cursor over the RTF bytes; the string must stay alive until EM_STREAMIN returns.
struct RtfReader {
    const std::string* bytes;
    size_t offset;
};

// EM_STREAMIN calls this repeatedly, and each call copies at most `capacity` bytes from the
// offset. With 10000 bytes and a capacity of 4096, the calls read 4096, 4096, 1808 and then 0, and
// the zero read ends the stream.
DWORD CALLBACK readRtf(DWORD_PTR cookie, LPBYTE buffer, LONG capacity, LONG* read)
{
    RtfReader* reader = reinterpret_cast<RtfReader*>(cookie);
    const size_t left = reader->bytes->size() - reader->offset;
    const size_t count = left < static_cast<size_t>(capacity) ? left : static_cast<size_t>(capacity);
    memcpy(buffer, reader->bytes->data() + reader->offset, count);
    reader->offset += count;
    *read = static_cast<LONG>(count);
    return 0;
}

// The rich edit control's library, from System32 only: a msftedit.dll
// planted beside the setup must never load into it.
HMODULE loadRichEditLibrary()
{
    HMODULE module = LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems without the search flags reject them with ERROR_INVALID_PARAMETER; any other failure
    // returns null with no second attempt.
    if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // Windows 7 without the search flags: the full System32 path instead.
    wchar_t path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // Zero means the call failed; the 16 characters kept free hold the 13 of the appended name and
    // its null.
    if (length == 0 || length >= MAX_PATH - 16) return nullptr;
    appendWideText(path, MAX_PATH, L"\\msftedit.dll");
    // With a full path, this flag makes the DLL's own dependencies resolve from its folder,
    // System32.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace

bool WizardPageSet::setUp(HWND dialog, SetupController& controller)
{
    options_ = readWizardOptions(controller);
    // The list is rebuilt from scratch, with welcome always first.
    pages_.assign(1, Welcome);
    if (!options_.licenseFile.empty()) {
        // A licence that cannot be shown drops its page instead of blocking the run.
        if (loadLicense(dialog))
            pages_.push_back(License);
        else
            logLine(L"The licence %ls cannot be shown: the page is left out", options_.licenseFile.c_str());
    }
    if (options_.folderChoice) pages_.push_back(Folder);
    // When active() is false, the dialog's texts stay as the template has them and the caller is
    // told no pages are used.
    if (!active()) return false;

    setText(dialog, IDC_BTN_BACK, pageText(controller, "IDS_BTN_BACK", L"< &Back"));
    setText(dialog, IDC_BTN_NEXT, pageText(controller, "IDS_BTN_NEXT", L"&Next >"));
    setText(dialog, IDC_BTN_BROWSE, pageText(controller, "IDS_BTN_BROWSE", L"B&rowse..."));
    setText(dialog, IDC_FOLDER_PROMPT,
            pageText(controller, "IDS_FOLDER_PROMPT",
                     L"Setup will install the product into this folder. To choose another, type it or click "
                     L"Browse."));
    setText(dialog, IDC_LICENSE_PROMPT,
            pageText(controller, "IDS_LICENSE_PROMPT", L"Please read the following licence agreement."));
    setText(dialog, IDC_LICENSE_ACCEPT,
            pageText(controller, "IDS_LICENSE_ACCEPT", L"I &accept the agreement"));
    setText(dialog, IDC_LICENSE_DECLINE,
            pageText(controller, "IDS_LICENSE_DECLINE", L"I &do not accept the agreement"));
    requiredLabel_ = pageText(controller, "IDS_SPACE_REQUIRED", L"Space required:");
    availableLabel_ = pageText(controller, "IDS_SPACE_AVAILABLE", L"Space available:");
    spaceShort_ =
        pageText(controller, "IDS_SPACE_SHORT", L"The drive has not enough free space for the product.");
    unusable_ = pageText(controller, "IDS_FOLDER_UNUSABLE", L"This folder cannot be used:");
    // Decline starts checked, so accepted_ stays false and forward stays disabled until the user
    // picks accept.
    CheckRadioButton(dialog, IDC_LICENSE_ACCEPT, IDC_LICENSE_DECLINE, IDC_LICENSE_DECLINE);
    needed_ = controller.packageBytes();
    // Limited to MAX_PATH - 1 so the whole text fits folderText's MAX_PATH buffer with its null.
    SendDlgItemMessageW(dialog, IDC_FOLDER_EDIT, EM_SETLIMITTEXT, MAX_PATH - 1, 0);
    // Setting the text sends EN_CHANGE, which measures the folder.
    setText(dialog, IDC_FOLDER_EDIT, controller.context().installDir.wide());
    refreshFolder(dialog);
    show(dialog, 0);
    return true;
}

bool WizardPageSet::loadLicense(HWND dialog)
{
    LicenseText license;
    // A nonzero result is the error code logged; the page is then left out.
    const uint32_t loaded = loadLicenseText(options_.licenseFile.c_str(), &license);
    if (loaded != 0) {
        logLine(L"Licence %ls cannot be read (%lu)", options_.licenseFile.c_str(),
                static_cast<unsigned long>(loaded));
        return false;
    }
    HWND box = GetDlgItem(dialog, IDC_LICENSE_TEXT);
    if (!license.rtf) {
        // A limit of 0 lifts the edit's default size limit so a long plain licence is not cut off.
        SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
        SetWindowTextW(box, license.text.c_str());
        return true;
    }
    // For RTF, the plain box stays hidden and the rich edit created here takes its place.
    richEditLibrary_.reset(loadRichEditLibrary());
    if (!richEditLibrary_) return false;
    richEdit_ = CreateWindowExW(
        0, MSFTEDIT_CLASS, L"", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY,
        0, 0, 10, 10, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(RichLicenseId)),
        GetModuleHandleW(nullptr), nullptr);
    if (!richEdit_) return false;
    // In the licence box's place in the tab order.
    SetWindowPos(richEdit_, box, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RtfReader reader{&license.rtfBytes, 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&reader), 0, &readRtf};
    SendMessageW(richEdit_, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // readRtf returns 0 on each call, so a nonzero dwError comes from the control's own reading of
    // the RTF.
    return stream.dwError == 0;
}

void WizardPageSet::placeButtons(HWND dialog, const DialogScaler& scaler, UINT dpi) const
{
    if (!active()) return;
    // Back and Next sit where the template puts them; Install takes Next's
    // place on the last page, Cancel and Finish the right-hand one.
    placeAt(dialog, IDC_BTN_INSTALL, scaler, dpi, 186);
    placeAt(dialog, IDC_BTN_CANCEL, scaler, dpi, 252);
    placeAt(dialog, IDC_BTN_FINISH, scaler, dpi, 252);
    // The rich edit copies the plain box's rectangle, converted from screen to dialog client
    // coordinates, so it follows the box through every layout at any dpi.
    if (richEdit_) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, IDC_LICENSE_TEXT), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(richEdit_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void WizardPageSet::show(HWND dialog, size_t index)
{
    current_ = index;
    const Page page = pages_[index];
    showItem(dialog, IDC_MESSAGE, page == Welcome);
    for (int id : LicenseControls)
        showItem(dialog, id, page == License && !(id == IDC_LICENSE_TEXT && richEdit_));
    if (richEdit_) ShowWindow(richEdit_, page == License ? SW_SHOW : SW_HIDE);
    for (int id : FolderControls) showItem(dialog, id, page == Folder);

    showItem(dialog, IDC_BTN_BACK, true);
    EnableWindow(GetDlgItem(dialog, IDC_BTN_BACK), index > 0);
    showItem(dialog, IDC_BTN_NEXT, !lastPage());
    showItem(dialog, IDC_BTN_INSTALL, lastPage());
    // Licence: only once accepted; folder: only while usable; welcome: always enabled.
    const bool forward = page == License ? accepted_ : page == Folder ? folderUsable_ : true;
    setForwardButton(dialog, forward);

    HWND focus = nullptr;
    if (page == Folder)
        focus = GetDlgItem(dialog, IDC_FOLDER_EDIT);
    else if (page == License && !forward)
        focus = GetDlgItem(dialog, IDC_LICENSE_ACCEPT);
    else
        focus = GetDlgItem(dialog, lastPage() ? IDC_BTN_INSTALL : IDC_BTN_NEXT);
    // With lParam TRUE, wParam is the control's handle; going through the dialog manager keeps the
    // default button in step with the focus.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
}

void WizardPageSet::setForwardButton(HWND dialog, bool enabled)
{
    const int forward = lastPage() ? IDC_BTN_INSTALL : IDC_BTN_NEXT;
    HWND button = GetDlgItem(dialog, forward);
    // A button about to be disabled must not keep the focus: the keyboard would be stuck.
    if (!enabled && GetFocus() == button) SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(button, enabled);
    // Enter then presses Next, or Install on the last page.
    SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(forward), 0);
}

std::wstring WizardPageSet::folderText(HWND dialog) const
{
    wchar_t text[MAX_PATH] = {};
    GetDlgItemTextW(dialog, IDC_FOLDER_EDIT, text, MAX_PATH);
    return text;
}

void WizardPageSet::refreshFolder(HWND dialog)
{
    const std::wstring folder = folderText(dialog);
    const FolderProblem problem = checkInstallFolder(folder.c_str());
    uint64_t free = 0;
    // Free space is asked only for a usable folder; when it stays unknown the label shows "-" and
    // space does not block the page.
    const bool freeKnown = problem == FolderProblem::None && freeSpaceForFolder(folder.c_str(), &free);
    std::wstring reason;
    if (problem != FolderProblem::None)
        reason = unusable_ + L" " + folderProblemText(problem);
    else if (freeKnown && free < needed_)
        reason = spaceShort_;
    folderUsable_ = reason.empty();
    setText(dialog, IDC_SPACE_REQUIRED, requiredLabel_ + L" " + formatByteCount(needed_));
    setText(dialog, IDC_SPACE_AVAILABLE, availableLabel_ + L" " + (freeKnown ? formatByteCount(free) : L"-"));
    setText(dialog, IDC_PAGE_REASON, reason);
    // The button changes only while the folder page is current, so an edit made during setUp
    // cannot enable forward on another page.
    if (!pages_.empty() && pages_[current_] == Folder) setForwardButton(dialog, folderUsable_);
}

void WizardPageSet::refreshLicense(HWND dialog)
{
    // The accept button's state alone decides; decline needs no separate check.
    accepted_ = IsDlgButtonChecked(dialog, IDC_LICENSE_ACCEPT) == BST_CHECKED;
    if (pages_[current_] == License) setForwardButton(dialog, accepted_);
}

bool WizardPageSet::onCommand(HWND dialog, int id, int code)
{
    if (!active()) return false;
    switch (id) {
    case IDC_BTN_NEXT:
        // A click notification for a disabled Next is ignored, so a page's condition cannot be
        // passed by a message alone.
        if (code == BN_CLICKED && !lastPage() && IsWindowEnabled(GetDlgItem(dialog, IDC_BTN_NEXT)))
            show(dialog, current_ + 1);
        return true;
    case IDC_BTN_BACK:
        if (code == BN_CLICKED && current_ > 0) show(dialog, current_ - 1);
        return true;
    case IDC_BTN_BROWSE:
        if (code == BN_CLICKED) {
            std::wstring chosen;
            // Setting the text raises EN_CHANGE, which measures the chosen folder again.
            if (pickFolder(dialog, folderText(dialog), &chosen)) setText(dialog, IDC_FOLDER_EDIT, chosen);
        }
        return true;
    case IDC_FOLDER_EDIT:
        if (code == EN_CHANGE) refreshFolder(dialog);
        return true;
    case IDC_LICENSE_ACCEPT:
    case IDC_LICENSE_DECLINE:
        if (code == BN_CLICKED) refreshLicense(dialog);
        return true;
    default:
        return false;
    }
}

// True lets the run start; false keeps the user in the wizard, which includes any press before the
// last page.
bool WizardPageSet::beforeStart(HWND dialog, SetupController& controller)
{
    if (!active()) return true;
    if (!lastPage()) return false;
    bool hasLicense = false, hasFolder = false;
    for (Page page : pages_) {
        hasLicense = hasLicense || page == License;
        hasFolder = hasFolder || page == Folder;
    }
    if (hasLicense && !accepted_) return false;
    if (hasLicense) logLine(L"Licence %ls accepted in the wizard", options_.licenseFile.c_str());
    if (!hasFolder) return true;
    // Measured again because free space or the folder may have changed since the last edit.
    refreshFolder(dialog);
    if (!folderUsable_) return false;
    // Compared without case against the controller's folder; the controller is asked to switch
    // only when they differ.
    const std::wstring folder = normalizedInstallFolder(folderText(dialog).c_str());
    if (compareWideTextNoCase(folder.c_str(), controller.context().installDir.wide()) != 0) {
        if (!controller.chooseInstallFolder(folder.c_str())) {
            // A rejected folder shows only the unusable label and disables Install until the text
            // changes.
            setText(dialog, IDC_PAGE_REASON, unusable_);
            setForwardButton(dialog, false);
            return false;
        }
    }
    logLine(L"Install folder chosen in the wizard: %ls", controller.context().installDir.wide());
    return true;
}

void WizardPageSet::hidePages(HWND dialog)
{
    if (!active()) return;
    for (int id : LicenseControls) showItem(dialog, id, false);
    for (int id : FolderControls) showItem(dialog, id, false);
    if (richEdit_) ShowWindow(richEdit_, SW_HIDE);
    showItem(dialog, IDC_BTN_BACK, false);
    showItem(dialog, IDC_BTN_NEXT, false);
    // The message control comes back for the run's news once the pages are gone.
    showItem(dialog, IDC_MESSAGE, true);
}

void WizardPageSet::showLaunchBox(HWND dialog, SetupController& controller)
{
    // Read again: the folder chosen has changed what LaunchProgram expands to.
    options_ = readWizardOptions(controller);
    // Without a program to start, no box is shown and launchOffered_ stays false, so
    // launchIfChecked does nothing.
    if (options_.launchProgram.empty()) return;
    TextValue name;
    controller.lookupString("ProductName", name);
    setText(dialog, IDC_LAUNCH_CHECK,
            pageText(controller, "IDS_LAUNCH_PROGRAM", (std::wstring(L"&Run ") + name.wide()).c_str()));
    CheckDlgButton(dialog, IDC_LAUNCH_CHECK, options_.launchChecked ? BST_CHECKED : BST_UNCHECKED);
    showItem(dialog, IDC_LAUNCH_CHECK, true);
    launchOffered_ = true;
}

void WizardPageSet::launchIfChecked(HWND dialog, SetupController&)
{
    if (!launchOffered_) return;
    const wchar_t* program = options_.launchProgram.c_str();
    if (IsDlgButtonChecked(dialog, IDC_LAUNCH_CHECK) != BST_CHECKED) {
        logLine(L"%ls is not started: the launch box was cleared", program);
        return;
    }
    // The working folder is the program path up to its last backslash: "C:\App\app.exe" gives
    // "C:\App"; with no backslash none is passed.
    std::wstring folder = options_.launchProgram;
    const size_t slash = folder.find_last_of(L'\\');
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
    HRESULT error = S_OK;
    const LaunchRoute route = launchAsSignedInUser(
        program, options_.launchArguments.empty() ? nullptr : options_.launchArguments.c_str(),
        folder.empty() ? nullptr : folder.c_str(), &error);
    // The route and the desktop shell's HRESULT are only logged; a failed launch does not change
    // the run's outcome.
    switch (route) {
    case LaunchRoute::DesktopShell:
        logLine(L"%ls started through the desktop's shell, as the signed-in user", program);
        break;
    case LaunchRoute::ShellToken:
        logLine(L"%ls started with the desktop shell's token, as the signed-in user (desktop shell: 0x%08lX)",
                program, static_cast<unsigned long>(error));
        break;
    case LaunchRoute::Direct:
        logLine(L"%ls started directly: the setup is not elevated (desktop shell: 0x%08lX)", program,
                static_cast<unsigned long>(error));
        break;
    case LaunchRoute::Failed:
        logLine(
            L"%ls is not started: the desktop's shell cannot start it (0x%08lX), and the setup would start "
            L"it elevated",
            program, static_cast<unsigned long>(error));
        break;
    }
}
