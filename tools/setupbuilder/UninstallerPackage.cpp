#include "tools/setupbuilder/UninstallerPackage.h"

namespace {

using Node = PackageWriter::Node;

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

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

// The node at `parts` below `root` ("PackageFiles" being the root itself),
// with the path as the package spells it.
const Node* lookUp(const Node& root, const std::vector<std::string>& parts, std::string* spelled)
{
    if (parts.empty() || !sameName(parts[0], "PackageFiles")) return nullptr;
    const Node* node = &root;
    spelled->clear();
    for (size_t i = 1; i < parts.size(); ++i) {
        const Node* next = nullptr;
        for (const Node& child : node->children)
            if (child.name == parts[i]) next = &child;
        for (const Node& child : node->children)
            if (!next && sameName(child.name, parts[i])) next = &child;
        if (!next) return nullptr;
        *spelled += (spelled->empty() ? "" : "\\") + next->name;
        node = next;
    }
    return node;
}

void copyTree(const Node& node, const std::string& path, PackageWriter& out)
{
    if (!node.directory) {
        out.addFile(path, node.content);
        return;
    }
    if (!path.empty()) out.addDirectory(path);
    for (const Node& child : node.children)
        copyTree(child, path.empty() ? child.name : path + "\\" + child.name, out);
}

// The longest leading part of a reference that names something of the
// package: a command line's arguments and a tree copy's "\*" fall away.
const Node* resolve(const Node& root, std::string reference, std::string* spelled)
{
    while (!reference.empty()) {
        std::string path = reference;
        while (!path.empty() && (path.back() == '*' || path.back() == '\\' || path.back() == ' '))
            path.pop_back();
        if (const Node* node = lookUp(root, split(path), spelled)) return node;
        size_t space = reference.find_last_of(' ');
        if (space == std::string::npos) break;
        reference.resize(space);
    }
    return nullptr;
}

} // namespace

PackageWriter uninstallerPackage(const PackageWriter& whole, const std::vector<std::string>& references,
                                 std::vector<std::string>* missing)
{
    PackageWriter slim;
    std::string spelled;
    if (const Node* script = lookUp(whole.root(), {"PackageFiles", "SetupScript.xml"}, &spelled))
        copyTree(*script, spelled, slim);
    for (const std::string& reference : references) {
        const Node* node = resolve(whole.root(), reference, &spelled);
        if (node)
            copyTree(*node, spelled, slim);
        else
            missing->push_back(reference);
    }
    return slim;
}
