// Registry services against the real registry of the test prefix (64-bit
// Wine prefix, 32-bit test program): both views of HKLM\SOFTWARE are checked
// with the system's own functions, not through the services under test.
#include "tests/support/RegistryProbe.h"
#include "services/Registry.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Root of every key these tests make, relative to HKEY_LOCAL_MACHINE; TearDown removes it from
// both views, so each test starts with no test key in either view.
const wchar_t kBase[] = L"SOFTWARE\\OrviktaRegistryTest";
// Passed with the raw system calls so that each check names its view itself instead of relying on
// the key64 handling of the services under test.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;
constexpr REGSAM kView64 = KEY_WOW64_64KEY;

// Joins a relative subpath below kBase, e.g. under(L"A\\B") gives
// SOFTWARE\OrviktaRegistryTest\A\B.
std::wstring under(const wchar_t* rest)
{
    return std::wstring(kBase) + L"\\" + rest;
}

// Creates the key and any missing parents in one view. An ASSERT failure inside this void helper
// returns only from the helper, so the calling test runs on.
void createRaw(REGSAM view, const std::wstring& path)
{
    UniqueRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS | view, nullptr, key.put(), nullptr));
}

// Plants a value with an exact type and byte count, bypassing the services, so tests can read
// values the services would not write themselves, such as odd byte counts or text stored as
// REG_BINARY.
void setRaw(REGSAM view, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
            DWORD size)
{
    // RegOpenKeyExW does not create keys, so the path is made first.
    createRaw(view, path);
    UniqueRegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, key.put()));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size));
}

class RegistryServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(is64BitSystem()) << "the tests expect the 64-bit test prefix";
        // Clears keys left by an earlier aborted run, so checks that a key is absent start from a
        // known state.
        TearDown();
    }
    void TearDown() override
    {
        // A test may write into either view, so both are cleared.
        deleteTreeRaw(kView32, kBase);
        deleteTreeRaw(kView64, kBase);
    }
};

TEST_F(RegistryServices, AccessMaskAddsTheViewOnA64BitSystem)
{
    // Within each pair only the view part differs with the second argument, and the first argument
    // changes only the rights part.
    EXPECT_EQ(0xF013Fu, RegAccessMask(true, 1));
    EXPECT_EQ(0xF023Fu, RegAccessMask(true, 0));
    EXPECT_EQ(0x20119u, RegAccessMask(false, 1));
    EXPECT_EQ(0x20219u, RegAccessMask(false, 0));
}

TEST_F(RegistryServices, Key64SelectsTheViewOfSoftware)
{
    struct Case {
        int key64;
        REGSAM written;
        REGSAM other;
    } cases[] = {{0, kView32, kView64}, {1, kView64, kView32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key64);
        // Resets both views between cases; otherwise the key from the first case would make the
        // second case's absent-in-the-other-view check fail.
        TearDown();
        std::wstring path = under(L"View");
        // Fields as used here: root, key path, value name, then the key64 flag that picks the
        // view.
        RegLocation where{HKEY_LOCAL_MACHINE, path.c_str(), L"Width", c.key64};
        ASSERT_EQ(rc::Ok, WriteRegString(&where, c.key64 ? L"sixty-four" : L"thirty-two"));
        EXPECT_TRUE(keyExists(c.written, path));
        EXPECT_FALSE(keyExists(c.other, path));
        // Seen from the 64-bit side, the 32-bit view of SOFTWARE is Wow6432Node.
        EXPECT_EQ(c.key64 == 0, keyExists(kView64, L"SOFTWARE\\Wow6432Node\\OrviktaRegistryTest\\View"));

        wchar_t text[32];
        // Capacity in characters; it is reused below after this read has changed it, which does
        // not matter because the read from the other view fails before any text is copied.
        uint32_t count = 32;
        ASSERT_EQ(rc::Ok, ReadRegString(&where, text, &count));
        EXPECT_STREQ(c.key64 ? L"sixty-four" : L"thirty-two", text);
        // Flips key64 to read the same path in the view the service did not write. The system's
        // ERROR_FILE_NOT_FOUND comes back unchanged.
        RegLocation otherView{HKEY_LOCAL_MACHINE, path.c_str(), L"Width", !c.key64};
        EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), ReadRegString(&otherView, text, &count));
    }
}

