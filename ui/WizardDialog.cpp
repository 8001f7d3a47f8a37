#include "ui/WizardDialog.h"
#include "app/ParamBag.h"
#include "app/SetupController.h"
#include "platform/ResultCodes.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "services/WorkspaceFiles.h"
#include "ui/PicturePainter.h"
#include "ui/WindowPlacement.h"
#include "ui/WorkerThread.h"
#include "ui/resources/resource.h"
#include <cstring>

volatile int32_t WizardState = wizard::Welcome;
volatile int32_t WizardCancelRequested = 0;

namespace {

constexpr int PackageResourceId = 170;
constexpr const wchar_t* ScriptPath = workspacefiles::Script;

SetupController* controller()
{
    return SetupController::instance();
}

// A text of the script's string table, fetched into a fresh text so a
// missing key gives an empty text.
bool lookup(const char* key, TextValue& out)
{
    out.clear();
    return controller()->lookupString(key, out);
}

void setItemText(HWND dialog, int id, const TextValue& text)
{
    SetDlgItemTextW(dialog, id, text.wide());
}

void showItem(HWND dialog, int id, bool show)
{
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

void enableItem(HWND dialog, int id, bool enable)
{
    EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

} // namespace

constexpr MessageMapEntry<WizardDialog> WizardDialog::messageMap_[] = {
    {WM_PAINT, 0, 0, &WizardDialog::onPaint},
    {WM_QUERYDRAGICON, 0, 0, &WizardDialog::onQueryDragIcon},
    {WM_COMMAND, BN_CLICKED, IDC_BTN_CANCEL, &WizardDialog::onCancelButton},
    {WM_COMMAND, BN_CLICKED, IDC_BTN_INSTALL, &WizardDialog::onStart},
    {WM_COMMAND, BN_CLICKED, IDC_BTN_FINISH, &WizardDialog::onFinish},
    {WM_COMMAND, BN_CLICKED, IDC_BTN_UNINSTALL, &WizardDialog::onStart},
    {WM_CLOSE, 0, 0, &WizardDialog::onClose},
    {WM_DPICHANGED, 0, 0, &WizardDialog::onDpiChanged},
    {wizard::StatusMessage, 0, 0, &WizardDialog::onStatus},
    {wizard::RunEndedMessage, 0, 0, &WizardDialog::onRunEnded},
};

WizardDialog::WizardDialog()
    : ModalDialog(IDD_WIZARD), icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

WizardDialog::~WizardDialog()
{
    waitForWorker();
}

void WizardDialog::DoDataExchange(DataExchange& dx)
{
    ModalDialog::DoDataExchange(dx);
    ddxControl(dx, IDC_PROGRESS, progress_);
}

bool WizardDialog::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    static_assert(everyEntryHandled(messageMap_), "a message map entry without a handler");
    // The shell (re)made the taskbar button: show the run's state on it again.
    if (message == TaskbarProgress::buttonCreatedMessage() && message != 0) {
        taskbar_.attach(hwnd());
        if (taskbarPosition_ >= 0) taskbar_.show(taskbarPosition_, taskbarFailed_);
        return true;
    }
    return dispatchMessageMap(this, messageMap_, message, wParam, lParam, result);
}

bool WizardDialog::installMode() const
{
    return controller()->mode() == Install;
}

int WizardDialog::startButton() const
{
    return installMode() ? IDC_BTN_INSTALL : IDC_BTN_UNINSTALL;
}

void WizardDialog::closeWithStatus(int status)
{
    exitStatus_ = status;
    OnCancel();
}

BOOL WizardDialog::OnInitDialog()
{
    ModalDialog::OnInitDialog();
    WizardCancelRequested = 0;
    WizardState = wizard::Welcome;
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    restartProbe_.snapshot();

    SetupController* c = controller();
    if (!c->preparePackage(PackageResourceId, ScriptPath)) {
        closeWithStatus(ExitStatus::Failed);
        return FALSE;
    }

    if (!c->claimSingleInstance("")) {
        TextValue caption;
        TextValue text;
        const bool haveCaption = lookup("IDS_MAIN_UI_INSTALL_TITLE", caption);
        const bool haveText = lookup("IDS_INSTANCE_EXISTED", text);
        logLine(L"Another setup of this product is running: %ls", text.wide());
        // A silent run shows no window, this box included: the exit status tells.
        if (haveCaption && haveText && !c->silent())
            MessageBoxW(hwnd(), text.wide(), caption.wide(), MB_TOPMOST | MB_ICONERROR);
        closeWithStatus(ExitStatus::AlreadyRunning);
        return FALSE;
    }

    const bool install = installMode();
    if (install && c->silent()) {
        for (int id : {IDC_BTN_INSTALL, IDC_BTN_UNINSTALL, IDC_BTN_CANCEL, IDC_BTN_FINISH})
            enableItem(hwnd(), id, false);
        MoveWindow(hwnd(), 0, 0, 0, 0, FALSE);
        const LONG_PTR exStyle = GetWindowLongPtrW(hwnd(), GWL_EXSTYLE);
        SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, (exStyle & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
        startWorker();
        return TRUE;
    }

    layOutForPage();

    if (install) {
        VersionRelation relation = VersionRelation::NotInstalled;
        c->compareInstalledVersion(&relation);
        const char* question = relation == VersionRelation::Same             ? "IDS_INSTAL_EQUAL_WARNING"
                               : relation == VersionRelation::InstalledNewer ? "IDS_INSTAL_HIGHER_WARNING"
                                                                             : nullptr;
        if (question) {
            TextValue caption;
            TextValue text;
            const bool haveCaption = lookup("IDS_MAIN_UI_INSTALL_TITLE", caption);
            const bool haveText = lookup(question, text);
            if (!haveCaption || !haveText) {
                closeWithStatus(ExitStatus::Failed);
                return FALSE;
            }
            if (MessageBoxW(hwnd(), text.wide(), caption.wide(),
                            MB_TOPMOST | MB_ICONINFORMATION | MB_YESNO) == IDNO) {
                closeWithStatus(ExitStatus::Cancelled);
                return FALSE;
            }
        }
    }

    TextValue text;
    lookup(install ? "IDS_MAIN_UI_INSTALL_TITLE" : "IDS_MAIN_UI_UNINSTALL_TITLE", text);
    SetWindowTextW(hwnd(), text.wide());
    lookup(install ? "IDS_WELCOME_INSTALL" : "IDS_WELCOME_UNINSTALL", text);
    setItemText(hwnd(), IDC_MESSAGE, text);
    lookup("IDS_BTN_INSTALL", text);
    setItemText(hwnd(), IDC_BTN_INSTALL, text);
    lookup("IDS_BTN_CANCEL", text);
    setItemText(hwnd(), IDC_BTN_CANCEL, text);
    lookup("IDS_BTN_UNINSTALL", text);
    setItemText(hwnd(), IDC_BTN_UNINSTALL, text);
    const bool haveFinish = lookup("IDS_BTN_FININSH", text);
    setItemText(hwnd(), IDC_BTN_FINISH, text);

    showItem(hwnd(), IDC_BTN_INSTALL, install);
    showItem(hwnd(), IDC_BTN_UNINSTALL, !install);
    showItem(hwnd(), IDC_BTN_CANCEL, true);
    showItem(hwnd(), IDC_BTN_FINISH, false);
    progress_.setRange(0, 100);

    if (!haveFinish) {
        closeWithStatus(ExitStatus::Failed);
        return FALSE;
    }
    // The Start button of the mode is the default button and has the focus.
    SendMessageW(hwnd(), DM_SETDEFID, static_cast<WPARAM>(startButton()), 0);
    SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hwnd(), startButton())), TRUE);
    return FALSE;
}

