#include "app/ProcessTokens.h"
#include "app/SelfDelete.h"
#include "platform/Handles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RestartQueue.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

bool writeFile(const std::wstring& path, const char* text)
{
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

bool waitUntilGone(const std::wstring& path, DWORD milliseconds)
{
    for (DWORD waited = 0; waited < milliseconds; waited += 50) {
        if (!testsupport::fileExists(path)) return true;
        Sleep(50);
    }
    return !testsupport::fileExists(path);
}

} // namespace

static std::wstring systemShell()
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\cmd.exe";
}

// A file whose name holds a shell separator is deleted alone: the decoy that
// an unquoted "del ...\a&b.exe" would hit stays. The shell is the system's,
// whatever COMSPEC (the user's environment) names.
TEST(SelfDelete, SystemShellDeletesTheFileAndRestartQueueHoldsIt)
{
    const std::wstring dir = testsupport::tempDirectory() + L"selfdelete_test\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring target = dir + L"a&b.exe";
    const std::wstring decoy = dir + L"a";
    ASSERT_TRUE(writeFile(target, "program"));
    ASSERT_TRUE(writeFile(decoy, "decoy"));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);

    wchar_t saved[MAX_PATH] = {};
    GetEnvironmentVariableW(L"COMSPEC", saved, MAX_PATH);
    SetEnvironmentVariableW(L"COMSPEC", (dir + L"a").c_str());
    wchar_t command[520] = {};
    const bool started = startDeleteAfterExit(target.c_str(), command);
    SetEnvironmentVariableW(L"COMSPEC", saved);
    ASSERT_TRUE(started);
    EXPECT_TRUE(testsupport::pendingDeletionOf(testsupport::pendingOperations(), target));
    EXPECT_EQ(0u, std::wstring(command).find(systemShell() + L" /c del \"")) << command;
    EXPECT_EQ(static_cast<DWORD>(HIGH_PRIORITY_CLASS), GetPriorityClass(GetCurrentProcess()));
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);

    EXPECT_TRUE(waitUntilGone(target, 15000));
    EXPECT_TRUE(testsupport::fileExists(decoy));
    DeleteFileW(decoy.c_str());
    RemoveDirectoryW(dir.c_str());
}

// The uninstaller's copy goes with the private folder it ran from.
TEST(SelfDelete, FolderOfTheProgramGoesAfterIt)
{
    const std::wstring dir = testsupport::tempDirectory() + L"selfdelete folder\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring target = dir + L"copy.exe";
    ASSERT_TRUE(writeFile(target, "program"));
    wchar_t command[520] = {};
    ASSERT_TRUE(startDeleteAfterExit(target.c_str(), command, dir.c_str()));
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    EXPECT_NE(std::wstring::npos, std::wstring(command).find(L" & rd \"")) << command;
    EXPECT_TRUE(waitUntilGone(dir, 15000));
}

TEST(SelfDelete, RefusesMissingPath)
{
    EXPECT_FALSE(startDeleteAfterExit(nullptr));
    EXPECT_FALSE(startDeleteAfterExit(L""));
    // No short form for a file that does not exist.
    EXPECT_FALSE(startDeleteAfterExit(L"C:\\no\\such\\dir\\Uninstall.exe"));
}

// Wine's token always passes the check, so only the administrator answer can
// be observed here; a limited user on Windows gets false.
TEST(Administrator, WineTokenIsAdministratorAndImpersonationEnds)
{
    EXPECT_TRUE(tokenIsAdministrator());
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_TOKEN), GetLastError());
    EXPECT_TRUE(tokenIsAdministrator());
}
