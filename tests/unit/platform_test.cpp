/*
 * Unit tests for the platform layer, run as a 32-bit program on a 64-bit system under WOW64. They
 * check the mapping from a Windows LANGID to a language index, the 64-bit and file-system
 * redirection checks, loading libraries from the system folder alone, and the whole-file reader
 * and buffer helpers that report rc result codes. File tests create their files in the temp folder
 * and delete them afterwards. Redirection tests compare the PE machine field of one system tool as
 * it is seen inside and outside a guard, and from another thread.
 */
#include "platform/Buffers.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"
#include "platform/SystemLibrary.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// One expectation for languageIndexFromLangId: a 16-bit LANGID built with MAKELANGID and the index
// it must map to.
struct LanguageCase {
    uint16_t langId;
    uint32_t index;
};

// In this table Simplified Chinese maps to 0 and the other named Chinese sublanguages, Singapore
// included, map to 2. French of any sublanguage maps to 3, and a few other primaries map to 4
// through 10. Unknown Chinese sublanguages, Spanish, English and id 0 all fall to 1.
const LanguageCase kLanguageCases[] = {
    {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), 0},  // PRC 0x0804
    {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE), 2},   // 0x1004
    {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), 2}, // Taiwan 0x0404
    {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), 2},    // 0x0C04
    {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_MACAU), 2},       // 0x1404
    {MAKELANGID(LANG_CHINESE, 0), 1},
    {MAKELANGID(LANG_CHINESE, 6), 1},
    {MAKELANGID(LANG_CHINESE, 0x3F), 1},
    {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), 3},
    {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_CANADIAN), 3},
    {MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), 4},
    {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), 5},
    {MAKELANGID(LANG_INDONESIAN, SUBLANG_DEFAULT), 6},
    {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), 7},
    {MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_EGYPT), 8},
    {MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), 9},
    {MAKELANGID(LANG_KAZAK, SUBLANG_DEFAULT), 10},
    {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), 1},
    {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 1},
    // Primary language is the low 10 bits only: 0x3FF | 4 << 10 is not Chinese.
    {uint16_t(0x3FF | (SUBLANG_CHINESE_SIMPLIFIED << 10)), 1},
    {0, 1},
};

TEST(SystemLanguage, IndexFromLanguageId)
{
    // The failing id is streamed in hex, so a case such as 0x1004 shows in the output as written
    // in the table.
    for (const LanguageCase& c : kLanguageCases) {
        EXPECT_EQ(c.index, languageIndexFromLangId(c.langId)) << std::hex << c.langId;
    }
}

TEST(SystemLanguage, SystemIndexNeedsOutValue)
{
    // A null out-pointer is rejected with MissingArgument.
    EXPECT_EQ(rc::MissingArgument, systemLanguageIndex(nullptr));
    // Seeded with 99 so that a call returning Ok without writing fails the comparison below.
    uint32_t index = 99;
    EXPECT_EQ(rc::Ok, systemLanguageIndex(&index));
    // Ties systemLanguageIndex to languageIndexFromLangId for whatever default language the
    // machine has.
    EXPECT_EQ(languageIndexFromLangId(GetSystemDefaultLangID()), index);
}

TEST(SystemFacts, SixtyFourBitMatchesWow64)
{
    // The test prefix is 64-bit and the program 32-bit, so it runs under WOW64.
    BOOL wow64 = FALSE;
    // If IsWow64Process fails the flag means nothing, so the test stops instead of only recording
    // a failure.
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);
    EXPECT_TRUE(is64BitSystem());
}

// Machine field of a PE file's header: 0x14C for x86, 0x8664 for x64.
unsigned peMachine(const wchar_t* path)
{
    // Opened read-only with read sharing so a system binary in use can still be read; a failed
    // open returns 0, which no test accepts as a machine value.
    UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return 0;
    unsigned char header[4096] = {};
    DWORD got = 0;
    // Only the first 4 KB are read; at least 0x40 bytes are needed because the DOS header keeps
    // the PE header offset at 0x3C.
    if (!ReadFile(file.get(), header, sizeof header, &got, nullptr) || got < 0x40) return 0;
    uint32_t peOffset = 0;
    memcpy(&peOffset, header + 0x3C, 4);
    // The offset must leave room for the 4-byte signature plus the 2-byte machine field inside
    // what was read; otherwise the result is 0.
    if (peOffset + 6 > got) return 0;
    // Little-endian 16-bit read: bytes 4C 01 give 0x14C.
    return header[peOffset + 4] | (header[peOffset + 5] << 8);
}

TEST(SystemFacts, RedirectionGuardShowsNativeSystemDirectory)
{
    // With redirection on, a 32-bit process that opens this System32 path gets the SysWOW64 copy,
    // so the same path reads as x86 outside the guard and x64 inside it.
    const wchar_t* tool = L"C:\\windows\\system32\\regsvr32.exe";
    EXPECT_EQ(0x14Cu, peMachine(tool));
    {
        // Redirection is off from here to the closing brace and back on after it, as the check
        // after the block confirms.
        Wow64RedirectionOff off;
        EXPECT_EQ(0x8664u, peMachine(tool));
        // Redirection belongs to the thread: another thread still sees syswow64.
        unsigned other = 0;
        // The lambda captures other by reference; join makes its write visible before the check.
        std::thread([&] { other = peMachine(tool); }).join();
        EXPECT_EQ(0x14Cu, other);
    }
    EXPECT_EQ(0x14Cu, peMachine(tool));
}

