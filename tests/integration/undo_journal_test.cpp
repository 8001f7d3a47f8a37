// The undo journal: what the file and registry services change while it
// records comes back as it was, backups are renames, and a journal cut short
// by a kill is undone up to its last whole record.
#include "FileTestSupport.h"
#include "actions/RegistryActions.h"
#include "platform/Handles.h"
#include "services/ChangeRecorder.h"
#include "services/FileSystem.h"
#include "services/Registry.h"
#include "services/RegistrySnapshot.h"
#include "services/UndoJournal.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// The journal records while it lives.
class Recording {
public:
    // Opens the journal in the folder and makes it the active recorder, so the file and registry
    // services report their changes to it for as long as this object lives.
    explicit Recording(const std::wstring& folder)
    {
        CreateDirectoryW(folder.c_str(), nullptr);
        EXPECT_EQ(0u, journal_.open(folder.c_str()));
        setActiveChangeRecorder(&journal_);
    }
    ~Recording() { stop(); }
    void stop()
    {
        // The recorder is cleared before the journal closes, so no service writes to a closed
        // journal.
        setActiveChangeRecorder(nullptr);
        journal_.close();
    }
    UndoJournal& journal() { return journal_; }

private:
    UndoJournal journal_;
};

// The file index identifies a file across renames. An equal index before and after shows the file
// was moved, not copied. FILE_FLAG_BACKUP_SEMANTICS lets folders be opened too, and 0 means the
// path could not be read.
uint64_t fileIndex(const std::wstring& path)
{
    UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return 0;
    return uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

constexpr wchar_t kTestKey[] = L"Software\\OrviktaTests\\UndoJournal";

// A serialised snapshot of the whole subtree, compared byte for byte before and after.
std::vector<uint8_t> registryState(const wchar_t* subkey)
{
    RecordWriter out;
    EXPECT_EQ(0u, saveRegistryTreeState(HKEY_CURRENT_USER, subkey, 0, out));
    return out.data();
}

void setValue(const std::wstring& subkey, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    ASSERT_EQ(0u, WriteRegValue(HKEY_CURRENT_USER, subkey.c_str(), name, type, data, size, 0));
}

} // namespace

TEST(UndoJournal, FilesAndFoldersComeBackAsTheyWere)
{
    ScratchDir dir(L"undofiles");
    const std::wstring source = dir / L"source.txt";
    const std::wstring kept = dir / L"kept.txt";
    const std::wstring deleted = dir / L"deleted.txt";
    const std::wstring folder = dir / L"folder";
    writeFile(source, "new content");
    writeFile(kept, "old content");
    writeFile(deleted, "deleted content");
    CreateDirectoryW(folder.c_str(), nullptr);
    writeFile(folder + L"\\inside.txt", "inside");
    // Taken before recording starts, to prove later that rollback renames the same file and folder
    // back.
    const uint64_t keptIndex = fileIndex(kept);
    const uint64_t folderIndex = fileIndex(folder);

    Recording recording(dir / L"journal");
    ASSERT_EQ(0u, CopyFileReplacing(source.c_str(), kept.c_str(), 0));
    EXPECT_EQ("new content", readFile(kept));
    // The old file was renamed into the journal's folder, not copied.
    EXPECT_EQ(keptIndex, fileIndex(dir / L"journal\\backup1"));
    // Both made and deeper are new, so rollback must remove the chain up to made.
    ASSERT_EQ(0u, CreateDirectoryChain((dir / L"made\\deeper").c_str()));
    ASSERT_EQ(0u, CopyFileReplacing(source.c_str(), (dir / L"made\\deeper\\new.txt").c_str(), 0));
    // moveAside stands in for a delete: the file and the folder move into the journal and come
    // back on rollback.
    ASSERT_EQ(0u, recording.journal().moveAside(deleted.c_str()));
    ASSERT_EQ(0u, recording.journal().moveAside(folder.c_str()));
    // A record whose change never happened is harmless.
    ASSERT_EQ(0u, recording.journal().willCreateFile((dir / L"never.txt").c_str()));
    // Stopped before rolling back, so the rollback's own changes are not recorded.
    recording.stop();

    const RollbackOutcome outcome = rollBackJournal((dir / L"journal").c_str());
    EXPECT_EQ(0u, outcome.failed);
    EXPECT_EQ("old content", readFile(kept));
    EXPECT_EQ(keptIndex, fileIndex(kept));
    EXPECT_EQ("deleted content", readFile(deleted));
    EXPECT_EQ(folderIndex, fileIndex(folder));
    EXPECT_EQ("inside", readFile(folder + L"\\inside.txt"));
    EXPECT_FALSE(exists(dir / L"made"));
    // The backup was renamed back to kept.txt, so nothing is left in the journal folder.
    EXPECT_FALSE(exists(dir / L"journal\\backup1"));
}

