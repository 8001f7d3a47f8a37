// Component registration: the command lines as a table, and real runs of the
// system's regsvr32 and of a server program on the test prefix (64-bit Wine,
// 32-bit test program), proven by the trace the fixture server leaves.
#include "services/Registration.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// The fixture server writes its trace values under this key. SetUp and TearDown delete it, so each
// test starts without a trace.
const wchar_t kTraceKey[] = L"SOFTWARE\\OrviktaComServerTrace";

std::wstring windowsDirectory()
{
    wchar_t path[MAX_PATH];
    GetSystemWindowsDirectoryW(path, MAX_PATH);
    return path;
}

// Cuts the running test program's path after its last backslash and appends the name, giving a
// file beside the test.
std::wstring besideTest(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, length);
    return dir.substr(0, dir.rfind(L'\\') + 1) + name;
}

// The fixture is a 32-bit program: its trace lands in the 32-bit view.
std::wstring readTrace(const wchar_t* name)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTraceKey, 0, KEY_READ | KEY_WOW64_32KEY, key.put()) !=
        ERROR_SUCCESS)
        return L"<no trace>";
    wchar_t text[1024] = {};
    // The size leaves room for one wide character, so the zero-filled buffer stays terminated even
    // when the stored value has no terminator.
    DWORD size = sizeof text - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS)
        return L"<no value>";
    return text;
}

bool traceExists()
{
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTraceKey, 0, KEY_READ | KEY_WOW64_32KEY, key.put()) ==
           ERROR_SUCCESS;
}

// Paths are compared case-insensitively, because the trace and the expected paths may differ in
// case.
std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text) c = towlower(c);
    return text;
}

class Registration : public ::testing::Test {
protected:
    // Deleting the trace key in the 32-bit view before and after each test keeps one test's trace
    // out of the next. A failure because the key is absent is ignored.
    void SetUp() override { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTraceKey, KEY_WOW64_32KEY, 0); }
    void TearDown() override { SetUp(); }
};

TEST_F(Registration, CommandLines)
{
    const std::wstring w = windowsDirectory();
    // This path is too long to format, so formatting must fail with ERROR_FILENAME_EXCED_RANGE.
    const std::wstring longPath = L"C:\\" + std::wstring(500, L'p') + L".dll";
    const std::wstring tool32 = w + L"\\SysWow64\\regsvr32.exe";
    const std::wstring tool = w + L"\\System32\\regsvr32.exe";
    // A library goes to the SysWow64 regsvr32 when wow64 is set and is64 is 0, and otherwise to
    // System32; is64 without WOW64 is not supported. Only a final .exe extension, in any case,
    // makes the path run itself with /regserver or /unregserver. A dot in a directory name or a
    // trailing .bak does not count.
    struct Case {
        const wchar_t* path;
        bool registering;
        int is64;
        bool wow64;
        uint32_t result;
        std::wstring program;
        std::wstring parameters;
    } cases[] = {
        {L"C:\\App Dir\\Csp.dll", true, 0, true, rc::Ok, tool32, L"/s \"C:\\App Dir\\Csp.dll\""},
        {L"C:\\App Dir\\Csp.dll", false, 0, true, rc::Ok, tool32, L"/u /s \"C:\\App Dir\\Csp.dll\""},
        {L"C:\\A\\Csp64.dll", true, 1, true, rc::Ok, tool, L"/s \"C:\\A\\Csp64.dll\""},
        {L"C:\\A\\Csp64.dll", false, 1, true, rc::Ok, tool, L"/u /s \"C:\\A\\Csp64.dll\""},
        {L"C:\\A\\Csp.dll", true, 0, false, rc::Ok, tool, L"/s \"C:\\A\\Csp.dll\""},
        {L"C:\\A\\Csp.dll", true, 1, false, ERROR_NOT_SUPPORTED, L"", L""},
        {L"C:\\A\\Server.EXE", true, 1, true, rc::Ok, L"C:\\A\\Server.EXE", L"/regserver"},
        {L"C:\\A\\Server.exe", false, 0, false, rc::Ok, L"C:\\A\\Server.exe", L"/unregserver"},
        {L"C:\\A.exe\\NoDot", true, 0, true, rc::Ok, tool32, L"/s \"C:\\A.exe\\NoDot\""},
        {L"C:\\A\\Server.exe.bak", true, 0, true, rc::Ok, tool32, L"/s \"C:\\A\\Server.exe.bak\""},
        {L"", true, 0, true, rc::MissingArgument, L"", L""},
        {nullptr, true, 0, true, rc::MissingArgument, L"", L""},
        {longPath.c_str(), true, 0, true, ERROR_FILENAME_EXCED_RANGE, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path ? c.path : L"(null)").substr(0, 40)));
        // Both buffers start as "stale", so a result that leaves them untouched shows up in the
        // comparisons.
        wchar_t program[RegistrationCommandCapacity] = L"stale";
        wchar_t parameters[RegistrationCommandCapacity] = L"stale";
        EXPECT_EQ(c.result, FormatRegistrationCommand(c.path, c.registering, c.is64, c.wow64, program, parameters,
                                                      RegistrationCommandCapacity));
        // Outputs are compared only on success, and their contents after a failure are not
        // checked.
        if (c.result == rc::Ok) {
            EXPECT_EQ(c.program, std::wstring(program));
            EXPECT_EQ(c.parameters, std::wstring(parameters));
        }
    }
}