TEST_F(RegistryServices, StringIsStoredWithoutTerminator)
{
    std::wstring path = under(L"Text");
    // key64 is 1, so the raw read below uses kView64.
    RegLocation where{HKEY_LOCAL_MACHINE, path.c_str(), L"Five", 1};
    ASSERT_EQ(rc::Ok, WriteRegString(&where, L"abcde"));
    RawValue raw = readRaw(kView64, path, L"Five");
    ASSERT_EQ(ERROR_SUCCESS, raw.result);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), raw.type);
    // The service passes 10 bytes. Wine's RegSetValueExW adds the terminator
    // the count left out when the next character in memory is a zero (as its
    // advapi32 says NT does), so 12 bytes arrive; a system that stores the
    // count as given holds 10.
    ASSERT_EQ(12u, raw.bytes.size());
    // Twelve bytes of the literal are five characters of two bytes each plus its terminator.
    EXPECT_EQ(0, memcmp(raw.bytes.data(), L"abcde", 12));
}

TEST_F(RegistryServices, DwordAndBinaryAreStoredByteExact)
{
    std::wstring path = under(L"Numbers");
    // key64 is 0, so the value lands in the 32-bit view.
    RegLocation dword{HKEY_LOCAL_MACHINE, path.c_str(), L"Count", 0};
    ASSERT_EQ(rc::Ok, WriteRegDword(&dword, 0x01020304u));
    RawValue raw = readRaw(kView32, path, L"Count");
    ASSERT_EQ(ERROR_SUCCESS, raw.result);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw.type);
    // Stored little-endian: 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ((std::vector<BYTE>{4, 3, 2, 1}), raw.bytes);

    const BYTE bytes[] = {0xD4, 0x9E, 0x1B};
    RegLocation binary{HKEY_LOCAL_MACHINE, path.c_str(), L"Blob", 0};
    ASSERT_EQ(rc::Ok, WriteRegBinary(&binary, bytes, 3));
    raw = readRaw(kView32, path, L"Blob");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), raw.type);
    EXPECT_EQ((std::vector<BYTE>{0xD4, 0x9E, 0x1B}), raw.bytes);

    // A null pointer with zero length is accepted and replaces the three stored bytes with an
    // empty value.
    ASSERT_EQ(rc::Ok, WriteRegBinary(&binary, nullptr, 0));
    raw = readRaw(kView32, path, L"Blob");
    EXPECT_EQ(ERROR_SUCCESS, raw.result);
    EXPECT_TRUE(raw.bytes.empty());
}

TEST_F(RegistryServices, KeyPathIsCreatedLevelByLevel)
{
    std::wstring path = under(L"A\\B\\C");
    // A null name writes the key's default value; the last argument 0 selects the 32-bit view, and
    // the four-byte literal is the DWORD 7.
    ASSERT_EQ(rc::Ok,
              WriteRegValue(HKEY_LOCAL_MACHINE, path.c_str(), nullptr, REG_DWORD, "\x07\0\0\0", 4, 0));
    EXPECT_TRUE(keyExists(kView32, under(L"A")));
    EXPECT_TRUE(keyExists(kView32, under(L"A\\B")));
    RawValue raw = readRaw(kView32, path, nullptr);
    EXPECT_EQ((std::vector<BYTE>{7, 0, 0, 0}), raw.bytes);
}

TEST_F(RegistryServices, RefusedPathsCreateNothing)
{
    std::wstring leading = L"\\" + under(L"Lead");
    // 259 characters fit the level buffer; 260 do not. Levels stay under the
    // registry's 255-character name limit.
    std::wstring fits = under(std::wstring(200, L'f').c_str());
    // kBase is 28 characters, so the first level ends at 28+1+200 = 229 characters, and 259-229-1
    // = 29 g's bring the total to 259. Both levels stay below 255 characters.
    fits += L"\\" + std::wstring(259 - fits.size() - 1, L'g');
    // One character more: 260.
    std::wstring tooLong = fits + L"h";
    ASSERT_EQ(259u, fits.size());

    struct Case {
        const std::wstring* path;
        uint32_t expected;
    } cases[] = {
        {&leading, rc::NotAdministrator},
        {&tooLong, RegPathTooLong},
        {&fits, rc::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path->size()));
        TearDown();
        // Writes a two-byte REG_SZ "x" into the 32-bit view; only the case that fits should
        // succeed.
        EXPECT_EQ(c.expected, WriteRegValue(HKEY_LOCAL_MACHINE, c.path->c_str(), L"v", REG_SZ, L"x", 2, 0));
        // kBase exists only after the accepted write, so a refused path leaves not even its first
        // level behind.
        EXPECT_EQ(c.expected == rc::Ok, keyExists(kView32, kBase));
        // The leading-backslash case must not have been written below kBase with the backslash
        // dropped.
        EXPECT_FALSE(keyExists(kView32, under(L"Lead")));
    }
    // An empty path is refused with the same code.
    EXPECT_EQ(rc::NotAdministrator, WriteRegValue(HKEY_LOCAL_MACHINE, L"", L"v", REG_SZ, L"x", 2, 0));
}

