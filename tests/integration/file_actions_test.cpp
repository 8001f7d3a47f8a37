#include "ActionTestSupport.h"
#include "FileTestSupport.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"

#include <gtest/gtest.h>

using namespace actiontest;
using namespace filetest;

namespace {

// IMAGE_FILE_HEADER.Machine of a PE file: 0x14C for x86, 0x8664 for x64.
unsigned peMachine(const std::wstring& path)
{
    // 0x40 bytes is the size of the DOS header, whose field at 0x3C holds the offset of the PE
    // signature. A shorter file, or one whose header would run past the end, gives 0, which
    // matches neither machine value.
    std::string bytes = readFile(path);
    if (bytes.size() < 0x40) return 0;
    uint32_t peOffset = *reinterpret_cast<const uint32_t*>(bytes.data() + 0x3C);
    if (bytes.size() < peOffset + 6) return 0;
    // The machine field follows the four-byte PE signature, so it is read at peOffset + 4, and
    // peOffset + 6 is the end of that 16-bit field.
    return *reinterpret_cast<const uint16_t*>(bytes.data() + peOffset + 4);
}

// Builds a two-level tree whose file contents "a" and "b" the tree cases look for at the
// destination.
void makeSourceTree(const ScratchDir& dir)
{
    CreateDirectoryW((dir / L"src").c_str(), nullptr);
    CreateDirectoryW((dir / L"src\\sub").c_str(), nullptr);
    writeFile(dir / L"src\\a.txt", "a");
    writeFile(dir / L"src\\sub\\b.txt", "b");
}

} // namespace

TEST(FileAction, TreeCopyOnAsteriskOrTrailingBackslash)
{
    // Each case runs on a fresh tree. landed is null when the action must fail, so no files are
    // checked for that case. A trailing asterisk or backslash on Src asks for a tree copy, while a
    // pattern such as *.txt is taken as a literal file name; no such file exists, so the result is
    // ERROR_FILE_NOT_FOUND.
    struct {
        const char* label;
        const wchar_t* src;
        const wchar_t* dest;
        const wchar_t* landed; // where the tree's files end up
        uint32_t result;
    } cases[] = {
        {"asterisk on both", L"src\\*", L"out\\new\\*", L"out\\new", 0},
        {"asterisk, destination with backslash", L"src\\*", L"out\\", L"out", 0},
        {"trailing backslash into a dotted, missing directory", L"src\\", L"App 1.0\\bin", L"App 1.0\\bin",
         0},
        {"a pattern is a single file name", L"src\\*.txt", L"out\\x.txt", nullptr, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir(L"filetree");
        makeSourceTree(dir);
        EXPECT_EQ(c.result,
                  runAction("<File" + attr("Src", dir / c.src) + attr("Dest", dir / c.dest) + "/>"));
        // Both levels must arrive. For example, landed "out\\new" expects out\new\a.txt and
        // out\new\sub\b.txt, which shows that missing destination directories are created.
        if (c.landed) {
            EXPECT_EQ("a", readFile(dir / (std::wstring(c.landed) + L"\\a.txt")));
            EXPECT_EQ("b", readFile(dir / (std::wstring(c.landed) + L"\\sub\\b.txt")));
        }
    }
}

TEST(FileAction, SingleFileWithVersionComparisonAndOs)
{
    // When targetExists, fv_6257 is installed at the target first, so copied tells whether the
    // source replaced it. CmpVer is matched without regard to case ('true' and 'TRUE' both work),
    // while os is matched exactly, so 'OS64' behaves as if os were absent.
    struct {
        const char* label;
        const wchar_t* source;
        const char* extra;
        bool targetExists; // holds version 6.2.5.7 when present
        bool copied;
    } cases[] = {
        {"older source skipped with CmpVer", L"fv_6256.dll", " CmpVer='true'", true, false},
        {"older source copied without CmpVer", L"fv_6256.dll", "", true, true},
        {"newer source copied with CmpVer", L"fv_6257.dll", " CmpVer='TRUE'", true, true},
        // The 64-bit prefix is a 64-bit system, so os64 work runs; on 32-bit
        // Windows the action returns 0 without copying.
        {"os64 on a 64-bit system, into a new dotted directory", L"fv_6256.dll", " os='os64'", false, true},
        {"other os values have no effect", L"fv_6256.dll", " os='OS64'", false, true},
    };
    // The os64 cases expect a copy, which happens only on a 64-bit system, so the test stops here
    // on 32-bit Windows.
    ASSERT_TRUE(is64BitSystem());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir(L"filesingle");
        std::wstring dest = dir / L"App 1.0\\bin\\comp.dll";
        if (c.targetExists) {
            CreateDirectoryW((dir / L"App 1.0").c_str(), nullptr);
            CreateDirectoryW((dir / L"App 1.0\\bin").c_str(), nullptr);
            CopyFileW(fixture(L"fv_6257.dll").c_str(), dest.c_str(), FALSE);
        }
        EXPECT_EQ(0u,
                  runAction("<File" + attr("Src", fixture(c.source)) + attr("Dest", dest) + c.extra + "/>"));
        EXPECT_EQ(readFile(fixture(c.copied ? c.source : L"fv_6257.dll")), readFile(dest));
    }
}