TEST_F(Registration, ProcessIsUnderWow64OnThe64BitPrefix)
{
    // The later tests rely on this: a 32-bit test program running on a 64-bit prefix.
    EXPECT_TRUE(IsProcessWow64());
}

TEST_F(Registration, LibraryGoesThroughThe32BitRegsvr32)
{
    const std::wstring dll = besideTest(L"ComServer.dll");
    // With 0 as the flag the 32-bit tool hosts the library, as the Host trace value shows.
    ASSERT_EQ(rc::Ok, RegisterComponent(dll.c_str(), 0));
    EXPECT_EQ(lower(windowsDirectory() + L"\\syswow64\\regsvr32.exe"), lower(readTrace(L"Host")));
    // Parent is the test program, so RegisterComponent started regsvr32 directly.
    EXPECT_EQ(lower(besideTest(L"registration_test.exe")), lower(readTrace(L"Parent")));
    EXPECT_NE(std::wstring::npos, readTrace(L"CommandLine").find(L"\"" + dll + L"\""));

    ASSERT_EQ(rc::Ok, UnregisterComponent(dll.c_str(), 0));
    // The trace key is gone after unregistering, which shows the unregister command reached the
    // server.
    EXPECT_FALSE(traceExists());
}

TEST_F(Registration, Library64FlagStartsTheNativeRegsvr32)
{
    const std::wstring dll = besideTest(L"ComServer.dll");
    {
        // Redirection is off only for this call, so System32 names the native directory; the end
        // of the scope restores it.
        Wow64RedirectionOff off;
        ASSERT_EQ(rc::Ok, RegisterComponent(dll.c_str(), 1));
    }
    // The fixture is a 32-bit library, so the native tool hands it on to the
    // 32-bit one (Wine as Windows); the native tool shows as its parent. With
    // redirection on, the same command line would have started the 32-bit tool.
    EXPECT_EQ(lower(windowsDirectory() + L"\\system32\\regsvr32.exe"), lower(readTrace(L"Parent")));
    EXPECT_EQ(lower(windowsDirectory() + L"\\syswow64\\regsvr32.exe"), lower(readTrace(L"Host")));
}

TEST_F(Registration, ExecutableServerRunsItselfWithRegserver)
{
    // A directory with a blank and an upper-case extension.
    const std::wstring dir = testsupport::tempPath(L"Orvikta Server Dir");
    const std::wstring server = dir + L"\\Server.EXE";
    CreateDirectoryW(dir.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(besideTest(L"ComServer.exe").c_str(), server.c_str(), FALSE));

    // An executable server starts itself even with the 64-bit flag set.
    ASSERT_EQ(rc::Ok, RegisterComponent(server.c_str(), 1));
    EXPECT_EQ(lower(server), lower(readTrace(L"Host")));
    // The server path is quoted on the command line because it contains a blank.
    EXPECT_EQ(L"\"" + server + L"\" /regserver", readTrace(L"CommandLine"));

    ASSERT_EQ(rc::Ok, UnregisterComponent(server.c_str(), 0));
    EXPECT_FALSE(traceExists());

    // Removed by hand, since no scratch holder owns this directory.
    DeleteFileW(server.c_str());
    RemoveDirectoryW(dir.c_str());
}

TEST_F(Registration, FailedStartReportsTheSystemError)
{
    uint32_t result = RegisterComponent(L"C:\\Orvikta\\Missing\\Server.exe", 0);
    // Either not-found code is accepted for a path whose directories are missing.
    EXPECT_TRUE(result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND) << result;
    // An empty path fails before anything starts, so no trace appears.
    EXPECT_EQ(rc::MissingArgument, RegisterComponent(L"", 0));
    EXPECT_FALSE(traceExists());
}

} // namespace
