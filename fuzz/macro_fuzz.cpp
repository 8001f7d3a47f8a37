// Macro expansion on arbitrary variables and text. The input is lines: up
// to a line "--", each "name=value" defines a variable (in table order);
// the rest is the text to expand. A successful expansion leaves no
// reference, and an escaped value holds no markup character.
#include "fuzz/FuzzCheck.h"
#include "platform/ResultCodes.h"
#include "script/MacroExpansion.h"
#include "script/VariableTable.h"
#include "script/XmlDocument.h"

#include <tinyxml.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 20) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    TiXmlDocument* created = nullptr;
    FUZZ_CHECK(xmlCreateTable(0, &created) == rc::Ok);
    std::unique_ptr<TiXmlDocument> table(created);

    size_t pos = 0;
    bool inText = false;
    while (pos < input.size() && !inText) {
        size_t end = input.find('\n', pos);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(pos, end - pos);
        pos = end + 1;
        if (line == "--") {
            inText = true;
            break;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // Names the XML layer could not hold as element names are not variables.
        if (name.find_first_of(std::string("<>&\"' /=\t\r\0", 11)) != std::string::npos) continue;
        storeVariable(table.get(), name.c_str(), value.c_str(), StoreMode::Set);
    }
    const std::string text = inText && pos <= input.size() ? input.substr(pos) : input;
    const uint32_t length = uint32_t(strnlen(text.c_str(), text.size()));

    std::unique_ptr<char[]> expanded;
    const uint32_t result = expandMacroText(text.c_str(), length, table.get(), expanded);
    if (result == rc::Ok) {
        FUZZ_CHECK(expanded != nullptr);
        FUZZ_CHECK(strstr(expanded.get(), "$(") == nullptr);
        FUZZ_CHECK(strlen(expanded.get()) < 2 * size_t(length) + 1);
    } else {
        FUZZ_CHECK(result == rc::MalformedData || result == rc::BufferTooSmall || result == rc::OutOfMemory);
    }

    char* escaped = xmlEscape(text.c_str());
    FUZZ_CHECK(escaped != nullptr);
    FUZZ_CHECK(strpbrk(escaped, "<>\"'") == nullptr);
    free(escaped);
    return 0;
}
