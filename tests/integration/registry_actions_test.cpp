// The registry kinds AddRegister, DelRegister and RunRegFile, executed from
// script elements against the real registry of the 64-bit test prefix; every
// effect is checked with the system's own registry functions.
#include "tests/support/RegistryProbe.h"
#include "tests/support/ElementTree.h"
#include "actions/ActionCreators.h"
#include "actions/RegistryActions.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <windows.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Every test writes below this base key, and the fixture deletes it in both views before and after
// each test.
const wchar_t kBase[] = L"SOFTWARE\\OrviktaActionTest";
// These flags address the 32-bit or the 64-bit registry view explicitly, whatever the test
// program's own width.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;
constexpr REGSAM kView64 = KEY_WOW64_64KEY;

// Picks the creator from the root element's name. Any name other than AddRegister or DelRegister
// gets the RunRegFile creator.
std::unique_ptr<ScriptAction> actionFor(ElementTree& tree)
{
    const std::string name = tree.root->name();
    ActionCreator creator = name == "AddRegister"   ? createAddRegisterAction
                            : name == "DelRegister" ? createDelRegisterAction
                                                    : createRunRegFileAction;
    return std::unique_ptr<ScriptAction>(creator(tree.root.get()));
}

// Parses the XML, creates the action and executes it with no run context. 0xDEADBEEF, a value no
// case expects, marks that no action was created.
uint32_t run(const std::string& xml)
{
    ElementTree tree(xml);
    std::unique_ptr<ScriptAction> action = actionFor(tree);
    return action ? action->execute(nullptr) : 0xDEADBEEF;
}

// Creates the key in the given view if needed and stores a REG_DWORD 1 under the name. A failed
// ASSERT here ends only this helper, not the calling test.
void createValue(REGSAM view, const std::wstring& path, const wchar_t* name)
{
    UniqueRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS | view, nullptr, key.put(), nullptr));
    const DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
}

std::wstring windowsDirectory()
{
    wchar_t path[MAX_PATH];
    GetSystemWindowsDirectoryW(path, MAX_PATH);
    return path;
}

class RegistryActions : public ::testing::Test {
protected:
    // Fails up front on a 32-bit system, because the view checks need separate 32-bit and 64-bit
    // views, then clears leftovers of earlier runs.
    void SetUp() override
    {
        ASSERT_TRUE(is64BitSystem()) << "the tests expect the 64-bit test prefix";
        TearDown();
    }
    void TearDown() override
    {
        deleteTreeRaw(kView32, kBase);
        deleteTreeRaw(kView64, kBase);
    }
};

// Builds an AddRegister element for value V under the Add subkey. The caller supplies the type,
// the data and any further attributes.
std::string addRegister(const std::string& attributes)
{
    return "<AddRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"SOFTWARE\\OrviktaActionTest\\Add\" "
           "ValueName=\"V\" " +
           attributes + "/>";
}

// UTF-16 bytes of the text without its terminator, two per character.
std::vector<BYTE> bytesOf(const wchar_t* text)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(text);
    return std::vector<BYTE>(p, p + wcslen(text) * 2);
}

