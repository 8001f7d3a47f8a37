#include "tools/scriptcheck/ScriptChecker.h"

#include "actions/ActionCreators.h"
#include "platform/ProductVersion.h"
#include "platform/Buffers.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "platform/TextValue.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"
#include "script/SetupScript.h"
#include "tools/scriptcheck/ActionRules.h"
#include "tools/scriptcheck/ExpansionSize.h"
#include "tools/scriptcheck/MacroScan.h"
#include "tools/scriptcheck/SourceExeCopy.h"
#include "tools/scriptcheck/StandInScript.h"

#include <tinyxml.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

const char* const kRequiredStringKeys[18] = {
    "IDS_MAIN_UI_INSTALL_TITLE",
    "IDS_MAIN_UI_UNINSTALL_TITLE",
    "IDS_WELCOME_INSTALL",
    "IDS_WELCOME_UNINSTALL",
    "IDS_BTN_INSTALL",
    "IDS_BTN_UNINSTALL",
    "IDS_BTN_CANCEL",
    "IDS_BTN_FININSH",
    "IDS_INSTANCE_EXISTED",
    "IDS_INSTAL_EQUAL_WARNING",
    "IDS_INSTAL_HIGHER_WARNING",
    "IDS_TIP_INSTALLING_PRODUCT",
    "IDS_TIP_UNINSTALLING_PRODUCT",
    "IDS_INSTALL_OK",
    "IDS_INSTALL_FAILED",
    "IDS_UNINSTALL_OK",
    "IDS_UNINSTALL_FAILED",
    "IDS_NEED_ADMIN",
};

const char* const kScriptLanguages[3] = {"zh_cn", "zh_tw", "en_us"};