TEST(UndoJournal, AfterSuccessTheBackupsGo)
{
    ScratchDir dir(L"undodiscard");
    writeFile(dir / L"source.txt", "new");
    writeFile(dir / L"target.txt", "old");
    Recording recording(dir / L"journal");
    ASSERT_EQ(0u, CopyFileReplacing((dir / L"source.txt").c_str(), (dir / L"target.txt").c_str(), 0));
    recording.stop();
    // The backups go, but the new content stays.
    discardJournalBackups((dir / L"journal").c_str());
    EXPECT_FALSE(exists(dir / L"journal\\backup1"));
    EXPECT_EQ("new", readFile(dir / L"target.txt"));
}

TEST(UndoJournal, RegistryValuesOfAnyTypeKeysAndTreesComeBack)
{
    const std::wstring key = kTestKey;
    RegLocation whole{HKEY_CURRENT_USER, kTestKey, nullptr, 0};
    // Deletes the test key tree, which clears anything left by an earlier run.
    DeleteRegKeyTree(&whole);
    const uint64_t quad = 0x1122334455667788ull;
    // With the literal's own terminator this holds one, two and a double null: 9 wide characters,
    // so sizeof is 18 bytes, as REG_MULTI_SZ needs.
    const wchar_t multi[] = L"one\0two\0";
    const wchar_t expand[] = L"%TEMP%\\x";
    setValue(key, L"Quad", REG_QWORD, &quad, sizeof quad);
    setValue(key, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
    setValue(key + L"\\Tree\\Leaf", L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
    // 4 bytes is L"o" and its terminator.
    setValue(key + L"\\Values", L"Old", REG_SZ, L"o", 4);
    const std::vector<uint8_t> before = registryState(kTestKey);

    ScratchDir dir(L"undoregistry");
    {
        Recording recording(dir / L"journal");
        UndoJournal& journal = recording.journal();
        const uint64_t other = 5;
        // Each save comes before the change it covers. Quad goes from REG_QWORD to a 4-byte
        // REG_DWORD, so rollback must restore both type and size.
        ASSERT_EQ(0u, journal.saveRegistryValue(HKEY_CURRENT_USER, kTestKey, L"Quad", 0));
        setValue(key, L"Quad", REG_DWORD, &other, 4);
        // Added did not exist, so undoing the save must delete it.
        ASSERT_EQ(0u, journal.saveRegistryValue(HKEY_CURRENT_USER, kTestKey, L"Added", 0));
        setValue(key, L"Added", REG_BINARY, &other, 8);
        const std::wstring deep = key + L"\\New\\Level\\Deep";
        // New, Level and Deep do not exist, and the before snapshot has none of them, so rollback
        // must remove the keys it creates.
        ASSERT_EQ(0u, journal.saveRegistryValue(HKEY_CURRENT_USER, deep.c_str(), L"V", 0));
        setValue(deep, L"V", REG_SZ, L"v", 4);
        const std::wstring tree = key + L"\\Tree";
        // Saved whole before deletion, so Tree\Leaf and its REG_EXPAND_SZ value come back.
        ASSERT_EQ(0u, journal.saveRegistryTree(HKEY_CURRENT_USER, tree.c_str(), 0));
        RegLocation treeLocation{HKEY_CURRENT_USER, tree.c_str(), nullptr, 0};
        ASSERT_EQ(0u, DeleteRegKeyTree(&treeLocation));
        const std::wstring values = key + L"\\Values";
        // Rollback must put Old back to o and remove Fresh.
        ASSERT_EQ(0u, journal.saveRegistryKeyValues(HKEY_CURRENT_USER, values.c_str(), 0));
        setValue(values, L"Old", REG_SZ, L"n", 4);
        setValue(values, L"Fresh", REG_SZ, L"f", 4);
        setValue(values + L"\\Sub", L"", REG_SZ, L"s", 4);
    }
    // The block's end destroyed Recording, which stopped the journal before this comparison.
    ASSERT_NE(before, registryState(kTestKey));
    const RollbackOutcome outcome = rollBackJournal((dir / L"journal").c_str());
    EXPECT_EQ(0u, outcome.failed);
    // The values' own subkey is not the journal's business: the key-values
    // record restores values only.
    const std::wstring sub = key + L"\\Values\\Sub";
    RegLocation subLocation{HKEY_CURRENT_USER, sub.c_str(), nullptr, 0};
    EXPECT_EQ(0u, DeleteRegKeyTree(&subLocation));
    EXPECT_EQ(before, registryState(kTestKey));
    DeleteRegKeyTree(&whole);
}

TEST(UndoJournal, AJournalCutShortIsUndoneUpToItsLastWholeRecord)
{
    ScratchDir dir(L"undotorn");
    const std::wstring first = dir / L"first.txt";
    const std::wstring second = dir / L"second.txt";
    writeFile(dir / L"source.txt", "x");
    {
        Recording recording(dir / L"journal");
        ASSERT_EQ(0u, CopyFileReplacing((dir / L"source.txt").c_str(), first.c_str(), 0));
        // Two records, one per copy. Both targets are new files, so undoing a record deletes its
        // file.
        ASSERT_EQ(0u, CopyFileReplacing((dir / L"source.txt").c_str(), second.c_str(), 0));
    }
    // A kill in the middle of the second record's write: its frame is cut.
    const std::wstring journalFile = dir / L"journal\\undo.journal";
    std::string bytes = readFile(journalFile);
    // Drops the last 3 bytes, leaving the second record incomplete. Only the first is undone: one
    // step, first.txt gone, second.txt still there.
    writeFile(journalFile, bytes.substr(0, bytes.size() - 3));
    const RollbackOutcome outcome = rollBackJournal((dir / L"journal").c_str());
    EXPECT_EQ(1u, outcome.steps);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(second));
    // Damaged in the middle: nothing from there on is trusted.
    writeFile(journalFile, bytes.substr(0, 9) + "?" + bytes.substr(10));
    EXPECT_EQ(0u, rollBackJournal((dir / L"journal").c_str()).steps);
}

TEST(RegFileKeys, ReadsTheKeysOfBothFileFormats)
{
    // The quoted [x] is value data, not a key. A key line may start with spaces, [- marks a
    // deleted key with its trailing backslash dropped, and the unclosed [broken is skipped. That
    // leaves two keys.
    const std::string ansi = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n\"V\"=\"[x]\"\r\n"
                             "  [-HKEY_CURRENT_USER\\Software\\B\\]\r\n[broken\r\n";
    std::vector<RegFileKey> keys =
        RegFileKeys(reinterpret_cast<const unsigned char*>(ansi.data()), ansi.size());
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\A", keys[0].path);
    EXPECT_FALSE(keys[0].deleted);
    EXPECT_EQ(L"HKEY_CURRENT_USER\\Software\\B", keys[1].path);
    EXPECT_TRUE(keys[1].deleted);

    const std::wstring text = L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\S\\\u00e9]\r\n";
    // A UTF-16LE file: the FF FE byte-order mark, then each character low byte first, so é is E9
    // 00.
    std::vector<unsigned char> utf16 = {0xFF, 0xFE};
    for (wchar_t c : text) {
        utf16.push_back(static_cast<unsigned char>(c & 0xFF));
        utf16.push_back(static_cast<unsigned char>(c >> 8));
    }
    keys = RegFileKeys(utf16.data(), utf16.size());
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(L"HKEY_USERS\\S\\\u00e9", keys[0].path);
}