TEST_F(RegistryActions, AddRegisterWritesEachTypeByteExactInItsView)
{
    // Wine's RegSetValueExW adds the terminator the count left out of a REG_SZ
    // (its advapi32 says NT does the same): two zero bytes follow the text.
    std::vector<BYTE> expanded = bytesOf(L"%SystemRoot%\\x");
    expanded.push_back(0);
    expanded.push_back(0);
    // REG_DWORD skips leading blanks and reads an optional sign and decimal digits, ignoring the
    // rest, so 0x10 and abc give 0 and -2abc gives 0xFFFFFFFE. REG_BINARY needs an even count with
    // no separators and reads each pair as base-36 digits, keeping the low byte. For example, zZ
    // gives 595 = 0x253, which keeps 0x53, and G0 gives 16 * 16 = 256, which keeps 0.
    struct Case {
        std::string attributes;
        uint32_t result;
        DWORD type;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"ValueType=\"REG_SZ\" ValueData=\"%SystemRoot%\\x\"", rc::Ok, REG_SZ, expanded},
        {"ValueType=\"REG_DWORD\" ValueData=\"1\"", rc::Ok, REG_DWORD, {1, 0, 0, 0}},
        {"ValueType=\"REG_DWORD\" ValueData=\"0x10\"", rc::Ok, REG_DWORD, {0, 0, 0, 0}},
        {"ValueType=\"REG_DWORD\" ValueData=\"  -2abc\"", rc::Ok, REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"ValueType=\"REG_DWORD\" ValueData=\"abc\"", rc::Ok, REG_DWORD, {0, 0, 0, 0}},
        {"ValueType=\"REG_BINARY\" ValueData=\"D49E1B\"", rc::Ok, REG_BINARY, {0xD4, 0x9E, 0x1B}},
        {"ValueType=\"REG_BINARY\" ValueData=\"d49e1b\"", rc::Ok, REG_BINARY, {0xD4, 0x9E, 0x1B}},
        {"ValueType=\"REG_BINARY\" ValueData=\"G0\"", rc::Ok, REG_BINARY, {0x00}},
        {"ValueType=\"REG_BINARY\" ValueData=\"zZ\"", rc::Ok, REG_BINARY, {0x53}}, // 35 * 16 + 35 = 595
        {"ValueType=\"REG_BINARY\" ValueData=\"D49E1\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"REG_BINARY\" ValueData=\"D4 9E\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"REG_BINARY\" ValueData=\"D4-E\"", rc::MissingArgument, 0, {}},
        // Expandable text and lists keep their terminators; each list string ends with one,
        // the list with one more.
        {"ValueType=\"REG_EXPAND_SZ\" ValueData=\"%SystemRoot%\\x\"", rc::Ok, REG_EXPAND_SZ, expanded},
        {"ValueType=\"REG_MULTI_SZ\" ValueData=\"ab[~]c\"",
         rc::Ok,
         REG_MULTI_SZ,
         {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0, 0, 0}},
        {"ValueType=\"REG_MULTI_SZ\" ValueData=\"one\"",
         rc::Ok,
         REG_MULTI_SZ,
         {'o', 0, 'n', 0, 'e', 0, 0, 0, 0, 0}},
        {"ValueType=\"REG_MULTI_SZ\" ValueData=\"a[~][~]b\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"REG_MULTI_SZ\" ValueData=\"a[~]\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"REG_QWORD\" ValueData=\"4294967296\"", rc::Ok, REG_QWORD, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"ValueType=\"REG_QWORD\" ValueData=\"18446744073709551615\"",
         rc::Ok,
         REG_QWORD,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"ValueType=\"REG_QWORD\" ValueData=\"18446744073709551616\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"REG_QWORD\" ValueData=\"0x10\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"REG_QWORD\" ValueData=\"-1\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"reg_qword\" ValueData=\"1\"", rc::MissingArgument, 0, {}},
        {"ValueType=\"reg_sz\" ValueData=\"x\"", rc::MissingArgument, 0, {}},
        {"ValueData=\"x\"", rc::MissingArgument, 0, {}},
    };
    // Each row runs without Key64 and with an upper-case Key64="TRUE". The value must appear in
    // the matching view only. REG_QWORD 4294967296 is 2^32, stored little-endian, and a number
    // above 2^64-1, hex, a sign or a lower-case type name is rejected. REG_MULTI_SZ splits on [~],
    // and an empty item from a doubled or trailing separator is rejected.
    const std::wstring path = std::wstring(kBase) + L"\\Add";
    for (int key64 = 0; key64 <= 1; ++key64) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.attributes + (key64 ? " Key64=true" : " Key64=false"));
            // Clearing before each row keeps one row's value from satisfying the next.
            TearDown();
            EXPECT_EQ(c.result, run(addRegister(c.attributes + (key64 ? " Key64=\"TRUE\"" : ""))));
            RawValue raw = readRaw(key64 ? kView64 : kView32, path, L"V");
            if (c.result != rc::Ok) {
                // A rejected row must leave no key behind, not just no value.
                EXPECT_FALSE(keyExists(key64 ? kView64 : kView32, path));
                continue;
            }
            ASSERT_EQ(ERROR_SUCCESS, raw.result);
            EXPECT_EQ(c.type, raw.type);
            EXPECT_EQ(c.bytes, raw.bytes);
            // The other view has no key, so exactly one view was written.
            EXPECT_FALSE(keyExists(key64 ? kView32 : kView64, path));
        }
    }
}

