// The built-in macros of a native build (build tools, fuzzing): a build
// machine has no Windows folders, so they are those of a default 32-bit
// English Windows installation.
#include "script/BuiltinMacros.h"
#include "platform/TextFunctions.h"

namespace {

struct FolderRow {
    int csidl;
    const wchar_t* path;
};

const FolderRow kFolders[] = {
    {CSIDL_DESKTOP, L"C:\\Users\\User\\Desktop"},
    {CSIDL_PROGRAMS, L"C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_COMMON_PROGRAMS, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, L"C:\\Users\\Public\\Desktop"},
    {CSIDL_APPDATA, L"C:\\Users\\User\\AppData\\Roaming"},
    {CSIDL_COMMON_APPDATA, L"C:\\ProgramData"},
    {CSIDL_WINDOWS, L"C:\\Windows"},
    {CSIDL_SYSTEM, L"C:\\Windows\\system32"},
    {CSIDL_PROGRAM_FILES, L"C:\\Program Files"},
    {CSIDL_SYSTEMX86, L"C:\\Windows\\system32"},
    {CSIDL_PROGRAM_FILESX86, L"C:\\Program Files"},
};

constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057);

class HostMacroSystem : public MacroSystem {
public:
    bool is64Bit() override { return false; }
    void setFsRedirection(int) override {}
    HRESULT folderPath(int csidl, wchar_t* path) override
    {
        for (const FolderRow& row : kFolders)
            if (row.csidl == csidl) return copyWideText(path, MAX_PATH, row.path) ? S_OK : kInvalidArgument;
        return kInvalidArgument;
    }
    bool programPath(wchar_t* path) override
    {
        return copyWideText(path, MAX_PATH, L"C:\\Users\\User\\Downloads\\setup.exe") == 1;
    }
    uint64_t treeBytes(const wchar_t*) override { return 0; } // no package is unpacked here
};

} // namespace

MacroSystem& windowsMacroSystem()
{
    static HostMacroSystem system;
    return system;
}
