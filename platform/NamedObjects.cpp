#include "platform/NamedObjects.h"
#include "platform/Handles.h"
#include "platform/PrivateAccess.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <aclapi.h>
#include <sddl.h>
#include <cstring>

namespace NamedObjects {
namespace {

constexpr uint32_t MappingSize = 1024;
constexpr int RecordNameCapacity = 128;
constexpr DWORD PackageSidCapacity = 68;
// WinBuiltinAnyPackageSid (ALL APPLICATION PACKAGES); older headers lack the name.
constexpr WELL_KNOWN_SID_TYPE AnyPackageSid = static_cast<WELL_KNOWN_SID_TYPE>(84);
// The record mutex is released by every opener, so it is opened with the right to.
constexpr DWORD RecordMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

using CreateBoundaryDescriptorFn = HANDLE(WINAPI*)(LPCSTR, ULONG);
using DeleteBoundaryDescriptorFn = VOID(WINAPI*)(HANDLE);
using AddSidToBoundaryDescriptorFn = BOOL(WINAPI*)(HANDLE*, PSID);
using CreatePrivateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCSTR);
using OpenPrivateNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCSTR);
using ClosePrivateNamespaceFn = BOOLEAN(WINAPI*)(HANDLE, ULONG);
using ConvertSddlFn = BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
using RtlGetNtVersionNumbersFn = VOID(WINAPI*)(LPDWORD, LPDWORD, LPDWORD);

volatile LONG g_lock = 0;
int g_startCount = 0;
RtlGetNtVersionNumbersFn g_rtlGetNtVersionNumbers = nullptr;
bool g_rtlLookedUp = false;
ConvertSddlFn g_convertSddl = nullptr;
bool g_convertLookedUp = false;

template <class Fn> Fn lookup(HMODULE module, const char* name)
{
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A failure whose call left no error code must still be reported as a failure.
uint32_t lastErrorOr(uint32_t fallback)
{
    DWORD error = GetLastError();
    return error ? error : fallback;
}

bool buildEveryoneSid(UniqueSid& sid)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    return AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, sid.put()) != FALSE;
}

// Fails on systems without app containers.
bool buildPackageSid(BYTE (&buffer)[PackageSidCapacity])
{
    DWORD size = PackageSidCapacity;
    return CreateWellKnownSid(AnyPackageSid, nullptr, buffer, &size) != FALSE;
}

class SpinLock {
public:
    SpinLock()
    {
        while (InterlockedCompareExchange(&g_lock, 1, 0) != 0) Sleep(10);
    }
    ~SpinLock() { InterlockedCompareExchange(&g_lock, 0, 1); }
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;
};

// Ownership of a waited-for mutex, given back when the scope ends.
class MutexOwnership {
public:
    explicit MutexOwnership(HANDLE mutex) : mutex_(mutex) { WaitForSingleObject(mutex_, INFINITE); }
    ~MutexOwnership() { ReleaseMutex(mutex_); }
    MutexOwnership(const MutexOwnership&) = delete;
    MutexOwnership& operator=(const MutexOwnership&) = delete;

private:
    HANDLE mutex_;
};

// A boundary descriptor that is deleted unless handed over to the record.
class BoundaryOwner {
public:
    BoundaryOwner(HANDLE boundary, DeleteBoundaryDescriptorFn deleter)
        : boundary_(boundary), deleter_(deleter)
    {
    }
    ~BoundaryOwner()
    {
        if (boundary_) deleter_(boundary_);
    }
    BoundaryOwner(const BoundaryOwner&) = delete;
    BoundaryOwner& operator=(const BoundaryOwner&) = delete;
    HANDLE* address() { return &boundary_; }
    HANDLE get() const { return boundary_; }
    HANDLE release()
    {
        HANDLE b = boundary_;
        boundary_ = nullptr;
        return b;
    }

private:
    HANDLE boundary_;
    DeleteBoundaryDescriptorFn deleter_;
};

// Security attributes whose descriptor grants open access (see
// buildOpenAccessDescriptor); the ACL lives as long as the attributes.
class OpenAccessAttributes {
public:
    OpenAccessAttributes()
    {
        PACL acl = nullptr;
        buildOpenAccessDescriptor(&descriptor_, &acl);
        acl_.reset(acl);
    }
    OpenAccessAttributes(const OpenAccessAttributes&) = delete;
    OpenAccessAttributes& operator=(const OpenAccessAttributes&) = delete;
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

private:
    SECURITY_DESCRIPTOR descriptor_;
    UniqueHeapMemory acl_;
    SECURITY_ATTRIBUTES attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
};