TEST_F(RegistryActions, AttributeErrorsWriteNothing)
{
    // An absent attribute gives AttributeAbsent. A present one that is empty or unknown, such as a
    // lower-case root name or the HKLM abbreviation, gives MissingArgument. RunRegFile with an
    // empty Src fails the same way.
    struct Case {
        std::string xml;
        uint32_t result;
    } cases[] = {
        {addRegister("ValueType=\"REG_SZ\""), rc::AttributeAbsent},
        {addRegister("ValueType=\"REG_SZ\" ValueData=\"\""), rc::MissingArgument},
        {"<AddRegister SubKey=\"SOFTWARE\\OrviktaActionTest\\Add\" ValueType=\"REG_SZ\" ValueData=\"x\"/>",
         rc::AttributeAbsent},
        {"<AddRegister Root=\"\" SubKey=\"SOFTWARE\\OrviktaActionTest\\Add\" ValueType=\"REG_SZ\" "
         "ValueData=\"x\"/>",
         rc::MissingArgument},
        {"<AddRegister Root=\"hkey_local_machine\" SubKey=\"SOFTWARE\\OrviktaActionTest\\Add\" "
         "ValueType=\"REG_SZ\" "
         "ValueData=\"x\"/>",
         rc::MissingArgument},
        {"<DelRegister Root=\"HKEY_LOCAL_MACHINE\"/>", rc::AttributeAbsent},
        {"<DelRegister Root=\"HKLM\" SubKey=\"SOFTWARE\\OrviktaActionTest\"/>", rc::MissingArgument},
        {"<RunRegFile Src=\"\" os=\"os64\"/>", rc::MissingArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Keep is recreated each round and must survive, so an error neither writes Add nor
        // removes anything else.
        createValue(kView32, kBase, L"Keep");
        EXPECT_EQ(c.result, run(c.xml));
        EXPECT_FALSE(keyExists(kView32, std::wstring(kBase) + L"\\Add"));
        EXPECT_EQ(ERROR_SUCCESS, readRaw(kView32, kBase, L"Keep").result);
    }
}

TEST_F(RegistryActions, OsAttributeOnA64BitSystem)
{
    // "os64" acts on a 64-bit system (a 32-bit one would skip it and report 0);
    // only the exact lower-case value has a meaning, so "OS64" acts everywhere.
    for (const char* os : {"os64", "OS64", "anything"}) {
        SCOPED_TRACE(os);
        TearDown();
        // Without Key64 the value goes to the 32-bit view, whatever os says.
        EXPECT_EQ(rc::Ok,
                  run(addRegister(std::string("ValueType=\"REG_DWORD\" ValueData=\"5\" os=\"") + os + "\"")));
        EXPECT_EQ((std::vector<BYTE>{5, 0, 0, 0}),
                  readRaw(kView32, std::wstring(kBase) + L"\\Add", L"V").bytes);
    }
}

TEST_F(RegistryActions, DelRegisterDeletesAValueOrTheWholeTree)
{
    const std::wstring key = std::wstring(kBase) + L"\\Del";
    const std::string del =
        "<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"SOFTWARE\\OrviktaActionTest\\Del\" ";
    // The 64-bit view gets A, B and a nested subkey, and the 32-bit view gets only A, so each
    // deletion can be checked against the other view.
    createValue(kView64, key, L"A");
    createValue(kView64, key, L"B");
    createValue(kView64, key + L"\\Sub\\Deeper", L"C");
    createValue(kView32, key, L"A");

    // With a ValueName, only that value goes, and only in the 64-bit view.
    EXPECT_EQ(rc::Ok, run(del + "ValueName=\"A\" Key64=\"true\"/>"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(kView64, key, L"A").result);
    EXPECT_EQ(ERROR_SUCCESS, readRaw(kView64, key, L"B").result);
    EXPECT_EQ(ERROR_SUCCESS, readRaw(kView32, key, L"A").result);
    // Deleting the same value again reports the registry's not-found error.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), run(del + "ValueName=\"A\" Key64=\"true\"/>"));

    // An empty ValueName deletes the whole key with its subkeys, not the default value.
    EXPECT_EQ(rc::Ok, run(del + "ValueName=\"\" Key64=\"true\"/>"));
    EXPECT_FALSE(keyExists(kView64, key));
    EXPECT_TRUE(keyExists(kView32, key));

    // Without ValueName or Key64 the whole key goes from the 32-bit view, and a second attempt
    // fails with not-found.
    EXPECT_EQ(rc::Ok, run(del + "/>"));
    EXPECT_FALSE(keyExists(kView32, key));
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), run(del + "/>"));
}

