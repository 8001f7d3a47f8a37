/*
 * Gives each wizard GUI test a folder named after the test under the temporary directory. The
 * folder and the product's uninstall registry key are cleared both before and after the test, so
 * earlier runs leave no state behind. run builds the setup copy from script_ and starts it. The
 * other helpers find its dialog by the title from script_, poll control texts, check shortcut
 * traces in the folder and save screenshots. Tests must fill script_ before calling run, because
 * the package is built at that moment.
 */
#pragma once
// The fixture of the wizard's GUI tests: a scenario folder, a test copy of
// setup.exe with the scenario's package, and the started process.
#include "services/FileSystem.h"
#include "tests/integration/GuiDriver.h"
#include "tests/integration/Screenshot.h"
#include "tests/integration/SetupScenario.h"
#include "ui/resources/resource.h"
#include <gtest/gtest.h>

namespace {

using scenario::Script;
using scenario::widen;

// Exit codes that tests compare with gui::exitCode.
constexpr DWORD Success = 0, Cancelled = 1602, Failed = 1603;
const char* const UninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class WizardGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Naming the folder after the current test keeps traces and setup copies from different
        // tests apart.
        folder_ = scenario::tempDirectory() + L"orv_wizard_" + widen(name);
        DeleteDirectoryTree(folder_.c_str());
        // Taken before the test runs, so a test can compare the workspace count after setup ends.
        workspacesBefore_ = scenario::workspaceCount();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + script_.productCode).c_str());
    }
    void TearDown() override
    {
        // The process is ended first, because Windows cannot delete a running setup.exe copy
        // inside the folder.
        gui::kill(process_);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + script_.productCode).c_str());
        DeleteDirectoryTree(folder_.c_str());
    }

    // Starts the scenario's setup copy; false when it could not be made.
    bool run(const std::wstring& arguments, WORD show = SW_SHOWNORMAL, const wchar_t* exeName = L"setup.exe",
             const std::wstring* environment = nullptr)
    {
        const std::wstring exe = scenario::makeSetup(folder_, exeName, script_, gui::binDirectory());
        if (exe.empty()) return false;
        process_ = gui::startPath(exe, arguments, show, environment);
        return static_cast<bool>(process_.process);
    }
    // Visible windows of the started setup, summed over polls until it ends.
    int windowsSeenUntilExit()
    {
        int seen = 0;
        // Adds the count at every 20 ms poll, so the sum grows with how long windows stay up. Zero
        // means no visible window was ever seen before the exit or the 15 s timeout.
        gui::waitUntil([&] {
            seen += gui::seenWindows(process_.pid);
            return WaitForSingleObject(process_.process.get(), 0) == WAIT_OBJECT_0;
        });
        return seen;
    }
    HWND dialog(const std::string& titleKey)
    {
        return gui::findDialog(process_.pid, widen(script_.text(titleKey)));
    }
    // A trace is name.lnk, left in folder_ by a shortcut action, so its presence shows that the
    // action ran.
    bool trace(const char* name) const { return scenario::exists(folder_ + L"\\" + widen(name) + L".lnk"); }
    std::string shortcut(const char* name) const { return scenario::shortcut(folder_, name); }
    bool messageIs(HWND d, const std::string& key)
    {
        // Waits up to 15 s for the message control to show the key's English text.
        return gui::waitUntil([&] { return gui::itemText(d, IDC_MESSAGE) == widen(script_.text(key)); });
    }
    void writeInstalledVersion(const char* version)
    {
        UniqueRegKey key;
        // An ASSERT failure here returns only from this helper, not from the calling test.
        ASSERT_EQ(0, RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                     (std::string(UninstallKey) + script_.productCode).c_str(), 0, nullptr, 0,
                                     KEY_WRITE, nullptr, key.put(), nullptr));
        // The size includes the terminating NUL, as REG_SZ data requires.
        RegSetValueExA(key.get(), "DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>(strlen(version) + 1));
    }
    void screenshot(HWND window, const wchar_t* name)
    {
        // CreateDirectoryW failing because the folder already exists is harmless; only the save
        // result is checked.
        const std::wstring dir = gui::binDirectory() + L"screenshots";
        CreateDirectoryW(dir.c_str(), nullptr);
        EXPECT_TRUE(gui::saveScreenshot(window, dir + L"\\" + name + L".png")) << name;
    }

    Script script_;
    std::wstring folder_;
    gui::Started process_;
    int workspacesBefore_ = 0;
};

} // namespace