void WizardDialog::layOutForPage()
{
    takeOverDialogDpiScaling(hwnd());
    if (scaler_.load(IDD_WIZARD)) {
        pageFont_ = pageFont(controller()->script().languageIndex(), scaler_.layout());
        layOut(windowDpi(hwnd()));
    }
    HWND owner = GetWindow(hwnd(), GW_OWNER);
    centreOnWorkingMonitor(hwnd(), owner);
    // Centred on a monitor of another DPI: the window now has that DPI.
    const UINT dpi = windowDpi(hwnd());
    if (scaler_.loaded() && dpi != dpi_) {
        layOut(dpi);
        centreOnWorkingMonitor(hwnd(), owner);
    }
    TaskbarProgress::acceptShellMessages(hwnd());
    if (com_.usable()) taskbar_.attach(hwnd());
}

void WizardDialog::layOut(UINT dpi)
{
    UniqueGdiObject font(createDialogFont(pageFont_, dpi));
    scaler_.apply(hwnd(), dpi, static_cast<HFONT>(font.get()));
    // The controls hold the new font now; the old one can go.
    if (font) font_ = std::move(font);
    dpi_ = dpi;
}

bool WizardDialog::onDpiChanged(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    if (!scaler_.loaded()) return false;
    layOut(HIWORD(wParam));
    // The system suggests where the window goes; the size is the layout's.
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    if (suggested)
        SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    return true;
}

