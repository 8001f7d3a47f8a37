#include "ui/WizardDialog.h"
#include "ui/TaskQuestion.h"
#include "app/ExitStatus.h"
#include "app/SetupController.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "ui/PicturePainter.h"
#include "ui/WindowPlacement.h"
#include "ui/WorkerThread.h"
#include "ui/resources/resource.h"
#include <memory>
#include <string>

namespace {

constexpr const wchar_t* LogoPath =
    L"\\PackageFiles\\ProgramFiles(x86)\\Halvoria\\Tessaly\\Res\\Logo_Long.bmp";
// Any product's own logo, tried in this order when the path above holds no picture.
constexpr const wchar_t* ProductLogoPaths[] = {L"\\PackageFiles\\Logo.png", L"\\PackageFiles\\Logo.bmp"};

// Until the package is unpacked the script's texts are not there: the
// preparation page speaks English.
constexpr const wchar_t* PreparingText = L"Preparing...";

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

UINT messageBoxStyle(const RunQuestion& question)
{
    UINT style = MB_TOPMOST;
    switch (question.buttons) {
    case RunQuestion::Buttons::Ok:
        style |= MB_OK;
        break;
    case RunQuestion::Buttons::YesNo:
        style |= MB_YESNO;
        break;
    case RunQuestion::Buttons::OkCancel:
        style |= MB_OKCANCEL;
        break;
    case RunQuestion::Buttons::RetryCancel:
        style |= MB_RETRYCANCEL;
        break;
    case RunQuestion::Buttons::YesNoCancel:
        style |= MB_YESNOCANCEL;
        break;
    case RunQuestion::Buttons::AbortRetryIgnore:
        style |= MB_ABORTRETRYIGNORE;
        break;
    }
    switch (question.icon) {
    case RunQuestion::Icon::None:
        break;
    case RunQuestion::Icon::Information:
        style |= MB_ICONINFORMATION;
        break;
    case RunQuestion::Icon::Warning:
        style |= MB_ICONWARNING;
        break;
    case RunQuestion::Icon::Error:
        style |= MB_ICONERROR;
        break;
    case RunQuestion::Icon::Question:
        style |= MB_ICONQUESTION;
        break;
    }
    return style;
}

RunQuestion::Answer answerOf(int button)
{
    switch (button) {
    case IDYES:
        return RunQuestion::Answer::Yes;
    case IDNO:
        return RunQuestion::Answer::No;
    case IDRETRY:
        return RunQuestion::Answer::Retry;
    case IDIGNORE:
        return RunQuestion::Answer::Ignore;
    case IDABORT:
        return RunQuestion::Answer::Abort;
    case IDCANCEL:
        return RunQuestion::Answer::Cancel;
    default:
        return RunQuestion::Answer::Ok;
    }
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
    {wizard::AskMessage, 0, 0, &WizardDialog::onAsk},
    {wizard::ChooseMessage, 0, 0, &WizardDialog::onChoose},
    {wizard::WelcomeMessage, 0, 0, &WizardDialog::onWelcome},
    {wizard::FinishMessage, 0, 0, &WizardDialog::onFinishWait},
    {wizard::EndedMessage, 0, 0, &WizardDialog::onEnded},
};

WizardDialog::WizardDialog()
    : ModalDialog(IDD_WIZARD), icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      run_(*controller(), *this), replied_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      exitStatus_(ExitStatus::Cancelled)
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
    if (message == WM_COMMAND && !clicksIgnored_ &&
        pages_.onCommand(hwnd(), LOWORD(wParam), HIWORD(wParam))) {
        result = 0;
        return true;
    }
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

unsigned WizardDialog::workerProcedure(void* parameter)
{
    WizardDialog* dialog = static_cast<WizardDialog*>(parameter);
    dialog->exitStatus_ = dialog->run_.execute();
    return 0;
}

BOOL WizardDialog::OnInitDialog()
{
    ModalDialog::OnInitDialog();
    started_ = true;
    window_ = hwnd();
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    // Laid out before the worker starts: the page font follows the run's
    // language, which the script's loading on the worker sets again.
    layOutForPage();
    showPreparingPage();
    worker_ = beginWorkerThread(&WizardDialog::workerProcedure, this, THREAD_PRIORITY_NORMAL, 0, 0);
    if (!worker_) {
        logLine(L"The worker thread cannot be started (%lu)", GetLastError());
        exitStatus_ = ExitStatus::Failed;
        OnCancel();
        return FALSE;
    }
    return FALSE;
}

void WizardDialog::showPreparingPage()
{
    SetDlgItemTextW(hwnd(), IDC_MESSAGE, PreparingText);
    SetDlgItemTextW(hwnd(), IDC_BTN_INSTALL, L"Install");
    SetDlgItemTextW(hwnd(), IDC_BTN_UNINSTALL, L"Uninstall");
    SetDlgItemTextW(hwnd(), IDC_BTN_CANCEL, L"Cancel");
    const bool install = installMode();
    showItem(hwnd(), IDC_BTN_INSTALL, install);
    showItem(hwnd(), IDC_BTN_UNINSTALL, !install);
    enableItem(hwnd(), startButton(), false);
    progress_.setRange(0, 100);
    progress_.setPos(0);
    SendMessageW(hwnd(), DM_SETDEFID, IDC_BTN_CANCEL, 0);
    SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hwnd(), IDC_BTN_CANCEL)), TRUE);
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
    pages_.placeButtons(hwnd(), scaler_, dpi);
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

    // The logo comes from the package: nothing to draw before it is unpacked.
    if (!prepared_) return true;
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
    copyWideText(path, 2 * MAX_PATH, workspace.wide());
    appendWideText(path, 2 * MAX_PATH, LogoPath);
    if (PicturePainter().draw(dc, area, path, PictureFitToWidth)) return true;
    for (const wchar_t* logo : ProductLogoPaths) {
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

// --- The run's side (worker thread) ---

void WizardDialog::post(UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageW(window_, message, wParam, lParam);
}

int WizardDialog::request(UINT message, LPARAM data, int none)
{
    if (closing_ || !PostMessageW(window_, message, 0, data)) return none;
    WaitForSingleObject(replied_.get(), INFINITE);
    return closing_ ? none : answer_.load();
}

void WizardDialog::answer(int value)
{
    answer_ = value;
    SetEvent(replied_.get());
}

void WizardDialog::preparing(uint64_t bytes, uint64_t totalBytes, uint32_t)
{
    const int position = totalBytes == 0 ? 0 : static_cast<int>(bytes * 100 / totalBytes);
    if (mailbox_.put(L"", position > 100 ? 100 : position)) post(wizard::StatusMessage, 1, 0);
}

RunQuestion::Answer WizardDialog::ask(const RunQuestion& question)
{
    return static_cast<RunQuestion::Answer>(request(wizard::AskMessage, reinterpret_cast<LPARAM>(&question),
                                                    static_cast<int>(RunQuestion::Answer::Cancel)));
}

int WizardDialog::choose(const RunChoice& choice)
{
    // A window that is going away answers with the last choice (Cancel).
    const int last = static_cast<int>(choice.choices->size()) - 1;
    return request(wizard::ChooseMessage, reinterpret_cast<LPARAM>(&choice), last);
}

RunStart WizardDialog::waitForStart()
{
    return static_cast<RunStart>(request(wizard::WelcomeMessage, 0, static_cast<int>(RunStart::Cancelled)));
}

void WizardDialog::step(const RunStep& step)
{
    // The detail line, the bar and the taskbar follow through the mailbox: a
    // long list of small actions must not flood the window's queue.
    const int position = progressPosition(step.completed, step.total);
    if (mailbox_.put(step.description ? step.description->wide() : L"", position))
        post(wizard::StatusMessage, 0, 0);
}

void WizardDialog::listEnded(const RunOutcome& outcome)
{
    auto* text = new std::wstring(outcome.text.wide());
    if (!PostMessageW(window_, wizard::RunEndedMessage, outcome.success ? 1 : 0,
                      reinterpret_cast<LPARAM>(text)))
        delete text;
}

bool WizardDialog::waitForFinish()
{
    return request(wizard::FinishMessage, 0, 0) != 0;
}

void WizardDialog::ended(int exitStatus)
{
    exitStatus_ = exitStatus;
    post(wizard::EndedMessage, 0, 0);
}

// --- The window's side ---

void WizardDialog::cancel()
{
    run_.requestCancel();
    enableItem(hwnd(), IDC_BTN_CANCEL, false);
    if (page_ == Page::Welcome) answer(static_cast<int>(RunStart::Cancelled));
    page_ = Page::Ending;
}

bool WizardDialog::onCancelButton(WPARAM, LPARAM, LRESULT&)
{
    if (clicksIgnored_) return true;
    // While preparing, the run stops and ends cancelled; on the welcome page
    // it is told so. Elsewhere the button is disabled or hidden.
    if (page_ == Page::Preparing || page_ == Page::Welcome) cancel();
    return true;
}

bool WizardDialog::onStart(WPARAM, LPARAM, LRESULT&)
{
    if (page_ != Page::Welcome) return true; // one run per dialog
    if (!pages_.beforeStart(hwnd(), *controller())) return true;
    pages_.hidePages(hwnd());
    page_ = Page::Running;
    clicksIgnored_ = controller()->silent() != 0;
    enableItem(hwnd(), startButton(), false);
    TextValue text;
    lookup(installMode() ? "IDS_TIP_INSTALLING_PRODUCT" : "IDS_TIP_UNINSTALLING_PRODUCT", text);
    enableItem(hwnd(), IDC_BTN_CANCEL, false);
    enableItem(hwnd(), IDC_BTN_FINISH, false);
    setItemText(hwnd(), IDC_MESSAGE, text);
    answer(static_cast<int>(RunStart::Go));
    return true;
}

bool WizardDialog::onFinish(WPARAM, LPARAM, LRESULT&)
{
    // A silent run's worker runs the finishing list itself.
    if (clicksIgnored_ || page_ != Page::Result) return true;
    page_ = Page::Ending;
    enableItem(hwnd(), IDC_BTN_FINISH, false);
    pages_.launchIfChecked(hwnd(), *controller());
    answer(1);
    return true;
}

bool WizardDialog::onClose(WPARAM, LPARAM, LRESULT&)
{
    // Ignored while a list runs, the silent run's included: ending mid-run
    // would leave half an installation. Before the run it cancels; from the
    // result page it ends without the finishing list.
    if (clicksIgnored_) return true;
    if (page_ == Page::Preparing || page_ == Page::Welcome) {
        cancel();
    } else if (page_ == Page::Result) {
        page_ = Page::Ending;
        answer(0);
    }
    return true;
}

bool WizardDialog::onAsk(WPARAM, LPARAM lParam, LRESULT&)
{
    // The worker waits for the answer: the question lives until then.
    const RunQuestion* question = reinterpret_cast<const RunQuestion*>(lParam);
    const int button = MessageBoxW(hwnd(), question->text, question->caption, messageBoxStyle(*question));
    answer(static_cast<int>(answerOf(button)));
    return true;
}

bool WizardDialog::onChoose(WPARAM, LPARAM lParam, LRESULT&)
{
    // A task dialog over the wizard, with the wizard's caption; closing it
    // counts as the last choice.
    constexpr int kFirstButton = 100;
    const RunChoice* choice = reinterpret_cast<const RunChoice*>(lParam);
    const int count = static_cast<int>(choice->choices->size());
    TaskQuestion question;
    question.owner = hwnd();
    wchar_t caption[256] = L"";
    GetWindowTextW(hwnd(), caption, 256);
    question.caption = caption;
    question.text = choice->text->wide();
    question.icon = TD_WARNING_ICON;
    for (int i = 0; i < count; ++i)
        question.buttons.push_back({kFirstButton + i, (*choice->choices)[i].wide()});
    const int clicked = askTaskQuestion(question);
    answer(clicked >= kFirstButton && clicked < kFirstButton + count ? clicked - kFirstButton : count - 1);
    return true;
}

bool WizardDialog::onWelcome(WPARAM, LPARAM, LRESULT&)
{
    if (page_ != Page::Preparing) {
        answer(static_cast<int>(RunStart::Cancelled));
        return true;
    }
    TextValue text;
    // A script without the Finish text never shows its welcome page.
    if (!lookup("IDS_BTN_FININSH", text)) {
        page_ = Page::Ending;
        answer(static_cast<int>(RunStart::Failed));
        return true;
    }
    prepared_ = true;
    InvalidateRect(hwnd(), nullptr, TRUE);
    progress_.setPos(0);
    showItem(hwnd(), IDC_PROGRESS, false);

    setItemText(hwnd(), IDC_BTN_FINISH, text);
    const bool install = installMode();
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

    showItem(hwnd(), IDC_BTN_INSTALL, install);
    showItem(hwnd(), IDC_BTN_UNINSTALL, !install);
    showItem(hwnd(), IDC_BTN_CANCEL, true);
    showItem(hwnd(), IDC_BTN_FINISH, false);
    page_ = Page::Welcome;
    enableItem(hwnd(), startButton(), true);
    enableItem(hwnd(), IDC_BTN_CANCEL, true);
    if (install && pages_.setUp(hwnd(), *controller())) {
        pages_.placeButtons(hwnd(), scaler_, dpi_);
        return true; // the first page has set the focus
    }
    // The Start button of the mode is the default button and has the focus.
    SendMessageW(hwnd(), DM_SETDEFID, static_cast<WPARAM>(startButton()), 0);
    SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hwnd(), startButton())), TRUE);
    return true;
}

