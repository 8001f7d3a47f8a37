/*
 * Tests for the built-in setup macros and the helpers around them. computeBuiltinMacros reads
 * folders from a FakeMacroSystem and hands name/value pairs to a MacroSink in the order of
 * kBuiltinMacroNames. It stops at the first failed lookup and still restores file-system
 * redirection. SetupScript::setBuiltinMacrosFrom runs that computation and stores each value in
 * the script's own code page. It returns 0 and names the unstored macro when a value cannot be
 * held exactly. Further tests check the parent-folder cut that yields usercommon, real lookups
 * under Wine, the package size walk and xmlEscape.
 */
#include "script/BuiltinMacros.h"
#include "script/MacroExpansion.h"
#include "script/SetupScript.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using scripttest::FakeMacroSystem;
using scripttest::TempFile;

namespace {

using Macro = std::pair<std::string, std::wstring>;

// Records every pair in arrival order and never refuses one, so any failure in these tests comes
// from the system fake or the root argument, not from the sink.
class RecordingSink : public MacroSink {
public:
    bool store(const char* name, const wchar_t* value) override
    {
        stored.emplace_back(name, value);
        return true;
    }
    std::vector<Macro> stored;
};

// Reduces recorded pairs to their names so that order and count can be compared against kAllNames
// or a prefix of it.
std::vector<std::string> namesOf(const std::vector<Macro>& macros)
{
    std::vector<std::string> names;
    for (const auto& m : macros) names.push_back(m.first);
    return names;
}

// The declared macro order; the failure tests take prefixes of it to say which macros were stored
// before the run stopped.
const std::vector<std::string> kAllNames(kBuiltinMacroNames, kBuiltinMacroNames + kBuiltinMacroCount);

} // namespace

TEST(BuiltinMacros, SixtyFourBitColumn)
{
    FakeMacroSystem system(true);
    // 2049 bytes is 2.001 KB, which rounds up to 3, matching the expected PackageSizeKB below.
    system.packageBytes = 2 * 1024 + 1; // a started kilobyte counts whole
    RecordingSink sink;
    // The root is stored verbatim as srcroot, trailing backslash included, and the language index
    // 2 becomes the text "2".
    ASSERT_TRUE(computeBuiltinMacros(system, "C:\\Temp\\Pkg\\", 2, sink));
    const std::vector<Macro> expected = {
        {"pf32", L"C:\\Program Files (x86)"},
        {"pf", L"C:\\Program Files (x86)"},
        {"pf64", L"C:\\Program Files"},
        {"sys32", L"C:\\Windows\\SysWow64\\x\\SysWow64"},
        {"sys", L"C:\\Windows\\SysWow64\\x\\SysWow64"},
        {"sys64", L"C:\\Windows\\System32"},
        {"win", L"C:\\Windows"},
        {"userappdata", L"C:\\Users\\me\\AppData\\Roaming"},
        {"commonappdata", L"C:\\ProgramData"},
        {"usercommon", L"C:\\Users\\Public\\"},
        {"userprograms", L"C:\\Users\\me\\Start Menu\\Programs"},
        {"commonprograms", L"C:\\ProgramData\\Start Menu\\Programs"},
        {"srcroot", L"C:\\Temp\\Pkg\\"},
        {"userdesktop", L"C:\\Users\\me\\Desktop"},
        {"commondesktop", L"C:\\Users\\Public\\Desktop"},
        {"srcexe", L"C:\\Temp\\setup.exe"},
        {"language", L"2"},
        {"PackageSizeKB", L"3"},
    };
    EXPECT_EQ(expected, sink.stored);
    EXPECT_EQ(kAllNames, namesOf(sink.stored));

    // Redirection is off for the first six macros' lookups only.
    EXPECT_EQ(1, system.offCalls);
    EXPECT_EQ(1, system.onCalls);
    // The four redirected lookups come first, in this order: x86 program files, native program
    // files, x86 system, native system.
    const std::vector<int> firstLookups(system.lookedUp.begin(), system.lookedUp.begin() + 4);
    EXPECT_EQ((std::vector<int>{CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES, CSIDL_SYSTEMX86, CSIDL_SYSTEM}),
              firstLookups);
    // Every lookup from the fifth on must run with redirection restored, so only those four see
    // the off state.
    for (size_t i = 0; i < system.lookedUp.size(); ++i)
        EXPECT_EQ(i < 4, system.lookedUpWithRedirectionOff[i]) << "lookup " << i;
}