// A system library comes from the system folder alone: fv_none.dll, a test
// fixture beside this program, is what a plain LoadLibrary finds and what
// SystemLibrary never does. On a thread with WOW64 redirection off the 32-bit
// library still loads (System32 would name the 64-bit one there).
TEST(SystemLibrary, LoadsFromTheSystemFolderOnly)
{
    // fv_none.dll sits only beside the test program, so a load from the system folder alone fails:
    // module is null and the last error is set.
    SystemLibrary beside(L"fv_none.dll");
    EXPECT_EQ(nullptr, beside.module());
    EXPECT_NE(0u, GetLastError());
    // Asking a library that did not load for a function gives null.
    EXPECT_EQ(nullptr, beside.function<FARPROC>("DllMain"));
    UniqueModule plain(LoadLibraryW(L"fv_none.dll"));
    // UniqueModule frees this handle when the test ends.
    EXPECT_TRUE(plain);

    // A separate thread keeps the redirection change off the test's main thread.
    std::thread([] {
        Wow64RedirectionOff off;
        SystemLibrary crypt32(L"crypt32.dll");
        EXPECT_TRUE(crypt32.module());
        EXPECT_TRUE(crypt32.function<FARPROC>("CertOpenStore"));
        // An export name the library lacks gives null.
        EXPECT_EQ(nullptr, crypt32.function<FARPROC>("NoSuchFunction"));
    }).join();
    // SYSTEM_FUNCTION must yield a non-null pointer for this export of the version library.
    EXPECT_TRUE(SYSTEM_FUNCTION(version, GetFileVersionInfoSizeW));
}

// Writes length bytes of content to a file in the temp folder and returns its path. A zero length
// makes an empty file. If the open fails, the path is still returned, so the test fails later at
// reading.
std::string tempFile(const char* name, const char* content, size_t length)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        if (length) fwrite(content, 1, length, f);
        fclose(f);
    }
    return path;
}

TEST(ReadWholeFile, EmptyFileGivesTerminatedEmptyBuffer)
{
    std::string path = tempFile("orv_empty.bin", "", 0);
    unsigned char* data = nullptr;
    // Seeded with 7 to prove that readWholeFile overwrites it with 0.
    uint32_t length = 7;
    ASSERT_EQ(rc::Ok, readWholeFile(path.c_str(), &data, &length));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0u, length);
    // Even an empty file gives a readable buffer holding one terminating zero byte.
    EXPECT_EQ(0, data[0]);
    freeBuffer(&data);
    // freeBuffer takes the pointer's address and sets the pointer to null.
    EXPECT_EQ(nullptr, data);
    DeleteFileA(path.c_str());
}

TEST(ReadWholeFile, ContentWithZeroBytesAndTerminator)
{
    // The embedded zero and the CRLF show that the length comes from the byte count, not a string
    // scan, and that newlines are not translated.
    const char content[] = {'a', 0, 'b', '\r', '\n'};
    std::string path = tempFile("orv_content.bin", content, sizeof content);
    unsigned char* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(rc::Ok, readWholeFile(path.c_str(), &data, &length));
    ASSERT_EQ(sizeof content, length);
    EXPECT_EQ(0, memcmp(data, content, sizeof content));
    // One extra zero byte follows the content, at index length.
    EXPECT_EQ(0, data[length]);
    freeBuffer(&data);
    DeleteFileA(path.c_str());
}

TEST(ReadWholeFile, Failures)
{
    unsigned char* data = nullptr;
    uint32_t length = 0;
    // A path in a folder that does not exist gives CannotOpen and leaves the out-pointer null.
    EXPECT_EQ(rc::CannotOpen, readWholeFile("C:\\no such dir\\none.bin", &data, &length));
    EXPECT_EQ(nullptr, data);
    // A null path and a null out-pointer are both argument errors.
    EXPECT_EQ(rc::MissingArgument, readWholeFile(static_cast<const char*>(nullptr), &data, &length));
    EXPECT_EQ(rc::MissingArgument, readWholeFile("C:\\x", nullptr, &length));
}

TEST(Buffers, AllocCopiesOrZeroFills)
{
    void* copy = nullptr;
    // With a source, allocBuffer copies the given number of bytes.
    ASSERT_EQ(rc::Ok, allocBuffer(&copy, "xyz", 3));
    EXPECT_EQ(0, memcmp(copy, "xyz", 3));
    freeBuffer(&copy);
    EXPECT_EQ(nullptr, copy);

    unsigned char* zeros = nullptr;
    // A null source gives all 64 bytes zeroed.
    ASSERT_EQ(rc::Ok, allocBuffer(reinterpret_cast<void**>(&zeros), nullptr, 64));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(0, zeros[i]);
    freeBuffer(&zeros);

    EXPECT_EQ(rc::MissingArgument, allocBuffer(nullptr, "a", 1));
    // A null pointer-to-pointer must be accepted without a crash.
    freeBuffer(static_cast<void**>(nullptr));
}

} // namespace
