// One write per byte: File actions move the workspace's files that nothing
// reads afterwards, and the moved file ends as a copy would.
#include "ActionTestSupport.h"
#include "FileTestSupport.h"
#include "package/Workspace.h"
#include "services/FileSystem.h"
#include "services/SourceMoves.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

using namespace actiontest;
using namespace filetest;

namespace {

// The run's workspace for the length of a test.
struct WorkspaceNamed {
    explicit WorkspaceNamed(const std::wstring& root) { setPrivateWorkspace((root + L"\\").c_str()); }
    ~WorkspaceNamed() { setPrivateWorkspace(nullptr); }
};

// Runs the File action that `marker` finds among the actions of a script
// whose lists are `lists`, as a list run would.
uint32_t runMarkedAction(const std::string& lists, const std::string& marker)
{
    ElementTree tree("<Config>" + lists + "</Config>");
    if (!tree.root) return 0xFFFFFFFFu;
    for (ScriptElement* list = tree.root->first(); list; list = tree.root->next()) {
        for (ScriptElement* action = list->first(); action; action = list->next()) {
            const char* id = action->attributeRaw("Id", "");
            if (marker != id) continue;
            std::unique_ptr<ScriptAction> made(builtinFactory().create(action));
            return made ? made->execute(nullptr) : 0xFFFFFFFFu;
        }
    }
    return 0xFFFFFFFFu;
}

std::string list(const char* name, const std::string& actions)
{
    return std::string("<Action name='") + name + "'>" + actions + "</Action>";
}

// The DACL in SDDL form.
std::wstring daclOf(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"<unreadable>";
    wchar_t* text = nullptr;
    std::wstring result = L"<unconvertible>";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

WIN32_FILE_ATTRIBUTE_DATA factsOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data;
}

uint64_t ticks(const FILETIME& time)
{
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

TEST(FileMoves, WorkspaceFilesNothingReadsLaterMoveTheRestIsCopied)
{
    // In the script parts, $WS stands for the workspace and $OUT for the scratch folder.
    struct {
        const char* label;
        const char* source; // below the workspace, or "outside"
        const char* before; // actions of the list before the File action
        const char* after;  // and after it
        const char* finish; // the actions of another list
        bool moved;
    } cases[] = {
        {"nothing reads it later", "pkg\\a.txt", "", "", "", true},
        {"a later action starts it with arguments, spelled in capitals", "pkg\\a.txt", "",
         "<Run CmdLine='&quot;$WS\\PKG\\A.TXT&quot; /quiet'/>", "", false},
        {"a later tree copy takes its folder", "pkg\\a.txt", "",
         "<File Src='$WS\\pkg\\*' Dest='$OUT\\t\\*'/>", "", false},
        {"another list names it", "pkg\\a.txt", "", "", "<Run CmdLine='$WS\\pkg\\a.txt'/>", false},
        {"only an earlier action named it", "pkg\\a.txt", "<Run CmdLine='$WS\\pkg\\a.txt'/>", "", "", true},
        {"a later action names a folder that only begins alike", "pkg\\a.txt", "",
         "<Run CmdLine='$WS\\pkgx\\b.exe'/>", "", true},
        {"a later action names the workspace itself", "pkg\\a.txt", "", "<Run WorkDir='$WS\\'/>", "", false},
        {"the wizard's logo", "PackageFiles\\Logo.png", "", "", "", false},
        {"a file outside the workspace", "outside", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir(L"moves");
        const std::wstring ws = dir / L"ws";
        CreateDirectoryW(ws.c_str(), nullptr);
        CreateDirectoryW((ws + L"\\pkg").c_str(), nullptr);
        CreateDirectoryW((ws + L"\\PackageFiles").c_str(), nullptr);
        const std::wstring source = std::string(c.source) == "outside"
                                        ? dir / L"a.txt"
                                        : ws + L"\\" + TextValue(c.source, 65001).wide();
        writeFile(source, "payload");
        const std::wstring target = dir / L"out\\a.txt";
        WorkspaceNamed named(ws);

        auto fill = [&](std::string text) {
            for (auto [key, value] : {std::pair<std::string, std::wstring>{"$WS", ws}, {"$OUT", dir.path()}})
                for (size_t at; (at = text.find(key)) != std::string::npos;)
                    text.replace(at, key.size(), xmlPath(value));
            return text;
        };
        const std::string file = "<File Id='it'" + attr("Src", source) + attr("Dest", target) + "/>";
        const std::string script =
            list("Insall", fill(c.before) + file + fill(c.after)) + list("Install Finish", fill(c.finish));
        EXPECT_EQ(0u, runMarkedAction(script, "it"));
        EXPECT_EQ("payload", readFile(target));
        EXPECT_EQ(!c.moved, exists(source)) << (c.moved ? "not moved" : "moved");
    }
}

TEST(FileMoves, TreeCopyMovesFileByFile)
{
    ScratchDir dir(L"movetree");
    const std::wstring ws = dir / L"ws";
    CreateDirectoryW(ws.c_str(), nullptr);
    CreateDirectoryW((ws + L"\\tree").c_str(), nullptr);
    CreateDirectoryW((ws + L"\\tree\\sub").c_str(), nullptr);
    writeFile(ws + L"\\tree\\kept.cfg", "kept");
    writeFile(ws + L"\\tree\\sub\\moved.dll", "moved");
    WorkspaceNamed named(ws);

    const std::string script =
        list("Insall", "<File Id='it'" + attr("Src", ws + L"\\tree\\*") + attr("Dest", dir / L"out\\*") +
                           "/>" + "<ImportReg" + attr("Src", ws + L"\\tree\\kept.cfg") + "/>");
    EXPECT_EQ(0u, runMarkedAction(script, "it"));
    EXPECT_EQ("kept", readFile(dir / L"out\\kept.cfg"));
    EXPECT_EQ("moved", readFile(dir / L"out\\sub\\moved.dll"));
    EXPECT_TRUE(exists(ws + L"\\tree\\kept.cfg")) << "read later: copied";
    EXPECT_FALSE(exists(ws + L"\\tree\\sub\\moved.dll")) << "read by no one: moved";
}

// Into a folder that does not exist yet, a tree nothing reads later moves in
// one rename; into an existing folder it still moves file by file, and what
// the folder held stays.
TEST(FileMoves, TreeIntoANewFolderMovesWhole)
{
    for (bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists ? "the folder exists" : "a new folder");
        ScratchDir dir(L"movewhole");
        const std::wstring ws = dir / L"ws";
        const std::wstring tree = ws + L"\\tree";
        CreateDirectoryW(ws.c_str(), nullptr);
        for (const wchar_t* sub : {L"", L"\\sub", L"\\sub\\deep", L"\\empty"})
            CreateDirectoryW((tree + sub).c_str(), nullptr);
        writeFile(tree + L"\\app.exe", "app");
        writeFile(tree + L"\\sub\\deep\\lib.dll", "lib");
        SetFileAttributesW((tree + L"\\sub\\deep\\lib.dll").c_str(), FILE_ATTRIBUTE_READONLY);
        const std::wstring out = dir / L"Product\\App";
        if (targetExists) {
            CreateDirectoryW((dir / L"Product").c_str(), nullptr);
            CreateDirectoryW(out.c_str(), nullptr);
            writeFile(out + L"\\settings.ini", "user's");
        }
        WorkspaceNamed named(ws);

        const std::string script = list("Insall", "<File Id='it'" + attr("Src", tree + L"\\*") +
                                                      attr("Dest", out + L"\\*") + "/>");
        EXPECT_EQ(0u, runMarkedAction(script, "it"));
        EXPECT_EQ("app", readFile(out + L"\\app.exe"));
        EXPECT_EQ("lib", readFile(out + L"\\sub\\deep\\lib.dll"));
        EXPECT_TRUE(IsDirectory((out + L"\\empty").c_str()));
        EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY),
                  GetFileAttributesW((out + L"\\sub\\deep\\lib.dll").c_str()) & ~FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_FALSE(exists(tree + L"\\app.exe"));
        EXPECT_EQ(!targetExists, !exists(tree)) << "the tree moved whole, leaving no folder behind";
        if (targetExists) {
            EXPECT_EQ("user's", readFile(out + L"\\settings.ini"));
        }
        // The moved folder and what it holds take the security that the new
        // parent hands down, as a folder made there does. (Wine reads every
        // DACL as mode bits; on Windows the workspace's stays behind.)
        const std::wstring made = dir / L"Product\\Made";
        CreateDirectoryW(made.c_str(), nullptr);
        EXPECT_EQ(daclOf(made), daclOf(out));
        SetFileAttributesW((out + L"\\sub\\deep\\lib.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Two twins in a real workspace (protected DACL for an elevated run): one
// copied by CopyFileW, the other moved by the File action, into the same
// folder. The moved one must be indistinguishable from the copy.
TEST(FileMoves, MovedFileEndsAsACopyWould)
{
    wchar_t workspace[MAX_PATH] = {};
    UniqueFile hold;
    ASSERT_TRUE(createWorkspace(workspace, MAX_PATH, &hold));
    const std::wstring ws(workspace, wcslen(workspace) - 1); // without the final backslash
    ScratchDir dir(L"moveascopy");
    const std::wstring out = dir / L"out";
    CreateDirectoryW(out.c_str(), nullptr);

    const std::wstring moved = ws + L"\\moved.dll";
    const std::wstring twin = ws + L"\\twin.dll";
    for (const std::wstring& path : {moved, twin}) {
        writeFile(path, std::string(70000, 'x') + "end");
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        UniqueFile file(
            CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        FILETIME written = {0x12345600, 0x01D00000}; // 2014: long before the run
        SetFileTime(file.get(), &written, &written, &written);
    }
    const std::wstring copy = out + L"\\copy.dll";
    const std::wstring target = out + L"\\moved.dll";
    ASSERT_TRUE(CopyFileW(twin.c_str(), copy.c_str(), FALSE));
    {
        WorkspaceNamed named(ws);
        ASSERT_EQ(0u, runAction("<File" + attr("Src", moved) + attr("Dest", target) + "/>"));
    }
    EXPECT_FALSE(exists(moved));
    EXPECT_EQ(readFile(copy), readFile(target));

    const WIN32_FILE_ATTRIBUTE_DATA c = factsOf(copy), m = factsOf(target);
    EXPECT_EQ(c.dwFileAttributes, m.dwFileAttributes);
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, m.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(ticks(c.ftLastWriteTime), ticks(m.ftLastWriteTime));
    // Windows creates a copy now and keeps its last write time, and the move
    // sets the creation time to now alike. Wine reports the last write time
    // as every file's creation time, so that part shows only on Windows.

    // The moved file takes the security its new folder hands down, as the copy
    // did. On Windows the workspace's protected DACL (SYSTEM and
    // Administrators only) differs from the folder's and stays behind; Wine
    // shows every DACL as the Unix mode bits, so here both read alike.
    EXPECT_EQ(daclOf(copy), daclOf(target));

    hold.reset();
    SetFileAttributesW(twin.c_str(), FILE_ATTRIBUTE_NORMAL);
    removeTree(ws);
}
