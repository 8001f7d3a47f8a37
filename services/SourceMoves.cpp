#include "services/SourceMoves.h"

#include "platform/Handles.h"
#include "services/FileSystem.h"
#include "services/WorkspaceFiles.h"

#include <windows.h>
#include <aclapi.h>
#include <vector>

namespace {

// Written by the controller before a list runs, read by the worker thread
// that runs it. Never destroyed: the controller's own destruction at exit,
// which comes after that of any static made later, still clears them.
std::wstring& workspaceRoot()
{
    static std::wstring& root = *new std::wstring();
    return root;
}

std::vector<std::wstring>& keptFiles()
{
    static std::vector<std::wstring>& kept = *new std::vector<std::wstring>();
    return kept;
}

// `path` when it begins with `root` (both comparable), the rest after it.
bool below(const std::wstring& path, const std::wstring& root, std::wstring* rest)
{
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
    *rest = path.substr(root.size());
    return true;
}

uint32_t lastError()
{
    return GetLastError();
}

// A copy inherits its DACL from the folder it is made in: an empty DACL that
// is not protected leaves exactly the inherited entries.
uint32_t inheritSecurity(const wchar_t* path)
{
    ACL empty;
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return lastError();
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(path), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, &empty, nullptr);
}

// A copy is a new file: created, and last read, now. Its last write time is
// the source's, which the move kept.
uint32_t createdNow(const wchar_t* path)
{
    UniqueFile file(CreateFileW(path, FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return lastError();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return SetFileTime(file.get(), &now, &now, nullptr) ? 0 : lastError();
}

} // namespace

void setPrivateWorkspace(const wchar_t* root)
{
    workspaceRoot() = root && *root ? comparablePath(root) : std::wstring();
    if (!workspaceRoot().empty() && workspaceRoot().back() != L'\\') workspaceRoot() += L'\\';
    keptFiles().clear();
    if (workspaceRoot().empty()) return;
    keptFiles().push_back(comparablePath((std::wstring(root) + workspacefiles::Script).c_str()));
    for (const wchar_t* logo : workspacefiles::Logos)
        keptFiles().push_back(comparablePath((std::wstring(root) + logo).c_str()));
}

const wchar_t* privateWorkspace()
{
    return workspaceRoot().c_str();
}

void keepInWorkspace(const wchar_t* file)
{
    if (file && *file) keptFiles().push_back(comparablePath(file));
}

std::wstring comparablePath(const wchar_t* path)
{
    std::wstring text;
    for (const wchar_t* p = path ? path : L""; *p; ++p) {
        wchar_t c = *p == L'/' ? L'\\' : *p;
        if (c == L'\\' && !text.empty() && text.back() == L'\\') continue;
        text += c;
    }
    if (!text.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), int(text.size()), &text[0],
                      int(text.size()), nullptr, nullptr, 0);
    return text;
}

bool movableWorkspaceFile(const wchar_t* file, std::wstring* rest)
{
    const std::wstring path = comparablePath(file);
    if (!below(path, workspaceRoot(), rest)) return false;
    for (const std::wstring& kept : keptFiles())
        if (path == kept) return false;
    return true;
}

uint32_t MoveFileAsCopy(const wchar_t* source, const wchar_t* target)
{
    const DWORD attributes = GetFileAttributesW(source);
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, and the
    // file is copied as it always was.
    if (attributes == INVALID_FILE_ATTRIBUTES || !MoveFileExW(source, target, 0))
        return CopyFileW(source, target, FALSE) ? 0 : lastError();
    uint32_t result = inheritSecurity(target);
    if (result == 0) result = createdNow(target);
    // Last: where the system derives read-only from the security (Wine), the
    // new DACL changed it.
    if (result == 0 && !SetFileAttributesW(target, attributes)) result = lastError();
    if (result == 0) return 0;
    // Never leave a file with the workspace's security in the product: put it
    // back and copy it after all.
    if (!MoveFileExW(target, source, 0)) return result;
    return CopyFileW(source, target, FALSE) ? 0 : lastError();
}

bool MoveTreeAsCopy(const wchar_t* source, const wchar_t* target, const SourceMoveChoice& moves)
{
    std::wstring from = source ? source : L"";
    std::wstring to = target ? target : L"";
    while (!from.empty() && from.back() == L'\\') from.pop_back();
    while (!to.empty() && to.back() == L'\\') to.pop_back();
    if (from.empty() || to.empty() || GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !moves.mayMove(from.c_str()))
        return false;
    struct EveryEntryMoves : TreeVisitor {
        explicit EveryEntryMoves(const SourceMoveChoice& moves) : moves(moves) {}
        // A link inside would move as a link, where the copy follows it.
        bool visit(const std::wstring& path, uint32_t attributes, uint64_t) override
        {
            return !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && moves.mayMove(path.c_str());
        }
        const SourceMoveChoice& moves;
    } check(moves);
    if (!WalkDirectoryTree(from.c_str(), check)) return false;
    if (CreateParentDirectories(to.c_str()) != 0 || !MoveFileExW(from.c_str(), to.c_str(), 0)) return false;
    // Plain, as the folder a copy makes: unpacking made it so, and where the
    // system derives read-only from the security (Wine), the new DACL may not.
    if (inheritSecurity(to.c_str()) == 0 && SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL)) return true;
    // Never leave the workspace's security in the product.
    MoveFileExW(to.c_str(), from.c_str(), 0);
    return false;
}