// With the fake reporting 32-bit, the x86 folder IDs are never queried: pf32, pf and pf64 all get
// native Program Files, and sys32, sys and sys64 all get System32.
TEST(BuiltinMacros, ThirtyTwoBitColumnRepeatsTheNativeFolders)
{
    FakeMacroSystem system(false);
    RecordingSink sink;
    ASSERT_TRUE(computeBuiltinMacros(system, "C:\\Pkg\\", 0, sink));
    ASSERT_EQ(kAllNames, namesOf(sink.stored));
    for (int i : {0, 1, 2}) EXPECT_EQ(L"C:\\Program Files", sink.stored[i].second) << sink.stored[i].first;
    for (int i : {3, 4, 5})
        EXPECT_EQ(L"C:\\Windows\\System32", sink.stored[i].second) << sink.stored[i].first;
    // No redirection toggling happens at all on the 32-bit path.
    EXPECT_EQ(0, system.offCalls + system.onCalls);
    for (int csidl : system.lookedUp) EXPECT_NE(CSIDL_PROGRAM_FILESX86, csidl);
}

TEST(BuiltinMacros, AFailedLookupStopsTheLaterMacrosAndRestoresRedirection)
{
    // Each failAt makes the fake's lookup of that folder fail; storedBefore counts the leading
    // kAllNames entries that must still reach the sink, e.g. failing CSIDL_WINDOWS leaves pf32
    // through sys64, six names.
    const struct {
        int failAt;
        size_t storedBefore; // macros stored before the failure
    } cases[] = {
        {CSIDL_PROGRAM_FILESX86, 0},
        {CSIDL_PROGRAM_FILES, 2},
        {CSIDL_SYSTEMX86, 3},
        {CSIDL_SYSTEM, 5},
        {CSIDL_WINDOWS, 6},
        {CSIDL_APPDATA, 7},
        {CSIDL_COMMON_DESKTOPDIRECTORY, 9},
        {CSIDL_DESKTOP, 13},
    };
    for (const auto& c : cases) {
        // A fresh fake per case keeps the off/on counters and the redirection flag from carrying
        // over between cases.
        FakeMacroSystem system(true);
        system.failAt = c.failAt;
        RecordingSink sink;
        EXPECT_FALSE(computeBuiltinMacros(system, "C:\\Pkg\\", 1, sink)) << c.failAt;
        EXPECT_EQ(std::vector<std::string>(kAllNames.begin(), kAllNames.begin() + c.storedBefore),
                  namesOf(sink.stored))
            << c.failAt;
        // Even when the run stops early, redirection is switched off exactly once and back on
        // exactly once, ending in the on state.
        EXPECT_EQ(1, system.offCalls) << c.failAt;
        EXPECT_EQ(1, system.onCalls) << c.failAt;
        EXPECT_FALSE(system.redirectionOff) << c.failAt;
    }

    FakeMacroSystem system(true);
    // usercommon is cut from the common desktop path; with no backslash the cut fails, so only the
    // nine names before usercommon are stored.
    system.folders_[CSIDL_COMMON_DESKTOPDIRECTORY] = L"Desktop"; // no backslash to cut at
    RecordingSink sink;
    EXPECT_FALSE(computeBuiltinMacros(system, "C:\\Pkg\\", 1, sink));
    EXPECT_EQ(9u, sink.stored.size());

    // A null or empty root fails before any folder lookup or store takes place.
    for (const char* root : {static_cast<const char*>(nullptr), ""}) {
        FakeMacroSystem untouched(true);
        RecordingSink none;
        EXPECT_FALSE(computeBuiltinMacros(untouched, root, 1, none));
        EXPECT_TRUE(none.stored.empty());
        EXPECT_TRUE(untouched.lookedUp.empty());
    }
}

