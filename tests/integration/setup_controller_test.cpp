#include "platform/Handles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RemoveTree.h"
#include "tools/packager/PackageWriter.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <map>
#include <regex>
#include <string>
#include <vector>

// The controller in real processes: copies of the controller probe, some with
// an embedded package, started the way a user or the launcher starts them.

namespace {

using Report = std::map<std::string, std::string>;
using testsupport::fileExists;
using testsupport::removeTree;

std::wstring probeDir()
{
    return testsupport::tempDirectory() + L"controller_probe_test\\";
}
std::wstring reportDir()
{
    return probeDir() + L"reports";
}

std::string narrow(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(n - 1);
    return out;
}

std::string scriptText(const char* version)
{
    return std::string(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>\n<SetupInfo>\n"
               "<ProductCode>{5C0A7E21-ORVIKTA-TEST}</ProductCode>\n<ProductName>Tessaly Key</ProductName>\n"
               "<Publisher>Halvoria</Publisher>\n<Version>") +
           version +
           "</Version>\n<InstallDir>C:\\Apps\\$(Company)\\Tessaly</InstallDir>\n</SetupInfo>\n"
           "<CustomInfo><Company>Halvoria</Company></CustomInfo>\n</Config>\n";
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A copy of the probe named `name` in the probe directory, with `package`
// embedded as resource 256/170 unless it is empty.
std::wstring makeProbe(const wchar_t* name, const Bytes& package)
{
    std::wstring path = probeDir() + name;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileW(testsupport::besideTestProgram(L"controller_probe.exe").c_str(), path.c_str(), FALSE))
        return L"";
    if (package.empty()) return path;
    HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
    if (!update) return L"";
    BOOL ok = UpdateResourceW(update, MAKEINTRESOURCEW(256), MAKEINTRESOURCEW(170), 0,
                              const_cast<unsigned char*>(package.data()), static_cast<DWORD>(package.size()));
    return EndUpdateResourceW(update, !ok) && ok ? path : L"";
}

Bytes packageWith(const char* version)
{
    PackageWriter writer;
    writer.addFile("SetupScript.xml", bytesOf(scriptText(version)));
    writer.addFile("Res/note.txt", bytesOf("abc"));
    writer.addDirectory("Empty");
    return writer.build();
}

Report readReport(const std::wstring& fileName)
{
    Report report;
    UniqueStdFile f(_wfopen((reportDir() + L"\\" + fileName).c_str(), L"rb"));
    if (!f) return report;
    char line[2048];
    while (fgets(line, sizeof line, f.get())) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        size_t eq = text.find('=');
        if (eq != std::string::npos) report[text.substr(0, eq)] = text.substr(eq + 1);
    }
    return report;
}

// The name of the first report matching `pattern`, waiting for it up to 20 s.
std::wstring waitForReport(const wchar_t* pattern)
{
    for (int i = 0; i < 400; ++i) {
        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileW((reportDir() + L"\\" + pattern).c_str(), &data));
        if (find) {
            Sleep(100); // let the writer finish
            return data.cFileName;
        }
        Sleep(50);
    }
    return L"";
}

bool waitUntilGone(const std::wstring& path, DWORD milliseconds = 20000)
{
    for (DWORD waited = 0; waited < milliseconds && fileExists(path); waited += 50) Sleep(50);
    return !fileExists(path);
}

class ControllerProcess : public testing::Test {
protected:
    void SetUp() override
    {
        removeTree(reportDir());
        CreateDirectoryW(probeDir().c_str(), nullptr);
        CreateDirectoryW(reportDir().c_str(), nullptr);
        SetEnvironmentVariableW(L"ORV_PROBE_REPORT", reportDir().c_str());
        SetEnvironmentVariableW(L"ORV_PROBE_READY", L"Local\\OrviktaControllerProbeReady");
        SetEnvironmentVariableW(L"ORV_PROBE_RELEASE", L"Local\\OrviktaControllerProbeRelease");
        ready_.reset(CreateEventW(nullptr, TRUE, FALSE, L"Local\\OrviktaControllerProbeReady"));
        release_.reset(CreateEventW(nullptr, TRUE, FALSE, L"Local\\OrviktaControllerProbeRelease"));
    }
    void TearDown() override
    {
        SetEvent(release_.get());
        SetEnvironmentVariableW(L"ORV_PROBE_ACTIONS", nullptr);
    }
    static void actions(const wchar_t* list) { SetEnvironmentVariableW(L"ORV_PROBE_ACTIONS", list); }

    UniqueHandle ready_;
    UniqueHandle release_;
};

} // namespace

