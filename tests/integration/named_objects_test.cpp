#include "platform/Handles.h"
#include "platform/NamedObjects.h"
#include "platform/ResultCodes.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <cstring>
#include <string>
#include <thread>

using namespace NamedObjects;

namespace {

// Reads this process's record straight from its mapping, as another module would.
bool readRecord(NamespaceRecord* out)
{
    char name[128];
    recordMappingName(name, sizeof name);
    UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name));
    if (!mapping) return false;
    UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 1024));
    if (!view) return false;
    memcpy(out, view.get(), sizeof *out);
    return true;
}

} // namespace

TEST(NamedObjectsVersion, CodesOfKernelAndReportedVersions)
{
    struct Case {
        uint32_t major, minor, platform, product, kernelCode, reportedCode;
    } cases[] = {
        {10, 0, 2, VER_NT_WORKSTATION, 0x1000, 0xFFFFFFFF},
        {6, 3, 2, VER_NT_WORKSTATION, 0x603, 0xFFFFFFFF},
        // GetVersionExW reports 6.2 to programs without a compatibility entry: unknown, still "new".
        {6, 2, 2, VER_NT_WORKSTATION, 0x408, 0xFFFFFFFF},
        {6, 1, 2, VER_NT_WORKSTATION, 0, 0x229},
        {6, 1, 2, VER_NT_SERVER, 0, 0x228},
        {6, 0, 2, VER_NT_WORKSTATION, 0, 0x225},
        {6, 0, 2, VER_NT_SERVER, 0, 0x228},
        {5, 2, 2, VER_NT_WORKSTATION, 0, 0x121},
        {5, 2, 2, VER_NT_SERVER, 0, 0x123},
        {5, 1, 2, VER_NT_WORKSTATION, 0, 0x121},
        {5, 0, 2, VER_NT_WORKSTATION, 0, 0x120},
        {4, 10, 1, 0, 0, 0x98},
        {4, 0, VER_PLATFORM_WIN32_NT, 0, 0, 0x104},
        {4, 0, VER_PLATFORM_WIN32_WINDOWS, 0, 0, 0x95},
        {3, 51, 2, 0, 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " product " << c.product);
        EXPECT_EQ(c.kernelCode, kernelVersionCode(c.major, c.minor));
        EXPECT_EQ(c.reportedCode, reportedVersionCode(c.major, c.minor, c.platform, c.product));
    }
}

TEST(NamedObjectsVersion, TestPrefixReportsWindows7)
{
    uint32_t major = 0, minor = 0, build = 0;
    ASSERT_EQ(rc::Ok, ntVersionNumbers(&major, &minor, &build));
    EXPECT_EQ(6u, major);
    EXPECT_EQ(1u, minor);
    EXPECT_EQ(7601u, build); // the kernel's build keeps only its low 16 bits
    EXPECT_EQ(0x229u, osVersionCode());
    EXPECT_EQ(rc::Ok, ntVersionNumbers(nullptr, nullptr, nullptr));
}

TEST(NamedObjectsStartup, CountsStartsAndRefusesUnmatchedShutdown)
{
    ASSERT_EQ(0, startupCount());
    EXPECT_EQ(-1, shutdown());
    EXPECT_EQ(0, startupCount());
    EXPECT_EQ(0, startup());
    EXPECT_EQ(0, startup());
    EXPECT_EQ(2, startupCount());
    EXPECT_EQ(0, shutdown());
    EXPECT_EQ(1, startupCount());
    EXPECT_EQ(0, shutdown());
    EXPECT_EQ(0, startupCount());
    EXPECT_EQ(-1, shutdown());
}

// Wine has none of the private-namespace functions: the namespace step fails
// with ERROR_PROC_NOT_FOUND and leaves the record without handles. On Windows 7
// and later the record holds the boundary and namespace handles instead.
TEST(NamedObjectsNamespace, WineLacksPrivateNamespacesAndRecordStaysEmpty)
{
    ASSERT_EQ(0, startup());
    NamespaceRecord record;
    ASSERT_TRUE(readRecord(&record));
    EXPECT_EQ(GetModuleHandleW(L"kernel32.dll"), record.kernel32);
    EXPECT_EQ(nullptr, record.boundary);
    EXPECT_EQ(nullptr, record.privateNamespace);
    EXPECT_STREQ("BOUNDARY_D1F14A9F-D7A0-4a22-9EE9-19DC2078C280", record.boundaryName);
    EXPECT_STREQ("NAMESPACE_D1F14A9F-D7A0-4a22-9EE9-19DC2078C280", record.alias);

    NamespaceRecord copy;
    memset(&copy, 0x5A, sizeof copy);
    EXPECT_EQ(static_cast<uint32_t>(ERROR_PROC_NOT_FOUND), ensureNamespace(&copy));
    EXPECT_EQ(0x5A, reinterpret_cast<unsigned char*>(&copy)[0]); // no copy on failure

    char name[64] = "untouched";
    EXPECT_EQ(static_cast<uint32_t>(ERROR_PROC_NOT_FOUND), objectName(MutexKind, "N", name, sizeof name));
    EXPECT_STREQ("untouched", name);
    EXPECT_EQ(0, shutdown());
}