void WizardDialog::clickIfAvailable(HWND button)
{
    // Only an enabled, visible button of this dialog: a click sent to a
    // disabled Start button would start a second run.
    if (button && IsChild(hwnd(), button) && IsWindowEnabled(button) && IsWindowVisible(button))
        SendMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
}

BOOL WizardDialog::PreTranslateMessage(MSG* msg)
{
    const bool ours = msg->hwnd && (msg->hwnd == hwnd() || IsChild(hwnd(), msg->hwnd));
    if (ours && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // Enter presses the focused push button, as in native dialogs, and
        // otherwise the default button (Start, or Finish on the result page).
        HWND focus = GetFocus();
        const bool focusIsButton =
            focus && IsChild(hwnd(), focus) &&
            (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
        if (focusIsButton) {
            clickIfAvailable(focus);
        } else {
            const LRESULT defaultId = SendMessageW(hwnd(), DM_GETDEFID, 0, 0);
            if (HIWORD(defaultId) == DC_HASDEFID) clickIfAvailable(GetDlgItem(hwnd(), LOWORD(defaultId)));
        }
        return TRUE;
    }
    if (ours && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        // Escape is Cancel where Cancel can be clicked, and nothing elsewhere.
        clickIfAvailable(GetDlgItem(hwnd(), IDC_BTN_CANCEL));
        return TRUE;
    }
    return ModalDialog::PreTranslateMessage(msg);
}

bool WizardDialog::onPaint(WPARAM wParam, LPARAM lParam, LRESULT&)
{
    if (IsIconic(hwnd())) {
        PaintScope paint(hwnd());
        SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.get()), 0);
        RECT client{};
        GetClientRect(hwnd(), &client);
        const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(paint.get(), x, y, icon_);
        return true;
    }
    Default(WM_PAINT, wParam, lParam);

    RECT area{};
    GetWindowRect(GetDlgItem(hwnd(), IDC_LOGO_AREA), &area);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&area), 2);
    WindowDC dc(hwnd());
    if (dc) drawLogo(dc.get(), area);
    return true;
}

bool WizardDialog::drawLogo(HDC dc, const RECT& area)
{
    TextValue workspace;
    controller()->workspaceDirectory(workspace);
    // The workspace ends with a backslash and the logo's path starts with
    // one; the file functions accept the doubled separator.
    wchar_t path[2 * MAX_PATH];
    for (const wchar_t* logo : workspacefiles::Logos) {
        copyWideText(path, 2 * MAX_PATH, workspace.wide());
        appendWideText(path, 2 * MAX_PATH, logo);
        if (PicturePainter().draw(dc, area, path, PictureFitToWidth)) return true;
    }
    return false;
}

bool WizardDialog::onQueryDragIcon(WPARAM, LPARAM, LRESULT& result)
{
    result = reinterpret_cast<LRESULT>(icon_);
    return true;
}

bool WizardDialog::onCancelButton(WPARAM, LPARAM, LRESULT&)
{
    if (clicksIgnored_) return true;
    controller()->requestStop();
    WizardCancelRequested = 1;
    if (WizardState == wizard::Welcome) closeWithStatus(ExitStatus::Cancelled);
    return true;
}

