// The built-in macros' view of the running Windows system.
#include "script/BuiltinMacros.h"
#include "platform/SystemFacts.h"
#include "services/FileSystem.h"

#include <windows.h>
#include <shlobj.h>

namespace {

class WindowsMacroSystem : public MacroSystem {
public:
    bool is64Bit() override { return is64BitSystem(); }
    void setFsRedirection(int disable) override { setWow64FsRedirection(disable); }
    HRESULT folderPath(int csidl, wchar_t* path) override
    {
        // CSIDL_FLAG_CREATE has the shell create the folder when it is missing, and
        // SHGFP_TYPE_DEFAULT asks for the default location rather than a redirected one; `path`
        // must hold MAX_PATH wide characters.
        return SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_UNEXPAND, nullptr,
                                SHGFP_TYPE_DEFAULT, path);
    }
    bool programPath(wchar_t* path) override
    {
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        // The call returns 0 on failure and MAX_PATH when it had to cut the path, so only
        // 1..MAX_PATH-1 is accepted.
        return n > 0 && n < MAX_PATH; // a cut path would name another file
    }
    uint64_t treeBytes(const wchar_t* root) override { return MeasureDirectoryTree(root).bytes; }
};

} // namespace

MacroSystem& windowsMacroSystem()
{
    // One instance, built on the first call and shared by every caller.
    static WindowsMacroSystem system;
    return system;
}