bool WizardDialog::onStatus(WPARAM wParam, LPARAM, LRESULT&)
{
    std::wstring description;
    int position = 0;
    mailbox_.take(description, position);
    if (runEnded_) return true;
    ShowWindow(progress_.hwnd(), SW_SHOW);
    progress_.setPos(position);
    // Preparation moves only the bar: the message says what happens.
    if (wParam == 1) return true;
    HWND detail = GetDlgItem(hwnd(), IDC_DETAIL);
    SetWindowTextW(detail, description.c_str());
    if (!IsWindowVisible(detail)) ShowWindow(detail, SW_SHOW);
    if (position != taskbarPosition_) {
        taskbarPosition_ = position;
        taskbar_.show(position, false);
    }
    return true;
}

bool WizardDialog::onRunEnded(WPARAM wParam, LPARAM lParam, LRESULT&)
{
    std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
    const bool success = wParam != 0;
    showItem(hwnd(), startButton(), false);
    showItem(hwnd(), IDC_BTN_CANCEL, false);
    showItem(hwnd(), IDC_BTN_FINISH, true);
    // Clickable once the run waits for it; a silent run finishes by itself.
    enableItem(hwnd(), IDC_BTN_FINISH, false);
    SetDlgItemTextW(hwnd(), IDC_MESSAGE, text ? text->c_str() : L"");
    if (success && installMode() && !clicksIgnored_) pages_.showLaunchBox(hwnd(), *controller());

    runEnded_ = true;
    HWND detail = GetDlgItem(hwnd(), IDC_DETAIL);
    ShowWindow(detail, SW_HIDE);
    SetWindowTextW(detail, L"");
    taskbarFailed_ = !success;
    if (taskbarFailed_) {
        taskbarPosition_ = taskbarPosition_ < 0 ? 0 : taskbarPosition_;
        taskbar_.show(taskbarPosition_, true);
    } else {
        taskbarPosition_ = -1;
        taskbar_.clear();
    }
    return true;
}