TEST_F(ControllerProcess, PreparedPackageFillsWorkspaceAndFactsUntilCleanUp)
{
    const std::wstring setup = makeProbe(L"setup.exe", packageWith("6, 2, 5, 6"));
    ASSERT_FALSE(setup.empty());
    actions(L"prepare,claim,hold");
    UniqueHandle first = testsupport::startProgram(setup, L"");
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready_.get(), 30000));

    Report report = readReport(L"setup.exe.txt");
    EXPECT_EQ("0", report["mode"]);
    EXPECT_EQ("1", report["prepared"]);
    EXPECT_EQ("{5C0A7E21-ORVIKTA-TEST}", report["productCode"]);
    EXPECT_EQ("Tessaly Key", report["productName"]);
    EXPECT_EQ("Halvoria", report["publisher"]);
    EXPECT_EQ("6.2.5.6", report["version"]);
    EXPECT_EQ("C:\\Apps\\Halvoria\\Tessaly", report["installDir"]); // expanded
    EXPECT_EQ("1", report["claimed"]);

    const std::string workspace = report["workspace"];
    std::smatch match;
    EXPECT_TRUE(std::regex_match(
        workspace, match,
        std::regex(std::regex_replace(narrow(testsupport::tempDirectory()), std::regex(R"(\\)"), R"(\\)") +
                   R"(OrviktaPackage_[0-9A-F]{8}\\)")))
        << workspace;
    std::wstring wideWorkspace(workspace.begin(), workspace.end());
    EXPECT_TRUE(fileExists(wideWorkspace + L"PackageFiles\\SetupScript.xml"));
    EXPECT_TRUE(fileExists(wideWorkspace + L"PackageFiles\\Res\\note.txt"));
    EXPECT_TRUE(fileExists(wideWorkspace + L"PackageFiles\\Empty"));

    // A second instance of the same product finds the first one's mutex and
    // does not claim. Wine has no private namespaces: the mutex lives under
    // "Global"; on Windows 7 and later it lives in the private namespace.
    std::wstring second = makeProbe(L"setup2.exe", packageWith("6.2.5.6"));
    actions(L"prepare,claim");
    EXPECT_EQ(0u, testsupport::runProgram(second, L""));
    Report secondReport = readReport(L"setup2.exe.txt");
    EXPECT_EQ("1", secondReport["prepared"]);
    EXPECT_NE(workspace, secondReport["workspace"]);
    EXPECT_EQ("0", secondReport["claimed"]);

    SetEvent(release_.get());
    EXPECT_EQ(0u, testsupport::waitForExit(first));
    EXPECT_FALSE(fileExists(wideWorkspace)); // clean-up at process exit
}

// Before Vista the mutex lives in "Global" and the single-instance guard works
// under Wine as well: the probe copies run with the XP version (AppDefaults).
TEST_F(ControllerProcess, SecondInstanceOnXpIsRefused)
{
    for (const wchar_t* name : {L"xpsetup.exe", L"xpsetup2.exe"}) {
        UniqueRegKey key;
        std::wstring path = std::wstring(L"Software\\Wine\\AppDefaults\\") + name;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                                 KEY_SET_VALUE, nullptr, key.put(), nullptr));
        const wchar_t version[] = L"winxp";
        RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       sizeof version);
    }
    const std::wstring first = makeProbe(L"xpsetup.exe", packageWith("1.0.0.1"));
    const std::wstring second = makeProbe(L"xpsetup2.exe", packageWith("1.0.0.1"));
    actions(L"prepare,claim,hold");
    UniqueHandle running = testsupport::startProgram(first, L"");
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready_.get(), 30000));
    EXPECT_EQ("1", readReport(L"xpsetup.exe.txt")["claimed"]);

    actions(L"prepare,claim");
    EXPECT_EQ(0u, testsupport::runProgram(second, L""));
    EXPECT_EQ("0", readReport(L"xpsetup2.exe.txt")["claimed"]);

    SetEvent(release_.get());
    EXPECT_EQ(0u, testsupport::waitForExit(running));
    // Released at clean-up: the next one claims again.
    EXPECT_EQ(0u, testsupport::runProgram(second, L""));
    EXPECT_EQ("1", readReport(L"xpsetup2.exe.txt")["claimed"]);
}

TEST_F(ControllerProcess, UnusablePackagesAreRefused)
{
    struct Case {
        const wchar_t* name;
        Bytes package;
    } cases[] = {
        {L"fiveparts.exe", packageWith("1.2.3.4.5")}, // one to four parts make a version
        {L"nopackage.exe", Bytes()},
    };
    actions(L"prepare");
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.name));
        std::wstring probe = makeProbe(c.name, c.package);
        ASSERT_FALSE(probe.empty());
        EXPECT_EQ(0u, testsupport::runProgram(probe, L""));
        Report report = readReport(std::wstring(c.name) + L".txt");
        EXPECT_EQ("0", report["prepared"]);
        const std::string workspace = report["workspace"];
        if (!workspace.empty()) {
            EXPECT_FALSE(fileExists(std::wstring(workspace.begin(), workspace.end())));
        }
    }
}