TEST(BuiltinMacros, UserCommonCut)
{
    const struct {
        const wchar_t* path;
        // Each path is cut to its parent folder, keeping the parent's trailing backslash, and one
        // trailing backslash on the input is ignored. For example "C:\Desktop" gives "C:\", while
        // "Desktop", "" and "\" have no parent and fail.
        const wchar_t* parent; // null: the cut fails
    } cases[] = {
        {L"C:\\Users\\Public\\Desktop", L"C:\\Users\\Public\\"},
        {L"C:\\Users\\Public\\Desktop\\", L"C:\\Users\\Public\\"},
        {L"C:\\Desktop", L"C:\\"},
        {L"Desktop", nullptr},
        {L"Desktop\\", nullptr},
        {L"", nullptr},
        {L"\\", nullptr},
    };
    for (const auto& c : cases) {
        // Prefilled sentinel; the buffer is only inspected when the cut reports success.
        wchar_t parent[MAX_PATH] = L"?";
        const bool cut = parentDirectoryOf(c.path, parent, MAX_PATH);
        EXPECT_EQ(c.parent != nullptr, cut) << c.path;
        if (c.parent) {
            EXPECT_STREQ(c.parent, parent);
        }
    }
    // 263 characters: the parent "C:\" would fit in MAX_PATH, so the failure comes from the
    // input's own length.
    const std::wstring tooLong = L"C:\\" + std::wstring(MAX_PATH, L'a');
    wchar_t parent[MAX_PATH];
    EXPECT_FALSE(parentDirectoryOf(tooLong.c_str(), parent, MAX_PATH));
}

TEST(BuiltinMacros, StoredInTheScriptCodePageOrNotAtAll)
{
    // The encoding declaration sets the code page in which the script stores macro values.
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"gbk\"?><Config/>";
    const struct {
        const wchar_t* desktop;
        uint32_t result;
    } cases[] = {
        {L"C:\\用户\\公用\\桌面", 1},        // GBK holds it
        {L"C:\\사용자\\Public\\Desktop", 0}, // GBK cannot: the macros stop
    };
    for (const auto& c : cases) {
        TempFile file(gbk);
        SetupScript script;
        ASSERT_EQ(0u, script.load(file.path()));
        FakeMacroSystem system(true);
        system.folders_[CSIDL_COMMON_DESKTOPDIRECTORY] = c.desktop;
        EXPECT_EQ(c.result, script.setBuiltinMacrosFrom("C:\\Pkg\\", system)) << c.result;
        TextValue value;
        // A value that could not be stored leaves the name undefined, so getString returns
        // 0xE0600008 instead of 0.
        EXPECT_EQ(c.result ? 0u : 0xE0600008u, script.getString("commondesktop", value));
        if (c.result) {
            EXPECT_STREQ(c.desktop, value.wide());
        }
    }
}

// "Exactly" is judged by converting back and comparing: a look-alike
// (best-fit) character, a default character or a replaced lone surrogate makes
// the value another folder. No conversion flags are involved, so UTF-8 as the
// system code page and Windows XP, which reject some flags, take the same path.
TEST(BuiltinMacros, LosslessMeansTheValueReadsBackUnchanged)
{
    // Each case pairs a script encoding with a common desktop path; result 1 means every macro was
    // stored and reads back equal to the wide input.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Config/>";
    const std::string ansi = "<?xml version=\"1.0\"?><Config/>"; // the ANSI code page (1252 here)
    const struct {
        const std::string* script;
        std::wstring desktop;
        uint32_t result;
    } cases[] = {
        {&utf8, L"C:\\Users\\临时\\Desktop", 1},
        {&utf8, L"C:\\Users\\Ren\u00E9e\\Desktop", 1},
        {&utf8, std::wstring(L"C:\\Users\\x") + wchar_t(0xD800) + L"\\Desktop", 0}, // lone surrogate
        {&ansi, L"C:\\Users\\Ren\u00E9e\\Desktop", 1},
        {&ansi, L"C:\\Users\\\u0100dam\\Desktop", 0}, // best fit would give "Adam"
        {&ansi, L"C:\\Users\\临时\\Desktop", 0},      // default character "?"
    };
    for (const auto& c : cases) {
        TempFile file(*c.script);
        SetupScript script;
        ASSERT_EQ(0u, script.load(file.path()));
        FakeMacroSystem system(true);
        system.folders_[CSIDL_COMMON_DESKTOPDIRECTORY] = c.desktop;
        EXPECT_EQ(c.result, script.setBuiltinMacrosFrom("C:\\Pkg\\", system)) << c.result;
        TextValue value;
        EXPECT_EQ(c.result ? 0u : 0xE0600008u, script.getString("commondesktop", value));
        if (c.result) {
            EXPECT_EQ(c.desktop, value.wide());
        } else {
            // The macro that stopped the run, for the controller's message.
            EXPECT_STREQ("usercommon", script.unstoredMacro());
        }
    }
}

