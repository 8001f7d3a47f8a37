#pragma once
#include "app/ActionProgress.h"
#include "app/InstallContext.h"
#include "package/PackageArchive.h"
#include "platform/Handles.h"
#include "script/SetupScript.h"
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ActionFactory;
class ExtractionProgress;
struct CommandLineChoice;
class ParamBag;

enum class VersionRelation : int32_t { NotInstalled = 0, Same = 1, InstalledOlder = 2, InstalledNewer = 3 };

// The one controller of a run: mode and flags, workspace, script, factory,
// product facts and the single-instance mutex.
class SetupController {
public:
    static constexpr int PackageResourceId = kPackageResourceId;
    static constexpr const wchar_t* ScriptPath = L"\\PackageFiles\\SetupScript.xml";
    // The uninstaller's copy runs as "%TEMP%\\Uninstallation_XXXXXXXX\\Uninstallation_XXXXXXXX.exe".
    static constexpr const wchar_t* UninstallCopyPrefix = L"Uninstallation";

    static SetupController* instance();
    SetupController();
    virtual ~SetupController();
    SetupController(const SetupController&) = delete;
    SetupController& operator=(const SetupController&) = delete;

    // Command line and launcher: takes the mode and flags of the decided
    // command line; starts the uninstaller's copy in mode UninstallLauncher.
    int handleCommandLine(const CommandLineChoice& choice, int* launcherDone);
    int launchUninstallCopy();

    // Unpacks the package into a new workspace and loads its script;
    // `progress` (may be null) sees the unpacking and may stop it.
    bool preparePackage(int resourceId, const wchar_t* scriptPath, ExtractionProgress* progress = nullptr);
    bool claimSingleInstance(const char* mutexName);
    bool compareInstalledVersion(VersionRelation* relation);
    bool lookupString(const char* key, TextValue& out);
    void requestStop() { cancel_ = 1; }
    bool cleanUp();
    bool workspaceDirectory(TextValue& out);
    bool scheduleSelfDelete();

    bool runActionList(ProgressSink sink, ParamBag* userData);
    bool runFinishList();
    bool isAdministrator();

    // Read directly by the dialog.
    int32_t mode() const { return mode_; }
    int32_t silent() const { return silent_; }
    int32_t launchedAsCopy() const { return launchedAsCopy_; }
    int32_t selfDeleteAllowed() const { return selfDeleteAllowed_; }
    // "/QUIET": no window, no question; the run goes without the dialog.
    int32_t quiet() const { return quiet_; }
    void setQuiet(int32_t quiet) { quiet_ = quiet; }
    // The absolute path of the "/LOG=" file, handed on to the uninstaller's copy.
    void setLogPath(const wchar_t* path) { logPath_ = path ? path : L""; }
    // Exit status of the uninstaller's copy when the launcher waited for it ("/QUIET").
    int launcherExitCode() const { return launcherExitCode_; }
    // The folder of "/DIR=" or "/D=", checked by the caller; taken by an
    // install in place of the script's InstallDir and of a remembered one.
    void setRequestedInstallFolder(const std::wstring& folder) { requestedInstallDir_ = folder; }
    // Installs into `folder` (the wizard's choice): the script is expanded
    // again with it. False when the script cannot take it.
    bool chooseInstallFolder(const wchar_t* folder);
    // The script's own InstallDir, before any choice.
    const TextValue& defaultInstallFolder() const { return defaultInstallDir_; }
    // Bytes of the package's files as unpacked into the workspace.
    uint64_t packageBytes() const { return packageBytes_; }

    SetupScript& script() { return script_; }
    InstallContext& context() { return context_; }
    ActionFactory* factory() { return factory_; }
    uint32_t lastRunCode() const { return lastRunCode_; }
    bool holdsInstanceMutex() const { return static_cast<bool>(instanceMutex_); }

    // Who answers the actions' questions during a list (the wizard); none
    // (the default) answers nothing, as in a silent run.
    using QuestionAsker = std::function<int(const TextValue&, const std::vector<TextValue>&)>;
    void setQuestionAsker(QuestionAsker asker) { questionAsker_ = std::move(asker); }
    // How an action's Cancel reaches the run; none: the list stops (requestStop).
    void setCancelRequest(std::function<void()> cancel) { cancelRequest_ = std::move(cancel); }
    void cancelFromAction()
    {
        if (cancelRequest_)
            cancelRequest_();
        else
            requestStop();
    }

    // Mode and silent flag, mirrored into the context (command line; tests).
    void setRunMode(int32_t mode, int32_t silent);
    // Replaces the factory; the controller owns the new one (tests with their own kinds).
    void replaceFactory(ActionFactory* factory);
    // The administrator test of the runs (tests; null restores the token check).
    void setAdministratorCheck(bool (*check)());

private:
    bool prepareWorkspaceAndScript(int resourceId, const wchar_t* scriptPath, ExtractionProgress* progress);
    int waitForUninstallCopy(HANDLE copy, const wchar_t* copyPath);
    void logVersionDecision();
    bool readProductFacts();
    bool takeInstallFolder();
    void rememberInstallFolder();
    uint32_t runMainList(ProgressSink sink, ParamBag* userData);
    uint32_t runFinishingList();
    void reportMissingAdministrator();

    SetupScript script_;
    ActionFactory* factory_ = nullptr;
    InstallContext context_;
    UniqueHandle instanceMutex_;
    UniqueFile workspaceHold_; // open while the workspace is in use
    volatile int32_t cancel_ = 0;
    int32_t selfDeleteAllowed_ = 1;
    int32_t launchedAsCopy_ = 0;
    int32_t mode_ = 0;
    int32_t silent_ = 0;
    uint32_t lastRunCode_ = 0; // code of the last list run, for tests
    bool (*administratorCheck_)() = nullptr;
    int32_t quiet_ = 0;
    std::wstring logPath_;
    int launcherExitCode_ = 0;
    QuestionAsker questionAsker_;
    std::function<void()> cancelRequest_;
    std::wstring requestedInstallDir_;
    TextValue defaultInstallDir_;
    uint64_t packageBytes_ = 0;
};
