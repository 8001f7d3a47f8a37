/*
 * Integration tests for reading an installed product's DisplayVersion from the 32-bit view of the
 * uninstall key in HKEY_LOCAL_MACHINE and comparing it with the controller's package version. Each
 * test writes a record under kProductCode with writeRecord, then calls
 * SetupController::compareInstalledVersion or readInstalledVersion and checks the success flag,
 * the VersionRelation and the parsed parts. SetUp and TearDown delete the record from both
 * registry views, so every test starts with no record; the cases within one test overwrite the
 * same key in turn.
 */
#include "app/InstalledProduct.h"
#include "app/SetupController.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

const wchar_t* kProductCode = L"{0RV1KTA-INSTALLED-VERSION-TEST}";
const std::wstring kRecord =
    std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProductCode;
// Sentinel the tests preset relation to; a case expecting kUnset checks that a failing
// compareInstalledVersion wrote nothing to its output.
constexpr auto kUnset = static_cast<VersionRelation>(99);

// Creates the record key in the given view and stores displayVersion as REG_SZ. An ASSERT failing
// here ends only this helper, not the calling test.
void writeRecord(REGSAM view, const wchar_t* displayVersion)
{
    UniqueRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRecord.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS | view, nullptr, key.put(), nullptr));
    // With nullptr the key exists but has no DisplayVersion value.
    if (!displayVersion) return;
    // As the registry actions store it: with the terminator.
    DWORD bytes = static_cast<DWORD>((wcslen(displayVersion) + 1) * sizeof(wchar_t));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"DisplayVersion", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(displayVersion), bytes));
}

void deleteRecord(REGSAM view)
{
    // The result is not checked, so deleting an absent key gives the wanted state too.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRecord.c_str(), view, 0);
}

class InstalledVersion : public testing::Test {
protected:
    void SetUp() override
    {
        // Both views are cleared because one case writes only the 64-bit view, and a leftover
        // record would change the next test's relation.
        deleteRecord(KEY_WOW64_32KEY);
        deleteRecord(KEY_WOW64_64KEY);
        controller_.context().productCode = kProductCode;
        controller_.context().version = ProductVersion{6, 2, 5, 6};
    }
    void TearDown() override
    {
        deleteRecord(KEY_WOW64_32KEY);
        deleteRecord(KEY_WOW64_64KEY);
    }
    SetupController controller_;
};

} // namespace

TEST_F(InstalledVersion, RelationOfTheRecordToThePackage)
{
    const std::wstring longest = L"6.2.5." + std::wstring(120, L'0') + L"6"; // 127 characters
    const std::wstring tooLong = L"6.2.5." + std::wstring(121, L'0') + L"6"; // 128 characters
    struct Case {
        const wchar_t* installed;
        bool ok;
        VersionRelation relation;
    } cases[] = {
        {L"6.2.5.6", true, VersionRelation::Same},
        {L"6.2.5.10", true, VersionRelation::InstalledNewer}, // numbers, not text
        {L"6,2,5,5", true, VersionRelation::InstalledOlder},
        {L" 6, 2, 5, 7 ", true, VersionRelation::InstalledNewer},
        {L"6.2.5", true, VersionRelation::InstalledOlder},     // 6.2.5.0
        {L"6.3", true, VersionRelation::InstalledNewer},       // 6.3.0.0
        {L"6.2.5.6.1", true, VersionRelation::InstalledOlder}, // not a version: 0.0.0.0
        {L"ver6.2.5.6", true, VersionRelation::InstalledOlder},
        {L"6..2.5.6", true, VersionRelation::InstalledOlder},
        {L"", true, VersionRelation::InstalledOlder},
        {longest.c_str(), true, VersionRelation::Same},
        {tooLong.c_str(), false, kUnset},
    };
    // Each case overwrites the same value, and relation is reset to kUnset, so a case passes only
    // on what this call wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "installed \"" << c.installed << "\"");
        writeRecord(KEY_WOW64_32KEY, c.installed);
        VersionRelation relation = kUnset;
        EXPECT_EQ(c.ok, controller_.compareInstalledVersion(&relation));
        EXPECT_EQ(c.relation, relation);
    }
}

// A product versioned with three parts: its record holds "2.4.1" as written,
// and it compares as 2.4.1.0.
TEST_F(InstalledVersion, ThreePartVersionsCompareAsFourParts)
{
    struct Case {
        const wchar_t* installed;
        const wchar_t* package;
        VersionRelation relation;
    } cases[] = {
        {L"2.4.1", L"2.4.1", VersionRelation::Same},
        {L"2.4.1", L"2.4.1.0", VersionRelation::Same},
        {L"2.4.1.0", L"2.4.1", VersionRelation::Same},
        {L"2.4.1", L"2.5", VersionRelation::InstalledOlder},
        {L"2.5", L"2.4.1", VersionRelation::InstalledNewer},
        {L"3", L"2.65535.65535.65535", VersionRelation::InstalledNewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "installed \"" << c.installed << "\", package \"" << c.package << "\"");
        ASSERT_EQ(0, parseProductVersion(c.package, &controller_.context().version));
        writeRecord(KEY_WOW64_32KEY, c.installed);
        VersionRelation relation = kUnset;
        EXPECT_TRUE(controller_.compareInstalledVersion(&relation));
        EXPECT_EQ(c.relation, relation);
    }
}

TEST_F(InstalledVersion, NoRecordInThe32BitViewIsNotInstalled)
{
    // Only the 32-bit view counts: no key, a key without DisplayVersion and a record only in the
    // 64-bit view all give NotInstalled with success, while readInstalledVersion reports
    // ERROR_FILE_NOT_FOUND.
    struct Case {
        const char* title;
        REGSAM view;
        bool writeKey;
        const wchar_t* installed;
    } cases[] = {
        {"no key at all", 0, false, nullptr},
        {"key without DisplayVersion", KEY_WOW64_32KEY, true, nullptr},
        {"record only in the 64-bit view", KEY_WOW64_64KEY, true, L"6.2.5.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.writeKey) writeRecord(c.view, c.installed);
        VersionRelation relation = kUnset;
        EXPECT_TRUE(controller_.compareInstalledVersion(&relation));
        EXPECT_EQ(VersionRelation::NotInstalled, relation);
        ProductVersion version;
        EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), readInstalledVersion(kProductCode, &version));
        deleteRecord(KEY_WOW64_32KEY);
        deleteRecord(KEY_WOW64_64KEY);
    }
}

TEST_F(InstalledVersion, ArgumentsAndOverlongProductCode)
{
    ProductVersion version;
    EXPECT_EQ(rc::MissingArgument, readInstalledVersion(nullptr, &version));
    EXPECT_EQ(rc::MissingArgument, readInstalledVersion(L"", &version));
    EXPECT_EQ(rc::MissingArgument, readInstalledVersion(kProductCode, nullptr));
    // A key path that would be cut names another record: refused.
    const std::wstring longCode(208, L'A');
    EXPECT_EQ(rc::BufferTooSmall, readInstalledVersion(longCode.c_str(), &version));
    EXPECT_FALSE(controller_.compareInstalledVersion(nullptr));

    // 65536 does not fit the 16-bit revision: 7.0.1.65536 reads with major 7 and build 1 intact
    // and revision 0.
    writeRecord(KEY_WOW64_32KEY, L"7.0.1.65536");
    ASSERT_EQ(rc::Ok, readInstalledVersion(kProductCode, &version));
    EXPECT_EQ(7u, version.major);
    EXPECT_EQ(1u, version.build);
    EXPECT_EQ(0u, version.revision); // low 16 bits
}