bool WizardDialog::onStart(WPARAM, LPARAM, LRESULT&)
{
    if (worker_) return true; // one run per dialog
    WizardState = wizard::Running;
    enableItem(hwnd(), startButton(), false);
    TextValue text;
    lookup(installMode() ? "IDS_TIP_INSTALLING_PRODUCT" : "IDS_TIP_UNINSTALLING_PRODUCT", text);
    enableItem(hwnd(), IDC_BTN_CANCEL, false);
    enableItem(hwnd(), IDC_BTN_FINISH, false);
    setItemText(hwnd(), IDC_MESSAGE, text);
    startWorker();
    return true;
}

bool WizardDialog::onFinish(WPARAM, LPARAM, LRESULT&)
{
    // A silent run's worker runs the finishing list itself.
    if (clicksIgnored_) return true;
    WizardState = wizard::Running;
    controller()->runFinishList();
    controller()->cleanUp();
    WizardState = wizard::Finished;
    OnCancel();
    return true;
}

bool WizardDialog::onClose(WPARAM, LPARAM, LRESULT&)
{
    // Ignored while a list runs, the silent install's included: its window
    // cannot be seen, and ending mid-run would leave half an installation.
    if (clicksIgnored_) return true;
    if (WizardState == wizard::Running || workerRunning()) return true;
    if (WizardState == wizard::Welcome) exitStatus_ = ExitStatus::Cancelled;
    return false; // the default handling ends the dialog with IDCANCEL
}

bool WizardDialog::workerRunning() const
{
    return worker_ && WaitForSingleObject(worker_.get(), 0) == WAIT_TIMEOUT;
}

void WizardDialog::startWorker()
{
    clicksIgnored_ = controller()->silent() != 0;
    worker_ = beginWorkerThread(&WizardDialog::workerProcedure, this, THREAD_PRIORITY_NORMAL, 0, 0);
    if (!worker_) {
        clicksIgnored_ = false;
        logLine(L"The worker thread cannot be started (%lu)", GetLastError());
        WizardState = wizard::Finished;
        // A silent run has nobody to press Finish: it ends here, failed.
        if (controller()->silent()) {
            controller()->cleanUp();
            closeWithStatus(ExitStatus::Failed);
            return;
        }
        showResultPage(false);
        exitStatus_ = ExitStatus::Failed;
    }
}

void WizardDialog::waitForWorker()
{
    // The worker may be sending a message to this thread while it ends:
    // keep taking sent messages while waiting.
    while (worker_) {
        HANDLE handle = worker_.get();
        const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    worker_.reset();
}

void WizardDialog::showResultPage(bool success)
{
    const bool install = installMode();
    showItem(hwnd(), startButton(), false);
    showItem(hwnd(), IDC_BTN_CANCEL, false);
    showItem(hwnd(), IDC_BTN_FINISH, true);
    // A silent run finishes by itself: its Finish button is never clickable.
    enableItem(hwnd(), IDC_BTN_FINISH, !clicksIgnored_);
    const char* key = success ? (install ? "IDS_INSTALL_OK" : "IDS_UNINSTALL_OK")
                              : (install ? "IDS_INSTALL_FAILED" : "IDS_UNINSTALL_FAILED");
    TextValue text;
    lookup(key, text);
    setItemText(hwnd(), IDC_MESSAGE, text);
    SendMessageW(hwnd(), wizard::RunEndedMessage, success ? 1 : 0, 0);
}

bool WizardDialog::onStatus(WPARAM, LPARAM, LRESULT&)
{
    std::wstring description;
    int position = 0;
    mailbox_.take(description, position);
    if (runEnded_) return true;
    HWND detail = GetDlgItem(hwnd(), IDC_DETAIL);
    SetWindowTextW(detail, description.c_str());
    if (!IsWindowVisible(detail)) ShowWindow(detail, SW_SHOW);
    if (position != taskbarPosition_) {
        taskbarPosition_ = position;
        taskbar_.show(position, false);
    }
    return true;
}

bool WizardDialog::onRunEnded(WPARAM wParam, LPARAM, LRESULT&)
{
    runEnded_ = true;
    HWND detail = GetDlgItem(hwnd(), IDC_DETAIL);
    ShowWindow(detail, SW_HIDE);
    SetWindowTextW(detail, L"");
    taskbarFailed_ = wParam == 0;
    if (taskbarFailed_) {
        taskbarPosition_ = taskbarPosition_ < 0 ? 0 : taskbarPosition_;
        taskbar_.show(taskbarPosition_, true);
    } else {
        taskbarPosition_ = -1;
        taskbar_.clear();
    }
    if (!clicksIgnored_) {
        HWND finish = GetDlgItem(hwnd(), IDC_BTN_FINISH);
        SendMessageW(hwnd(), DM_SETDEFID, IDC_BTN_FINISH, 0);
        SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(finish), TRUE);
    }
    return true;
}

