/*
 * Tests ReadFileVersion on fixture DLLs. It reads the file-version text from the version resource
 * of the file's first translation and parses it into four parts. On failure it returns an error
 * code and leaves the caller's ProductVersion untouched, which the cases check by starting from
 * 1.1.1.1.
 */
#include "FileTestSupport.h"
#include "platform/ResultCodes.h"
#include "services/FileSystem.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

struct VersionCase {
    const wchar_t* file;
    uint32_t result;
    ProductVersion version; // expected on success; on failure the output stays 1.1.1.1
};

// Each part is cut to 16 bits, so 70000 becomes 70000 - 65536 = 4464. fv_bad and fv_three give
// rc::MalformedData, and a file without a version resource gives ERROR_RESOURCE_DATA_NOT_FOUND.
const VersionCase kCases[] = {
    {L"fv_6256.dll", 0, {6, 2, 5, 6}}, // "6, 2, 5, 6": spaces dropped, commas read as dots
    {L"fv_6257.dll", 0, {6, 2, 5, 7}},
    {L"fv_chinese.dll", 0, {2, 0, 0, 8}}, // the first translation's table, not the English one
    {L"fv_notrans.dll", 0, {1, 2, 3, 4}}, // no translation table: 0409 / 04B0
    {L"fv_wide.dll", 0, {1, 4464, 0, 1}}, // 70000 keeps its low 16 bits
    {L"fv_bad.dll", rc::MalformedData, {1, 1, 1, 1}},
    {L"fv_three.dll", rc::MalformedData, {1, 1, 1, 1}},
    {L"fv_none.dll", ERROR_RESOURCE_DATA_NOT_FOUND, {1, 1, 1, 1}},
    {L"fv_absent.dll", ERROR_FILE_NOT_FOUND, {1, 1, 1, 1}},
};

} // namespace

TEST(ReadFileVersion, ReadsTheFileVersionTextOfTheFirstTranslation)
{
    for (const VersionCase& c : kCases) {
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        ProductVersion out{1, 1, 1, 1};
        EXPECT_EQ(c.result, ReadFileVersion(fixture(c.file).c_str(), &out));
        EXPECT_EQ(c.version.major, out.major);
        EXPECT_EQ(c.version.minor, out.minor);
        EXPECT_EQ(c.version.build, out.build);
        EXPECT_EQ(c.version.revision, out.revision);
    }
}

TEST(ReadFileVersion, RefusesMissingArguments)
{
    // A null or empty path and a null output each give rc::MissingArgument.
    ProductVersion out;
    EXPECT_EQ(rc::MissingArgument, ReadFileVersion(nullptr, &out));
    EXPECT_EQ(rc::MissingArgument, ReadFileVersion(L"", &out));
    EXPECT_EQ(rc::MissingArgument, ReadFileVersion(fixture(L"fv_6256.dll").c_str(), nullptr));
}
