// scriptref: writes the setup script reference from the vocabulary tables.
//   scriptref OUT.md            writes the reference
//   scriptref --check FILE.md [--sources ROOT]
//                               exit 1 (naming the first difference) when
//                               FILE.md is not the reference the tables give,
//                               or when the engine's sources under ROOT look
//                               up strings, lists or attributes the tables
//                               do not hold (or no longer look up theirs)
#include "script/ScriptVocabulary.h"
#include "script/VocabularyTexts.h"
#include "tools/scriptref/ScriptReference.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

int check(const char* path, const std::string& expected)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scriptref: cannot read %s\n", path);
        return 1;
    }
    std::string actual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (actual == expected) return 0;
    std::istringstream a(actual), e(expected);
    std::string lineA, lineE;
    int line = 1;
    for (;; ++line) {
        bool moreA = static_cast<bool>(std::getline(a, lineA));
        bool moreE = static_cast<bool>(std::getline(e, lineE));
        if (!moreA || !moreE || lineA != lineE) {
            std::fprintf(stderr,
                         "scriptref: %s differs from the tables at line %d\n  file:   %s\n  tables: %s\n"
                         "Copy the generated build/host/script-reference.md over it.\n",
                         path, line, moreA ? lineA.c_str() : "(end)", moreE ? lineE.c_str() : "(end)");
            return 1;
        }
    }
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first group of every match of `pattern` in the .cpp and .h files of
// the folders.
std::set<std::string> literalsIn(const std::filesystem::path& root,
                                 std::initializer_list<const char*> folders, const std::regex& pattern)
{
    std::set<std::string> found;
    for (const char* folder : folders) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(root / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string extension = it->path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            const std::string text = readFile(it->path());
            for (std::sregex_iterator m(text.begin(), text.end(), pattern), none; m != none; ++m)
                found.insert((*m)[1].str());
        }
    }
    return found;
}

// Names of `expected` that `found` lacks, and the other way round.
int compareNames(const char* what, const std::set<std::string>& expected, const std::set<std::string>& found)
{
    int faults = 0;
    for (const std::string& name : expected)
        if (!found.count(name)) {
            std::fprintf(stderr, "scriptref: %s %s is in the tables but the engine's sources do not use it\n",
                         what, name.c_str());
            ++faults;
        }
    for (const std::string& name : found)
        if (!expected.count(name)) {
            std::fprintf(stderr, "scriptref: the engine's sources use %s %s, which the tables lack\n", what,
                         name.c_str());
            ++faults;
        }
    return faults;
}

// The engine reads strings, lists and attributes by literal names; they
// must be the tables' names.
int checkSources(const std::filesystem::path& root)
{
    std::set<std::string> strings, lists, attributes;
    for (const StringRule& rule : kStringRules) strings.insert(rule.key);
    for (const ListRule& rule : kListRules) lists.insert(rule.name);
    for (const KindRule& kind : kKindRules)
        for (const AttributeRule& attribute : kind.attributes)
            if (attribute.name) attributes.insert(attribute.name);

    int faults = compareNames("string", strings,
                              literalsIn(root, {"app", "ui", "actions"}, std::regex("\"(IDS_[A-Z0-9_]+)\"")));
    std::set<std::string> listLiterals;
    for (const std::string& literal : literalsIn(root, {"app"}, std::regex("\"([A-Za-z ]+)\"")))
        if (lists.count(literal)) listLiterals.insert(literal);
    faults += compareNames("action list", lists, listLiterals);
    faults += compareNames(
        "attribute", attributes,
        literalsIn(root, {"actions", "script"},
                   std::regex("(?:readRequired|readOptionalNotEmpty|readOptional|attributeBool|attributeInt|"
                              "attributeRaw)\\(\"([A-Za-z0-9_]+)\"")));
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A word without its text would leave a hole in the reference.
    std::string gaps = vocabularyTextGaps();
    if (!gaps.empty()) {
        std::fprintf(stderr, "scriptref: the vocabulary and its texts differ:\n%s", gaps.c_str());
        return 1;
    }
    std::string text = renderScriptReference();
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--check") == 0) {
        int result = check(argv[2], text);
        if (argc == 5 && std::strcmp(argv[3], "--sources") == 0)
            result |= checkSources(argv[4]);
        else if (argc == 5) {
            std::fputs("usage: scriptref OUT.md | scriptref --check FILE.md [--sources ROOT]\n", stderr);
            return 2;
        }
        return result;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: scriptref OUT.md | scriptref --check FILE.md [--sources ROOT]\n", stderr);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "scriptref: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