namespace {

// Key under HKLM where the COM server fixture records who registered it; it is read through the
// 32-bit registry view.
const wchar_t kTraceKey[] = L"SOFTWARE\\OrviktaComServerTrace";

// What the COM server fixture's DllRegisterServer left in the 32-bit view:
// the registering process and its parent, lower-cased; empty when nothing ran.
std::pair<std::wstring, std::wstring> registrationTrace()
{
    // A missing key means no registration ran, which gives two empty strings.
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTraceKey, 0, KEY_READ | KEY_WOW64_32KEY, key.put()) !=
        ERROR_SUCCESS)
        return {};
    auto read = [&](const wchar_t* name) {
        wchar_t value[MAX_PATH] = L"";
        // One wchar_t is held back so the buffer keeps a terminator even when the stored value
        // fills it. value starts empty, so an absent name reads as "".
        DWORD bytes = sizeof value - sizeof(wchar_t);
        RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
        std::wstring text = value;
        // Lower-casing lets the checks compare paths such as SysWOW64 against fixed lower-case
        // tails.
        for (wchar_t& c : text) c = towlower(c);
        return text;
    };
    return {read(L"Host"), read(L"Parent")};
}

bool endsWith(const std::wstring& text, const wchar_t* tail)
{
    size_t n = wcslen(tail);
    // Text shorter than the tail gives false before compare is reached, so the offset never goes
    // below zero.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

} // namespace

TEST(FileAction, RegistersWithTheToolOfTheRequestedWidth)
{
    struct {
        const char* label;
        const wchar_t* source;
        const wchar_t* existingTarget;
        const char* extra;
        // Every registering case expects the host itself to be syswow64\regsvr32.exe; parent is
        // the tail of whatever started it. In the CmpVer case the older fv_6256 is not copied over
        // fv_comserver.dll, yet Register still runs on the kept target.
        const wchar_t* parent; // the process that started the 32-bit regsvr32; null: no registration
    } cases[] = {
        {"32-bit tool by default", L"ComServer.dll", nullptr, " Register='true'", L"file_actions_test.exe"},
        // The native regsvr32 (System32 with redirection off) hands a 32-bit
        // library on to the 32-bit one; on Windows the native tool itself loads it.
        {"native tool for os64", L"ComServer.dll", nullptr, " Register='true' os='os64'",
         L"system32\\regsvr32.exe"},
        {"skipped for the target's version, registered all the same", L"fv_6256.dll", L"fv_comserver.dll",
         " Register='true' CmpVer='true'", L"file_actions_test.exe"},
        {"no registration without Register", L"ComServer.dll", nullptr, " CmpVer='true'", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clearing the key first keeps a trace left by an earlier case from satisfying this one.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTraceKey);
        ScratchDir dir(L"fileregister");
        std::wstring dest = dir / L"ComServer.dll";
        if (c.existingTarget) CopyFileW(fixture(c.existingTarget).c_str(), dest.c_str(), FALSE);
        std::string before = readFile(dest);

        EXPECT_EQ(0u,
                  runAction("<File" + attr("Src", fixture(c.source)) + attr("Dest", dest) + c.extra + "/>"));
        // With an existing target the bytes must be unchanged because the version check kept it;
        // otherwise the target must equal the source.
        EXPECT_EQ(c.existingTarget ? before : readFile(fixture(c.source)), readFile(dest));
        auto trace = registrationTrace();
        // Without Register the trace must stay empty, and there is nothing to delete.
        if (!c.parent) {
            EXPECT_TRUE(trace.first.empty());
            continue;
        }
        EXPECT_TRUE(endsWith(trace.first, L"syswow64\\regsvr32.exe"))
            << std::string(trace.first.begin(), trace.first.end());
        EXPECT_TRUE(endsWith(trace.second, c.parent))
            << std::string(trace.second.begin(), trace.second.end());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTraceKey);
    }
}