// Opens the program's private namespace, or creates it with open access and a
// low label. On failure both handles of the record stay 0.
uint32_t openOrCreateNamespace(NamespaceRecord* record)
{
    BYTE packageSid[PackageSidCapacity];
    bool havePackageSid = buildPackageSid(packageSid);
    UniqueSid everyone;
    if (!buildEveryoneSid(everyone)) return lastErrorOr(rc::CannotOpen);

    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (!kernel32) return lastErrorOr(rc::CannotOpen);
    record->kernel32 = kernel32;
    auto createBoundary = lookup<CreateBoundaryDescriptorFn>(kernel32, "CreateBoundaryDescriptorA");
    auto deleteBoundary = lookup<DeleteBoundaryDescriptorFn>(kernel32, "DeleteBoundaryDescriptor");
    auto addSid = lookup<AddSidToBoundaryDescriptorFn>(kernel32, "AddSIDToBoundaryDescriptor");
    auto createNamespace = lookup<CreatePrivateNamespaceFn>(kernel32, "CreatePrivateNamespaceA");
    auto openNamespace = lookup<OpenPrivateNamespaceFn>(kernel32, "OpenPrivateNamespaceA");
    if (!createBoundary || !deleteBoundary || !addSid || !createNamespace || !openNamespace)
        return lastErrorOr(ERROR_PROC_NOT_FOUND);

    BoundaryOwner boundary(createBoundary(record->boundaryName, 0), deleteBoundary);
    if (!boundary.get()) return lastErrorOr(rc::CannotOpen);
    if (!addSid(boundary.address(), everyone.get()) ||
        (havePackageSid && !addSid(boundary.address(), packageSid)))
        return lastErrorOr(rc::CannotOpen);

    HANDLE opened = openNamespace(boundary.get(), record->alias);
    if (opened) {
        record->boundary = boundary.release();
        record->privateNamespace = opened;
        return rc::Ok;
    }

    OpenAccessAttributes attributes;
    HANDLE created = createNamespace(attributes.get(), boundary.get(), record->alias);
    if (!created && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another process made it between our open and our create: open it.
        opened = openNamespace(boundary.get(), record->alias);
        if (opened) {
            record->boundary = boundary.release();
            record->privateNamespace = opened;
            return rc::Ok;
        }
    }
    if (!created) return lastErrorOr(rc::CannotOpen);
    record->boundary = boundary.release();
    record->privateNamespace = created;
    applyLowIntegrityLabel(created);
    return rc::Ok;
}

// Runs with the record mutex held.
uint32_t ensureRecord(const char* mappingName, NamespaceRecord* copy)
{
    UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, mappingName));
    bool createdMapping = false;
    if (!mapping) {
        mapping.reset(
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, MappingSize, mappingName));
        if (!mapping) return lastErrorOr(rc::CannotOpen);
        createdMapping = true;
    }

    uint32_t result = rc::Ok;
    {
        UniqueMappedView view(
            MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, MappingSize));
        if (!view) {
            result = lastErrorOr(rc::CannotOpen);
        } else {
            auto* record = static_cast<NamespaceRecord*>(view.get());
            if (!record->privateNamespace) {
                copyText(record->boundaryName, sizeof record->boundaryName, BoundaryName);
                copyText(record->alias, sizeof record->alias, NamespaceAlias);
                result = openOrCreateNamespace(record);
            }
            if (result == rc::Ok && copy) memcpy(copy, record, sizeof(NamespaceRecord));
        }
    }
    // A mapping created here stays open until the process ends: it keeps the record alive.
    if (createdMapping) mapping.release();
    return result;
}

} // namespace

int startup()
{
    SpinLock lock;
    if (g_startCount == 0) ensureNamespace(nullptr);
    ++g_startCount;
    return 0;
}

int shutdown()
{
    SpinLock lock;
    if (g_startCount == 0) return -1;
    if (--g_startCount == 0) closeNamespace();
    return 0;
}

int startupCount()
{
    SpinLock lock;
    return g_startCount;
}

bool recordMutexName(char* out, int capacity)
{
    return formatText(out, capacity, "Local\\Orvikta_Mutex_%s_%d", Guid,
                      static_cast<int>(GetCurrentProcessId())) != 0;
}

bool recordMappingName(char* out, int capacity)
{
    return formatText(out, capacity, "Local\\Orvikta_MapFile_%s_%d", Guid,
                      static_cast<int>(GetCurrentProcessId())) != 0;
}

uint32_t ensureNamespace(NamespaceRecord* copy)
{
    char mutexName[RecordNameCapacity];
    char mappingName[RecordNameCapacity];
    recordMutexName(mutexName, RecordNameCapacity);
    recordMappingName(mappingName, RecordNameCapacity);

    UniqueHandle mutex(OpenMutexA(RecordMutexAccess, FALSE, mutexName));
    bool createdMutex = false;
    if (!mutex) {
        mutex.reset(CreateMutexA(nullptr, FALSE, mutexName));
        if (!mutex) return lastErrorOr(rc::CannotOpen);
        createdMutex = true;
    }
    uint32_t result;
    {
        MutexOwnership owned(mutex.get());
        result = ensureRecord(mappingName, copy);
    }
    // A mutex created here stays open until the process ends.
    if (createdMutex) mutex.release();
    return result;
}

