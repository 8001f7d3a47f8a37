#include "tools/setupbuilder/ScriptFacts.h"

#include "platform/TextValue.h"
#include "script/ScriptElement.h"
#include "script/ScriptVocabulary.h"
#include "script/SetupScript.h"
#include "tools/scriptcheck/CheckFinding.h"
#include "tools/scriptcheck/MacroScan.h"
#include "tools/scriptcheck/StandInScript.h"

#include <tinyxml.h>

#include <memory>

const char kBuiltUninstallerPath[] = "PackageFiles\\Uninstall.exe";

namespace {

// These lists are scanned for package references; a list whose name starts with "Uninstall" also
// feeds uninstallReferences.
const char* const kLists[] = {"Insall", "Install Finish", "Uninstall", "Uninstall Finish"};

// Folds ASCII letters only and keeps the length, so an index found in folded text points at the
// same place in the original.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string standInRoot()
{
    for (const StandInMacro& macro : kStandInMacros)
        if (std::string(macro.name) == "srcroot") return macro.value;
    return std::string();
}

// Each place in `value` where the package root begins: the text after it up
// to a quote or the end.
void collectReferences(const std::string& value, std::vector<std::string>* out)
{
    // Computed once, on the first call. Matching ignores case, but each result is cut from the
    // unfolded value, so it keeps its case. For example, ROOT + `PackageFiles\a.exe" "` + ROOT +
    // `PackageFiles\b.cab` yields `PackageFiles\a.exe` and `PackageFiles\b.cab`.
    static const std::string root = upper(standInRoot());
    std::string folded = upper(value);
    for (size_t at = folded.find(root); at != std::string::npos; at = folded.find(root, at + 1)) {
        size_t start = at + root.size();
        size_t end = value.find('"', start);
        out->push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
}

// Gives an empty string when the engine reports a nonzero status for the variable.
std::string variable(const SetupScript& script, const char* name)
{
    TextValue value;
    if (script.getString(name, value) != 0) return std::string();
    return TextValue(value.wide()).coded();
}

} // namespace

uint32_t readScriptFacts(const std::string& text, ScriptFacts* facts, std::string* error)
{
    *facts = ScriptFacts();
    SetupScript script;
    script.setLanguageIndex(1);
    uint32_t step = 0;
    // The same substituted text is also parsed raw below, so both views see identical content.
    std::string withStandIns = withStandInMacros(text.data(), text.size());
    uint32_t code = loadAndExpand(script, withStandIns, &step);
    // On failure, facts stay as freshly reset and the engine's code is returned.
    if (code != 0) {
        *error = "the engine cannot read the script (code " + hexCode(code) + ")";
        return code;
    }
    facts->productCode = variable(script, "ProductCode");
    facts->productName = variable(script, "ProductName");
    facts->version = variable(script, "Version");
    facts->publisher = variable(script, "Publisher");
    facts->copyright = variable(script, "Copyright");
    for (const ListRule& rule : kListRules) {
        std::unique_ptr<ScriptElement> tree(script.findList("Action", rule.name));
        if (tree) facts->lists.push_back(rule.name);
    }

    // The attribute names come from the raw document; the values from the
    // engine's expanded view of the same list.
    TiXmlDocument raw;
    raw.Parse(withStandIns.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    const TiXmlElement* config = raw.FirstChildElement("Config");
    std::string uninstaller = upper(kBuiltUninstallerPath);
    for (const char* list : kLists) {
        const TiXmlElement* rawList = nullptr;
        for (const TiXmlElement* e = config ? config->FirstChildElement("Action") : nullptr; e && !rawList;
             e = e->NextSiblingElement("Action"))
            if (e->Attribute("name") && std::string(e->Attribute("name")) == list) rawList = e;
        std::unique_ptr<ScriptElement> tree(script.findList("Action", list));
        if (!rawList || !tree) continue;
        // Compares only the first nine characters, so both "Uninstall" and "Uninstall Finish"
        // count.
        bool uninstalling = std::string(list).compare(0, 9, "Uninstall") == 0;
        ScriptElement* view = tree->first();
        // Raw children and the engine's view advance together and stop when either runs out,
        // pairing the n-th raw element with the n-th expanded one.
        for (const TiXmlElement* element = rawList->FirstChildElement(); element && view;
             element = element->NextSiblingElement(), view = tree->next()) {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                TextValue value;
                if (view->attribute(a->Name(), value) != 0) continue;
                std::vector<std::string> references;
                collectReferences(TextValue(value.wide()).coded(), &references);
                for (const std::string& reference : references) {
                    std::string folded = upper(reference);
                    // The uninstaller path must be followed by the end or a space:
                    // `PackageFiles\Uninstall.exe /S` counts, `PackageFiles\Uninstall.exe.bak`
                    // does not.
                    if (folded.compare(0, uninstaller.size(), uninstaller) == 0 &&
                        (folded.size() == uninstaller.size() || folded[uninstaller.size()] == ' '))
                        facts->takesBuiltUninstaller = true;
                    if (uninstalling) facts->uninstallReferences.push_back(reference);
                }
            }
        }
    }
    return 0;
}
