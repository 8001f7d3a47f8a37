/*
 * Gives the program's named mutexes one agreed place. Where osVersionCode reaches
 * FirstNamespaceVersion, that place is a private namespace bound to a boundary of Everyone (and
 * all app packages where they exist); otherwise it is the "Global" prefix guarded by
 * PrivateAccess. The namespace and boundary handles sit in one process-wide State guarded by its
 * critical section. startup and shutdown count users and open or close them, while
 * createExclusiveMutex opens them on demand through namespaceReady, so it works without startup
 * too. Version codes come from the kernel's own numbers first, and from GetVersionExW only when
 * those give no code.
 */
#include "platform/NamedObjects.h"
#include "platform/Handles.h"
#include "platform/PrivateAccess.h"
#include "platform/ResultCodes.h"
#include "platform/SystemLibrary.h"
#include "platform/TextFunctions.h"

#include <aclapi.h>
#include <sddl.h>

namespace NamedObjects {
namespace {

// Size of the stack buffer that buildPackageSid fills; CreateWellKnownSid fails rather than
// overrun it when the SID would be larger.
constexpr DWORD PackageSidCapacity = 68;
// WinBuiltinAnyPackageSid (ALL APPLICATION PACKAGES); older headers lack the name.
constexpr WELL_KNOWN_SID_TYPE AnyPackageSid = static_cast<WELL_KNOWN_SID_TYPE>(84);

using CreateBoundaryDescriptorFn = HANDLE(WINAPI*)(LPCSTR, ULONG);
using DeleteBoundaryDescriptorFn = VOID(WINAPI*)(HANDLE);
using AddSidToBoundaryDescriptorFn = BOOL(WINAPI*)(HANDLE*, PSID);
using CreatePrivateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCSTR);
using OpenPrivateNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCSTR);
using ClosePrivateNamespaceFn = BOOLEAN(WINAPI*)(HANDLE, ULONG);
using RtlGetNtVersionNumbersFn = VOID(WINAPI*)(LPDWORD, LPDWORD, LPDWORD);

// A failure whose call left no error code must still be reported as a failure.
uint32_t lastErrorOr(uint32_t fallback)
{
    DWORD error = GetLastError();
    return error ? error : fallback;
}

// The facility's state: this process's own, kept in the process.
struct State {
    State() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    // Number of startup calls not yet matched by shutdown; the namespace is closed when it drops
    // back to 0.
    int startCount = 0;
    HANDLE boundary = nullptr;         // boundary descriptor, 0 = none
    HANDLE privateNamespace = nullptr; // 0 = none
};

// A function-local static, so its critical section is initialized on first use, whichever function
// reaches it first.
State& state()
{
    static State instance;
    return instance;
}

// Holds the State lock for the scope of a block; every caller of openOrCreateNamespace and
// closeNamespace takes one first.
class Locked {
public:
    Locked() { EnterCriticalSection(&state().lock); }
    ~Locked() { LeaveCriticalSection(&state().lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

bool buildEveryoneSid(UniqueSid& sid)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    // One subauthority, SECURITY_WORLD_RID: the Everyone SID.
    return AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, sid.put()) != FALSE;
}

// Fails on systems without app containers.
bool buildPackageSid(BYTE (&buffer)[PackageSidCapacity])
{
    DWORD size = PackageSidCapacity;
    return CreateWellKnownSid(AnyPackageSid, nullptr, buffer, &size) != FALSE;
}

// Security attributes whose DACL grants GENERIC_ALL to Everyone (and to all
// app-container packages where they exist): the namespace and the mutexes in
// it are shared with the program's own instances at any integrity level.
class OpenAccessAttributes {
public:
    OpenAccessAttributes()
    {
        UniqueSid everyone;
        if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) || !buildEveryoneSid(everyone))
            return;
        BYTE packageSid[PackageSidCapacity];
        const bool havePackageSid = buildPackageSid(packageSid);
        // Room for the ACL: an 8-byte ACL header plus, per entry, an 8-byte ACE header and mask
        // and the SID itself, hence 16 extra bytes for one entry and 24 for two.
        DWORD size = havePackageSid ? GetLengthSid(everyone.get()) + GetLengthSid(packageSid) + 24
                                    : GetLengthSid(everyone.get()) + 16;
        // Rounded up to a multiple of 4 as ACLs need: 30 becomes 32, 28 stays 28.
        size = (size + 3) & ~3u;
        acl_.reset(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
        auto* list = static_cast<PACL>(acl_.get());
        // The DACL is attached only when every step succeeds; otherwise this code sets no DACL on
        // the descriptor, and the memory stays owned by acl_.
        if (list && InitializeAcl(list, size, ACL_REVISION) &&
            AddAccessAllowedAce(list, ACL_REVISION, GENERIC_ALL, everyone.get()) &&
            (!havePackageSid || AddAccessAllowedAce(list, ACL_REVISION, GENERIC_ALL, packageSid)))
            SetSecurityDescriptorDacl(&descriptor_, TRUE, list, FALSE);
    }
    OpenAccessAttributes(const OpenAccessAttributes&) = delete;
    OpenAccessAttributes& operator=(const OpenAccessAttributes&) = delete;
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

private:
    SECURITY_DESCRIPTOR descriptor_ = {};
    UniqueHeapMemory acl_;
    // attributes_ points at descriptor_, which points into acl_'s memory, so the object must
    // outlive every use of get(); copying is deleted for that reason.
    SECURITY_ATTRIBUTES attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
};