uint32_t closeNamespace()
{
    char mutexName[RecordNameCapacity];
    char mappingName[RecordNameCapacity];
    recordMutexName(mutexName, RecordNameCapacity);
    recordMappingName(mappingName, RecordNameCapacity);

    UniqueHandle mutex(OpenMutexA(RecordMutexAccess, FALSE, mutexName));
    if (!mutex) return lastErrorOr(rc::CannotOpen);
    MutexOwnership owned(mutex.get());

    UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, mappingName));
    if (!mapping) return rc::Ok;
    UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, MappingSize));
    if (!view) return lastErrorOr(rc::CannotOpen);

    auto* record = static_cast<NamespaceRecord*>(view.get());
    auto closeFn = lookup<ClosePrivateNamespaceFn>(record->kernel32, "ClosePrivateNamespace");
    auto deleteFn = lookup<DeleteBoundaryDescriptorFn>(record->kernel32, "DeleteBoundaryDescriptor");
    if (closeFn && deleteFn) {
        if (record->privateNamespace) {
            closeFn(record->privateNamespace, 0);
            record->privateNamespace = nullptr;
        }
        if (record->boundary) {
            deleteFn(record->boundary);
            record->boundary = nullptr;
        }
    }
    return rc::Ok;
}

uint32_t objectName(const char* kind, const char* name, char* out, uint32_t capacity)
{
    if (!out || capacity == 0) return rc::MissingArgument;
    char prefix[MAX_PATH] = "Global";
    if (osVersionCode() >= FirstNamespaceVersion) {
        NamespaceRecord copy;
        uint32_t result = ensureNamespace(&copy);
        if (result != rc::Ok) return result;
        copyText(prefix, sizeof prefix, copy.alias);
    }
    copyText(out, capacity, prefix);
    appendText(out, capacity, kind ? kind : "");
    appendText(out, capacity, name ? name : "");
    return rc::Ok;
}

uint32_t createSharedMutex(const char* name, HANDLE* out)
{
    if (!out) return rc::MissingArgument;
    char fullName[MAX_PATH] = {};
    if (name && *name && objectName(MutexKind, name, fullName, sizeof fullName) != rc::Ok) fullName[0] = 0;
    OpenAccessAttributes attributes;
    HANDLE mutex = CreateMutexA(attributes.get(), FALSE, fullName[0] ? fullName : nullptr);
    *out = mutex;
    if (!mutex) return lastErrorOr(rc::CannotOpen);
    applyLowIntegrityLabel(mutex);
    return rc::Ok;
}

uint32_t createExclusiveMutex(const char* name, HANDLE* out)
{
    if (!out) return rc::MissingArgument;
    *out = nullptr;
    if (!name || !*name) return rc::MissingArgument;

    char fullName[MAX_PATH] = {};
    const bool privateName = osVersionCode() >= FirstNamespaceVersion &&
                             objectName(MutexKind, name, fullName, sizeof fullName) == rc::Ok;
    HANDLE mutex = nullptr;
    // Only ERROR_ALREADY_EXISTS right after the call tells an existing mutex
    // from a new one; nothing of the steps before may be mistaken for it.
    if (privateName) {
        OpenAccessAttributes attributes;
        SetLastError(ERROR_SUCCESS);
        mutex = CreateMutexA(attributes.get(), FALSE, fullName);
    } else {
        // The name before Vista, also where no private namespace can be made.
        copyText(fullName, sizeof fullName, "Global");
        appendText(fullName, sizeof fullName, MutexKind);
        appendText(fullName, sizeof fullName, name);
        PrivateAccess access(false);
        if (!access.usable()) return lastErrorOr(rc::CannotOpen);
        SetLastError(ERROR_SUCCESS);
        mutex = CreateMutexA(access.attributes(), FALSE, fullName);
    }
    const DWORD error = GetLastError();
    if (!mutex) return error ? error : rc::CannotOpen;
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return ERROR_ALREADY_EXISTS;
    }
    if (privateName) applyLowIntegrityLabel(mutex);
    *out = mutex;
    return rc::Ok;
}

uint32_t openSharedMutex(const char* name, HANDLE* out)
{
    if (!name || !*name || !out) return rc::MissingArgument;
    char fullName[MAX_PATH] = {};
    if (objectName(MutexKind, name, fullName, sizeof fullName) != rc::Ok || !fullName[0]) {
        *out = nullptr;
        return rc::CannotOpen;
    }
    *out = OpenMutexA(SYNCHRONIZE, FALSE, fullName);
    return *out ? rc::Ok : rc::CannotOpen;
}