// A vendor key that several products share goes with the last of them: with
// OnlyIfEmpty the key is deleted when it has neither values nor subkeys, and
// kept (no failure) otherwise. Outside a run it acts at once; in a run it waits
// for the list's end (the list-run tests).
TEST_F(RegistryActions, DelRegisterOnlyIfEmptyDeletesOnlyAnEmptyKey)
{
    const std::wstring vendor = std::wstring(kBase) + L"\\Vendor";
    const std::string del =
        "<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"SOFTWARE\\OrviktaActionTest\\Vendor\" "
        "OnlyIfEmpty=\"true\"/>";
    // The default value, named by the empty string, also counts as content, so a key that holds it
    // is kept.
    const struct {
        const char* what;
        const wchar_t* value;  // a value of the key, or null
        const wchar_t* subkey; // a subkey, or null
        bool deleted;
    } cases[] = {
        {"empty key", nullptr, nullptr, true},
        {"key with a value", L"Other", nullptr, false},
        {"key with a subkey", nullptr, L"OtherProduct", false},
        {"key with its default value", L"", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        UniqueRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, vendor.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS | kView32, nullptr, key.put(), nullptr));
        // The handle is closed at once, so the action runs with no handle open here.
        key.reset();
        if (c.value) createValue(kView32, vendor, c.value);
        if (c.subkey) createValue(kView32, vendor + L"\\" + c.subkey, L"X");
        EXPECT_EQ(rc::Ok, run(del));
        EXPECT_EQ(!c.deleted, keyExists(kView32, vendor));
        // A key kept because of its subkey must also keep that subkey.
        if (c.subkey) EXPECT_TRUE(keyExists(kView32, vendor + L"\\" + c.subkey));
    }
    TearDown();
    EXPECT_EQ(rc::Ok, run(del)) << "a missing key is no failure";
}

// A .reg file in a directory with a blank, writing one value under HKLM.
class RegFile {
public:
    // Binary mode writes the CRLF line ends as given, under the REGEDIT4 header of the ANSI .reg
    // format.
    RegFile()
    {
        dir_ = testsupport::tempPath(L"Orvikta Reg Files");
        path_ = dir_ + L"\\import me.reg";
        CreateDirectoryW(dir_.c_str(), nullptr);
        FILE* file = _wfopen(path_.c_str(), L"wb");
        if (!file) return;
        fputs("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\OrviktaActionTest\\Imported]\r\n"
              "\"From\"=\"reg file\"\r\n",
              file);
        fclose(file);
    }
    ~RegFile()
    {
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(dir_.c_str());
    }
    std::string utf8Path() const
    {
        // Three UTF-8 bytes per UTF-16 unit is the most the conversion needs, so any path under
        // MAX_PATH fits.
        char text[MAX_PATH * 3];
        WideCharToMultiByte(CP_UTF8, 0, path_.c_str(), -1, text, sizeof text, nullptr, nullptr);
        return text;
    }

private:
    std::wstring dir_, path_;
};