TEST_F(RegistryServices, ReadStringSizesAndTerminates)
{
    std::wstring path = under(L"Read");
    // Stored as raw bytes: the read ignores the type, and no terminator is added.
    setRaw(kView32, path, L"Hello", REG_BINARY, L"hello", 10);
    RegLocation hello{HKEY_LOCAL_MACHINE, path.c_str(), L"Hello", 0};

    uint32_t count = 99;
    // With a null buffer, the incoming 99 is ignored and count receives the size needed: 5
    // characters plus a terminator gives 6.
    ASSERT_EQ(rc::Ok, ReadRegString(&hello, nullptr, &count));
    EXPECT_EQ(6u, count);

    wchar_t text[8];
    wmemset(text, L'#', 8);
    // Five is one short, so the read fails, reports 6 again, and leaves the buffer untouched.
    count = 5;
    EXPECT_EQ(rc::BufferTooSmall, ReadRegString(&hello, text, &count));
    EXPECT_EQ(6u, count);
    EXPECT_EQ(L'#', text[0]);

    // Exactly 6 fits, and the service adds the terminator that the stored bytes lack.
    count = 6;
    ASSERT_EQ(rc::Ok, ReadRegString(&hello, text, &count));
    EXPECT_STREQ(L"hello", text);

    RegLocation empty{HKEY_LOCAL_MACHINE, path.c_str(), L"Empty", 0};
    ASSERT_EQ(rc::Ok, WriteRegString(&empty, L""));
    count = 8;
    ASSERT_EQ(rc::Ok, ReadRegString(&empty, text, &count));
    // After a successful read of an empty value, count is 0.
    EXPECT_EQ(0u, count);
    EXPECT_STREQ(L"", text);

    // 4097 characters, 8194 bytes, go beyond what the service reads, and the size query already
    // fails with ERROR_MORE_DATA.
    std::vector<wchar_t> big(4097, L'b');
    setRaw(kView32, path, L"Big", REG_SZ, big.data(), 4097 * 2);
    RegLocation bigValue{HKEY_LOCAL_MACHINE, path.c_str(), L"Big", 0};
    EXPECT_EQ(static_cast<uint32_t>(ERROR_MORE_DATA), ReadRegString(&bigValue, nullptr, &count));

    RegLocation missing{HKEY_LOCAL_MACHINE, path.c_str(), L"Missing", 0};
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), ReadRegString(&missing, nullptr, &count));
    // A null count is refused even though the location is valid.
    EXPECT_EQ(rc::MissingArgument, ReadRegString(&hello, text, nullptr));
}

// A value of an odd byte count (written raw, or cut by its writer) ends with
// half a character; the text must still end within the reported count, as
// readers such as the installed-product record take it with wcslen.
TEST_F(RegistryServices, ReadStringOfOddByteCountIsTerminated)
{
    std::wstring path = under(L"Odd");
    // Expected count is half the bytes rounded up, plus a terminator: 1→2, 3→3, 5→4, 9→6; for 9
    // bytes that is "abcd", the low byte of 'e', and a zero.
    for (DWORD bytes : {1u, 3u, 5u, 9u}) {
        // Overwrites the same value on each pass.
        setRaw(kView32, path, L"Odd", REG_SZ, L"abcde", bytes);
        RegLocation odd{HKEY_LOCAL_MACHINE, path.c_str(), L"Odd", 0};
        uint32_t count = 0;
        ASSERT_EQ(rc::Ok, ReadRegString(&odd, nullptr, &count)) << bytes;
        EXPECT_EQ((bytes + 1) / 2 + 1, count) << bytes;

        // Prefilled with '#', so a missing terminator shows as no zero inside the vector.
        std::vector<wchar_t> text(count, L'#');
        ASSERT_EQ(rc::Ok, ReadRegString(&odd, text.data(), &count)) << bytes;
        ASSERT_LT(wcsnlen(text.data(), text.size()), text.size()) << bytes;
        // The whole characters come through; the half one keeps its low byte.
        const std::wstring whole(L"abcde", bytes / 2);
        EXPECT_EQ(0, wcsncmp(whole.c_str(), text.data(), whole.size())) << bytes;
    }
}