uint32_t releaseMutexHandle(HANDLE handle)
{
    if (!handle) return rc::MissingArgument;
    return ReleaseMutex(handle) ? rc::Ok : lastErrorOr(rc::CannotOpen);
}

uint32_t closeObjectHandle(HANDLE handle)
{
    if (!handle) return rc::MissingArgument;
    return CloseHandle(handle) ? rc::Ok : lastErrorOr(rc::CannotOpen);
}

bool applyLowIntegrityLabel(HANDLE handle)
{
    if (!g_convertLookedUp) {
        HMODULE advapi = GetModuleHandleW(L"Advapi32.dll");
        if (!advapi) return false;
        g_convertSddl = lookup<ConvertSddlFn>(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorW");
        g_convertLookedUp = true;
    }
    if (!g_convertSddl || !handle) return false;

    PSECURITY_DESCRIPTOR converted = nullptr;
    if (!g_convertSddl(L"S:(ML;;NW;;;LW)", SDDL_REVISION_1, &converted, nullptr)) return false;
    UniqueLocal owner(converted);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL sacl = nullptr;
    if (!GetSecurityDescriptorSacl(converted, &present, &sacl, &defaulted)) return false;
    return SetSecurityInfo(handle, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                           sacl) == ERROR_SUCCESS;
}

bool buildOpenAccessDescriptor(SECURITY_DESCRIPTOR* descriptor, PACL* acl)
{
    if (!descriptor || !acl) return false;
    *acl = nullptr;
    if (!InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
    UniqueSid everyone;
    if (!buildEveryoneSid(everyone)) return false;
    BYTE packageSid[PackageSidCapacity];
    bool havePackageSid = buildPackageSid(packageSid);

    DWORD size = havePackageSid ? GetLengthSid(everyone.get()) + GetLengthSid(packageSid) + 24
                                : GetLengthSid(everyone.get()) + 16;
    size = (size + 3) & ~3u;
    auto* list = static_cast<PACL>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    if (!list) return false;
    *acl = list;
    return InitializeAcl(list, size, ACL_REVISION) &&
           AddAccessAllowedAce(list, ACL_REVISION, GENERIC_ALL, everyone.get()) &&
           (!havePackageSid || AddAccessAllowedAce(list, ACL_REVISION, GENERIC_ALL, packageSid)) &&
           SetSecurityDescriptorDacl(descriptor, TRUE, list, FALSE);
}

uint32_t kernelVersionCode(uint32_t major, uint32_t minor)
{
    if (major == 10 && minor == 0) return 0x1000;
    if (major == 6 && minor == 3) return 0x603;
    if (major == 6 && minor == 2) return 0x408;
    return 0;
}

uint32_t reportedVersionCode(uint32_t major, uint32_t minor, uint32_t platformId, uint32_t productType)
{
    bool workstation = productType == VER_NT_WORKSTATION;
    if (major == 4 && minor == 0) {
        if (platformId == VER_PLATFORM_WIN32_NT) return 0x104;
        if (platformId == VER_PLATFORM_WIN32_WINDOWS) return 0x95;
        return 0xFFFFFFFF;
    }
    if (major == 4 && minor == 10) return 0x98;
    if (major == 5 && minor == 0) return 0x120;
    if (major == 5 && minor == 1) return 0x121;
    if (major == 5 && minor == 2) return workstation ? 0x121 : 0x123;
    if (major == 6 && minor == 0) return workstation ? 0x225 : 0x228;
    if (major == 6 && minor == 1) return workstation ? 0x229 : 0x228;
    return 0xFFFFFFFF;
}

uint32_t osVersionCode()
{
    uint32_t major = 0;
    uint32_t minor = 0;
    if (ntVersionNumbers(&major, &minor, nullptr) == rc::Ok) {
        uint32_t code = kernelVersionCode(major, minor);
        if (code) return code;
    }
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return 0xFFFFFFFF;
    return reportedVersionCode(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId,
                               info.wProductType);
}

uint32_t ntVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build)
{
    if (!g_rtlLookedUp) {
        g_rtlGetNtVersionNumbers =
            lookup<RtlGetNtVersionNumbersFn>(GetModuleHandleA("ntdll.dll"), "RtlGetNtVersionNumbers");
        g_rtlLookedUp = true;
    }
    if (!g_rtlGetNtVersionNumbers) return rc::MissingArgument;
    DWORD ma = 0;
    DWORD mi = 0;
    DWORD bu = 0;
    g_rtlGetNtVersionNumbers(&ma, &mi, &bu);
    if (major) *major = ma;
    if (minor) *minor = mi;
    if (build) *build = bu & 0xFFFF;
    return rc::Ok;
}

} // namespace NamedObjects
