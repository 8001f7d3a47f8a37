/*
 * Asks the user for a folder through IFileOpenDialog in folder mode, falling back to
 * SHBrowseForFolder when that dialog cannot be created or set up. existingFolder trims the start
 * path to its nearest existing folder so either dialog opens there. A cancel in the newer dialog
 * returns at once instead of showing the older one.
 */
#include "ui/FolderPicker.h"
#include "platform/Handles.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace {

// The nearest folder at or above `path` that exists.
std::wstring existingFolder(std::wstring path)
{
    // Strips the last component until a folder exists. Example: "C:\Missing" fails, becomes "C:"
    // and returns "C:\".
    while (!path.empty()) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
        const size_t slash = path.find_last_of(L'\\');
        if (slash == std::wstring::npos) return std::wstring();
        path.erase(slash);
        // "C:" alone names the drive's current directory, so the root gets its backslash.
        if (path.size() == 2 && path[1] == L':') return path + L'\\';
    }
    return path;
}

// Frees the text the shell allocates, on every return path.
class CoTaskText {
public:
    ~CoTaskText() { CoTaskMemFree(text_); }
    PWSTR* put() { return &text_; }
    PWSTR get() const { return text_; }

private:
    PWSTR text_ = nullptr;
};

class ItemIdList {
public:
    explicit ItemIdList(PIDLIST_ABSOLUTE list) : list_(list) {}
    ~ItemIdList() { CoTaskMemFree(list_); }
    ItemIdList(const ItemIdList&) = delete;
    ItemIdList& operator=(const ItemIdList&) = delete;
    PIDLIST_ABSOLUTE get() const { return list_; }

private:
    PIDLIST_ABSOLUTE list_;
};

// S_OK chosen, HRESULT_FROM_WIN32(ERROR_CANCELLED) cancelled, another failure: no such dialog.
HRESULT pickWithFileDialog(HWND owner, const std::wstring& start, std::wstring* chosen)
{
    ComPtr<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  dialog.putVoid());
    if (FAILED(hr)) return hr;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The dialog's existing options are kept and the folder flags added.
    hr = dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    if (FAILED(hr)) return hr;
    const std::wstring existing = existingFolder(start);
    if (!existing.empty()) {
        ComPtr<IShellItem> folder;
        // A start folder the shell cannot parse is ignored and the dialog opens at its own
        // default.
        if (SUCCEEDED(
                SHCreateItemFromParsingName(existing.c_str(), nullptr, IID_IShellItem, folder.putVoid())))
            dialog->SetFolder(folder.get());
    }
    hr = dialog->Show(owner);
    if (FAILED(hr)) return hr;
    ComPtr<IShellItem> result;
    if (FAILED(hr = dialog->GetResult(result.put()))) return hr;
    CoTaskText path;
    if (FAILED(hr = result->GetDisplayName(SIGDN_FILESYSPATH, path.put()))) return hr;
    *chosen = path.get();
    return S_OK;
}

int CALLBACK browseCallback(HWND window, UINT message, LPARAM, LPARAM start)
{
    // `start` is the lParam of BROWSEINFOW; TRUE tells the browser it is a path string.
    if (message == BFFM_INITIALIZED && start) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

bool pickWithFolderBrowser(HWND owner, const std::wstring& start, std::wstring* chosen)
{
    const std::wstring existing = existingFolder(start);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &browseCallback;
    // `existing` lives until this function returns, so the pointer stays valid for the whole
    // browse.
    info.lParam = reinterpret_cast<LPARAM>(existing.empty() ? nullptr : existing.c_str());
    ItemIdList list(SHBrowseForFolderW(&info));
    if (!list.get()) return false;
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(list.get(), path)) return false;
    *chosen = path;
    return true;
}

} // namespace

bool pickFolder(HWND owner, const std::wstring& start, std::wstring* chosen)
{
    ComScope com;
    const HRESULT hr = pickWithFileDialog(owner, start, chosen);
    if (hr == S_OK) return true;
    // A cancel is final; any other failure tries the older browser.
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
    return pickWithFolderBrowser(owner, start, chosen);
}