TEST_F(RegistryServices, ReadDwordTakesAtMostFourBytes)
{
    std::wstring path = under(L"Dword");
    const BYTE two[] = {0x34, 0x12};
    // One followed by seven zero bytes, longer than a DWORD.
    const BYTE eight[8] = {1};
    setRaw(kView32, path, L"Two", REG_BINARY, two, 2);
    setRaw(kView32, path, L"Eight", REG_BINARY, eight, 8);
    RegLocation four{HKEY_LOCAL_MACHINE, path.c_str(), L"Four", 0};
    // Written through the service, so this case checks a round trip.
    ASSERT_EQ(rc::Ok, WriteRegDword(&four, 0xCAFEF00Du));

    struct Case {
        const wchar_t* name;
        uint32_t result;
        uint32_t value;
    } cases[] = {
        {L"Four", rc::Ok, 0xCAFEF00Du},
        {L"Two", rc::Ok, 0x1234u}, // no stale high bytes from the caller's variable
        {L"Eight", ERROR_MORE_DATA, 0xFFFFFFFFu},
        {L"None", ERROR_FILE_NOT_FOUND, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        RegLocation where{HKEY_LOCAL_MACHINE, path.c_str(), c.name, 0};
        // Preset to all ones. The two-byte case must still come back as 0x1234, and the failing
        // cases must leave this value unchanged.
        uint32_t value = 0xFFFFFFFFu;
        EXPECT_EQ(c.result, ReadRegDword(&where, &value));
        EXPECT_EQ(c.value, value);
    }
}

TEST_F(RegistryServices, DeleteValueLeavesTheKey)
{
    std::wstring path = under(L"Values");
    RegLocation where{HKEY_LOCAL_MACHINE, path.c_str(), L"Gone", 1};
    ASSERT_EQ(rc::Ok, WriteRegDword(&where, 1));
    EXPECT_EQ(rc::Ok, DeleteRegValue(&where));
    // The value is gone, but its key stays.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(kView64, path, L"Gone").result);
    EXPECT_TRUE(keyExists(kView64, path));
    // A second delete passes the system's not-found code through.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), DeleteRegValue(&where));

    // An empty value name is refused instead of being taken as the default value.
    RegLocation unnamed{HKEY_LOCAL_MACHINE, path.c_str(), L"", 1};
    EXPECT_EQ(rc::MissingArgument, DeleteRegValue(&unnamed));
    RegLocation missingKey{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OrviktaRegistryTest\\Nope", L"x", 1};
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), DeleteRegValue(&missingKey));
}

TEST_F(RegistryServices, DeleteKeyActsOnOneViewAndRefusesParents)
{
    std::wstring parent = under(L"Parent");
    // Parent has a child only in the 32-bit view and is a leaf in the 64-bit view.
    createRaw(kView32, parent + L"\\Child");
    createRaw(kView64, parent);

    // The last argument 0 picks the 32-bit view, where Parent still has a child; the delete is
    // refused and the child stays.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_ACCESS_DENIED),
              DeleteRegKey(HKEY_LOCAL_MACHINE, parent.c_str(), 0));
    EXPECT_TRUE(keyExists(kView32, parent + L"\\Child"));

    // In the 64-bit view the leaf goes, and the 32-bit Parent is not touched.
    EXPECT_EQ(rc::Ok, DeleteRegKey(HKEY_LOCAL_MACHINE, parent.c_str(), 1));
    EXPECT_FALSE(keyExists(kView64, parent));
    EXPECT_TRUE(keyExists(kView32, parent));

    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND),
              DeleteRegKey(HKEY_LOCAL_MACHINE, parent.c_str(), 1));
    EXPECT_EQ(rc::MissingArgument, DeleteRegKey(HKEY_LOCAL_MACHINE, L"", 1));
}

