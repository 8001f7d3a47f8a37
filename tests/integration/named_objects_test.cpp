#include "platform/Handles.h"
#include "platform/NamedObjects.h"
#include "platform/ResultCodes.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace NamedObjects;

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
    EXPECT_EQ(-1, shutdown());
    EXPECT_EQ(0, startup());
    EXPECT_EQ(0, startup());
    EXPECT_EQ(0, shutdown());
    EXPECT_EQ(0, shutdown());
    EXPECT_EQ(-1, shutdown());
}

// Objects under the names where this facility once kept its per-process
// record ("Local\\Orvikta_Mutex_<guid>_<pid>" and "..._MapFile_..."), made
// first by someone else and held, change nothing: the facility keeps its
// state in the process and neither waits for nor reads anything named.
TEST(NamedObjectsStartup, PlantedRecordObjectsAreIgnored)
{
    char mutexName[128];
    char mappingName[128];
    const int pid = static_cast<int>(GetCurrentProcessId());
    snprintf(mutexName, sizeof mutexName, "Local\\Orvikta_Mutex_%s_%d", Guid, pid);
    snprintf(mappingName, sizeof mappingName, "Local\\Orvikta_MapFile_%s_%d", Guid, pid);
    UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, mappingName));
    ASSERT_TRUE(mapping);
    {
        UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 1024));
        ASSERT_TRUE(view);
        memset(view.get(), 0x41, 1024); // handles and names that are not ours
    }
    UniqueHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread holder([&] {
        UniqueHandle mutex(CreateMutexA(nullptr, TRUE, mutexName));
        SetEvent(held.get());
        WaitForSingleObject(release.get(), 30000);
        ReleaseMutex(mutex.get());
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.get(), 5000));

    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    uint32_t claimed = 0xFFFFFFFF;
    HANDLE mutex = nullptr;
    std::thread worker([&] {
        startup();
        claimed = createExclusiveMutex("Orvikta.Planted.Record", &mutex);
        shutdown();
        SetEvent(done.get());
    });
    const DWORD wait = WaitForSingleObject(done.get(), 10000);
    SetEvent(release.get());
    holder.join();
    if (wait != WAIT_OBJECT_0)
        worker.detach();
    else
        worker.join();
    ASSERT_EQ(WAIT_OBJECT_0, wait) << "the facility waits for a planted mutex";
    EXPECT_EQ(rc::Ok, claimed);
    UniqueHandle mutexOwner(mutex);
    EXPECT_TRUE(mutex);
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
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(rc::MissingArgument, createExclusiveMutex("N", nullptr));
    EXPECT_EQ(rc::MissingArgument, createExclusiveMutex("", &h)); // never an unnamed mutex
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(rc::MissingArgument, createExclusiveMutex(nullptr, &h));
    EXPECT_EQ(rc::MissingArgument, releaseMutexHandle(nullptr));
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
