#pragma once
#include "app/SetupRun.h"
#include "platform/Handles.h"
#include "ui/DialogFont.h"
#include "ui/DialogScaling.h"
#include "ui/MessageMap.h"
#include "ui/ModalDialog.h"
#include "ui/StatusMailbox.h"
#include "ui/TaskbarProgress.h"
#include "ui/WizardPageSet.h"
#include <atomic>
#include <cstdint>

namespace wizard {
// The worker's news on preparation or the running action waits in the
// dialog's mailbox (wParam: 1 preparation, 0 an action).
constexpr UINT StatusMessage = WM_APP + 1;
// The list has ended: the result page (wParam: success; lParam: the
// result text, a std::wstring the handler deletes).
constexpr UINT RunEndedMessage = WM_APP + 2;
// The run's requests that wait for the user (lParam: the question).
constexpr UINT AskMessage = WM_APP + 3;
constexpr UINT WelcomeMessage = WM_APP + 4;
constexpr UINT FinishMessage = WM_APP + 5;
// The run is over (wParam: exit status).
constexpr UINT EndedMessage = WM_APP + 6;
// An action's question with buttons of its own (lParam: the RunChoice).
constexpr UINT ChooseMessage = WM_APP + 7;
} // namespace wizard

// The interactive face of the run: the program's one window. The run goes
// on a worker thread from the package's preparation to the exit status and
// reports here; the window's thread shows its news and answers its
// questions (welcome page, version questions, Finish). The worker touches
// no control: it posts, and waits for an answer where the run needs one.
class WizardDialog : public ModalDialog, private RunObserver {
public:
    WizardDialog();
    ~WizardDialog() override;

    void DoDataExchange(DataExchange& dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // True once the dialog's start-up ran (its window existed).
    bool started() const { return started_; }
    // Exit status of the program once the dialog has ended (ExitStatus.h);
    // waits for the worker's last steps.
    int exitStatus();

    // Bar position for an action with `completed` of `total` done.
    static int progressPosition(uint32_t completed, uint32_t total);

protected:
    bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Where the run stands, as the window's thread sees it.
    enum class Page { Preparing, Welcome, Running, Result, Ending };

    // RunObserver: called on the worker.
    void preparing(uint64_t bytes, uint64_t totalBytes, uint32_t files) override;
    RunQuestion::Answer ask(const RunQuestion& question) override;
    int choose(const RunChoice& choice) override;
    RunStart waitForStart() override;
    void step(const RunStep& step) override;
    void listEnded(const RunOutcome& outcome) override;
    bool waitForFinish() override;
    void ended(int exitStatus) override;
    // Posts a request to the window's thread and waits for its answer;
    // `none` when the window is gone.
    int request(UINT message, LPARAM data, int none);
    // Window's thread: the answer the worker waits for.
    void answer(int value);
    void post(UINT message, WPARAM wParam, LPARAM lParam);
    static unsigned workerProcedure(void* dialog);

    bool onPaint(WPARAM, LPARAM, LRESULT&);
    bool onQueryDragIcon(WPARAM, LPARAM, LRESULT&);
    bool onCancelButton(WPARAM, LPARAM, LRESULT&);
    bool onStart(WPARAM, LPARAM, LRESULT&);
    bool onFinish(WPARAM, LPARAM, LRESULT&);
    bool onClose(WPARAM, LPARAM, LRESULT&);
    bool onDpiChanged(WPARAM, LPARAM, LRESULT&);
    bool onStatus(WPARAM, LPARAM, LRESULT&);
    bool onRunEnded(WPARAM, LPARAM, LRESULT&);
    bool onAsk(WPARAM, LPARAM, LRESULT&);
    bool onChoose(WPARAM, LPARAM, LRESULT&);
    bool onWelcome(WPARAM, LPARAM, LRESULT&);
    bool onFinishWait(WPARAM, LPARAM, LRESULT&);
    bool onEnded(WPARAM, LPARAM, LRESULT&);

    bool installMode() const;
    int startButton() const;
    void showPreparingPage();
    void cancel();
    void waitForWorker();
    void layOutForPage();
    void layOut(UINT dpi);
    void clickIfAvailable(HWND button);
    bool drawLogo(HDC dc, const RECT& area);

    ComScope com_; // first in, last out: the taskbar's interface is COM's
    HICON icon_;
    ProgressControl progress_;
    SetupRun run_;
    UniqueHandle worker_;
    HWND window_ = nullptr; // the worker's address for its posts
    UniqueHandle replied_;  // set when answer_ holds the answer to the pending request
    std::atomic<int> answer_{0};
    std::atomic<bool> closing_{false};
    std::atomic<int> exitStatus_;
    Page page_ = Page::Preparing;
    bool started_ = false;
    bool prepared_ = false; // the workspace is there: the logo can be drawn
    // A silent run is carried out to its end: no click, key or close box
    // may start the finishing list a second time or stop the run.
    bool clicksIgnored_ = false;

    DialogScaler scaler_;
    DialogFontChoice pageFont_;
    UniqueGdiObject font_;
    UINT dpi_ = 0;
    StatusMailbox mailbox_;
    bool runEnded_ = false;
    TaskbarProgress taskbar_;
    int taskbarPosition_ = -1; // -1: nothing shown
    bool taskbarFailed_ = false;
    WizardPageSet pages_; // the optional pages before the run and the launch box

    // Sized by its initialiser: a declared size larger than the entries
    // would leave null handlers at the end for a message to call.
    static const MessageMapEntry<WizardDialog> messageMap_[];
};