bool WizardDialog::onFinishWait(WPARAM, LPARAM, LRESULT&)
{
    page_ = Page::Result;
    HWND finish = GetDlgItem(hwnd(), IDC_BTN_FINISH);
    EnableWindow(finish, TRUE);
    SendMessageW(hwnd(), DM_SETDEFID, IDC_BTN_FINISH, 0);
    SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(finish), TRUE);
    return true;
}

bool WizardDialog::onEnded(WPARAM, LPARAM, LRESULT&)
{
    page_ = Page::Ending;
    OnCancel();
    return true;
}

void WizardDialog::waitForWorker()
{
    // Whatever the worker still waits for is answered "no": the window is gone.
    closing_ = true;
    SetEvent(replied_.get());
    // Keep taking sent messages while waiting: a system call on the worker
    // may send one to this thread.
    while (worker_) {
        HANDLE handle = worker_.get();
        const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    worker_.reset();
}

int WizardDialog::exitStatus()
{
    waitForWorker();
    return exitStatus_;
}

int WizardDialog::progressPosition(uint32_t completed, uint32_t total)
{
    // An empty list would divide by zero: nothing done yet.
    if (total == 0) return 0;
    if (static_cast<uint64_t>(completed) + 1 == total) return 100;
    const uint64_t position = static_cast<uint64_t>(completed) * 100 / total;
    return position > 100 ? 100 : static_cast<int>(position);
}