// The package root arrives as a wide path: a temporary folder the ANSI code
// page cannot spell still becomes $(srcroot) of a UTF-8 script, and a script
// in the ANSI code page reports the macro it cannot hold.
TEST(BuiltinMacros, WideSourceRootOutsideTheAnsiCodePage)
{
    // The root contains Chinese characters, which UTF-8 can hold but code page 1252 cannot.
    const std::wstring root = L"C:\\Users\\临时\\AppData\\Local\\Temp\\OrviktaPackage_0000ABCD\\";
    {
        TempFile file("<?xml version=\"1.0\" encoding=\"utf-8\"?><Config/>");
        SetupScript script;
        ASSERT_EQ(0u, script.load(file.path()));
        FakeMacroSystem system(true);
        ASSERT_EQ(1u, script.setBuiltinMacrosFrom(root.c_str(), system));
        TextValue value;
        ASSERT_EQ(0u, script.getString("srcroot", value));
        EXPECT_EQ(root, value.wide());
        // After a full success no unstored macro is reported.
        EXPECT_EQ(nullptr, script.unstoredMacro());
    }
    {
        TempFile file("<?xml version=\"1.0\"?><Config/>");
        SetupScript script;
        ASSERT_EQ(0u, script.load(file.path()));
        FakeMacroSystem system(true);
        EXPECT_EQ(0u, script.setBuiltinMacrosFrom(root.c_str(), system));
        EXPECT_STREQ("srcroot", script.unstoredMacro());
        // The rejected value is kept in wide form so the caller can still show it in its message.
        EXPECT_EQ(root, script.unstoredMacroValue().wide());
    }
}

// The 64-bit column on the test's 64-bit Wine prefix, by the real lookups. The
// 32-bit column needs a 32-bit system; the fake system covers it above.
TEST(BuiltinMacros, WineFoldersOfTheSixtyFourBitColumn)
{
    TempFile file("<?xml version=\"1.0\" encoding=\"utf-8\"?><Config/>");
    SetupScript script;
    ASSERT_EQ(0u, script.load(file.path()));
    // Feeds the language macro, expected below as "1".
    script.setLanguageIndex(1);
    // This overload uses the real system lookups instead of a fake.
    ASSERT_EQ(1u, script.setBuiltinMacros("C:\\Temp\\Pkg\\"));

    // The user profile and this executable's path supply the per-user expectations and srcexe.
    wchar_t profile[MAX_PATH] = {};
    GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring user = profile;
    const struct {
        const char* name;
        std::wstring expected;
    } cases[] = {
        {"pf32", L"C:\\Program Files (x86)"},
        {"pf", L"C:\\Program Files (x86)"},
        {"pf64", L"C:\\Program Files"},
        {"sys32", L"C:\\windows\\syswow64"},
        {"sys", L"C:\\windows\\syswow64"},
        {"sys64", L"C:\\windows\\system32"},
        {"win", L"C:\\windows"},
        {"userappdata", user + L"\\AppData\\Roaming"},
        {"commonappdata", L"C:\\ProgramData"},
        {"usercommon", L"C:\\users\\Public\\"},
        {"userprograms", user + L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"commonprograms", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"srcroot", L"C:\\Temp\\Pkg\\"},
        {"userdesktop", user + L"\\Desktop"},
        {"commondesktop", L"C:\\users\\Public\\Desktop"},
        {"srcexe", program},
        {"language", L"1"},
        {"PackageSizeKB", L"0"}, // no such folder: nothing unpacked
    };
    // Guards against per-user expectations collapsing to bare relative fragments when USERPROFILE
    // is missing.
    ASSERT_FALSE(user.empty());
    for (const auto& c : cases) {
        TextValue value;
        ASSERT_EQ(0u, script.getString(c.name, value)) << c.name;
        // Compared ignoring case, because the casing of folder names returned under Wine differs
        // from the usual spelling.
        EXPECT_EQ(0, _wcsicmp(c.expected.c_str(), value.wide()))
            << c.name << ": " << testing::PrintToString(std::wstring(value.wide()));
    }
}