TEST_F(RegistryActions, RunRegFileImportsOnlyOnItsWidthIntoTheChosenView)
{
    RegFile file;
    const std::wstring imported = std::wstring(kBase) + L"\\Imported";
    // For RunRegFile only the exact os64 imports on this 64-bit system. With Key64 the native
    // editor writes the 64-bit view, and without it the SysWOW64 editor writes the 32-bit view.
    struct Case {
        std::string attributes;
        bool in32, in64;
    } cases[] = {
        {"", false, false}, // acts only on a 32-bit system
        {"os=\"OS64\" Key64=\"true\"", false, false},
        {"os=\"os64\" Key64=\"true\"", false, true}, // the native editor
        {"os=\"os64\"", true, false},                // the editor under SysWOW64
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        TearDown();
        // Every row returns Ok, including rows that import nothing.
        EXPECT_EQ(rc::Ok, run("<RunRegFile Src=\"" + file.utf8Path() + "\" " + c.attributes + "/>"));
        EXPECT_EQ(c.in32, readRaw(kView32, imported, L"From").result == ERROR_SUCCESS);
        EXPECT_EQ(c.in64, readRaw(kView64, imported, L"From").result == ERROR_SUCCESS);
    }
}

TEST_F(RegistryActions, RunRegFileDoesNotConsultTheEditorsOutcome)
{
    // The editor starts and ends; that it found no file to import is its own matter.
    EXPECT_EQ(rc::Ok, run("<RunRegFile Src=\"C:\\Orvikta\\missing.reg\" os=\"os64\"/>"));
}

TEST_F(RegistryActions, EditorCommandByWidthAndView)
{
    const std::wstring w = windowsDirectory();
    const std::wstring longSource = L"C:\\" + std::wstring(260, L's') + L".reg";
    // Only a 64-bit system without key64 picks the SysWOW64 editor. The source follows " /s " and
    // is quoted only when it contains a blank, and an already quoted source keeps its single
    // quotes. The 267-character long source exceeds MAX_PATH and gives ERROR_FILENAME_EXCED_RANGE.
    struct Case {
        bool system64, key64;
        const wchar_t* source;
        uint32_t result;
        std::wstring editor, parameters;
    } cases[] = {
        {true, true, L"C:\\a.reg", rc::Ok, w + L"\\regedit.exe", L" /s C:\\a.reg"},
        {true, false, L"C:\\a.reg", rc::Ok, w + L"\\SysWOW64\\regedit.exe", L" /s C:\\a.reg"},
        {false, true, L"C:\\a.reg", rc::Ok, w + L"\\regedit.exe", L" /s C:\\a.reg"},
        {false, false, L"C:\\a.reg", rc::Ok, w + L"\\regedit.exe", L" /s C:\\a.reg"},
        {true, false, L"C:\\My Files\\a.reg", rc::Ok, w + L"\\SysWOW64\\regedit.exe",
         L" /s \"C:\\My Files\\a.reg\""},
        {true, false, L"\"C:\\My Files\\a.reg\"", rc::Ok, w + L"\\SysWOW64\\regedit.exe",
         L" /s \"C:\\My Files\\a.reg\""},
        {true, false, longSource.c_str(), ERROR_FILENAME_EXCED_RANGE, L"", L""},
        {true, false, L"", rc::MissingArgument, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.source).substr(0, 30)));
        // Both buffers hold MAX_PATH wide characters and are passed with that capacity.
        wchar_t editor[MAX_PATH] = L"", parameters[MAX_PATH] = L"";
        EXPECT_EQ(c.result, RegistryEditorCommand(c.system64, c.key64, c.source, editor, MAX_PATH, parameters,
                                                  MAX_PATH));
        if (c.result == rc::Ok) {
            EXPECT_EQ(c.editor, std::wstring(editor));
            EXPECT_EQ(c.parameters, std::wstring(parameters));
        }
    }
}

