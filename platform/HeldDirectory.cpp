/*
 * Creates or opens a directory and keeps a handle on it that does not share deletion.
 * createHeldDirectory uses NtCreateFile with FILE_CREATE, so creating and opening happen in one
 * step. When the ntdll functions or the path conversion are missing, it falls back to
 * CreateDirectoryW followed by openHeldDirectory. openHeldDirectory opens without following
 * reparse points and checks both the name and the handle.
 */
#include "platform/HeldDirectory.h"
#include "platform/SystemLibrary.h"

#include <winternl.h>
#include <cwchar>
#include <string>

namespace {

// The access covers listing, attributes and reading security only. Sharing leaves out
// FILE_SHARE_DELETE, so while the handle is held no one else can open the directory for deletion
// or renaming.
constexpr DWORD kHeldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
constexpr DWORD kHeldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kSynchronousIo = 0x00000020;   // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kForBackupIntent = 0x00004000; // FILE_OPEN_FOR_BACKUP_INTENT

using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                    PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using DosPathToNtPathFn = BOOLEAN(NTAPI*)(PCWSTR, PUNICODE_STRING, PCWSTR*, PVOID);
using FreeUnicodeStringFn = VOID(NTAPI*)(PUNICODE_STRING);
using StatusToErrorFn = ULONG(NTAPI*)(LONG);

template <class Fn> Fn ntdllFunction(const char* name)
{
    return systemlib::ntdll.function<Fn>(name);
}

bool isPlainDirectory(HANDLE directory)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(directory, &info)) return false;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The native path of a Win32 path, freed with the object.
class NativePath {
public:
    explicit NativePath(const wchar_t* path)
    {
        auto convert = ntdllFunction<DosPathToNtPathFn>("RtlDosPathNameToNtPathName_U");
        free_ = ntdllFunction<FreeUnicodeStringFn>("RtlFreeUnicodeString");
        converted_ = convert && free_ && convert(path, &name_, nullptr, nullptr);
    }
    ~NativePath()
    {
        if (converted_) free_(&name_);
    }
    NativePath(const NativePath&) = delete;
    NativePath& operator=(const NativePath&) = delete;
    UNICODE_STRING* get() { return converted_ ? &name_ : nullptr; }

private:
    UNICODE_STRING name_ = {};
    FreeUnicodeStringFn free_ = nullptr;
    bool converted_ = false;
};

} // namespace

UniqueFile createHeldDirectory(const wchar_t* path, SECURITY_ATTRIBUTES* attributes)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UniqueFile();
    }
    // The native call takes the name without a closing separator.
    std::wstring name(path);
    while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();

    auto create = ntdllFunction<NtCreateFileFn>("NtCreateFile");
    auto toError = ntdllFunction<StatusToErrorFn>("RtlNtStatusToDosError");
    NativePath native(name.c_str());
    if (!create || !toError || !native.get()) {
        // No native interface: create, then open and make sure of what opened.
        if (!CreateDirectoryW(name.c_str(), attributes)) return UniqueFile();
        return openHeldDirectory(name.c_str());
    }
    OBJECT_ATTRIBUTES object;
    // The security descriptor from attributes goes into the object attributes, so the new
    // directory has its DACL from the moment it is created.
    InitializeObjectAttributes(&object, native.get(), OBJ_CASE_INSENSITIVE, nullptr,
                               attributes ? attributes->lpSecurityDescriptor : nullptr);
    IO_STATUS_BLOCK status = {};
    HANDLE handle = nullptr;
    const LONG result =
        create(&handle, kHeldAccess, &object, &status, nullptr, FILE_ATTRIBUTE_NORMAL, kHeldSharing,
               FILE_CREATE, FILE_DIRECTORY_FILE | kSynchronousIo | kForBackupIntent, nullptr, 0);
    if (result < 0) {
        // Negative NTSTATUS values are errors. They are converted so callers read a Win32 code;
        // for example, an existing name gives ERROR_ALREADY_EXISTS.
        SetLastError(toError(result));
        return UniqueFile();
    }
    return UniqueFile(handle);
}

UniqueFile openHeldDirectory(const wchar_t* path)
{
    if (!path || !*path) return UniqueFile();
    UniqueFile held(CreateFileW(path, kHeldAccess, kHeldSharing, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The name is asked as well: with the handle open it can no longer be
    // swapped, and Wine reports a symbolic link only there.
    const DWORD attributes = GetFileAttributesW(path);
    const bool plainName = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (held && (!plainName || !isPlainDirectory(held.get()))) held.reset();
    return held;
}