// The low mandatory label (no write-up): low-integrity instances may open it too.
void applyLowIntegrityLabel(HANDLE handle)
{
    PSECURITY_DESCRIPTOR converted = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"S:(ML;;NW;;;LW)", SDDL_REVISION_1, &converted,
                                                              nullptr))
        return;
    // Keeps the converted descriptor for the rest of the function, since sacl below points into
    // it.
    UniqueLocal owner(converted);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL sacl = nullptr;
    // Only the label part of the object's security changes; any failure leaves the handle as it
    // was and is not reported.
    if (GetSecurityDescriptorSacl(converted, &present, &sacl, &defaulted))
        SetSecurityInfo(handle, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, sacl);
}

// Opens the program's private namespace, or creates it with open access and a
// low label. Runs locked; on failure both handles stay 0.
uint32_t openOrCreateNamespace(State& s)
{
    BYTE packageSid[PackageSidCapacity];
    const bool havePackageSid = buildPackageSid(packageSid);
    UniqueSid everyone;
    if (!buildEveryoneSid(everyone)) return lastErrorOr(rc::CannotOpen);

    // Looked up at run time, since systems before the namespace version lack them; any one missing
    // ends with ERROR_PROC_NOT_FOUND unless a last error was set.
    auto& kernel32 = systemlib::kernel32;
    auto createBoundary = kernel32.function<CreateBoundaryDescriptorFn>("CreateBoundaryDescriptorA");
    auto deleteBoundary = kernel32.function<DeleteBoundaryDescriptorFn>("DeleteBoundaryDescriptor");
    auto addSid = kernel32.function<AddSidToBoundaryDescriptorFn>("AddSIDToBoundaryDescriptor");
    auto createNamespace = kernel32.function<CreatePrivateNamespaceFn>("CreatePrivateNamespaceA");
    auto openNamespace = kernel32.function<OpenPrivateNamespaceFn>("OpenPrivateNamespaceA");
    if (!createBoundary || !deleteBoundary || !addSid || !createNamespace || !openNamespace)
        return lastErrorOr(ERROR_PROC_NOT_FOUND);

    HANDLE boundary = createBoundary(BoundaryName, 0);
    if (!boundary) return lastErrorOr(rc::CannotOpen);
    HANDLE opened = nullptr;
    bool created = false;
    // AddSIDToBoundaryDescriptor takes the handle by address and may replace it; every process
    // that is to find the same namespace must add the same SIDs to a boundary of the same name.
    if (addSid(&boundary, everyone.get()) && (!havePackageSid || addSid(&boundary, packageSid))) {
        opened = openNamespace(boundary, NamespaceAlias);
        if (!opened) {
            OpenAccessAttributes attributes;
            opened = createNamespace(attributes.get(), boundary, NamespaceAlias);
            created = opened != nullptr;
            // Another process made it between our open and our create: open it.
            if (!opened && GetLastError() == ERROR_ALREADY_EXISTS) opened = openNamespace(boundary, NamespaceAlias);
        }
    }
    if (!opened) {
        // The error is read before DeleteBoundaryDescriptor, which could overwrite the last error.
        const uint32_t error = lastErrorOr(rc::CannotOpen);
        deleteBoundary(boundary);
        return error;
    }
    // Only the process that created the namespace labels it; one that merely opened it finds the
    // label already set.
    if (created) applyLowIntegrityLabel(opened);
    // The boundary is kept rather than deleted: closeNamespace deletes it together with the
    // namespace.
    s.boundary = boundary;
    s.privateNamespace = opened;
    return rc::Ok;
}

void closeNamespace(State& s)
{
    auto closeFn = systemlib::kernel32.function<ClosePrivateNamespaceFn>("ClosePrivateNamespace");
    auto deleteFn = systemlib::kernel32.function<DeleteBoundaryDescriptorFn>("DeleteBoundaryDescriptor");
    if (!closeFn || !deleteFn) return;
    // Flag 0 closes this process's handle without asking for the namespace to be destroyed, so
    // other processes go on using it.
    if (s.privateNamespace) closeFn(s.privateNamespace, 0);
    if (s.boundary) deleteFn(s.boundary);
    s.privateNamespace = nullptr;
    s.boundary = nullptr;
}