TEST_F(RegistryServices, DeleteTreeRemovesEveryLevel)
{
    std::wstring root = under(L"Tree");
    // Branches of different depths, each holding a value, so the delete must go through non-empty
    // keys at every level.
    for (const wchar_t* child : {L"One\\A\\x", L"One\\B", L"Two\\A", L"Three\\A\\B\\C"}) {
        const DWORD one = 1;
        setRaw(kView64, root + L"\\" + child, L"v", REG_DWORD, &one, 4);
    }
    // Lies in the other view, so it must survive the tree delete.
    createRaw(kView32, root + L"\\Other");

    RegLocation tree{HKEY_LOCAL_MACHINE, root.c_str(), nullptr, 1};
    EXPECT_EQ(rc::Ok, DeleteRegKeyTree(&tree));
    EXPECT_FALSE(keyExists(kView64, root));
    EXPECT_TRUE(keyExists(kView32, root + L"\\Other"));

    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), DeleteRegKeyTree(&tree));
    RegLocation empty{HKEY_LOCAL_MACHINE, L"", nullptr, 1};
    EXPECT_EQ(rc::MissingArgument, DeleteRegKeyTree(&empty));
}

TEST_F(RegistryServices, DeleteTreeRefusesPathsBeyondItsBuffer)
{
    // Four levels of 250 characters: the deepest path passes 1024 characters.
    std::wstring root = under(L"Deep");
    std::wstring leaf = root;
    // Root is 33 characters and each level adds 251, so the deepest path is 33+4×251 = 1037
    // characters.
    for (int i = 0; i < 4; ++i) leaf += L"\\" + std::wstring(250, static_cast<wchar_t>(L'a' + i));
    ASSERT_GT(leaf.size(), 1024u);
    {
        // Created relative to each parent: the system takes any depth.
        UniqueRegKey parent;
        // Each level is created relative to its parent, so no single call passes more than 250
        // characters.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, root.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS | kView32, nullptr, parent.put(), nullptr));
        for (int i = 0; i < 4; ++i) {
            UniqueRegKey child;
            std::wstring name(250, static_cast<wchar_t>(L'a' + i));
            ASSERT_EQ(ERROR_SUCCESS,
                      RegCreateKeyExW(parent.get(), name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kView32,
                                      nullptr, child.put(), nullptr));
            // The next level is created below the key just made.
            parent = std::move(child);
        }
    }
    RegLocation tree{HKEY_LOCAL_MACHINE, root.c_str(), nullptr, 0};
    EXPECT_EQ(RegPathTooLong, DeleteRegKeyTree(&tree));
    // The refused delete leaves the root in place.
    EXPECT_TRUE(keyExists(kView32, root));

    // 33+1+991 = 1025 characters; the path is refused with RegPathTooLong even though no such key
    // exists.
    std::wstring overlong = root + L"\\" + std::wstring(1024 - root.size(), L'z');
    RegLocation longPath{HKEY_LOCAL_MACHINE, overlong.c_str(), nullptr, 0};
    EXPECT_EQ(RegPathTooLong, DeleteRegKeyTree(&longPath));
}

TEST_F(RegistryServices, NullLocationIsAMissingArgument)
{
    uint32_t count = 0, value = 0;
    EXPECT_EQ(rc::MissingArgument, ReadRegString(nullptr, nullptr, &count));
    EXPECT_EQ(rc::MissingArgument, ReadRegDword(nullptr, &value));
    EXPECT_EQ(rc::MissingArgument, WriteRegString(nullptr, L"x"));
    EXPECT_EQ(rc::MissingArgument, WriteRegDword(nullptr, 1));
    EXPECT_EQ(rc::MissingArgument, WriteRegBinary(nullptr, "x", 1));
    EXPECT_EQ(rc::MissingArgument, DeleteRegValue(nullptr));
    // DeleteRegKey takes its root and path directly rather than a location, so it has no
    // null-location case here.
    EXPECT_EQ(rc::MissingArgument, DeleteRegKeyTree(nullptr));
}

} // namespace
