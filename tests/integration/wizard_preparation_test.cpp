// A large setup started by a user: the window is there at once, its bar
// moves while the package unpacks, and Cancel stops the unpacking.
#include "tests/integration/WizardGuiFixture.h"
#include "tools/packager/AppendedPackageWriter.h"

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t PayloadBytes = 300ull << 20;

// Bytes zstd cannot shrink, so the package is as large as the payload.
bool writeNoise(const fs::path& path, uint64_t size)
{
    UniqueStdFile file(_wfopen(path.c_str(), L"wb"));
    if (!file) return false;
    std::vector<uint32_t> block(1 << 18);
    uint32_t state = 0x9E3779B9u;
    for (uint64_t done = 0; done < size; done += block.size() * 4) {
        for (uint32_t& word : block) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            word = state;
        }
        if (fwrite(block.data(), 4, block.size(), file.get()) != block.size()) return false;
    }
    return true;
}

class WizardPreparation : public WizardGui {
protected:
    // A 300 MB setup carrying the scenario's script, appended as the setup
    // builder appends it (fast settings: the test needs its size, not its ratio).
    bool startLargeSetup()
    {
        const fs::path product = fs::path(folder_) / L"PackageFiles";
        fs::create_directories(product);
        const std::string xml = script_.xml();
        UniqueStdFile scriptFile(_wfopen((product / L"SetupScript.xml").c_str(), L"wb"));
        if (!scriptFile || fwrite(xml.data(), 1, xml.size(), scriptFile.get()) != xml.size()) return false;
        scriptFile.reset();
        if (!writeNoise(product / L"payload.bin", PayloadBytes)) return false;
        const fs::path exe = fs::path(folder_) / L"setup.exe";
        if (!CopyFileW((gui::binDirectory() + L"setup.exe").c_str(), exe.c_str(), FALSE)) return false;
        CompressionSettings fast;
        fast.level = 1;
        fast.windowLog = 20;
        fast.longMatches = false;
        fast.branchFilter = false;
        std::string error;
        if (!appendCompressedPackage(exe, product, "PackageFiles", GetACP(), fast, nullptr, &error))
            return false;
        fs::remove_all(product);
        started_ = GetTickCount();
        process_ = gui::startPath(exe.wstring(), L"");
        return static_cast<bool>(process_.process);
    }
    // The wizard as it first shows, before the script's texts are known.
    HWND firstWindow()
    {
        HWND shown = nullptr;
        gui::waitUntil([&] {
            HWND w = gui::findDialog(process_.pid, L"Setup", 0);
            if (w && IsWindowVisible(w)) shown = w;
            return shown != nullptr;
        });
        return shown;
    }

    DWORD started_ = 0;
};

TEST_F(WizardPreparation, WindowShowsAtOnceAndTheBarMovesWhileUnpacking)
{
    script_.install = shortcut("installed");
    ASSERT_TRUE(startLargeSetup());
    HWND d = firstWindow();
    const DWORD shownAfter = GetTickCount() - started_;
    ASSERT_NE(nullptr, d);
    EXPECT_LE(shownAfter, 1000u) << "the window showed " << shownAfter << " ms after the start";
    EXPECT_EQ(L"Preparing...", gui::itemText(d, IDC_MESSAGE));
    EXPECT_FALSE(gui::enabled(d, IDC_BTN_INSTALL));
    EXPECT_TRUE(gui::enabled(d, IDC_BTN_CANCEL));

    // The bar moves while the title is still the first one: the welcome page
    // (which sets the script's title) is not there yet.
    bool movedBeforeWelcome = false;
    ASSERT_TRUE(gui::waitUntil(
        [&] {
            const int position = gui::progress(d, IDC_PROGRESS);
            const bool welcome = gui::itemText(d, IDC_MESSAGE) != L"Preparing...";
            if (!welcome && position > 0 && position < 100 && gui::visible(d, IDC_PROGRESS))
                movedBeforeWelcome = true;
            return welcome;
        },
        120000));
    EXPECT_TRUE(movedBeforeWelcome);
    ASSERT_TRUE(messageIs(d, "IDS_WELCOME_INSTALL"));
    EXPECT_TRUE(gui::waitUntil([&] { return gui::enabled(d, IDC_BTN_INSTALL); }));
    EXPECT_FALSE(gui::visible(d, IDC_PROGRESS));
    gui::click(d, IDC_BTN_CANCEL);
    EXPECT_EQ(Cancelled, gui::exitCode(process_));
    EXPECT_FALSE(trace("installed"));
    EXPECT_EQ(workspacesBefore_, scenario::workspaceCount());
}

TEST_F(WizardPreparation, CancelWhileUnpackingStopsAndLeavesNoWorkspace)
{
    script_.install = shortcut("installed");
    ASSERT_TRUE(startLargeSetup());
    HWND d = firstWindow();
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::progress(d, IDC_PROGRESS) > 0; }, 60000));
    ASSERT_EQ(L"Preparing...", gui::itemText(d, IDC_MESSAGE)) << "unpacked before the test could cancel";
    const DWORD cancelled = GetTickCount();
    gui::click(d, IDC_BTN_CANCEL);
    EXPECT_EQ(Cancelled, gui::exitCode(process_));
    // Stopped where it was, not after the rest of the package.
    EXPECT_LT(GetTickCount() - cancelled, 5000u);
    EXPECT_FALSE(trace("installed"));
    EXPECT_EQ(workspacesBefore_, scenario::workspaceCount());
}

} // namespace
