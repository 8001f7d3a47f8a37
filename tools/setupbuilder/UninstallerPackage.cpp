/*
 * Finds the files and folders of a product's PackageFiles folder that a slim uninstaller needs,
 * then either packs them or copies them to a staging folder. uninstallerPieces runs first: it
 * resolves each wanted reference one path part at a time against the folder's entries, named in
 * the package's code page. Exact spellings win over ASCII-case-insensitive ones. Each
 * UninstallerPiece keeps the path on disk and the name as the package spells it, and
 * packUninstallerPieces or stageUninstallerPieces consumes that list.
 */
#include "tools/setupbuilder/UninstallerPackage.h"

#include "services/WorkspaceFiles.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Upper-cases only ASCII letters. Bytes of other characters pass through unchanged.
std::string folded(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Both separators split the path, and empty parts are dropped: "PackageFiles\\\\a/" gives
// {"PackageFiles", "a"}.
std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The entries of a folder with their package names, in byte order of the names.
std::vector<std::pair<std::string, fs::path>> entriesOf(const fs::path& folder, unsigned codePage)
{
    std::vector<std::pair<std::string, fs::path>> entries;
    std::error_code status;
    // An iteration error ends the listing quietly and keeps the entries read so far. Entries whose
    // names cannot be spelled in the code page are left out.
    for (fs::directory_iterator it(folder, status), end; !status && it != end; it.increment(status)) {
        std::string name;
        if (convertPackageName(it->path().filename(), codePage, &name))
            entries.emplace_back(name, it->path());
    }
    // Sorting by package name gives the same order on every host, so packing and lookup do not
    // depend on the file system's listing order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The file or folder that `parts` (the first being "PackageFiles") name, and
// its path inside the package as the package spells it.
bool lookUp(const fs::path& root, const std::vector<std::string>& parts, unsigned codePage, fs::path* found,
            std::string* spelled)
{
    // The first part stands for `root` itself, in any case. With only that part, `found` is root
    // and `spelled` stays empty.
    if (parts.empty() || folded(parts[0]) != "PACKAGEFILES") return false;
    fs::path at = root;
    spelled->clear();
    for (size_t i = 1; i < parts.size(); ++i) {
        std::error_code status;
        if (!fs::is_directory(at, status)) return false;
        auto entries = entriesOf(at, codePage);
        auto match =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == parts[i]; });
        // The case-insensitive search runs only when no exact match exists, so of two names that
        // differ only in case, the exact one is taken.
        if (match == entries.end())
            match = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return folded(e.first) == folded(parts[i]); });
        if (match == entries.end()) return false;
        *spelled += (spelled->empty() ? "" : "\\") + match->first;
        at = match->second;
    }
    *found = at;
    return true;
}

bool copyTree(const fs::path& source, const std::string& inside, unsigned codePage, PackageWriter& out,
              std::string* error)
{
    std::error_code status;
    if (!fs::is_directory(source, status)) {
        Bytes content;
        if (!readFileContent(source, &content)) {
            *error = "cannot read " + source.u8string();
            return false;
        }
        out.addFile(inside, std::move(content));
        return true;
    }
    // An empty `inside` is the package root. It gets no directory entry, and its children are
    // named without a prefix.
    if (!inside.empty()) out.addDirectory(inside);
    // Walks depth-first in sorted name order, and the first unreadable file ends the whole copy.
    for (const auto& entry : entriesOf(source, codePage))
        if (!copyTree(entry.second, inside.empty() ? entry.first : inside + "\\" + entry.first, codePage, out,
                      error))
            return false;
    return true;
}

// The longest leading part of a reference that names something of the
// package: a command line's arguments and a tree copy's "\*" fall away.
bool resolve(const fs::path& root, std::string reference, unsigned codePage, fs::path* found,
             std::string* spelled)
{
    while (!reference.empty()) {
        std::string path = reference;
        // Drops a trailing tree-copy "\*" and blanks: "PackageFiles\Data\*" becomes
        // "PackageFiles\Data".
        while (!path.empty() && (path.back() == '*' || path.back() == '\\' || path.back() == ' '))
            path.pop_back();
        if (lookUp(root, split(path), codePage, found, spelled)) return true;
        size_t space = reference.find_last_of(' ');
        if (space == std::string::npos) break;
        // Cuts off the last space-separated word and tries again. "PackageFiles\Tool.exe /S" first
        // fails whole, then resolves as "PackageFiles\Tool.exe", and a name that holds a space is
        // still tried whole first.
        reference.resize(space);
    }
    return false;
}

// A name of the engine's workspace list ("\\PackageFiles\\...", ASCII) as
// the uninstall lists would reference it.
std::string narrowName(const wchar_t* name)
{
    std::string text;
    // Each wide character is narrowed by truncation, which keeps ASCII names intact.
    for (const wchar_t* c = name + (*name == L'\\' ? 1 : 0); *c; ++c) text += char(*c);
    return text;
}

} // namespace

void uninstallerPieces(const fs::path& packageFiles, const std::vector<std::string>& references,
                       unsigned codePage, std::vector<UninstallerPiece>* pieces,
                       std::vector<std::string>* missing)
{
    std::vector<std::string> wanted;
    wanted.push_back(narrowName(workspacefiles::Script));
    for (const wchar_t* logo : workspacefiles::Logos) wanted.push_back(narrowName(logo));
    // No warning for these: the checker insists on the script, and a product
    // may have no logo.
    const size_t optional = wanted.size();
    wanted.insert(wanted.end(), references.begin(), references.end());
    for (size_t i = 0; i < wanted.size(); ++i) {
        UninstallerPiece piece;
        // Results are appended to `pieces` and `missing`, which are not cleared first.
        if (resolve(packageFiles, wanted[i], codePage, &piece.source, &piece.inside))
            pieces->push_back(std::move(piece));
        else if (i >= optional)
            missing->push_back(wanted[i]);
    }
}

bool packUninstallerPieces(const std::vector<UninstallerPiece>& pieces, unsigned codePage,
                           PackageWriter* slim, std::string* error)
{
    for (const UninstallerPiece& piece : pieces)
        if (!copyTree(piece.source, piece.inside, codePage, *slim, error)) return false;
    return true;
}

bool stageUninstallerPieces(const std::vector<UninstallerPiece>& pieces, const fs::path& packageFiles,
                            const fs::path& folder, std::string* error)
{
    std::error_code status;
    fs::create_directories(folder, status);
    for (const UninstallerPiece& piece : pieces) {
        // lookUp builds each source from the PackageFiles root, so the relative path is its place
        // below that folder. The root itself maps to `folder`.
        const fs::path place = folder / piece.source.lexically_relative(packageFiles);
        if (fs::is_directory(piece.source, status)) {
            fs::create_directories(place, status);
            if (!status)
                fs::copy(piece.source, place,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing, status);
        } else {
            fs::create_directories(place.parent_path(), status);
            if (!status) fs::copy_file(piece.source, place, fs::copy_options::overwrite_existing, status);
        }
        // `status` holds the first failing step of this piece. A failed create_directories skips
        // the copy and is reported here.
        if (status) {
            *error = "cannot copy " + piece.source.u8string() + ": " + status.message();
            return false;
        }
    }
    return true;
}
