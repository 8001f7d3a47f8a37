// Restart detection reads the prefix's PendingFileRenameOperations; the test
// writes its own entries there (paths that do not exist) and puts the
// original value back.
#include "platform/Handles.h"
#include "app/ExitStatus.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Key under HKEY_LOCAL_MACHINE that holds the pending rename list.
const wchar_t* const SessionManager = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t* const Pending = L"PendingFileRenameOperations";

// Fixture that saves the pending-rename value before each test and puts it back afterwards, so
// each test can overwrite it.
class RestartProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, RegOpenKeyExW(HKEY_LOCAL_MACHINE, SessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                   key_.put()));
        DWORD size = 0;
        // A first query without a buffer tells whether the value exists, and gives its type and
        // its size in bytes.
        had_ = RegQueryValueExW(key_.get(), Pending, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
        if (had_) {
            original_.resize(size);
            // The second query reads the bytes into a buffer of that size.
            RegQueryValueExW(key_.get(), Pending, nullptr, &type_, original_.data(), &size);
        }
    }
    // Puts the saved bytes back with their saved type, or deletes the value if none existed at
    // SetUp.
    void TearDown() override
    {
        if (had_)
            RegSetValueExW(key_.get(), Pending, 0, type_, original_.data(),
                           static_cast<DWORD>(original_.size()));
        else
            RegDeleteValueW(key_.get(), Pending);
    }
    // Pairs of (source, target); an empty target is a deletion.
    void write(const std::vector<std::pair<std::wstring, std::wstring>>& entries)
    {
        std::wstring data;
        for (const auto& e : entries) {
            data += L"\\??\\" + e.first;
            data.push_back(L'\0');
            if (!e.second.empty()) data += L"\\??\\" + e.second;
            data.push_back(L'\0');
        }
        data.push_back(L'\0');
        // The size is in bytes, hence the multiplication by sizeof(wchar_t).
        ASSERT_EQ(0, RegSetValueExW(key_.get(), Pending, 0, REG_MULTI_SZ,
                                    reinterpret_cast<const BYTE*>(data.data()),
                                    static_cast<DWORD>(data.size() * sizeof(wchar_t))));
    }

    UniqueRegKey key_;
    // Whether the value existed at SetUp; TearDown uses it to choose between restoring and
    // deleting.
    bool had_ = false;
    // Type reported by the SetUp query; it stays REG_MULTI_SZ if the value was absent.
    DWORD type_ = REG_MULTI_SZ;
    // Bytes of the value as found at SetUp.
    std::vector<BYTE> original_;
};

TEST_F(RestartProbeTest, OnlyNewEntriesOfTheProductCount)
{
    const std::wstring program = L"C:\\users\\me\\Temp\\Uninstallation_00004A3F.exe";
    const std::wstring workspace = L"C:\\users\\me\\Temp\\OrviktaPackage_0000002A\\";
    const std::wstring old = L"C:\\Program Files\\Old\\busy.dll";
    const std::wstring product = L"C:\\Program Files\\UI Test\\busy.dll";
    // Each case gives the list as it stands after an install, and whether the probe should report
    // a new entry compared with the one-entry snapshot.
    const struct {
        const char* what;
        std::vector<std::pair<std::wstring, std::wstring>> after;
        bool added;
    } cases[] = {
        {"unchanged", {{old, L""}}, false},
        {"the program deletes itself", {{old, L""}, {program, L""}}, false},
        {"a busy workspace file", {{old, L""}, {workspace + L"PackageFiles\\a.dll", L""}}, false},
        {"a product file deleted at restart", {{old, L""}, {product, L""}}, true},
        {"a product file replaced at restart", {{product + L".new", product}, {old, L""}}, true},
        {"the same old entry once more", {{old, L""}, {old, L""}}, true},
        {"the old entry gone", {}, false},
    };
    // Per the cases, entries for the program itself or under the workspace are ignored. A product
    // file counts whether it is deleted or replaced at restart, and a repeated old entry counts.
    // Removing entries never counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same one-entry list, and the snapshot is taken before the
        // change.
        write({{old, L""}});
        RestartProbe probe;
        probe.snapshot();
        write(c.after);
        // The program and workspace paths are passed so that their entries are left out.
        EXPECT_EQ(c.added, probe.added(program.c_str(), workspace.c_str()));
    }
}

TEST_F(RestartProbeTest, NoListAndNoSnapshot)
{
    RegDeleteValueW(key_.get(), Pending);
    // A missing value reads as an empty source list.
    EXPECT_TRUE(RestartProbe::pendingSources().empty());
    RestartProbe probe;
    write({{L"C:\\x\\y.dll", L""}});
    EXPECT_FALSE(probe.added(nullptr, nullptr)); // never snapshot: nothing to compare with
    RegDeleteValueW(key_.get(), Pending);
    // A snapshot of a missing value is an empty baseline, so any entry written afterwards counts
    // as added.
    probe.snapshot();
    write({{L"C:\\x\\y.dll", L""}});
    EXPECT_TRUE(probe.added(nullptr, nullptr));
}

} // namespace