// Whether the private namespace is open (opened now when it was not).
bool namespaceReady()
{
    Locked lock;
    State& s = state();
    // Opens lazily, under the lock, when no namespace is open yet; a failed attempt is tried again
    // on the next call.
    return s.privateNamespace || openOrCreateNamespace(s) == rc::Ok;
}

} // namespace

int startup()
{
    Locked lock;
    State& s = state();
    // Only the first start tries to open the namespace; its result is not returned, and
    // namespaceReady tries again later if it failed.
    if (s.startCount == 0 && !s.privateNamespace) openOrCreateNamespace(s);
    ++s.startCount;
    return 0;
}

int shutdown()
{
    Locked lock;
    State& s = state();
    // An unmatched shutdown changes nothing and returns -1.
    if (s.startCount == 0) return -1;
    if (--s.startCount == 0) closeNamespace(s);
    return 0;
}

uint32_t createExclusiveMutex(const char* name, HANDLE* out)
{
    if (!out) return rc::MissingArgument;
    *out = nullptr;
    if (!name || !*name) return rc::MissingArgument;

    char fullName[MAX_PATH] = {};
    // An unknown system (0xFFFFFFFF) also counts as at least FirstNamespaceVersion and tries the
    // namespace; when that cannot be opened, the name falls back to "Global".
    const bool privateName = osVersionCode() >= FirstNamespaceVersion && namespaceReady();
    // The name before Vista, also where no private namespace can be made.
    copyText(fullName, sizeof fullName, privateName ? NamespaceAlias : "Global");
    // Example: name "Setup" gives NamespaceAlias followed by "\\MutexSetup", or
    // "Global\\MutexSetup".
    appendText(fullName, sizeof fullName, MutexKind);
    appendText(fullName, sizeof fullName, name);
    HANDLE mutex = nullptr;
    // Only ERROR_ALREADY_EXISTS right after the call tells an existing mutex
    // from a new one; nothing of the steps before may be mistaken for it.
    if (privateName) {
        OpenAccessAttributes attributes;
        SetLastError(ERROR_SUCCESS);
        mutex = CreateMutexA(attributes.get(), FALSE, fullName);
    } else {
        PrivateAccess access(false);
        // Built without inheritance flags; if it could not be built, no mutex is created, since
        // attributes() would then be null.
        if (!access.usable()) return lastErrorOr(rc::CannotOpen);
        SetLastError(ERROR_SUCCESS);
        mutex = CreateMutexA(access.attributes(), FALSE, fullName);
    }
    // Read at once, before any other call can overwrite it.
    const DWORD error = GetLastError();
    if (!mutex) return error ? error : rc::CannotOpen;
    // CreateMutexA also opens a mutex that already exists; that handle is closed so the caller
    // gets none, and the existence itself is the answer.
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return ERROR_ALREADY_EXISTS;
    }
    // Labelled only after creation succeeded and only in the namespace, where low-integrity
    // instances must be able to open the same name.
    if (privateName) applyLowIntegrityLabel(mutex);
    *out = mutex;
    return rc::Ok;
}

uint32_t releaseMutexHandle(HANDLE handle)
{
    // Gives up ownership only; the handle stays open and is the caller's to close.
    if (!handle) return rc::MissingArgument;
    return ReleaseMutex(handle) ? rc::Ok : lastErrorOr(rc::CannotOpen);
}

uint32_t kernelVersionCode(uint32_t major, uint32_t minor)
{
    // The kernel's numbers name the system even where GetVersionExW reports 6.2 for later versions
    // to a program without a compatibility manifest; 6.1 and older give 0 here and fall back.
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
    // A 5.2 workstation gets the XP code 0x121; a server gets 0x123.
    if (major == 5 && minor == 2) return workstation ? 0x121 : 0x123;
    if (major == 6 && minor == 0) return workstation ? 0x225 : 0x228;
    // A 6.1 server shares 0x228 with a 6.0 server.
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
    // A failed query counts as an unknown system.
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return 0xFFFFFFFF;
    return reportedVersionCode(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId,
                               info.wProductType);
}

uint32_t ntVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build)
{
    // Looked up once, on the first call; a system without it gives MissingArgument, and
    // osVersionCode then falls back to GetVersionExW.
    static const auto getNumbers = systemlib::ntdll.function<RtlGetNtVersionNumbersFn>("RtlGetNtVersionNumbers");
    if (!getNumbers) return rc::MissingArgument;
    DWORD ma = 0;
    DWORD mi = 0;
    DWORD bu = 0;
    getNumbers(&ma, &mi, &bu);
    if (major) *major = ma;
    if (minor) *minor = mi;
    // Only the low 16 bits of the build number are kept.
    if (build) *build = bu & 0xFFFF;
    return rc::Ok;
}

} // namespace NamedObjects