// Without a namespace no full name can be built: opening reports "no such
// mutex" and creating makes an unnamed mutex, so every process claims. On
// Windows the second create would open the first one's mutex.
TEST(NamedObjectsMutex, WithoutNamespaceMutexesAreUnnamed)
{
    HANDLE opened = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(rc::CannotOpen, openSharedMutex("Orvikta.Test.Product", &opened));
    EXPECT_EQ(nullptr, opened);

    HANDLE first = nullptr, second = nullptr;
    ASSERT_EQ(rc::Ok, createSharedMutex("Orvikta.Test.Product", &first));
    UniqueHandle firstOwner(first);
    ASSERT_EQ(rc::Ok, createSharedMutex("Orvikta.Test.Product", &second));
    UniqueHandle secondOwner(second);
    // Unnamed mutexes are independent: another thread can own the second while this one owns the first.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 0));
    DWORD other = 0;
    std::thread([&] {
        other = WaitForSingleObject(second, 0);
        if (other == WAIT_OBJECT_0) ReleaseMutex(second);
    }).join();
    EXPECT_EQ(WAIT_OBJECT_0, other);
    EXPECT_EQ(rc::Ok, releaseMutexHandle(first));
    EXPECT_EQ(static_cast<uint32_t>(ERROR_NOT_OWNER), releaseMutexHandle(first));
    EXPECT_EQ(rc::Ok, closeObjectHandle(firstOwner.release()));
}

// Wine has no private namespaces, so the exclusive mutex lives under
// "Global" with a DACL of its own; on Windows 7 and later it is made in the
// private namespace (with the open descriptor and the low label) instead.
TEST(NamedObjectsMutex, ExclusiveMutexIsMadeOnceAndOnlyOnce)
{
    HANDLE first = nullptr;
    ASSERT_EQ(rc::Ok, createExclusiveMutex("Orvikta.Exclusive", &first));
    UniqueHandle firstOwner(first);
    ASSERT_TRUE(first);
    UniqueHandle seen(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\MutexOrvikta.Exclusive"));
    EXPECT_TRUE(seen);

    HANDLE second = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(static_cast<uint32_t>(ERROR_ALREADY_EXISTS),
              createExclusiveMutex("Orvikta.Exclusive", &second));
    EXPECT_EQ(nullptr, second);
    HANDLE other = nullptr;
    EXPECT_EQ(rc::Ok, createExclusiveMutex("Orvikta.Exclusive.Other", &other));
    UniqueHandle otherOwner(other);

    // The descriptor read back: a protected DACL of SYSTEM and Administrators
    // (the token's owner here, as for an elevated administrator on Windows).
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), GetSecurityInfo(first, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                                    nullptr, nullptr, &dacl, nullptr, &descriptor));
    UniqueLocal descriptorOwner(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    ASSERT_TRUE(dacl);
    BYTE world[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof world;
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, world, &size));
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        EXPECT_FALSE(EqualSid(world, &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart)) << i;
    }

    // Given back, it can be made again.
    seen.reset();
    firstOwner.reset();
    HANDLE again = nullptr;
    EXPECT_EQ(rc::Ok, createExclusiveMutex("Orvikta.Exclusive", &again));
    UniqueHandle againOwner(again);
    EXPECT_TRUE(again);
}

// Two threads claiming one name at the same moment: exactly one wins, every round.
TEST(NamedObjectsMutex, ExclusiveMutexHasOneWinnerUnderRace)
{
    for (int round = 0; round < 200; ++round) {
        const std::string name = "Orvikta.Race." + std::to_string(round);
        HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        UniqueHandle startOwner(start);
        uint32_t results[2] = {};
        HANDLE handles[2] = {};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i] = std::thread([&, i] {
                WaitForSingleObject(start, INFINITE);
                results[i] = createExclusiveMutex(name.c_str(), &handles[i]);
            });
        }
        SetEvent(start);
        for (std::thread& t : threads) t.join();
        UniqueHandle a(handles[0]), b(handles[1]);
        const int winners = (results[0] == rc::Ok) + (results[1] == rc::Ok);
        ASSERT_EQ(1, winners) << "round " << round << ": " << results[0] << " " << results[1];
        EXPECT_EQ(static_cast<uint32_t>(ERROR_ALREADY_EXISTS),
                  results[0] == rc::Ok ? results[1] : results[0]);
    }
}