namespace {

const char* const kProductVariables[] = {"ProductCode", "ProductName", "Publisher", "Version", "InstallDir"};
const char* const kListNames[] = {"Insall", "Uninstall", "Install Finish", "Uninstall Finish"};
const uint32_t kMaxConfigChildren = 128;
const size_t kMaxMacroName = 127;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool isMainList(const std::string& name)
{
    return name == "Insall" || name == "Uninstall";
}

// What one localized section (CustomString or ActionDescString) holds:
// for each key, its line and the languages that have an element.
struct LocalizedKey {
    int line = 0;
    std::set<std::string> languages;
    std::set<std::string> emptyLanguages;
};
using LocalizedTable = std::map<std::string, LocalizedKey>;

struct Variable {
    int line = 0;
    std::string value;
};

// Everything read from the raw document.
struct RawScript {
    const TiXmlElement* config = nullptr;
    std::map<std::string, Variable> variables; // last definition wins, as after expansion
    LocalizedTable strings;
    LocalizedTable templates;
    bool hasStrings = false;
    bool hasTemplates = false;
    int stringsLine = 0;
    int templatesLine = 0;
    int setupInfoLine = 0;
    std::map<std::string, const TiXmlElement*> lists; // first list of each name, as findList
};

void harvestLocalized(const TiXmlElement* section, LocalizedTable& table)
{
    for (const TiXmlElement* key = section->FirstChildElement(); key; key = key->NextSiblingElement()) {
        LocalizedKey& entry = table[key->Value()];
        if (entry.line == 0) entry.line = key->Row();
        for (const TiXmlElement* language = key->FirstChildElement(); language;
             language = language->NextSiblingElement()) {
            const char* text = language->GetText();
            entry.languages.insert(language->Value());
            if (!text || !*text)
                entry.emptyLanguages.insert(language->Value());
            else
                entry.emptyLanguages.erase(language->Value());
        }
    }
}

void readRawScript(const TiXmlElement* config, RawScript& raw)
{
    raw.config = config;
    for (const TiXmlElement* section = config->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
        std::string name = section->Value();
        if (name == "SetupInfo" || name == "CustomInfo") {
            if (name == "SetupInfo" && raw.setupInfoLine == 0) raw.setupInfoLine = section->Row();
            for (const TiXmlElement* variable = section->FirstChildElement(); variable;
                 variable = variable->NextSiblingElement()) {
                Variable& entry = raw.variables[variable->Value()];
                entry.line = variable->Row();
                const char* text = variable->GetText();
                if (text) entry.value = text; // a missing text never replaces a value
            }
        } else if (name == "CustomString") {
            if (!raw.hasStrings) raw.stringsLine = section->Row();
            raw.hasStrings = true;
            harvestLocalized(section, raw.strings);
        } else if (name == "ActionDescString") {
            if (!raw.hasTemplates) raw.templatesLine = section->Row();
            raw.hasTemplates = true;
            harvestLocalized(section, raw.templates);
        } else if (name == "Action") {
            const char* listName = section->Attribute("name");
            if (listName && !raw.lists.count(listName)) raw.lists[listName] = section;
        }
    }
}

void checkDocumentShape(const TiXmlDocument& document, const TiXmlElement* config, CheckFindings& out)
{
    const TiXmlNode* first = document.FirstChild();
    if (!first || !first->ToDeclaration())
        addError(out, first ? first->Row() : 1, "the script does not start with an XML declaration");
    uint32_t children = 0;
    for (const TiXmlElement* child = config->FirstChildElement(); child; child = child->NextSiblingElement())
        ++children;
    if (children > kMaxConfigChildren)
        addError(out, config->Row(),
                 "Config has " + std::to_string(children) + " child elements; the engine reads at most 128");
}

void checkMacros(const std::string& text, const RawScript& raw, CheckFindings& out)
{
    for (const MacroReference& reference : scanMacroReferences(text.data(), text.size())) {
        if (!reference.closed) {
            addError(out, reference.line, "\"$(\" without a closing \")\"");
            continue;
        }
        if (reference.name.size() > kMaxMacroName) {
            addError(out, reference.line, "macro name longer than 127 bytes");
            continue;
        }
        if (!raw.variables.count(reference.name) && !isBuiltinMacro(reference.name))
            addError(out, reference.line, "undefined macro $(" + reference.name + ")");
    }
}

// A variable whose value leads back to itself never finishes expanding.
void checkMacroCycles(const RawScript& raw, CheckFindings& out)
{
    std::map<std::string, int> state; // 1 visiting, 2 done
    std::set<std::string> reported;
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
        auto found = raw.variables.find(name);
        if (found == raw.variables.end()) return;
        state[name] = 1;
        path.push_back(name);
        const std::string& value = found->second.value;
        for (const MacroReference& reference : scanMacroReferences(value.data(), value.size())) {
            if (!reference.closed) continue;
            int seen = state[reference.name];
            if (seen == 1 && !reported.count(reference.name)) {
                reported.insert(reference.name);
                std::string cycle;
                bool inCycle = false;
                for (const std::string& step : path) {
                    if (step == reference.name) inCycle = true;
                    if (inCycle) cycle += "$(" + step + ") -> ";
                }
                addError(out, raw.variables.at(reference.name).line,
                         "macro cycle " + cycle + "$(" + reference.name + ") never finishes expanding");
            } else if (seen == 0) {
                visit(reference.name);
            }
        }
        path.pop_back();
        state[name] = 2;
    };
    for (const auto& variable : raw.variables)
        if (state[variable.first] == 0) visit(variable.first);
}

void checkProductVariables(const RawScript& raw, CheckFindings& out)
{
    int line = raw.setupInfoLine ? raw.setupInfoLine : raw.config->Row();
    for (const char* name : kProductVariables)
        if (!raw.variables.count(name))
            addError(out, line, std::string("product variable ") + name + " is missing from SetupInfo");
}

std::string missingLanguages(const LocalizedKey& key)
{
    std::string missing;
    for (const char* language : kScriptLanguages) {
        if (key.languages.count(language)) continue;
        if (!missing.empty()) missing += ", ";
        missing += language;
    }
    return missing;
}

