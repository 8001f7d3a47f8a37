#include "app/SetupController.h"
#include "actions/ActionCreators.h"
#include "app/CommandLine.h"
#include "app/ErrorMessage.h"
#include "app/InstallFolder.h"
#include "app/InstalledProduct.h"
#include "app/MacroFailureMessage.h"
#include "app/ProcessTokens.h"
#include "app/SelfDelete.h"
#include "package/AppendedPackage.h"
#include "package/PackageArchive.h"
#include "package/Workspace.h"
#include "platform/NamedObjects.h"
#include "platform/ResultCodes.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "script/ActionFactory.h"
#include "services/FileSystem.h"

#include <shlwapi.h>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// The process-wide holder: the controller lives from its first use until the
// process ends.
struct ControllerHolder {
    SetupController* controller = nullptr;
    CRITICAL_SECTION lock;
    ControllerHolder() { InitializeCriticalSection(&lock); }
    ~ControllerHolder()
    {
        delete controller;
        DeleteCriticalSection(&lock);
    }
    ControllerHolder(const ControllerHolder&) = delete;
    ControllerHolder& operator=(const ControllerHolder&) = delete;
};

ControllerHolder g_holder;

// Nothing of the package is trusted then, so the script's texts are not
// there either: the built-in English text stands in for IDS_PACKAGE_DAMAGED.
void reportDamagedPackage(SetupController& controller)
{
    TextValue text;
    if (!controller.lookupString("IDS_PACKAGE_DAMAGED", text))
        text = L"The setup package is damaged; download it again";
    reportError(controller.silent() != 0 || controller.quiet() != 0, text.wide());
}

} // namespace

SetupController* SetupController::instance()
{
    if (g_holder.controller) return g_holder.controller;
    EnterCriticalSection(&g_holder.lock);
    if (!g_holder.controller) g_holder.controller = new (std::nothrow) SetupController();
    LeaveCriticalSection(&g_holder.lock);
    return g_holder.controller;
}

SetupController::SetupController()
{
    NamedObjects::startup();
    registerBuiltinActionKinds();
    factory_ = new (std::nothrow) ActionFactory();
    wchar_t temp[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length > 0 && length < MAX_PATH) SetCurrentDirectoryW(temp);
}

SetupController::~SetupController()
{
    delete factory_;
    factory_ = nullptr;
    cleanUp();
}

void SetupController::setRunMode(int32_t mode, int32_t silent)
{
    mode_ = mode;
    silent_ = silent;
    context_.mode = mode;
    context_.silent = silent;
}

void SetupController::replaceFactory(ActionFactory* factory)
{
    delete factory_;
    factory_ = factory;
}

void SetupController::setAdministratorCheck(bool (*check)())
{
    administratorCheck_ = check;
}

bool SetupController::prepareWorkspaceAndScript(int resourceId, const wchar_t* scriptPath,
                                                ExtractionProgress* progress)
{
    if (!scriptPath || !*scriptPath) return false;

    if (context_.workspace.empty() || !PathFileExistsW(context_.workspace.wide())) {
        wchar_t workspace[MAX_PATH] = {};
        if (!createWorkspace(workspace, MAX_PATH, &workspaceHold_)) return false;
        context_.workspace = workspace;
    }

    // The stored package is read in place from the loaded resource; without
    // one, the compressed package appended to the program file is taken.
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    if (findPackageResource(resourceId, &data, &size)) {
        PackageArchive archive;
        archive.attach(data, size);
        std::vector<PackageEntry> entries;
        if (!archive.readTree(&entries)) return false;
        if (!archive.extract(entries, nullptr, context_.workspace.wide(), progress)) return false;
    } else {
        appended::Outcome outcome =
            appended::extractAppendedPackage(nullptr, context_.workspace.wide(), progress);
        if (outcome == appended::Outcome::Damaged) reportDamagedPackage(*this);
        if (outcome != appended::Outcome::Extracted) return false;
    }

    TextValue scriptFile(context_.workspace);
    scriptFile += scriptPath;
    // Wide paths throughout: the ANSI form of a temporary folder under a
    // Chinese user name on a Western system names no folder.
    if (script_.load(scriptFile.wide()) != rc::Ok) return false;
    script_.setBuiltinMacros(context_.workspace.wide());
    if (script_.expand() != rc::Ok) {
        // A macro left out because the script's encoding cannot spell its
        // value is what made the expansion fail when the script uses it.
        reportUnstoredMacro(script_, silent_ != 0 || quiet_ != 0);
        return false;
    }

    if (!readProductFacts()) return false;
    defaultInstallDir_ = context_.installDir;
    return takeInstallFolder();
}

bool SetupController::readProductFacts()
{
    if (script_.getString("ProductCode", context_.productCode) != rc::Ok) return false;
    if (script_.getString("ProductName", context_.productName) != rc::Ok) return false;
    if (script_.getString("Publisher", context_.publisher) != rc::Ok) return false;
    TextValue version;
    if (script_.getString("Version", version) != rc::Ok) return false;
    if (parseProductVersion(version.wide(), &context_.version) != 0) return false;
    if (script_.getString("InstallDir", context_.installDir) != rc::Ok) return false;
    return true;
}

