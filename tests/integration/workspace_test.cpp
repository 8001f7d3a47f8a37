// The run's workspace: unpredictable names, a hold that keeps it in place and
// tells a live workspace from a stale one, the sweep of stale ones, and the
// private DACL of an elevated setup.
#include "package/Workspace.h"
#include "platform/HeldDirectory.h"
#include "platform/PrivateAccess.h"
#include "platform/SystemRandom.h"
#include "services/FileSystem.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <cstring>
#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void writeFile(const std::wstring& path)
{
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file) << GetLastError();
    DWORD written = 0;
    WriteFile(file.get(), "data", 4, &written, nullptr);
}

struct HeldWorkspace {
    std::wstring path;
    UniqueFile hold;
    ~HeldWorkspace()
    {
        hold.reset();
        if (!path.empty()) DeleteDirectoryTree(path.c_str());
    }
};

std::unique_ptr<HeldWorkspace> newWorkspace()
{
    auto made = std::make_unique<HeldWorkspace>();
    wchar_t out[MAX_PATH];
    if (createWorkspace(out, MAX_PATH, &made->hold)) made->path = out;
    return made;
}

bool sameSid(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

std::vector<PSID> allowedSids(PACL acl)
{
    std::vector<PSID> sids;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (GetAce(acl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE)
            sids.push_back(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
    }
    return sids;
}

bool grantsTo(PACL acl, WELL_KNOWN_SID_TYPE type)
{
    for (PSID sid : allowedSids(acl)) {
        if (sameSid(sid, type)) return true;
    }
    return false;
}

// Starts a Unix program by its path, as Wine allows; false where that fails.
// Wine gives no usable handle of such a process: callers wait for its effect.
bool startUnix(std::wstring commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return false;
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
    return true;
}

// A link `name` in the temporary folder to its sibling `target`. On Windows
// an attacker would set a junction (FSCTL_SET_REPARSE_POINT); Wine 8 refuses
// that (error 50) but shows a relative Unix symbolic link as a directory
// reparse point, which /bin/ln makes.
bool plantLink(const std::wstring& name, const std::wstring& target)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    char* folder = unixName(testsupport::tempDirectory().c_str());
    if (!folder) return false;
    std::wstring unixFolder(folder, folder + strlen(folder));
    HeapFree(GetProcessHeap(), 0, folder);
    if (!startUnix(L"/bin/ln -s " + target + L" " + unixFolder + L"/" + name)) return false;
    for (int i = 0; i < 100; ++i) {
        const DWORD attributes = GetFileAttributesW((testsupport::tempDirectory() + name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        Sleep(50);
    }
    return false;
}

void removeLink(const std::wstring& name)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* link = unixName ? unixName((testsupport::tempDirectory() + name).c_str()) : nullptr;
    if (!link) return;
    startUnix(L"/bin/rm -f " + std::wstring(link, link + strlen(link)));
    HeapFree(GetProcessHeap(), 0, link);
    for (int i = 0; i < 100 && GetFileAttributesW((testsupport::tempDirectory() + name).c_str()) !=
                                   INVALID_FILE_ATTRIBUTES;
         ++i)
        Sleep(50);
}

} // namespace

// A link planted under a workspace name is never taken for a workspace: it
// is not created over, not held, and the sweep neither removes it nor
// empties what it points to.
TEST(WorkspaceSecurity, PlantedLinkIsRefused)
{
    const std::wstring temp = testsupport::tempDirectory();
    const std::wstring target = L"orv_link_target";
    const std::wstring link = L"OrviktaPackage_0BADC0DE";
    testsupport::removeTree(temp + target);
    removeLink(link);
    ASSERT_EQ(0u, CreateDirectoryChain((temp + target + L"\\inner").c_str()));
    writeFile(temp + target + L"\\inner\\keep.txt");
    ASSERT_TRUE(plantLink(link, target));

    EXPECT_FALSE(createHeldDirectory((temp + link).c_str(), nullptr));
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_FALSE(openHeldDirectory((temp + link).c_str()));
    removeStaleWorkspaces(temp.c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((temp + link).c_str()));
    EXPECT_TRUE(exists(temp + target + L"\\inner\\keep.txt"));

    removeLink(link);
    testsupport::removeTree(temp + target);
}

// Two runs in the same second drew the same srand(time) name before; names
// now come from the system random source over all 32 bits.
TEST(WorkspaceName, RandomDistinctAndOverTheWholeRange)
{
    const std::wstring temp = testsupport::tempDirectory();
    std::vector<std::unique_ptr<HeldWorkspace>> made;
    std::set<unsigned> numbers;
    for (int i = 0; i < 40; ++i) {
        made.push_back(newWorkspace());
        const std::wstring& path = made.back()->path;
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(made.back()->hold);
        ASSERT_EQ(temp.size() + 24, path.size()) << path;
        ASSERT_EQ(0, path.compare(0, temp.size(), temp));
        unsigned number = 0;
        wchar_t tail = 0;
        ASSERT_EQ(2, swscanf(path.c_str() + temp.size(), L"OrviktaPackage_%8X%lc", &number, &tail)) << path;
        EXPECT_EQ(L'\\', tail);
        numbers.insert(number);
    }
    EXPECT_EQ(made.size(), numbers.size());
    // rand() gave at most 32767; forty draws all that small would be a
    // 1 in 2^680 chance with 32 random bits.
    EXPECT_GT(*numbers.rbegin(), 0x7FFFu);

    unsigned a[4] = {}, b[4] = {};
    ASSERT_TRUE(systemRandom(a, sizeof a));
    ASSERT_TRUE(systemRandom(b, sizeof b));
    EXPECT_NE(0, memcmp(a, b, sizeof a));
    EXPECT_FALSE(systemRandom(nullptr, 4));
}

// While the hold is open nobody can rename or remove the workspace (so no
// one can swap in another directory or a link); its contents stay usable.
TEST(WorkspaceHold, KeepsTheDirectoryInPlace)
{
    auto workspace = newWorkspace();
    ASSERT_FALSE(workspace->path.empty());
    const std::wstring dir = workspace->path.substr(0, workspace->path.size() - 1);
    const std::wstring moved = dir + L"_moved";

    EXPECT_FALSE(MoveFileW(dir.c_str(), moved.c_str()));
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(RemoveDirectoryW(dir.c_str()));
    EXPECT_TRUE(exists(dir));
    EXPECT_FALSE(exists(moved));

    writeFile(dir + L"\\a.txt");
    EXPECT_EQ(0u, CreateDirectoryChain((dir + L"\\sub").c_str()));
    EXPECT_TRUE(DeleteFileW((dir + L"\\a.txt").c_str()));

    // The held directory is never created twice.
    EXPECT_FALSE(createHeldDirectory(dir.c_str(), nullptr));
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    // A file is no directory to hold.
    writeFile(dir + L"\\plain.txt");
    EXPECT_FALSE(openHeldDirectory((dir + L"\\plain.txt").c_str()));

    workspace->hold.reset();
    EXPECT_EQ(0u, DeleteDirectoryTree(dir.c_str()));
    EXPECT_FALSE(exists(dir));
}

// A workspace left by a killed run (no hold) goes at the next start; a held
// one and anything not named like a workspace stay.
TEST(WorkspaceSweep, RemovesStaleKeepsLiveAndForeign)
{
    const std::wstring temp = testsupport::tempDirectory();
    wchar_t stale[MAX_PATH];
    ASSERT_TRUE(formatWorkspacePath(temp.c_str(), 0x5EA1ED00 + GetCurrentProcessId(), stale, MAX_PATH));
    ASSERT_EQ(0u, CreateDirectoryChain((std::wstring(stale) + L"PackageFiles\\bin").c_str()));
    writeFile(std::wstring(stale) + L"PackageFiles\\bin\\tool.exe");
    writeFile(std::wstring(stale) + L"PackageFiles\\SetupScript.xml");

    const std::wstring foreign[] = {temp + L"OrviktaPackage_notes", temp + L"OrviktaPackage_1234567",
                                    temp + L"OrviktaPackage_123456789"};
    for (const std::wstring& f : foreign) {
        ASSERT_EQ(0u, CreateDirectoryChain(f.c_str()));
        writeFile(f + L"\\keep.txt");
    }

    auto live = newWorkspace(); // sweeps once itself, then holds its own
    ASSERT_FALSE(live->path.empty());
    EXPECT_FALSE(exists(stale));
    writeFile(live->path + L"in-use.txt");

    removeStaleWorkspaces(temp.c_str());
    EXPECT_TRUE(exists(live->path + L"in-use.txt"));
    for (const std::wstring& f : foreign) {
        EXPECT_TRUE(exists(f + L"\\keep.txt")) << testing::PrintToString(std::string(f.begin(), f.end()));
        testsupport::removeTree(f);
    }

    // Released, the same workspace is stale for the next start.
    const std::wstring livePath = live->path;
    live->hold.reset();
    removeStaleWorkspaces(temp.c_str());
    EXPECT_FALSE(exists(livePath));
}

// The descriptor itself: a protected DACL of SYSTEM, Administrators and the
// token owner (when it is neither), inherited by everything below, and no
// one else.
TEST(WorkspaceSecurity, PrivateAccessDescriptor)
{
    PrivateAccess access(true);
    ASSERT_TRUE(access.usable());
    SECURITY_ATTRIBUTES* attributes = access.attributes();
    ASSERT_TRUE(attributes);
    PSECURITY_DESCRIPTOR descriptor = attributes->lpSecurityDescriptor;
    ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);

    const std::vector<PSID> sids = allowedSids(dacl);
    ASSERT_EQ(dacl->AceCount, sids.size()); // only grants
    ASSERT_GE(sids.size(), 2u);
    EXPECT_TRUE(sameSid(sids[0], WinLocalSystemSid));
    EXPECT_TRUE(sameSid(sids[1], WinBuiltinAdministratorsSid));
    if (sids.size() == 3) {
        EXPECT_TRUE(EqualSid(sids[2], access.tokenOwner()));
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, static_cast<ACE_HEADER*>(ace)->AceFlags);
    }
    EXPECT_FALSE(grantsTo(dacl, WinWorldSid));
    EXPECT_FALSE(grantsTo(dacl, WinBuiltinUsersSid));
    EXPECT_FALSE(grantsTo(dacl, WinAuthenticatedUserSid));
}