void checkStrings(const RawScript& raw, CheckFindings& out)
{
    if (!raw.hasStrings) {
        addError(out, raw.config->Row(), "section CustomString is missing: the dialog has no texts");
        return;
    }
    for (const char* key : kRequiredStringKeys) {
        auto found = raw.strings.find(key);
        if (found == raw.strings.end()) {
            addError(out, raw.stringsLine,
                     std::string("string ") + key + " is missing in zh_cn, zh_tw and en_us");
            continue;
        }
        std::string missing = missingLanguages(found->second);
        if (!missing.empty())
            addError(out, found->second.line, std::string("string ") + key + " is missing in " + missing);
        for (const std::string& language : found->second.emptyLanguages)
            if (found->second.languages.count(language))
                addWarning(out, found->second.line,
                           std::string("string ") + key + " is empty in " + language);
    }
}

void checkLists(const RawScript& raw, CheckFindings& out)
{
    for (const char* name : kListNames) {
        if (raw.lists.count(name)) continue;
        std::string message = std::string("action list ") + quoted(name) + " is missing";
        if (std::string(name) == "Insall" && raw.lists.count("Install"))
            message += " (the installation list is spelled \"Insall\")";
        addError(out, raw.config->Row(), message);
    }
    for (const auto& list : raw.lists) {
        bool known = false;
        for (const char* name : kListNames) known = known || list.first == name;
        if (!known)
            addWarning(out, list.second->Row(), "action list " + quoted(list.first) + " is never run");
    }
}

void checkTemplate(const RawScript& raw, const std::string& kind, int line, std::set<std::string>& reported,
                   CheckFindings& out)
{
    if (!raw.hasTemplates || reported.count(kind)) return;
    reported.insert(kind);
    auto found = raw.templates.find(kind);
    if (found == raw.templates.end()) {
        addError(out, line, kind + ": no description template in ActionDescString; the run stops here");
        return;
    }
    std::string missing = missingLanguages(found->second);
    if (!missing.empty())
        addWarning(out, found->second.line, "description template " + kind + " is missing in " + missing);
}

AttributeLookup rawLookup(const TiXmlElement* element)
{
    return [element](const char* name, std::string& value) {
        const char* text = element->Attribute(name);
        if (!text) return false;
        value = text;
        return true;
    };
}

AttributeLookup expandedLookup(const ScriptElement* element)
{
    return [element](const char* name, std::string& value) {
        TextValue text;
        if (element->attribute(name, text) != 0) return false;
        value = TextValue(text.wide()).coded();
        return true;
    };
}

// The engine's own action for the element must accept its attributes too;
// this catches any rule of a kind that the table above does not know.
void checkEngineParse(const std::string& kind, ScriptElement* element, int line, CheckFindings& out)
{
    for (const BuiltinKind& builtin : kBuiltinKinds) {
        if (kind != builtin.name || !builtin.creator) continue; // a native checker knows the names only
        std::unique_ptr<ScriptAction> action(builtin.creator(element));
        if (!action) return;
        uint32_t code = action->parse(1);
        if (code != 0)
            addError(out, line, kind + ": the action refuses its attributes (code " + hexCode(code) + ")");
        return;
    }
}

const char* const kPackageSourceKinds[] = {"File", "RunRegFile", "RegCertFile", "StartProcess"};

// The package part of a path that starts with the (stand-in) package root,
// or empty for a path elsewhere.
std::wstring packageRelative(const std::string& path)
{
    std::string root;
    for (const StandInMacro& macro : kStandInMacros)
        if (std::string(macro.name) == "srcroot") root = macro.value;
    if (path.size() <= root.size() ||
        compareTextNoCase(path.substr(0, root.size()).c_str(), root.c_str()) != 0)
        return std::wstring();
    std::wstring relative;
    for (char c : path.substr(root.size())) relative += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return relative;
}