TEST(NamedObjectsMutex, MissingArgumentsAreRefused)
{
    HANDLE h = nullptr;
    EXPECT_EQ(rc::MissingArgument, openSharedMutex("", &h));
    EXPECT_EQ(rc::MissingArgument, openSharedMutex(nullptr, &h));
    EXPECT_EQ(rc::MissingArgument, openSharedMutex("N", nullptr));
    EXPECT_EQ(rc::MissingArgument, createSharedMutex("N", nullptr));
    EXPECT_EQ(rc::MissingArgument, createExclusiveMutex("N", nullptr));
    h = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(rc::MissingArgument, createExclusiveMutex("", &h)); // never an unnamed mutex
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(rc::MissingArgument, createExclusiveMutex(nullptr, &h));
    EXPECT_EQ(rc::MissingArgument, releaseMutexHandle(nullptr));
    EXPECT_EQ(rc::MissingArgument, closeObjectHandle(nullptr));
    ASSERT_EQ(rc::Ok, createSharedMutex("", &h));
    EXPECT_NE(nullptr, h);
    EXPECT_EQ(rc::Ok, closeObjectHandle(h));
}

// The record mutex is taken and given back by every call, also by calls that
// open the existing one; a call from another thread must not wait for ever.
// (Windows refuses ReleaseMutex on a handle opened with SYNCHRONIZE alone;
// Wine releases it anyway, so there the access right itself is not checked.)
TEST(NamedObjectsNamespace, RecordLockIsGivenBackToOtherThreads)
{
    ensureNamespace(nullptr);
    ensureNamespace(nullptr);
    closeNamespace();
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    UniqueHandle doneOwner(done);
    std::thread worker([done] {
        ensureNamespace(nullptr);
        SetEvent(done);
    });
    DWORD wait = WaitForSingleObject(done, 5000);
    if (wait != WAIT_OBJECT_0)
        worker.detach();
    else
        worker.join();
    EXPECT_EQ(WAIT_OBJECT_0, wait);
}

TEST(NamedObjectsSecurity, OpenAccessDescriptorGrantsEveryoneAll)
{
    SECURITY_DESCRIPTOR descriptor;
    PACL acl = nullptr;
    ASSERT_TRUE(buildOpenAccessDescriptor(&descriptor, &acl));
    UniqueHeapMemory aclOwner(acl);
    EXPECT_TRUE(IsValidSecurityDescriptor(&descriptor));
    ASSERT_GE(acl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
    EXPECT_EQ(static_cast<DWORD>(GENERIC_ALL), allowed->Mask);
    BYTE world[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof world;
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, world, &size));
    EXPECT_TRUE(EqualSid(world, &allowed->SidStart));
    EXPECT_FALSE(buildOpenAccessDescriptor(&descriptor, nullptr));
}

// Wine accepts the low label without storing it; Windows stores it too.
TEST(NamedObjectsSecurity, LowLabelIsAcceptedOnMutex)
{
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    EXPECT_TRUE(applyLowIntegrityLabel(mutex.get()));
    EXPECT_FALSE(applyLowIntegrityLabel(nullptr));
}

// A prefix that reports Windows XP takes the "Global" path, where the
// single-instance mutex is real: the second process finds the first one's.
// The version is set for the probe program alone (Wine's AppDefaults), so the
// rest of the test prefix keeps reporting Windows 7.
TEST(NamedObjectsXp, SecondProcessFindsFirstOnesGlobalMutex)
{
    {
        UniqueRegKey key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\namedobject_probe.exe", 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr));
        const wchar_t version[] = L"winxp";
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"Version", 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(version), sizeof version));
    }
    const std::wstring probe = testsupport::besideTestProgram(L"namedobject_probe.exe");
    UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, "Local\\OrviktaProbeReady"));
    UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, "Local\\OrviktaProbeRelease"));
    UniqueHandle first = testsupport::startProgram(
        probe, L"Orvikta.Xp.Product Local\\OrviktaProbeReady Local\\OrviktaProbeRelease");
    ASSERT_TRUE(first);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready.get(), 30000));

    // The name before Vista: "Global", the kind part and the name.
    UniqueHandle seen(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\MutexOrvikta.Xp.Product"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(2u, testsupport::runProgram(probe, L"Orvikta.Xp.Product"));
    EXPECT_EQ(1u, testsupport::runProgram(probe, L"Orvikta.Xp.Other"));

    SetEvent(release.get());
    EXPECT_EQ(1u, testsupport::waitForExit(first));
    seen.reset();
    EXPECT_EQ(1u, testsupport::runProgram(probe, L"Orvikta.Xp.Product"));
}