// The package's unpacked size: every file below the workspace, subfolders
// included, in kilobytes rounded up.
TEST(BuiltinMacros, PackageSizeKBCountsTheExtractedPackage)
{
    TempFile file("<?xml version=\"1.0\" encoding=\"utf-8\"?><Config/>");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"PackageSizeKB_test\\";
    // Return values are ignored, so folders left over from an earlier run are reused.
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"PackageFiles").c_str(), nullptr);
    const struct {
        const wchar_t* name;
        size_t bytes;
    } files[] = {{L"a.bin", 3000}, {L"PackageFiles\\b.bin", 2000}, {L"PackageFiles\\empty", 0}};
    for (const auto& f : files) {
        FILE* out = _wfopen((root + f.name).c_str(), L"wb");
        ASSERT_TRUE(out);
        std::string bytes(f.bytes, 'x');
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
    }
    SetupScript script;
    ASSERT_EQ(0u, script.load(file.path()));
    ASSERT_EQ(1u, script.setBuiltinMacros(root.c_str()));
    TextValue value;
    ASSERT_EQ(0u, script.getString("PackageSizeKB", value));
    // 5000 / 1024 is about 4.88, rounded up to 5.
    EXPECT_STREQ(L"5", value.wide()); // 5000 bytes
    // Files go first, then the subfolder, then the root, because RemoveDirectoryW only removes
    // empty folders.
    for (const auto& f : files) DeleteFileW((root + f.name).c_str());
    RemoveDirectoryW((root + L"PackageFiles").c_str());
    RemoveDirectoryW(root.c_str());
}

TEST(MacroExpansion, XmlEscape)
{
    const struct {
        const char* in;
        // Markup characters become entities, while the five named entities already present stay as
        // they are. Any other ampersand, including numeric references and "&nbsp", is escaped.
        // Bytes above 0x7F are copied unchanged.
        const char* out;
    } cases[] = {
        {"plain C:\\x", "plain C:\\x"},
        {"<a href=\"x\">'y'</a>", "&lt;a href=&quot;x&quot;&gt;&apos;y&apos;&lt;/a&gt;"},
        {"a & b", "a &amp; b"},
        {"&amp;&lt;&gt;&quot;&apos;", "&amp;&lt;&gt;&quot;&apos;"}, // entities stay
        {"&lt", "&amp;lt"},
        {"&#60; &nbsp;", "&amp;#60; &amp;nbsp;"},
        {"&", "&amp;"},
        {"\xD6\xD0&\xCE\xC4", "\xD6\xD0&amp;\xCE\xC4"}, // GBK bytes pass through
        {"", ""},
    };
    for (const auto& c : cases) {
        // The result is heap memory the caller releases with free.
        char* escaped = xmlEscape(c.in);
        ASSERT_NE(nullptr, escaped);
        EXPECT_STREQ(c.out, escaped) << c.in;
        free(escaped);
    }
    // A null input yields null rather than an empty string.
    EXPECT_EQ(nullptr, xmlEscape(nullptr));
}
