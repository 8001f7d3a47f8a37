/*
 * Tests how a proposed install folder is judged, normalised and measured for free space, and how
 * licence files are decoded. checkInstallFolder sorts a folder into one FolderProblem, and
 * folderProblemText gives that problem's message. The licence cases cover plain text for an edit
 * box and raw RTF. Each table runs every case and names its input in the trace.
 */
#include "app/InstallFolder.h"
#include "app/LicenseText.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

std::wstring tempFolder()
{
    wchar_t temp[MAX_PATH] = {};
    // GetTempPathW returns a path ending in a backslash, so names can be appended directly.
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

// Why a folder cannot take the product, decided before anything changes.
TEST(InstallFolder, UnusableFoldersAreRefusedWithTheirReason)
{
    // A real file, used to show that a folder path naming an existing file, or lying below one, is
    // refused.
    const std::wstring file = tempFolder() + L"install_folder_test.txt";
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, created);
    CloseHandle(created);
    const struct {
        std::wstring folder;
        FolderProblem problem;
    } cases[] = {
        {L"C:\\Program Files\\Tessaly", FolderProblem::None},
        {L"C:\\", FolderProblem::None},
        {L"c:/Apps/Tessaly Test/", FolderProblem::None},
        {L"\\\\server\\share\\Tessaly", FolderProblem::None},
        {L"", FolderProblem::Empty},
        {L"Apps\\Tessaly", FolderProblem::Relative},
        {L"\\Apps\\Tessaly", FolderProblem::Relative},
        {L"C:Apps", FolderProblem::Relative},
        {L"\\\\?\\C:\\Apps", FolderProblem::Relative},
        {L"C:\\a<b", FolderProblem::BadCharacters},
        {L"C:\\a|b\\c", FolderProblem::BadCharacters},
        {L"C:\\Apps\\x:y", FolderProblem::BadCharacters},
        {L"C:\\Apps\\NUL", FolderProblem::BadCharacters},
        {L"C:\\Apps\\com1.txt", FolderProblem::BadCharacters},
        {L"C:\\Apps\\trailing.", FolderProblem::BadCharacters},
        {L"C:\\Apps\\..\\Windows", FolderProblem::BadCharacters},
        {L"C:\\" + std::wstring(MAX_PATH, L'a'), FolderProblem::TooLong},
        {file, FolderProblem::FileInPlace},
        {file + L"\\below", FolderProblem::FileInPlace},
        {L"Q:\\Tessaly", FolderProblem::DriveMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "folder " << testing::PrintToString(c.folder));
        EXPECT_EQ(static_cast<int>(c.problem), static_cast<int>(checkInstallFolder(c.folder.c_str())));
        // Only None maps to an empty message; every problem has text.
        EXPECT_EQ(c.problem == FolderProblem::None,
                  *folderProblemText(checkInstallFolder(c.folder.c_str())) == 0);
    }
    DeleteFileW(file.c_str());
    // Normalising upper-cases the drive letter, turns slashes into backslashes and drops a
    // trailing separator, but keeps the one a bare root needs.
    EXPECT_EQ(L"C:\\Apps\\Tessaly Test", normalizedInstallFolder(L"c:/Apps/Tessaly Test/"));
    EXPECT_EQ(L"C:\\", normalizedInstallFolder(L"C:\\"));
    uint64_t free = 0;
    // A folder that does not exist yet still reports the free space of its drive.
    EXPECT_TRUE(freeSpaceForFolder(L"C:\\no\\such\\folder\\yet", &free));
    EXPECT_GT(free, 0u);
    EXPECT_FALSE(freeSpaceForFolder(L"Q:\\Tessaly", &free));
}

// The licence page's text: every encoding a licence file comes in, lines
// ending as an edit box needs them; RTF only when it is RTF.
TEST(LicenseText, EncodingsAndRtf)
{
    // UTF-8 with or without a BOM and UTF-16 in either byte order are decoded, and a lone \n or \r
    // becomes \r\n. An odd UTF-16 byte count, or invalid UTF-8 after a BOM, gives
    // ERROR_INVALID_DATA with empty text. When RTF is asked for, the bytes must look like RTF and
    // are kept unchanged in rtfBytes, with text left empty.
    const struct {
        std::string bytes;
        bool rtf;
        uint32_t result;
        std::wstring text;
    } cases[] = {
        {"\xEF\xBB\xBFLicence \xC2\xA9\nline 2", false, 0, L"Licence \u00A9\r\nline 2"},
        {"Licence \xE8\xAE\xB8\xE5\x8F\xAF\r\n", false, 0, L"Licence \u8BB8\u53EF\r\n"},
        {std::string("\xFF\xFE"
                     "L\0i\0\n\0",
                     8),
         false, 0, L"Li\r\n"},
        {std::string("\xFE\xFF\0L\0i", 6), false, 0, L"Li"},
        {std::string("\xFF\xFE"
                     "L",
                     3),
         false, ERROR_INVALID_DATA, L""},
        {"\xEF\xBB\xBF\xFF broken", false, ERROR_INVALID_DATA, L""},
        {"a\rb", false, 0, L"a\r\nb"},
        {"{\\rtf1\\ansi Licence}", true, 0, L""},
        {"Licence", true, ERROR_INVALID_DATA, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << testing::PrintToString(c.bytes));
        LicenseText license;
        EXPECT_EQ(c.result, decodeLicenseText(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                              c.bytes.size(), c.rtf, &license));
        EXPECT_EQ(c.text, license.text);
        // The rtf flag is set only for a successful RTF request.
        EXPECT_EQ(c.rtf && c.result == 0, license.rtf);
        if (license.rtf) {
            EXPECT_EQ(c.bytes, license.rtfBytes);
        }
    }
    LicenseText missing;
    // A missing file gives a nonzero result.
    EXPECT_NE(0u, loadLicenseText(L"C:\\no\\such\\licence.txt", &missing));
}

} // namespace