unsigned WizardDialog::workerProcedure(void* parameter)
{
    WizardDialog* dialog = static_cast<WizardDialog*>(parameter);
    SetupController* c = controller();
    ParamBag bag(2048);
    bag.set(wizard::DialogKey, &dialog, sizeof(dialog));

    const bool success = c->runActionList(&WizardDialog::progressSink, &bag);
    unsigned code;
    if (WizardCancelRequested) {
        dialog->exitStatus_ = ExitStatus::Cancelled;
        PostMessageW(dialog->hwnd(), WM_QUIT, 0, 0);
        code = static_cast<unsigned>(-1);
    } else {
        dialog->exitStatus_ = success ? ExitStatus::Success : ExitStatus::Failed;
        dialog->showResultPage(success);
        if (c->silent()) {
            c->runFinishList();
            c->cleanUp();
            PostMessageW(dialog->hwnd(), WM_QUIT, 0, 0);
        }
        code = success ? 1 : 0;
    }
    WizardState = wizard::Finished;
    return code;
}

int WizardDialog::exitStatus()
{
    waitForWorker();
    if (exitStatus_ != ExitStatus::Success) return exitStatus_;
    wchar_t program[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    TextValue workspace;
    controller()->workspaceDirectory(workspace);
    return restartProbe_.added(program, workspace.empty() ? nullptr : workspace.wide())
               ? ExitStatus::RestartRequired
               : ExitStatus::Success;
}

int WizardDialog::progressPosition(uint32_t completed, uint32_t total)
{
    // An empty list would divide by zero: nothing done yet.
    if (total == 0) return 0;
    if (static_cast<uint64_t>(completed) + 1 == total) return 100;
    const uint64_t position = static_cast<uint64_t>(completed) * 100 / total;
    return position > 100 ? 100 : static_cast<int>(position);
}

int WizardDialog::failureAnswer(const char* elementName, int32_t result)
{
    static const char* const forgiven[] = {"AddTrustedSite", "DelTrustedSite", "KillProcess",
                                           "SetAppTaskScheduler"};
    if (!elementName) return 1;
    if (strcmp(elementName, "DelRegister") == 0) return result == ERROR_FILE_NOT_FOUND ? 0 : 1;
    for (const char* name : forgiven)
        if (strcmp(elementName, name) == 0) return 0;
    return 1;
}

int WizardDialog::progressSink(ActionProgress* progress, ParamBag* userData)
{
    if (WizardCancelRequested) return 1;
    if (!progress) return 1;
    WizardDialog* dialog = nullptr;
    uint32_t length = sizeof(dialog);
    const uint32_t found = userData ? userData->get(wizard::DialogKey, &dialog, &length) : rc::NotFound;
    if (found == rc::NotFound || found == rc::BufferTooSmall || !dialog) {
        MessageBoxW(nullptr, L"Ptr is NULL", progress->name.wide(), MB_ICONERROR);
        return 0;
    }
    ShowWindow(dialog->progress_.hwnd(), SW_SHOW);
    const int position = progressPosition(progress->completed, progress->total);
    dialog->progress_.setPos(position);
    // The detail line and the taskbar follow through the mailbox: a long list
    // of small actions must not flood the window's queue.
    if (dialog->mailbox_.put(progress->description.wide(), position))
        PostMessageW(dialog->hwnd(), wizard::StatusMessage, 0, 0);
    if (progress->result == 0) return 0;
    return failureAnswer(progress->name.ansi(), progress->result);
}
