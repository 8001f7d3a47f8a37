// Shortcut files through IShellLinkW and IPersistFile.
#include "services/ShellServices.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "services/ChangeRecorder.h"
#include "services/FileSystem.h"
#include <shlwapi.h>

#include <shlobj.h>
#include <cwchar>

namespace {

// Appends a backslash unless the text already ends with one.
void appendSeparator(wchar_t* path, size_t capacity)
{
    // An empty path gets a backslash too, so an empty root turns the folder into "\".
    const size_t length = std::wcslen(path);
    if (length == 0 || path[length - 1] != L'\\') appendWideText(path, capacity, L"\\");
}

// True when the three texts, two separators and the terminator fit below capacity. ShellLinkPaths
// passes MAX_PATH - 5, which leaves room for ".lnk". For example, lengths summing to 252 give 254
// < 255.
bool fits(const wchar_t* a, const wchar_t* b, const wchar_t* c, size_t capacity)
{
    return std::wcslen(a) + std::wcslen(b) + std::wcslen(c) + 2 < capacity;
}

// The shortcut is built and saved in one COM scope. Unusable COM, a missing shell link object or a
// missing IPersistFile each return silently, so the caller still reports success with no file
// written.
void writeLink(const wchar_t* linkFile, const wchar_t* target, const wchar_t* workingDirectory,
               const wchar_t* icon, int iconIndex, const wchar_t* arguments)
{
    ComScope com;
    if (!com.usable()) return;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.putVoid())))
        return;
    link->SetPath(target);
    link->SetWorkingDirectory(workingDirectory);
    link->SetShowCmd(SW_SHOW);
    // Without an icon, the target itself supplies the icon at iconIndex.
    link->SetIconLocation(icon && icon[0] ? icon : target, iconIndex);
    if (arguments && arguments[0]) link->SetArguments(arguments);

    ComPtr<IPersistFile> file;
    if (SUCCEEDED(link.queryInterface(IID_IPersistFile, file))) {
        wchar_t path[500];
        copyWideText(path, 500, linkFile);
        file->Save(path, TRUE);
    }
}

} // namespace

uint32_t ShellLinkPaths(const wchar_t* rootPath, const wchar_t* subFolder, const wchar_t* name,
                        wchar_t* folder, wchar_t* linkFile)
{
    if (!rootPath || !name) return rc::MissingArgument;
    // A null subFolder puts the shortcut directly in the root.
    if (!subFolder) subFolder = L"";
    // A cut path would put the shortcut somewhere else: refuse it instead.
    if (!fits(rootPath, subFolder, name, MAX_PATH - 5)) return ERROR_FILENAME_EXCED_RANGE;
    copyWideText(folder, MAX_PATH, rootPath);
    if (subFolder[0]) {
        appendSeparator(folder, MAX_PATH);
        appendWideText(folder, MAX_PATH, subFolder);
    }
    appendSeparator(folder, MAX_PATH);
    copyWideText(linkFile, MAX_PATH, folder);
    appendWideText(linkFile, MAX_PATH, name);
    if (compareWideTextNoCase(FileExtensionOf(linkFile), L".lnk") != 0)
        appendWideText(linkFile, MAX_PATH, L".lnk");
    return rc::Ok;
}

// The order matters: paths first, then the folder, then the recorder, then the write. With an
// active recorder, an existing shortcut is moved aside so that it can be put back, and a new one
// is recorded for deletion. A recording failure returns before anything is written.
uint32_t CreateShellLink(const wchar_t* rootPath, const wchar_t* subFolder, const wchar_t* name,
                         const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments)
{
    if (!target) return rc::MissingArgument;
    wchar_t folder[MAX_PATH];
    wchar_t linkFile[MAX_PATH];
    if (uint32_t result = ShellLinkPaths(rootPath, subFolder, name, folder, linkFile)) return result;
    const uint32_t created = CreateDirectoryChain(folder);
    if (created != rc::Ok) return created;
    if (ChangeRecorder* recorder = activeChangeRecorder()) {
        const uint32_t recorded =
            PathFileExistsW(linkFile) ? recorder->moveAside(linkFile) : recorder->willCreateFile(linkFile);
        if (recorded != rc::Ok) return recorded;
    }

    // The working directory is the target's folder: C:\App\run.exe gives C:\App. A target without
    // a backslash is used whole.
    wchar_t workingDirectory[MAX_PATH];
    copyWideText(workingDirectory, MAX_PATH, target);
    if (wchar_t* cut = std::wcsrchr(workingDirectory, L'\\')) *cut = L'\0';

    writeLink(linkFile, target, workingDirectory, icon, iconIndex, arguments);
    return rc::Ok;
}
