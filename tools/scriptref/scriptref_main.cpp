// scriptref: writes the setup script reference from the vocabulary tables.
//   scriptref OUT.md            writes the reference
//   scriptref --check FILE.md   exit 1 (naming the first differing line) when
//                               FILE.md is not the reference the tables give
#include "tools/scriptref/ScriptReference.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

} // namespace

int main(int argc, char** argv)
{
    std::string text = renderScriptReference();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check(argv[2], text);
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: scriptref OUT.md | scriptref --check FILE.md\n", stderr);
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