// The installed uninstaller started without a mode switch copies itself into
// a new folder of its own in the temporary directory, starts the copy with "/UNINSTALL_COPY" (and " /S"
// and a hidden window when silent) and ends; the copy removes itself and its
// folder when it ends.
TEST_F(ControllerProcess, UninstallerStartsItsCopyWhichRemovesItself)
{
    const std::wstring uninstaller = makeProbe(L"Uninstall.exe", Bytes());
    ASSERT_FALSE(uninstaller.empty());
    struct Case {
        const wchar_t* args;
        const char* copyArguments;
        const char* silent;
        const char* showWindow;
    } cases[] = {
        {L"", "/UNINSTALL_COPY", "0", "1"},
        {L"-S", "/UNINSTALL_COPY /S", "1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copyArguments);
        removeTree(reportDir());
        CreateDirectoryW(reportDir().c_str(), nullptr);
        EXPECT_EQ(0u, testsupport::runProgram(uninstaller, c.args));
        Report launcher = readReport(L"Uninstall.exe.txt");
        EXPECT_EQ("1", launcher["handled"]);
        EXPECT_EQ("1", launcher["launcherDone"]);
        EXPECT_EQ("3", launcher["mode"]);

        std::wstring copyReport = waitForReport(L"Uninstallation_*.exe.txt");
        ASSERT_FALSE(copyReport.empty());
        std::wstring copyName = copyReport.substr(0, copyReport.size() - 4);
        EXPECT_TRUE(std::regex_match(narrow(copyName), std::regex("Uninstallation_[0-9A-F]{8}\\.exe")));
        Report copy = readReport(copyReport);
        const std::wstring copyFolder = testsupport::tempDirectory() + copyName.substr(0, copyName.size() - 4);
        const std::wstring copyPath = copyFolder + L"\\" + copyName;
        EXPECT_EQ(narrow(copyPath), copy["program"]);
        std::string commandLine = copy["commandLine"];
        EXPECT_EQ(std::string(" ") + c.copyArguments,
                  commandLine.substr(commandLine.size() - strlen(c.copyArguments) - 1))
            << commandLine;
        EXPECT_EQ("4", copy["mode"]);
        EXPECT_EQ("1", copy["launchedAsCopy"]);
        EXPECT_EQ(c.silent, copy["silent"]);
        EXPECT_EQ(c.showWindow, copy["showWindow"]);
        EXPECT_TRUE(waitUntilGone(copyPath));
        EXPECT_TRUE(waitUntilGone(copyFolder));
        EXPECT_TRUE(fileExists(uninstaller)); // the installed uninstaller stays
    }
}

TEST_F(ControllerProcess, UninstallInPlaceRemovesTheStartedProgram)
{
    const std::wstring uninstaller = makeProbe(L"Uninstall.exe", Bytes());
    ASSERT_FALSE(uninstaller.empty());
    EXPECT_EQ(0u, testsupport::runProgram(uninstaller, L"/UNINSTALL"));
    Report report = readReport(L"Uninstall.exe.txt");
    EXPECT_EQ("4", report["mode"]);
    EXPECT_EQ("0", report["launchedAsCopy"]);
    EXPECT_TRUE(waitUntilGone(uninstaller));

    // Repair keeps the program.
    const std::wstring repair = makeProbe(L"Uninstall.exe", Bytes());
    EXPECT_EQ(0u, testsupport::runProgram(repair, L"/REPAIR"));
    EXPECT_EQ("1", readReport(L"Uninstall.exe.txt")["mode"]);
    Sleep(1000);
    EXPECT_TRUE(fileExists(repair));
}

// Two launches in the same second get two copies: the name comes from the
// system's random source and is created exclusively (the clock-seeded name
// gave both the same file, and the second copy replaced the first).
TEST_F(ControllerProcess, TwoLaunchesAtOnceMakeTwoCopies)
{
    const std::wstring uninstaller = makeProbe(L"Uninstall.exe", Bytes());
    ASSERT_FALSE(uninstaller.empty());
    removeTree(reportDir());
    CreateDirectoryW(reportDir().c_str(), nullptr);
    UniqueHandle first = testsupport::startProgram(uninstaller, L"-S");
    UniqueHandle second = testsupport::startProgram(uninstaller, L"-S");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(0u, testsupport::waitForExit(first));
    EXPECT_EQ(0u, testsupport::waitForExit(second));

    std::vector<std::wstring> copies;
    for (int i = 0; i < 200 && copies.size() < 2; ++i) {
        copies.clear();
        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileW((reportDir() + L"\\Uninstallation_*.exe.txt").c_str(), &data));
        if (find) do
                copies.push_back(data.cFileName);
            while (FindNextFileW(find.get(), &data));
        Sleep(100);
    }
    ASSERT_EQ(2u, copies.size());
    EXPECT_NE(copies[0], copies[1]);
    // Each in a folder of its own, named as the copy is.
    for (const std::wstring& report : copies)
        EXPECT_TRUE(waitUntilGone(testsupport::tempDirectory() + report.substr(0, report.size() - 8)));
}
