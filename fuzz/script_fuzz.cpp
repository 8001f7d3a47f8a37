// A whole setup script from arbitrary bytes, as the controller takes it:
// load (XML parse, declaration, harvest), the built-in macros, expansion and
// the re-parse, the product strings, and the element wrappers of every list
// with their attributes and texts.
#include "fuzz/FuzzCheck.h"
#include "platform/ResultCodes.h"
#include "platform/TextValue.h"
#include "script/ScriptElement.h"
#include "script/SetupScript.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 20) return 0;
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
