// A whole setup script from arbitrary bytes, as the controller takes it:
// load (XML parse, declaration, harvest), the built-in macros, expansion and
// the re-parse, the product strings, and the element wrappers of every list
// with their attributes and texts.
#include "fuzz/FuzzCheck.h"
#include "platform/ResultCodes.h"
#include "platform/TextValue.h"
#include "script/ScriptElement.h"
#include "script/SetupScript.h"
#include "script/XmlNesting.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

void walk(ScriptElement* element, uint32_t depth)
{
    FUZZ_CHECK(depth < 1000);
    TextValue text;
    element->attribute("name", text);
    element->attribute("Src", text);
    element->attributeInt("Pid", 0);
    element->attributeBool("os64", false);
    element->localizedText(text);
    for (ScriptElement* child = element->first(); child; child = element->next()) {
        FUZZ_CHECK(child->parent() == element);
        walk(child, depth + 1);
    }
}

// Deepest element nesting of a (possibly partial) document, without recursion.
uint32_t elementDepth(const TiXmlNode* root)
{
    uint32_t deepest = 0;
    std::vector<std::pair<const TiXmlNode*, uint32_t>> pending{{root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest) deepest = depth;
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            if (child->ToElement()) pending.push_back({child, depth + 1});
    }
    return deepest;
}

// The nesting scan must never see less depth than the parser builds: the
// bound before parsing relies on it.
void checkNestingScan(const unsigned char* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(strlen(text.c_str()));
    uint32_t deepest = 0;
    if (scanXmlNesting(text.c_str(), UINT32_MAX, &deepest) == XmlScan::HiddenMarkup) return;
    if (deepest > 2000) return; // the parser itself might not survive it here
    text.append(8, '\0');       // room for a cut-off sequence, as the loader gives
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    FUZZ_CHECK(elementDepth(&document) <= deepest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 20) return 0;
    checkNestingScan(data, size);
    SetupScript script;
    if (script.loadBytes(data, uint32_t(size)) != rc::Ok) return 0;
    script.setBuiltinMacros(L"C:\\Users\\User\\AppData\\Local\\Temp\\OrviktaPackage_0000ABCD\\");
    if (script.expand() != rc::Ok) return 0;
    for (const char* key : {"ProductCode", "ProductName", "Publisher", "Version", "InstallDir", "srcroot"}) {
        TextValue value;
        script.getString(key, value);
    }
    for (const char* list : {static_cast<const char*>(nullptr), "Action", "ActionDescString"}) {
        std::unique_ptr<ScriptElement> root(script.findList(list, nullptr));
        if (root) walk(root.get(), 0);
    }
    return 0;
}