// Under Wine the token is always an administrator, so every workspace takes
// the private DACL. Wine keeps a file's DACL as Unix mode bits and reads them
// back as grants to SYSTEM and the owner, plus Everyone for what others may
// read: the temporary folder shows that Everyone grant, the workspace does not.
// On Windows the DACL reads back exactly as built (protected, SYSTEM and
// Administrators with inheritance), and an unelevated run keeps the temporary
// folder's inherited DACL.
TEST(WorkspaceSecurity, ElevatedWorkspaceShutsOthersOut)
{
    ASSERT_TRUE(tokenIsElevatedAdministrator()); // Wine's token
    auto workspace = newWorkspace();
    ASSERT_FALSE(workspace->path.empty());

    PACL tempDacl = nullptr;
    PSECURITY_DESCRIPTOR tempDescriptor = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), GetNamedSecurityInfoW(testsupport::tempDirectory().c_str(),
                                                          SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                          nullptr, &tempDacl, nullptr, &tempDescriptor));
    UniqueLocal tempOwner(tempDescriptor);
    EXPECT_TRUE(grantsTo(tempDacl, WinWorldSid)); // what the workspace must not inherit

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS),
              GetSecurityInfo(workspace->hold.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor));
    UniqueLocal owner(descriptor);
    ASSERT_TRUE(dacl);
    EXPECT_FALSE(grantsTo(dacl, WinWorldSid));
    EXPECT_FALSE(grantsTo(dacl, WinBuiltinUsersSid));
    EXPECT_TRUE(grantsTo(dacl, WinLocalSystemSid));
}