// The file or folder at `relative` (parts separated by "\\") below
// `folder`, its names matched ignoring ASCII case as Windows matches them.
bool findInFolder(const std::wstring& folder, const std::wstring& relative, std::filesystem::path* found)
{
    namespace fs = std::filesystem;
    fs::path at = folder;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find(L'\\', start);
        std::wstring part =
            relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        start = end == std::wstring::npos ? relative.size() + 1 : end + 1;
        if (part.empty()) continue;
        std::error_code status;
        if (fs::exists(at / part, status)) {
            at /= part;
            continue;
        }
        bool matched = false;
        for (fs::directory_iterator it(at, status), last; !status && it != last && !matched;
             it.increment(status)) {
            if (compareWideTextNoCase(it->path().filename().wstring().c_str(), part.c_str()) != 0) continue;
            at = it->path();
            matched = true;
        }
        if (!matched) return false;
    }
    *found = at;
    return true;
}

// A Src inside the package must name a file (or, for a tree copy, a folder)
// of the product folder.
void checkPackageSource(const std::string& kind, ScriptElement* element, const std::wstring& productFolder,
                        int line, CheckFindings& out)
{
    if (productFolder.empty() || !element) return;
    bool reads = false;
    for (const char* name : kPackageSourceKinds) reads = reads || kind == name;
    TextValue source;
    if (!reads || element->attribute("Src", source) != 0) return;
    std::string path = TextValue(source.wide()).coded();
    std::wstring relative = packageRelative(path);
    if (relative.empty()) return;
    bool tree = kind == "File" && (relative.back() == L'*' || relative.back() == L'\\');
    while (!relative.empty() && (relative.back() == L'*' || relative.back() == L'\\')) relative.pop_back();
    // The setup builder makes the slim uninstaller and packs it in itself.
    if (compareWideTextNoCase(relative.c_str(), L"PackageFiles\\Uninstall.exe") == 0) return;
    std::filesystem::path full;
    bool present =
        findInFolder(productFolder, relative, &full) && std::filesystem::is_directory(full) == tree;
    if (!present)
        addError(out, line,
                 kind + ": Src names " + TextValue(relative.c_str()).coded() + (tree ? " (a folder)" : "") +
                     ", which the product folder does not hold");
}

// Walks each list's raw elements (for their lines) beside the engine's own
// expanded view of the same list (for the values the actions will see).
void checkActions(const RawScript& raw, SetupScript* expanded, const std::wstring& productFolder,
                  CheckFindings& out)
{
    if (!raw.hasTemplates && (raw.lists.count("Insall") || raw.lists.count("Uninstall")))
        addError(out, raw.config->Row(), "section ActionDescString is missing: the main lists cannot run");
    std::set<std::string> reportedTemplates;
    for (const auto& list : raw.lists) {
        bool known = false;
        for (const char* name : kListNames) known = known || list.first == name;
        if (!known) continue;
        std::unique_ptr<ScriptElement> tree(expanded ? expanded->findList("Action", list.first.c_str())
                                                     : nullptr);
        ScriptElement* view = tree ? tree->first() : nullptr;
        for (const TiXmlElement* element = list.second->FirstChildElement(); element;
             element = element->NextSiblingElement(), view = tree ? tree->next() : nullptr) {
            const std::string kind = element->Value(); // const: std::quoted would win the call below
            int line = element->Row();
            if (!isKnownActionKind(kind)) {
                addError(out, line, "unknown action kind " + quoted(kind) + " in list " + quoted(list.first));
                continue;
            }
            if (isMainList(list.first)) checkTemplate(raw, kind, line, reportedTemplates, out);
            size_t before = out.size();
            checkActionAttributes(kind, view ? expandedLookup(view) : rawLookup(element), line, out);
            if (view && countErrors(CheckFindings(out.begin() + before, out.end())) == 0) {
                checkEngineParse(kind, view, line, out);
                checkPackageSource(kind, view, productFolder, line, out);
                checkSourceExeCopy(kind, view, productFolder, line, out);
            }
        }
    }
}

