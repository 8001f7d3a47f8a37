/*
 * Gives the setup-script tests a scratch file that exists as long as its object, and a MacroSystem
 * whose folder lookups answer from a fixed table. The fake records every lookup in order, together
 * with whether file-system redirection was off at that moment, so a test can check which folders
 * were asked for and in what state.
 */
#pragma once
// Helpers shared by the setup-script tests: temporary script files and a
// MacroSystem with fixed folders.
#include "script/BuiltinMacros.h"

#include <windows.h>
#include <shlobj.h>
#include <map>
#include <string>
#include <vector>

namespace scripttest {

// A file in the temporary directory, deleted again with the object.
class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // With a unique number of 0, GetTempFileNameA creates the empty file itself; CREATE_ALWAYS
        // then reopens and truncates it before the bytes go in.
        GetTempFileNameA(dir, "scr", 0, path_);
        HANDLE h = CreateFileA(path_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }
    // The file goes with the object, so path() is usable only while the object lives.
    ~TempFile() { DeleteFileA(path_); }
    const char* path() const { return path_; }

private:
    char path_[MAX_PATH] = {};
};

// Fixed folders; `failAt` makes one folder id fail; counts the WOW64 switches.
class FakeMacroSystem : public MacroSystem {
public:
    explicit FakeMacroSystem(bool is64) : is64_(is64)
    {
        // In the 64-bit table both Program Files ids give the x86 folder and CSIDL_SYSTEM gives
        // SysWow64. In the 32-bit table the x86 ids give paths marked unused.
        if (is64) {
            folders_ = {{CSIDL_PROGRAM_FILESX86, L"C:\\Program Files (x86)"},
                        {CSIDL_PROGRAM_FILES, L"C:\\Program Files (x86)"},
                        {CSIDL_SYSTEMX86, L"C:\\Windows\\System32\\x\\system32"},
                        {CSIDL_SYSTEM, L"C:\\Windows\\SysWow64"}};
        } else {
            folders_ = {{CSIDL_PROGRAM_FILESX86, L"C:\\x86 not used"},
                        {CSIDL_PROGRAM_FILES, L"C:\\Program Files"},
                        {CSIDL_SYSTEMX86, L"C:\\x86 not used"},
                        {CSIDL_SYSTEM, L"C:\\Windows\\System32"}};
        }
        folders_[CSIDL_WINDOWS] = L"C:\\Windows";
        folders_[CSIDL_APPDATA] = L"C:\\Users\\me\\AppData\\Roaming";
        folders_[CSIDL_COMMON_APPDATA] = L"C:\\ProgramData";
        folders_[CSIDL_COMMON_DESKTOPDIRECTORY] = L"C:\\Users\\Public\\Desktop";
        folders_[CSIDL_PROGRAMS] = L"C:\\Users\\me\\Start Menu\\Programs";
        folders_[CSIDL_COMMON_PROGRAMS] = L"C:\\ProgramData\\Start Menu\\Programs";
        folders_[CSIDL_DESKTOP] = L"C:\\Users\\me\\Desktop";
    }

    bool is64Bit() override { return is64_; }
    void setFsRedirection(int disable) override
    {
        (disable ? offCalls : onCalls)++;
        if (disable) offDuringLookups = true;
        redirectionOff = disable != 0;
    }
    HRESULT folderPath(int csidl, wchar_t* path) override
    {
        // Recorded before the failAt check, so a failing id still appears in lookedUp. An id
        // missing from folders_ is inserted and yields an empty path.
        lookedUp.push_back(csidl);
        lookedUpWithRedirectionOff.push_back(redirectionOff);
        if (csidl == failAt) return E_FAIL;
        wcscpy(path, folders_[csidl].c_str());
        return S_OK;
    }
    bool programPath(wchar_t* path) override
    {
        wcscpy(path, L"C:\\Temp\\setup.exe");
        return true;
    }
    uint64_t treeBytes(const wchar_t*) override { return packageBytes; }

    uint64_t packageBytes = 0;
    // With -1, no folder id fails.
    int failAt = -1;
    int offCalls = 0;
    int onCalls = 0;
    bool redirectionOff = false;
    bool offDuringLookups = false;
    std::vector<int> lookedUp;
    std::vector<bool> lookedUpWithRedirectionOff;
    std::map<int, std::wstring> folders_;

private:
    bool is64_;
};

} // namespace scripttest
