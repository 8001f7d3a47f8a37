#pragma once
#include "app/ActionProgress.h"
#include "platform/Handles.h"
#include "ui/DialogFont.h"
#include "ui/DialogScaling.h"
#include "ui/ExitStatus.h"
#include "ui/MessageMap.h"
#include "ui/ModalDialog.h"
#include "ui/StatusMailbox.h"
#include "ui/TaskbarProgress.h"
#include "ui/WizardPageSet.h"
#include <cstdint>

class ParamBag;

namespace wizard {
enum State : int32_t { Welcome = 0, Running = 1, Finished = 2 };
// ParamBag key under which the worker hands the dialog to the progress sink.
constexpr uint16_t DialogKey = 20;
// The worker's news on the running action waits in the dialog's mailbox.
constexpr UINT StatusMessage = WM_APP + 1;
// Sent by the worker once the result page is set up (wParam: success).
constexpr UINT RunEndedMessage = WM_APP + 2;
} // namespace wizard

// Shared by the UI thread and the worker without a lock: plain integers,
// each written whole.
extern volatile int32_t WizardState;
extern volatile int32_t WizardCancelRequested;

// The program's one window: welcome page, version questions, the run of the
// script's action list on a worker thread with a progress bar, the result
// page with Finish; or, for a silent install, an invisible window whose
// worker runs everything and quits the program.
class WizardDialog : public ModalDialog {
public:
    WizardDialog();
    ~WizardDialog() override;

    void DoDataExchange(DataExchange& dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Exit status of the program once the dialog has ended (ExitStatus.h);
    // waits for the worker's last steps.
    int exitStatus();

    // The ProgressSink of the runs: 0 go on, 1 abort.
    static int progressSink(ActionProgress* progress, ParamBag* userData);
    static unsigned workerProcedure(void* dialog);

    // Bar position for an action with `completed` of `total` done.
    static int progressPosition(uint32_t completed, uint32_t total);
    // The sink's answer for a failed action (result not 0) of that element.
    static int failureAnswer(const char* elementName, int32_t result);

protected:
    bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool onPaint(WPARAM, LPARAM, LRESULT&);
    bool onQueryDragIcon(WPARAM, LPARAM, LRESULT&);
    bool onCancelButton(WPARAM, LPARAM, LRESULT&);
    bool onStart(WPARAM, LPARAM, LRESULT&);
    bool onFinish(WPARAM, LPARAM, LRESULT&);
    bool onClose(WPARAM, LPARAM, LRESULT&);
    bool onDpiChanged(WPARAM, LPARAM, LRESULT&);
    bool onStatus(WPARAM, LPARAM, LRESULT&);
    bool onRunEnded(WPARAM, LPARAM, LRESULT&);

    bool installMode() const;
    int startButton() const;
    bool workerRunning() const;
    void startWorker();
    void waitForWorker();
    void closeWithStatus(int status);
    void showResultPage(bool success);
    void layOutForPage();
    void layOut(UINT dpi);
    void clickIfAvailable(HWND button);
    bool drawLogo(HDC dc, const RECT& area);

    ComScope com_; // first in, last out: the taskbar's interface is COM's
    HICON icon_;
    ProgressControl progress_;
    UniqueHandle worker_;
    volatile int exitStatus_ = ExitStatus::Cancelled;
    RestartProbe restartProbe_;
    // A silent run is carried out to its end: no click, key or close box
    // may start the finishing list a second time or stop the run.
    volatile bool clicksIgnored_ = false;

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
