// Starting a program for the signed-in user: each route starts it exactly
// once, with its arguments and in its folder. Wine has one administrator
// token for everyone, so what only Windows shows is whose token the program
// gets (the desktop shell's, not the elevated setup's).
#include "services/UserShellLaunch.h"
#include "tests/integration/GuiDriver.h"
#include "tests/integration/SetupScenario.h"

#include <exdisp.h>
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

namespace {

// proc_args.exe writes "args=<command line>" to the marker, then "<marker>.done".
bool startsOnce(HRESULT (*route)(const wchar_t*, const wchar_t*, const wchar_t*), const char* name)
{
    const std::wstring marker = scenario::tempDirectory() + L"user_launch_" + scenario::widen(name) + L".txt";
    DeleteFileW(marker.c_str());
    DeleteFileW((marker + L".done").c_str());
    const std::wstring program = gui::binDirectory() + L"proc_args.exe";
    const HRESULT hr = route(program.c_str(), (L"\"" + marker + L"\"").c_str(), gui::binDirectory().c_str());
    if (FAILED(hr)) {
        ADD_FAILURE() << name << " failed: 0x" << std::hex << static_cast<unsigned long>(hr);
        return false;
    }
    EXPECT_TRUE(gui::waitUntil([&] { return scenario::exists(marker + L".done"); }, 15000)) << name;
    std::ifstream in(scenario::narrow(marker));
    std::stringstream lines;
    lines << in.rdbuf();
    const std::string text = lines.str();
    size_t count = 0;
    for (size_t at = text.find("args="); at != std::string::npos; at = text.find("args=", at + 1)) ++count;
    EXPECT_EQ(1u, count) << name << ": " << text;
    EXPECT_NE(std::string::npos, text.find("user_launch_")) << name << ": the arguments did not arrive";
    DeleteFileW(marker.c_str());
    DeleteFileW((marker + L".done").c_str());
    return true;
}

TEST(UserShellLaunch, ShellTokenRouteStartsTheProgramOnce)
{
    startsOnce(&launchWithShellToken, "token");
}

// Wine's desktop offers the shell's dispatch object only while its
// explorer.exe has registered IShellWindows; without it the route fails with
// REGDB_E_KEYMISSING (0x80040152), as Windows does with no Explorer running.
TEST(UserShellLaunch, DesktopShellRouteStartsTheProgramOnceWhereTheShellOffersIt)
{
    IUnknown* windows = nullptr;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HRESULT found = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                           reinterpret_cast<void**>(&windows));
    if (windows) windows->Release();
    CoUninitialize();
    if (FAILED(found)) GTEST_SKIP() << "no desktop shell windows here: 0x" << std::hex << found;
    startsOnce(&launchThroughDesktopShell, "desktop");
}

} // namespace