// The running program as the source: how Uninstall.exe is left behind.
TEST(FileAction, CopiesTheRunningProgram)
{
    ScratchDir dir(L"fileself");
    wchar_t self[MAX_PATH];
    // This test executable's own path, so the action copies a file that is open for execution. The
    // Product folder does not exist yet and must be created.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(0u,
              runAction("<File" + attr("Src", self) + attr("Dest", dir / L"Product\\Uninstall.exe") + "/>"));
    EXPECT_EQ(readFile(self), readFile(dir / L"Product\\Uninstall.exe"));
}

// While a file action exists, system32 is the native directory; afterwards
// the thread's redirection is back.
TEST(FileAction, RedirectionIsOffWhileTheActionExists)
{
    ScratchDir dir(L"fileredir");
    std::wstring dest = dir / L"kernel32.dll";
    // The test process reads system32 through redirection, so its own view gives the 32-bit
    // kernel32 (0x14C). The copied file is x64 (0x8664) only if redirection was off while the
    // action ran, and the second check proves redirection is back on afterwards.
    EXPECT_EQ(0u, runAction("<File Src='C:\\windows\\system32\\kernel32.dll'" + attr("Dest", dest) + "/>"));
    EXPECT_EQ(0x8664u, peMachine(dest));
    EXPECT_EQ(0x14Cu, peMachine(L"C:\\windows\\system32\\kernel32.dll"));
}

TEST(DelFileAction, DeletesNowOrAtRestart)
{
    ScratchDir dir(L"delfile");
    std::wstring plain = dir / L"plain.txt", held = dir / L"held.txt";
    writeFile(plain, "x");
    writeFile(held, "x");
    // Unregister and os are accepted with a plain file and do not stop the deletion.
    EXPECT_EQ(0u, runAction("<DelFile" + attr("Src", plain) + " Unregister='true' os='os64'/>"));
    EXPECT_FALSE(exists(plain));
    EXPECT_EQ(0u, runAction("<DelFile" + attr("Src", plain) + "/>")) << "a missing file is success";

    // Opened with share mode 0, the file cannot be deleted now. The action still returns 0 and
    // must queue the deletion for restart instead. hold stays open until the test ends.
    UniqueFile hold(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(0u, runAction("<DelFile" + attr("Src", held) + "/>"));
    bool scheduled = false;
    // A queued deletion shows as a pending rename whose source is the file. The comparison ignores
    // case, as Windows paths do.
    for (const auto& p : pendingRenames()) scheduled |= _wcsicmp(p.first.c_str(), held.c_str()) == 0;
    EXPECT_TRUE(scheduled) << "a busy file goes at the next restart";
}

TEST(DelDirAction, CheckIsEmptyDecidesWhetherAFilledDirectoryGoes)
{
    // Only CheckIsEmpty='false' removes a directory that holds a file; the default and 'true' both
    // keep it, while an empty directory goes under the default.
    struct {
        const char* label;
        const char* extra;
        bool withFile;
        bool removed;
    } cases[] = {
        {"default keeps a filled directory", "", true, false},
        {"true keeps a filled directory", " CheckIsEmpty='true'", true, false},
        {"false removes the tree", " CheckIsEmpty='false'", true, true},
        {"default removes an empty directory", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir(L"deldir");
        std::wstring target = dir / L"product";
        // sub is made and removed again, so in the empty case the directory has held a
        // subdirectory yet has no children when the action runs.
        CreateDirectoryW(target.c_str(), nullptr);
        CreateDirectoryW((target + L"\\sub").c_str(), nullptr);
        RemoveDirectoryW((target + L"\\sub").c_str());
        if (c.withFile) {
            CreateDirectoryW((target + L"\\sub").c_str(), nullptr);
            writeFile(target + L"\\sub\\f.txt", "x");
        }
        EXPECT_EQ(0u, runAction("<DelDir" + attr("Src", target) + c.extra + "/>"));
        EXPECT_EQ(!c.removed, exists(target));
    }
    // A directory that does not exist counts as success even with CheckIsEmpty='true'.
    ScratchDir dir(L"deldir");
    EXPECT_EQ(0u, runAction("<DelDir" + attr("Src", dir / L"absent") + " CheckIsEmpty='true'/>"));
}
