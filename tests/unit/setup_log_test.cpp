// The log component: lines reach the file at once, as UTF-8, appended after
// what the file held, also when two writers (the uninstaller and its copy)
// share it; without a sink nothing happens.
#include "platform/LogFile.h"
#include "platform/ResultCodes.h"
#include "platform/SetupLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

using testsupport::tempPath;

// The file's bytes as another process would read them while the log is open.
std::string readShared(const std::wstring& path)
{
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        out.push_back(text.substr(at, end - at));
    return out;
}

// The text after the "date time [pid] " prefix.
std::string body(const std::string& line)
{
    const size_t close = line.find("] ");
    return close == std::string::npos ? line : line.substr(close + 2);
}

class SetupLogTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteFileW(path_.c_str()); }
    void TearDown() override
    {
        setLogSink(nullptr);
        DeleteFileW(path_.c_str());
    }
    const std::wstring path_ = tempPath(L"setup_log_test.log");
};

TEST_F(SetupLogTest, LinesAreInTheFileAtOnceAsUtf8AndAppended)
{
    {
        UniqueFile old(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(old.get(), "earlier run\r\n", 13, &written, nullptr));
    }
    LogFile file;
    ASSERT_EQ(0u, file.open(path_.c_str()));
    setLogSink(&file);
    EXPECT_TRUE(logEnabled());
    logLine(L"Action start: %hs %lu/%lu %ls", "Insall", 3ul, 24ul, L"File \"C:\\临时\\a.dll\"");
    // No close, no flush: what a killed run leaves.
    const std::vector<std::string> first = lines(readShared(path_));
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ("earlier run", first[0]);
    EXPECT_EQ("Action start: Insall 3/24 File \"C:\\\xE4\xB8\xB4\xE6\x97\xB6\\a.dll\"", body(first[1]));
    // "2026-12-13 06:30:34.046 [360] ": local date and time, then the process id.
    const std::string pid = "[" + std::to_string(GetCurrentProcessId()) + "] ";
    EXPECT_EQ(24u, first[1].find(pid)) << first[1];
    EXPECT_EQ('-', first[1][4]);
    EXPECT_EQ(':', first[1][13]);

    // A second writer on the same file (the uninstaller's copy) appends after it.
    LogFile other;
    ASSERT_EQ(0u, other.open(path_.c_str()));
    other.writeLine(L"from the copy");
    logLine(L"back in the launcher");
    const std::vector<std::string> all = lines(readShared(path_));
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ("from the copy", body(all[2]));
    EXPECT_EQ("back in the launcher", body(all[3]));
}

TEST_F(SetupLogTest, NoSinkNoLineAndAnUnopenableFileIsOnlyAnError)
{
    setLogSink(nullptr);
    EXPECT_FALSE(logEnabled());
    logLine(L"goes nowhere %d", 1); // must not fail
    LogFile file;
    EXPECT_NE(0u, file.open(L"C:\\no\\such\\folder\\x.log"));
    EXPECT_FALSE(file.isOpen());
    file.writeLine(L"ignored"); // a closed log swallows lines
    EXPECT_NE(0u, file.open(nullptr));
}

TEST(ResultMessage, SystemAndEngineCodesHaveTexts)
{
    wchar_t text[256];
    EXPECT_STREQ(L"not found", resultMessage(rc::NotFound, text, 256));
    EXPECT_STREQ(L"the run was aborted", resultMessage(rc::RunAborted, text, 256));
    // Windows' own text, without its line break.
    const std::wstring denied = resultMessage(ERROR_ACCESS_DENIED, text, 256);
    EXPECT_FALSE(denied.empty());
    EXPECT_NE(L'\n', denied.back());
    EXPECT_STREQ(L"", resultMessage(0xE0601234, text, 256));
    EXPECT_STREQ(L"", resultMessage(5, nullptr, 0));
}

} // namespace