void checkExpandedProduct(SetupScript& script, const RawScript& raw, CheckFindings& out)
{
    for (const char* name : kProductVariables) {
        auto found = raw.variables.find(name);
        if (found == raw.variables.end()) continue; // reported already
        TextValue value;
        if (script.getString(name, value) != 0 || value.empty()) {
            addError(out, found->second.line, std::string("product variable ") + name + " is empty");
            continue;
        }
        ProductVersion version;
        if (std::string(name) == "Version" && parseVersion(value.wide(), &version) != 0)
            addError(out, found->second.line,
                     "Version " + quoted(TextValue(value.wide()).coded()) +
                         " is not a four-part version such as 1.2.0.0");
    }
}

// Replays the engine's passes with the stand-in folder values; true when the
// expansion fits the engine's buffers.
bool checkExpansionSize(const std::string& text, const RawScript& raw, CheckFindings& out)
{
    std::map<std::string, std::string> values;
    for (const StandInMacro& macro : kStandInMacros) values[macro.name] = macro.value;
    for (const auto& variable : raw.variables) values[variable.first] = variable.second.value;
    ExpansionTrace trace = traceExpansion(text, values);
    size_t capacity = 2 * text.size();
    if (!trace.complete || trace.longestPass + 1 <= capacity) return true;
    addError(out, 1,
             "expanded, the script grows to " + std::to_string(trace.longestPass) +
                 " bytes; the engine expands it within twice its size (" + std::to_string(capacity) +
                 " bytes)");
    return false;
}

} // namespace

uint32_t ScriptChecker::checkFile(const wchar_t* path, CheckFindings& out)
{
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    uint32_t code = readWholeFile(path, &bytes, &length);
    if (code != 0) return code;
    checkText(reinterpret_cast<const char*>(bytes), length, out);
    freeBuffer(&bytes);
    return 0;
}

void ScriptChecker::checkText(const char* data, size_t length, CheckFindings& out)
{
    std::string text(data, length);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    else if (text.compare(0, 2, "\xFE\xFF") == 0)
        text.erase(0, 2);

    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (document.Error()) {
        addError(out, document.ErrorRow(), std::string("not well-formed XML: ") + document.ErrorDesc());
        return;
    }
    const TiXmlElement* config = document.FirstChildElement("Config");
    if (!config) {
        addError(out, 1, "no Config element: the script holds nothing");
        return;
    }
    checkDocumentShape(document, config, out);

    RawScript raw;
    readRawScript(config, raw);
    checkProductVariables(raw, out);
    size_t before = out.size();
    checkMacros(text, raw, out);
    checkMacroCycles(raw, out);
    bool macrosSound = countErrors(CheckFindings(out.begin() + before, out.end())) == 0;
    checkStrings(raw, out);
    checkLists(raw, out);

    SetupScript script;
    script.setLanguageIndex(1);
    SetupScript* expanded = nullptr;
    if (macrosSound) {
        bool fits = checkExpansionSize(text, raw, out);
        uint32_t step = 0;
        uint32_t code = loadAndExpand(script, withStandInMacros(text.data(), text.size()), &step);
        if (code == 0) {
            expanded = &script;
            checkExpandedProduct(script, raw, out);
        } else if (fits || step != StepExpand || code != rc::BufferTooSmall) {
            const char* what = step == StepExpand ? "the engine cannot expand the script"
                               : step == StepLoad ? "the engine cannot load the script"
                                                  : "the script cannot be handed to the engine";
            addError(out, 0, std::string(what) + " (code " + hexCode(code) + ")");
        }
    }
    checkActions(raw, expanded, productFolder_, out);
}