TEST_F(RegistryActions, Descriptions)
{
    // The en_us template is used. $[path] expands to root, subkey and value name joined by
    // backslashes, and RunRegFile expands only the lower-case $[src].
    const std::string descriptions =
        "<ActionDescString>"
        "<AddRegister><zh_cn>zh</zh_cn><en_us>Write $[path]</en_us></AddRegister>"
        "<DelRegister><en_us>Delete $[path]</en_us></DelRegister>"
        "<RunRegFile><en_us>Import $[src], not $[Src] or $[path]</en_us></RunRegFile>"
        "</ActionDescString>";
    // A missing ValueName leaves the path ending in a backslash, and DelRegister appends its
    // m_b64Key setting. RunRegFile without Src gives AttributeAbsent.
    struct Case {
        std::string element;
        uint32_t result;
        std::wstring text;
    } cases[] = {
        {addRegister("ValueType=\"REG_SZ\" ValueData=\"x\""), rc::Ok,
         L"Write HKEY_LOCAL_MACHINE\\SOFTWARE\\OrviktaActionTest\\Add\\V"},
        {"<AddRegister Root=\"HKEY_CURRENT_USER\" SubKey=\"Software\\A\" ValueData=\"x\"/>", rc::Ok,
         L"Write HKEY_CURRENT_USER\\Software\\A\\"},
        {"<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"SOFTWARE\\A\" ValueName=\"\" Key64=\"true\"/>",
         rc::Ok, L"Delete HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\ m_b64Key=true"},
        {"<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"SOFTWARE\\A\" ValueName=\"V\"/>", rc::Ok,
         L"Delete HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\V m_b64Key=false"},
        {"<RunRegFile Src=\"C:\\My Files\\a.reg\"/>", rc::Ok,
         L"Import C:\\My Files\\a.reg, not $[Src] or $[path]"},
        {"<RunRegFile/>", rc::AttributeAbsent, L""},
    };
    ElementTree descriptionTree(descriptions);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        ElementTree tree(c.element);
        std::unique_ptr<ScriptAction> action = actionFor(tree);
        TextValue text;
        EXPECT_EQ(c.result, action->describe(descriptionTree.root.get(), nullptr, text));
        if (c.result == rc::Ok) {
            EXPECT_EQ(c.text, std::wstring(text.wide()));
        }
    }

    // A template set with no RunRegFile entry gives NoDescription.
    ElementTree noTemplates("<ActionDescString><File><en_us>x</en_us></File></ActionDescString>");
    ElementTree element("<RunRegFile Src=\"a.reg\"/>");
    TextValue text;
    EXPECT_EQ(rc::NoDescription, actionFor(element)->describe(noTemplates.root.get(), nullptr, text));
}

// Machine field of a PE file's header, 0 when unreadable.
WORD peMachine(const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return 0;
    IMAGE_DOS_HEADER dos = {};
    IMAGE_FILE_HEADER header = {};
    DWORD signature = 0;
    // Reads the DOS header, seeks to e_lfanew, reads the four-byte signature and then the file
    // header. Any short read or failed seek gives 0.
    bool ok = fread(&dos, sizeof dos, 1, file) == 1 && fseek(file, dos.e_lfanew, SEEK_SET) == 0 &&
              fread(&signature, 4, 1, file) == 1 && fread(&header, sizeof header, 1, file) == 1;
    fclose(file);
    return ok ? header.Machine : 0;
}

TEST_F(RegistryActions, RedirectionIsOffWhileAnActionExists)
{
    const std::wstring kernel = windowsDirectory() + L"\\System32\\kernel32.dll";
    // The test program is 32-bit, so with redirection on, System32 maps to the 32-bit kernel32;
    // AMD64 shows that redirection is off.
    ASSERT_EQ(IMAGE_FILE_MACHINE_I386, peMachine(kernel));
    // Even elements with no attributes switch redirection off for as long as their action object
    // lives.
    for (const char* xml : {"<AddRegister/>", "<DelRegister/>", "<RunRegFile/>"}) {
        SCOPED_TRACE(xml);
        {
            ElementTree tree(xml);
            std::unique_ptr<ScriptAction> action = actionFor(tree);
            EXPECT_EQ(IMAGE_FILE_MACHINE_AMD64, peMachine(kernel));
        }
        // Destroying the action turns redirection back on.
        EXPECT_EQ(IMAGE_FILE_MACHINE_I386, peMachine(kernel));
    }
}

} // namespace