// An install takes the folder of "/DIR=", else the one an earlier install
// of the product went to; the uninstaller takes the latter. Either replaces
// InstallDir before the script's variables are expanded.
bool SetupController::takeInstallFolder()
{
    std::wstring folder;
    const wchar_t* source = nullptr;
    if (context_.mode == Install && !requestedInstallDir_.empty()) {
        folder = requestedInstallDir_;
        source = L"the command line";
    } else if (context_.mode == Install || context_.mode == Uninstall) {
        std::wstring stored;
        if (readInstallLocation(context_.productCode.wide(), &stored)) {
            const FolderProblem problem = checkInstallFolder(stored.c_str());
            if (problem == FolderProblem::None) {
                folder = stored;
                source = L"the installed product's record";
            } else {
                logLine(L"Install folder in the installed product's record not used (%ls): %ls",
                        stored.c_str(), folderProblemText(problem));
            }
        }
    }
    if (folder.empty()) return true;
    logLine(L"Install folder from %ls: %ls", source, folder.c_str());
    return chooseInstallFolder(folder.c_str());
}

bool SetupController::chooseInstallFolder(const wchar_t* folder)
{
    const std::wstring normalized = normalizedInstallFolder(folder);
    if (script_.overrideVariable("InstallDir", normalized.c_str()) != rc::Ok) {
        logLine(L"The install folder %ls cannot be written in the script's encoding", normalized.c_str());
        return false;
    }
    if (script_.expand() != rc::Ok) return false;
    return readProductFacts();
}

void SetupController::rememberInstallFolder()
{
    const bool chosen = compareWideTextNoCase(context_.installDir.wide(), defaultInstallDir_.wide()) != 0;
    const uint32_t result =
        rememberInstallLocation(context_.productCode.wide(), context_.installDir.wide(), chosen);
    if (result != rc::Ok && result != ERROR_FILE_NOT_FOUND)
        logLine(L"The install folder could not be kept in the product's record (%lu)",
                static_cast<unsigned long>(result));
}

bool SetupController::claimSingleInstance(const char* mutexName)
{
    TextValue shortName;
    if (mutexName && *mutexName)
        shortName = TextValue(mutexName, CP_UTF8);
    else
        shortName = context_.productCode;

    // One atomic create decides: of two setups started together exactly one
    // makes the mutex. Any failure counts as "another instance runs".
    UniqueHandle created;
    if (NamedObjects::createExclusiveMutex(shortName.ansi(), created.put()) != rc::Ok || !created)
        return false;
    instanceMutex_ = std::move(created);
    return true;
}

bool SetupController::compareInstalledVersion(VersionRelation* relation)
{
    if (!relation) return false;
    ProductVersion installed;
    uint32_t result = readInstalledVersion(context_.productCode.wide(), &installed);
    if (result == ERROR_FILE_NOT_FOUND) {
        *relation = VersionRelation::NotInstalled;
        return true;
    }
    if (result != rc::Ok) {
        logLine(L"Installed version: cannot be read (%lu)", static_cast<unsigned long>(result));
        return false;
    }
    int order = compareVersions(installed, context_.version);
    *relation = order < 0    ? VersionRelation::InstalledOlder
                : order == 0 ? VersionRelation::Same
                             : VersionRelation::InstalledNewer;
    return true;
}

bool SetupController::lookupString(const char* key, TextValue& out)
{
    if (!key) return false;
    TextValue ansiKey(key, CP_UTF8);
    return script_.getString(ansiKey.ansi(), out) == rc::Ok;
}

bool SetupController::workspaceDirectory(TextValue& out)
{
    out = context_.workspace;
    return true;
}

bool SetupController::cleanUp()
{
    if (instanceMutex_) {
        NamedObjects::releaseMutexHandle(instanceMutex_.get());
        instanceMutex_.reset();
    }
    // The hold would keep the workspace directory itself from going.
    workspaceHold_.reset();
    if (!context_.workspace.empty()) DeleteDirectoryTree(context_.workspace.wide());
    return scheduleSelfDelete();
}

bool SetupController::scheduleSelfDelete()
{
    if (context_.mode != Uninstall || !(launchedAsCopy_ || selfDeleteAllowed_)) return true;
    wchar_t program[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    // Only the product's own uninstaller and its temporary copy remove
    // themselves: "setup.exe /UNINSTALL" started from a distribution folder
    // leaves the file it was started from.
    if (!launchedAsCopy_ && !isUninstallerName(program)) return true;
    // The copy's private folder goes with it; "rd" removes only an empty one.
    wchar_t folder[MAX_PATH] = {};
    if (launchedAsCopy_) {
        copyWideText(folder, MAX_PATH, program);
        if (!PathRemoveFileSpecW(folder) ||
            wcsncmp(PathFindFileNameW(folder), UninstallCopyPrefix, wcslen(UninstallCopyPrefix)) != 0)
            folder[0] = 0;
    }
    const bool started = startDeleteAfterExit(program, nullptr, folder);
    logLine(L"Self-deletion of %ls after exit: %ls", program, started ? L"started" : L"failed");
    return started;
}

bool SetupController::isAdministrator()
{
    return administratorCheck_ ? administratorCheck_() : tokenIsAdministrator();
}
