/*
 * Checks a setup script in two stages and appends errors, warnings and notes to the findings.
 * checkText parses the text with TinyXML and gathers sections, variables, localized texts and
 * action lists into a RawScript, then runs the checks that need only the raw document. When the
 * macro checks add no error, it measures the expansion and lets the engine load and expand the
 * script with the kStandInMacros values; checkActions and checkSetupOptions then read expanded
 * values beside raw line numbers. A LanguageGaps object collects language warnings from
 * checkStrings and checkTemplate, and finish flushes it at the very end.
 */
#include "tools/scriptcheck/ScriptChecker.h"

#include "actions/ActionCreators.h"
#include "platform/ProductVersion.h"
#include "platform/Buffers.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "platform/TextValue.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"
#include "script/ScriptVocabulary.h"
#include "script/SetupScript.h"
#include "tools/scriptcheck/ActionRules.h"
#include "tools/scriptcheck/ExpansionSize.h"
#include "tools/scriptcheck/MacroScan.h"
#include "tools/scriptcheck/NearMatch.h"
#include "tools/scriptcheck/SourceExeCopy.h"
#include "tools/scriptcheck/StandInScript.h"

#include <tinyxml.h>

#include <cstring>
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

// Number of Config children above which checkDocumentShape reports an error.
const uint32_t kMaxConfigChildren = 128;
// A longer name is reported by checkMacros instead of being looked up.
const size_t kMaxMacroName = 127;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The lists whose actions need a description template; checkActions calls checkTemplate only for
// these.
bool isMainList(const std::string& name)
{
    return name == "Insall" || name == "Uninstall" || name == "Repair" || name == "Upgrade";
}

bool isListName(const std::string& name)
{
    for (const ListRule& list : kListRules)
        if (name == list.name) return true;
    return false;
}

bool isLanguageTag(const std::string& name)
{
    for (const char* tag : kLanguageTags)
        if (name == tag) return true;
    return false;
}

std::vector<std::string> listNames()
{
    std::vector<std::string> names;
    for (const ListRule& list : kListRules) names.push_back(list.name);
    return names;
}

std::vector<std::string> stringKeys()
{
    std::vector<std::string> names;
    for (const StringRule& rule : kStringRules) names.push_back(rule.key);
    return names;
}

std::vector<std::string> languageTags()
{
    return std::vector<std::string>(kLanguageTags, kLanguageTags + kLanguageCount);
}

std::vector<std::string> sectionNames()
{
    std::vector<std::string> names;
    for (const SectionRule& rule : kSectionRules) names.push_back(rule.name);
    return names;
}

// What one localized section (CustomString or ActionDescString) holds:
// for each key, its line and the languages that have an element.
struct LocalizedKey {
    // Line of the first element with this key; 0 means not yet seen, so a repeated key keeps its
    // first line.
    int line = 0;
    std::set<std::string> languages;
    // Languages whose last element for this key has no text; a later non-empty element of the same
    // language removes the entry again.
    std::set<std::string> emptyLanguages;
    std::map<std::string, std::string> texts; // first text of each language
};
using LocalizedTable = std::map<std::string, LocalizedKey>;

struct Variable {
    int line = 0;
    std::string value;
};

// Everything read from the raw document.
struct RawScript {
    const TiXmlElement* config = nullptr;
    // SetupInfo and CustomInfo fill the same map, so a later element of the same name replaces the
    // value and always moves the line.
    std::map<std::string, Variable> variables; // last definition wins, as after expansion
    LocalizedTable strings;
    LocalizedTable templates;
    bool hasStrings = false;
    bool hasTemplates = false;
    int stringsLine = 0;
    int templatesLine = 0;
    int setupInfoLine = 0;
    std::map<std::string, const TiXmlElement*> lists;   // first list of each name, as findList
    std::vector<const TiXmlElement*> localizedSections; // CustomString and ActionDescString, in order
};

// A string or template key is a variable too, holding the text of the run
// language or, missing there, its fallback: defined whenever one of the
// three languages has it. The checker runs in English.
bool localizedValue(const RawScript& raw, const std::string& name, std::string* value)
{
    // Strings are searched before templates. A key found in strings with neither a text nor an
    // empty fallback element falls through to templates.
    for (const LocalizedTable* table : {&raw.strings, &raw.templates}) {
        auto found = table->find(name);
        if (found == table->end()) continue;
        const std::map<std::string, std::string>& texts = found->second.texts;
        if (texts.count(kFallbackLanguage)) {
            *value = texts.at(kFallbackLanguage);
            return true;
        }
        // Without a fallback text, the first language in kLanguageTags order that has one is used.
        for (const char* tag : kLanguageTags)
            if (texts.count(tag)) {
                *value = texts.at(tag);
                return true;
            }
        if (found->second.languages.count(kFallbackLanguage)) { // written, but empty
            value->clear();
            return true;
        }
    }
    return false;
}

// A name is defined when it is a SetupInfo or CustomInfo variable, a built-in, or a localized key
// that has a value under localizedValue's rules.
bool isDefinedMacro(const RawScript& raw, const std::string& name)
{
    std::string ignored;
    return raw.variables.count(name) || isBuiltinMacro(name) || localizedValue(raw, name, &ignored);
}

// Every name the macro expansion knows, for a "did you mean".
std::vector<std::string> macroNames(const RawScript& raw)
{
    std::vector<std::string> names;
    for (const auto& variable : raw.variables) names.push_back(variable.first);
    for (const MacroRule& macro : kMacroRules) names.push_back(macro.name);
    for (const LocalizedTable* table : {&raw.strings, &raw.templates})
        for (const auto& key : *table) names.push_back(key.first);
    return names;
}

void harvestLocalized(const TiXmlElement* section, LocalizedTable& table)
{
    // Each child of the section is a key, and each grandchild is a language element. A key
    // repeated in the section, or in a second section of the same kind, merges into one entry.
    for (const TiXmlElement* key = section->FirstChildElement(); key; key = key->NextSiblingElement()) {
        LocalizedKey& entry = table[key->Value()];
        if (entry.line == 0) entry.line = key->Row();
        for (const TiXmlElement* language = key->FirstChildElement(); language;
             language = language->NextSiblingElement()) {
            const char* text = language->GetText();
            entry.languages.insert(language->Value());
            // Only the first non-null text of a language is kept, so a later duplicate cannot
            // change what localizedValue returns.
            if (text && !entry.texts.count(language->Value())) entry.texts[language->Value()] = text;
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
            raw.localizedSections.push_back(section);
            harvestLocalized(section, raw.strings);
        } else if (name == "ActionDescString") {
            if (!raw.hasTemplates) raw.templatesLine = section->Row();
            raw.hasTemplates = true;
            raw.localizedSections.push_back(section);
            harvestLocalized(section, raw.templates);
        } else if (name == "Action") {
            const char* listName = section->Attribute("name");
            // A later Action with a name already seen is not recorded, so its actions are never
            // checked.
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
    // The whole text is scanned, including variable definitions, so a reference inside a value is
    // reported where it is written.
    for (const MacroReference& reference : scanMacroReferences(text.data(), text.size())) {
        if (!reference.closed) {
            addError(out, reference.line,
                     "unclosed macro \"$(" + reference.name +
                         "\": \"$(\" without a closing \")\" on its line");
            continue;
        }
        if (reference.name.size() > kMaxMacroName) {
            addError(out, reference.line, "macro name longer than 127 bytes");
            continue;
        }
        if (!isDefinedMacro(raw, reference.name))
            addError(out, reference.line,
                     "undefined macro $(" + reference.name + ")" +
                         didYouMean(reference.name, macroNames(raw)));
    }
}

// A variable whose value leads back to itself never finishes expanding.
void checkMacroCycles(const RawScript& raw, CheckFindings& out)
{
    // Depth-first search. A name not yet in the map reads as 0 (unvisited) through operator[]; 1
    // means on the current path and 2 means finished.
    std::map<std::string, int> state; // 1 visiting, 2 done
    std::set<std::string> reported;
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
        auto found = raw.variables.find(name);
        // Built-ins and localized keys end the walk, so only SetupInfo and CustomInfo values can
        // form a cycle here.
        if (found == raw.variables.end()) return;
        state[name] = 1;
        path.push_back(name);
        const std::string& value = found->second.value;
        for (const MacroReference& reference : scanMacroReferences(value.data(), value.size())) {
            if (!reference.closed) continue;
            int seen = state[reference.name];
            // Meeting a name still on the path closes a cycle. For a = "$(b)" and b = "$(a)", the
            // path is [a, b] when a is met again, giving "macro cycle $(a) -> $(b) -> $(a)" at a's
            // line; reported stops a second message for a.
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
    // Each variable is a start point unless an earlier walk already reached it.
    for (const auto& variable : raw.variables)
        if (state[variable.first] == 0) visit(variable.first);
}

void checkProductVariables(const RawScript& raw, CheckFindings& out)
{
    // Without a SetupInfo section, missing variables are reported at the Config element.
    int line = raw.setupInfoLine ? raw.setupInfoLine : raw.config->Row();
    for (const ProductVariableRule& rule : kProductVariables)
        if (!raw.variables.count(rule.name))
            addError(out, line, std::string("product variable ") + rule.name + " is missing from SetupInfo");
}

// The languages of the three that `key` has a text element for.
std::set<std::string> knownLanguages(const LocalizedKey& key)
{
    std::set<std::string> found;
    for (const std::string& language : key.languages)
        if (isLanguageTag(language)) found.insert(language);
    return found;
}

// Languages in table order, "a, b and c".
std::string languageList(const std::set<std::string>& languages)
{
    std::vector<std::string> ordered;
    for (const char* tag : kLanguageTags)
        if (languages.count(tag)) ordered.push_back(tag);
    std::string text;
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (i > 0) text += i + 1 == ordered.size() ? " and " : ", ";
        text += ordered[i];
    }
    return text;
}

// The language a system of a missing language reads instead, as the engine
// falls back: en_us, else the first of the others that has the text.
std::string fallbackOf(const std::set<std::string>& has)
{
    if (has.count(kFallbackLanguage)) return kFallbackLanguage;
    for (const char* tag : kLanguageTags)
        if (has.count(tag)) return tag;
    return std::string();
}

// The languages the whole section writes texts in.
std::set<std::string> sectionLanguages(const LocalizedTable& table)
{
    std::set<std::string> used;
    for (const auto& key : table)
        for (const std::string& language : knownLanguages(key.second)) used.insert(language);
    return used;
}

// Texts missing in a language. A product may declare its languages
// (<Languages>en_us</Languages> in SetupInfo): then only those count, and each
// gap is a warning of its own. Without the declaration the gaps are gathered
// into one warning for the script, which says how to declare them.
class LanguageGaps {
public:
    LanguageGaps(const RawScript& raw, CheckFindings& out) : out_(out)
    {
        // The declaration is read from the merged variables, so it may sit in SetupInfo or in
        // CustomInfo.
        auto found = raw.variables.find(kLanguagesVariable);
        if (found == raw.variables.end()) return;
        declared_ = true;
        std::string tag;
        // Tags are split on spaces, commas, semicolons, tabs and line breaks. The appended space
        // flushes the last tag, so "zh_cn,en_us" yields both, and doubled separators add nothing.
        for (char c : found->second.value + " ") {
            if (c != ' ' && c != ',' && c != ';' && c != '\t' && c != '\r' && c != '\n') {
                tag += c;
                continue;
            }
            if (tag.empty()) continue;
            const std::string word = tag; // const: std::quoted would win the call below
            if (isLanguageTag(word))
                languages_.insert(word);
            else
                addWarning(out_, found->second.line,
                           "Languages names " + quoted(word) + ", which is none of zh_cn, zh_tw and en_us");
            tag.clear();
        }
        // A declaration with no known tag behaves as if it were absent, so gaps are gathered as
        // they are for an undeclared product.
        if (languages_.empty()) {
            addWarning(out_, found->second.line, "Languages declares no language; it is ignored");
            declared_ = false;
        }
    }

    // A section written in fewer languages than the product has.
    void section(const std::string& section, int line, const std::set<std::string>& used)
    {
        // A section with no text in any known language adds no gap here; checkStrings and
        // checkTemplate report the missing texts.
        if (used.empty()) return;
        std::set<std::string> absent;
        for (const char* tag : kLanguageTags)
            if (!used.count(tag) && (!declared_ || languages_.count(tag))) absent.insert(tag);
        if (absent.empty()) return;
        report(line, section + " has texts in " + languageList(used) + " only; " + languageList(absent) +
                         " systems show the " + fallbackOf(used) + " texts");
    }

    // A key that lacks a language the rest of its section has is probably an
    // oversight; the run shows the fallback text there.
    void key(const std::string& what, const std::string& key, const LocalizedKey& entry,
             const std::set<std::string>& used)
    {
        std::set<std::string> has = knownLanguages(entry);
        std::set<std::string> missing;
        for (const std::string& language : used)
            if (!has.count(language) && (!declared_ || languages_.count(language))) missing.insert(language);
        // A key with no known language at all is reported as missing by its caller, so it adds no
        // gap.
        if (missing.empty() || has.empty()) return;
        report(entry.line, what + " " + key + " is missing in " + languageList(missing) + "; " +
                               languageList(missing) + " systems show its " + fallbackOf(has) + " text");
    }

    // The one warning of a script without the declaration.
    void finish()
    {
        if (gathered_.empty()) return;
        // With 11 gathered gaps the message is the first one, then "; and 10 more texts missing in
        // a language (lines", the lines of entries 1 to 8, " ..." and ")". It is placed at the
        // first gap's line.
        std::string message = gathered_.front().second;
        if (gathered_.size() > 1)
            message += "; and " + std::to_string(gathered_.size() - 1) + " more text" +
                       (gathered_.size() > 2 ? "s" : "") + " missing in a language (lines";
        for (size_t i = 1; i < gathered_.size() && i <= 8; ++i)
            message += " " + std::to_string(gathered_[i].first);
        if (gathered_.size() > 9) message += " ...";
        if (gathered_.size() > 1) message += ")";
        message += ". A product made for fewer languages declares them in SetupInfo, such as "
                   "<Languages>en_us</Languages>";
        addWarning(out_, gathered_.front().first, message);
        // Cleared so that a second call adds nothing.
        gathered_.clear();
    }

private:
    void report(int line, const std::string& message)
    {
        if (declared_)
            addWarning(out_, line, message);
        else
            gathered_.emplace_back(line, message);
    }

    CheckFindings& out_;
    // Set only when Languages names at least one known tag.
    bool declared_ = false;
    std::set<std::string> languages_;
    // Line and message of each gap of an undeclared product, in report order, until finish.
    std::vector<std::pair<int, std::string>> gathered_;
};

void checkStrings(const RawScript& raw, LanguageGaps& gaps, CheckFindings& out)
{
    // Without CustomString no string rule is checked, and the error goes to the Config line.
    if (!raw.hasStrings) {
        addError(out, raw.config->Row(), "section CustomString is missing: the dialog has no texts");
        return;
    }
    std::set<std::string> used = sectionLanguages(raw.strings);
    gaps.section("CustomString", raw.stringsLine, used);
    for (const StringRule& rule : kStringRules) {
        const std::string key = rule.key;
        auto found = raw.strings.find(key);
        // An optional key may be absent, or hold only unknown languages, without complaint.
        if (rule.optional && (found == raw.strings.end() || knownLanguages(found->second).empty())) continue;
        if (found == raw.strings.end() || knownLanguages(found->second).empty()) {
            // A key written nearly so is probably this one.
            std::string closest;
            // A key the engine does not read, whose nearest rule key is this one, is named as the
            // likely spelling. When several qualify, the last one in map order is named.
            for (const auto& other : raw.strings)
                if (!findStringRule(other.first.c_str()) && nearestName(other.first, stringKeys()) == key)
                    closest = " (" + other.first + " at line " + std::to_string(other.second.line) +
                              " is spelled differently)";
            // An absent key is reported at the section's first line; a key with only unknown
            // languages is reported at its own line.
            addError(out, found == raw.strings.end() ? raw.stringsLine : found->second.line,
                     "string " + key + " is missing in zh_cn, zh_tw and en_us" + closest);
            continue;
        }
        gaps.key("string", key, found->second, used);
        for (const std::string& language : found->second.emptyLanguages)
            if (found->second.languages.count(language))
                addWarning(out, found->second.line, "string " + key + " is empty in " + language);
    }
    // Keys of the engine's own misspelt so are never read.
    for (const auto& key : raw.strings) {
        if (findStringRule(key.first.c_str())) continue;
        std::string closest = nearestName(key.first, stringKeys());
        // No warning is given when the suggested key is present as well.
        if (!closest.empty() && !raw.strings.count(closest))
            addWarning(out, key.second.line,
                       "string " + key.first + " is not one the engine reads (did you mean " + closest +
                           "?)");
    }
}

void checkLists(const RawScript& raw, CheckFindings& out)
{
    for (const ListRule& rule : kListRules) {
        const std::string name = rule.name;
        // Optional lists may be absent, and a present list is never reported here.
        if (raw.lists.count(name) || rule.optional) continue;
        std::string message = "action list " + quoted(name) + " is missing";
        // When the script has a list named "Install" but none named "Insall", the message points
        // at the name the engine looks for.
        if (name == "Insall" && raw.lists.count("Install"))
            message += " (the installation list is spelled \"Insall\")";
        addError(out, raw.config->Row(), message);
    }
    for (const auto& list : raw.lists)
        if (!isListName(list.first))
            addWarning(out, list.second->Row(),
                       "action list " + quoted(list.first) + " is never run" +
                           didYouMean(list.first, listNames()));
}

void checkTemplate(const RawScript& raw, const std::string& kind, int line, std::set<std::string>& reported,
                   LanguageGaps& gaps, CheckFindings& out)
{
    // Runs once per action kind, and not at all without ActionDescString, whose absence
    // checkActions reports once.
    if (!raw.hasTemplates || reported.count(kind)) return;
    reported.insert(kind);
    auto found = raw.templates.find(kind);
    if (found == raw.templates.end()) {
        addError(out, line, kind + ": no description template in ActionDescString; the run stops here");
        return;
    }
    if (knownLanguages(found->second).empty()) {
        addError(out, found->second.line,
                 "description template " + kind +
                     " has no text in zh_cn, zh_tw or en_us; the run stops here");
        return;
    }
    // The key is compared with every language used anywhere in the template section.
    gaps.key("description template", kind, found->second, sectionLanguages(raw.templates));
}

std::vector<std::string> attributeNamesOf(const TiXmlElement* element)
{
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
    return names;
}

void warnAttributesIgnored(const TiXmlElement* element, CheckFindings& out)
{
    for (const std::string& attribute : attributeNamesOf(element))
        addWarning(out, element->Row(), "attribute " + attribute + " of " + element->Value() + " is ignored");
}

// Elements and attributes the engine never reads: sections, languages and
// templates of other names, attributes of the sections and lists.
void checkUnknownElements(const RawScript& raw, CheckFindings& out)
{
    // Config takes no attributes, so each one it has is reported.
    for (const std::string& attribute : attributeNamesOf(raw.config))
        addWarning(out, raw.config->Row(), "attribute " + attribute + " of Config is ignored");
    for (const TiXmlElement* section = raw.config->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
        const std::string name = section->Value();
        bool known = false;
        for (const SectionRule& rule : kSectionRules) known = known || name == rule.name;
        if (!known) {
            addWarning(out, section->Row(),
                       "unknown element " + name + " in Config is ignored" +
                           didYouMean(name, sectionNames()));
            continue;
        }
        for (const std::string& attribute : attributeNamesOf(section))
            if (!(name == "Action" && attribute == "name"))
                addWarning(out, section->Row(),
                           "attribute " + attribute + " of " + name + " is ignored" +
                               (name == "Action" ? didYouMean(attribute, {"name"}) : std::string()));
        if (name == "Action" && !section->Attribute("name"))
            addWarning(out, section->Row(), "action list without a name attribute is never run");
        if (name == "SetupInfo" || name == "CustomInfo")
            for (const TiXmlElement* variable = section->FirstChildElement(); variable;
                 variable = variable->NextSiblingElement())
                warnAttributesIgnored(variable, out);
    }
    for (const TiXmlElement* section : raw.localizedSections) {
        // Only ActionDescString keys must name an action kind; CustomString keys are checked in
        // checkStrings.
        const bool templates = std::string(section->Value()) == "ActionDescString";
        for (const TiXmlElement* key = section->FirstChildElement(); key; key = key->NextSiblingElement()) {
            if (templates && !isKnownActionKind(key->Value()))
                addWarning(out, key->Row(),
                           std::string("template ") + key->Value() + " is for no action kind" +
                               didYouMean(key->Value(), knownActionKinds()));
            warnAttributesIgnored(key, out);
            for (const TiXmlElement* language = key->FirstChildElement(); language;
                 language = language->NextSiblingElement()) {
                warnAttributesIgnored(language, out);
                if (!isLanguageTag(language->Value()))
                    addWarning(out, language->Row(),
                               std::string("unknown language ") + language->Value() + " in " + key->Value() +
                                   " is ignored" + didYouMean(language->Value(), languageTags()));
            }
        }
    }
}

AttributeLookup rawLookup(const TiXmlElement* element)
{
    // Returns attributes as written, with macros unexpanded; used when the engine could not expand
    // the script.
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
        // attribute returns 0 on success, and any other code counts as an absent attribute. The
        // wide value is converted back to the coded narrow form that the rules compare.
        if (element->attribute(name, text) != 0) return false;
        value = TextValue(text.wide()).coded();
        return true;
    };
}

// The engine's own action for the element must accept its attributes too;
// this catches any rule of a kind that the table above does not know.
void checkEngineParse(const std::string& kind, ScriptElement* element, int line, CheckFindings& out)
{
    // Only kinds with a creator are parsed; the first entry carrying the element's name decides.
    for (const BuiltinKind& builtin : kBuiltinKinds) {
        if (kind != builtin.name || !builtin.creator) continue; // a native checker knows the names only
        // The action is owned here and destroyed on return; a null action adds no finding.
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
    // root is the srcroot value from kStandInMacros, which ends in a backslash, so root +
    // "PackageFiles\\a.txt" gives L"PackageFiles\\a.txt".
    std::string root;
    for (const StandInMacro& macro : kStandInMacros)
        if (std::string(macro.name) == "srcroot") root = macro.value;
    // A path equal to the root, or shorter, names nothing inside the package and yields empty.
    if (path.size() <= root.size() ||
        compareTextNoCase(path.substr(0, root.size()).c_str(), root.c_str()) != 0)
        return std::wstring();
    std::wstring relative;
    // Each byte becomes one wide character, which keeps ASCII paths unchanged.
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
    // After the last part, start moves past the end and the loop stops. Parts left empty by
    // doubled or trailing backslashes are skipped, and an empty relative yields the folder itself.
    while (start <= relative.size()) {
        size_t end = relative.find(L'\\', start);
        std::wstring part =
            relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        start = end == std::wstring::npos ? relative.size() + 1 : end + 1;
        if (part.empty()) continue;
        std::error_code status;
        // The exact name is tried first; the folder is listed for a case-insensitive match only
        // when that name does not exist.
        if (fs::exists(at / part, status)) {
            at /= part;
            continue;
        }
        bool matched = false;
        // A listing error ends the search, and the path then counts as not found.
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
    // Without a product folder or an expanded element there is nothing to compare.
    if (productFolder.empty() || !element) return;
    bool reads = false;
    for (const char* name : kPackageSourceKinds) reads = reads || kind == name;
    TextValue source;
    if (!reads || element->attribute("Src", source) != 0) return;
    std::string path = TextValue(source.wide()).coded();
    std::wstring relative = packageRelative(path);
    if (relative.empty()) return;
    // Only File copies a tree. For other kinds a trailing "*" or backslash is still stripped, but
    // a file is expected.
    bool tree = kind == "File" && (relative.back() == L'*' || relative.back() == L'\\');
    while (!relative.empty() && (relative.back() == L'*' || relative.back() == L'\\')) relative.pop_back();
    // The setup builder makes the slim uninstaller and packs it in itself.
    if (compareWideTextNoCase(relative.c_str(), L"PackageFiles\\Uninstall.exe") == 0) return;
    std::filesystem::path full;
    // The kind of entry must match as well: a tree needs a folder, anything else needs a file. For
    // root + "PackageFiles\\bin\\*", the folder PackageFiles\\bin must exist.
    bool present =
        findInFolder(productFolder, relative, &full) && std::filesystem::is_directory(full) == tree;
    if (!present)
        addError(out, line,
                 kind + ": Src names " + TextValue(relative.c_str()).coded() + (tree ? " (a folder)" : "") +
                     ", which the product folder does not hold");
}

// The optional wizard variables: a licence the package holds in a form the
// page can show, a launch program the install list puts in place, switches
// spelled as the engine reads them.
bool installedByFileAction(SetupScript& script, const std::wstring& program)
{
    // Only the expanded "Insall" list counts. The list element is owned here and walked with first
    // and next.
    std::unique_ptr<ScriptElement> list(script.findList("Action", "Insall"));
    for (ScriptElement* action = list ? list->first() : nullptr; action; action = list->next()) {
        TextValue dest;
        if (std::strcmp(action->name(), "File") != 0 || action->attribute("Dest", dest) != 0) continue;
        std::wstring target = dest.wide();
        if (compareWideTextNoCase(target.c_str(), program.c_str()) == 0) return true;
        // A tree copy ("<folder>\\*") installs whatever lies below its folder.
        if (target.size() >= 2 && target.compare(target.size() - 2, 2, L"\\*") == 0) {
            // Keeping the backslash means "C:\\App\\*" covers "C:\\App\\run.exe" but not
            // "C:\\Apple.exe".
            target.resize(target.size() - 1);
            if (program.size() > target.size() &&
                compareWideTextNoCase(program.substr(0, target.size()).c_str(), target.c_str()) == 0)
                return true;
        }
    }
    return false;
}

void checkSetupOptions(const RawScript& raw, SetupScript* expanded, const std::wstring& productFolder,
                       CheckFindings& out)
{
    // Every option is read through the expanded script, so nothing is checked when expansion
    // failed.
    if (!expanded) return;
    bool launches = false;
    for (const SetupOptionRule& rule : kSetupOptions) {
        auto found = raw.variables.find(rule.name);
        if (found == raw.variables.end()) continue;
        const int line = found->second.line;
        TextValue value;
        // A variable present in the raw script but unreadable after expansion is skipped.
        if (expanded->getString(rule.name, value) != 0) continue;
        const std::string text = TextValue(value.wide()).coded();
        const std::string name = rule.name;
        // Any value other than true or false, ignoring case, gives a warning; "yes" or "1" leave
        // the option off.
        if (rule.value == AttributeValue::Boolean && compareTextNoCase(text.c_str(), "true") != 0 &&
            compareTextNoCase(text.c_str(), "false") != 0)
            addWarning(out, line, name + " is " + quoted(text) + ": only \"true\" turns it on");
        if (name == "LicenseFile") {
            const std::wstring path = value.wide();
            // A path shorter than four characters has no extension and fails both comparisons.
            const std::wstring extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::wstring();
            if (compareWideTextNoCase(extension.c_str(), L".txt") != 0 &&
                compareWideTextNoCase(extension.c_str(), L".rtf") != 0)
                addError(out, line, "LicenseFile " + quoted(text) + " is neither a .txt nor an .rtf file");
            const std::wstring relative = packageRelative(text);
            std::filesystem::path full;
            // A file outside the package root is an error even when no product folder is known.
            // Inside the root, it must exist and must not be a folder.
            if (relative.empty())
                addError(out, line, "LicenseFile must be a file of the package: $(srcroot)PackageFiles\\...");
            else if (!productFolder.empty() &&
                     (!findInFolder(productFolder, relative, &full) || std::filesystem::is_directory(full)))
                addError(out, line,
                         std::string("LicenseFile names ") + TextValue(relative.c_str()).coded() +
                             ", which the product folder does not hold");
        } else if (name == "LaunchProgram") {
            // launches stays false when LaunchProgram is absent, unreadable or empty, and the loop
            // below then warns for the two dependent variables.
            launches = !value.empty();
            if (launches && !installedByFileAction(*expanded, value.wide()))
                addError(out, line,
                         "LaunchProgram " + quoted(text) +
                             " is not installed by any File action of the list "
                             "\"Insall\"");
        }
    }
    for (const char* dependent : {"LaunchArguments", "LaunchChecked"}) {
        auto found = raw.variables.find(dependent);
        if (!launches && found != raw.variables.end())
            addWarning(out, found->second.line,
                       std::string(dependent) + " has no effect without LaunchProgram");
    }
}

// Walks each list's raw elements (for their lines) beside the engine's own
// expanded view of the same list (for the values the actions will see).
void checkActions(const RawScript& raw, SetupScript* expanded, const std::wstring& productFolder,
                  LanguageGaps& gaps, CheckFindings& out)
{
    // Reported once here rather than for each action, since checkTemplate returns early without
    // the section.
    if (!raw.hasTemplates && (raw.lists.count("Insall") || raw.lists.count("Uninstall")))
        addError(out, raw.config->Row(), "section ActionDescString is missing: the main lists cannot run");
    std::set<std::string> reportedTemplates;
    for (const auto& list : raw.lists) {
        if (!isListName(list.first)) continue;
        // tree is null when expansion failed; then view stays null and every check uses raw
        // attributes.
        std::unique_ptr<ScriptElement> tree(expanded ? expanded->findList("Action", list.first.c_str())
                                                     : nullptr);
        ScriptElement* view = tree ? tree->first() : nullptr;
        for (const TiXmlElement* element = list.second->FirstChildElement(); element;
             element = element->NextSiblingElement(), view = tree ? tree->next() : nullptr) {
            const std::string kind = element->Value(); // const: std::quoted would win the call below
            int line = element->Row();
            if (!isKnownActionKind(kind)) {
                addError(out, line,
                         "unknown action kind " + quoted(kind) + " in list " + quoted(list.first) +
                             didYouMean(kind, knownActionKinds()));
                continue;
            }
            if (isMainList(list.first)) checkTemplate(raw, kind, line, reportedTemplates, gaps, out);
            for (const TiXmlElement* inner = element->FirstChildElement(); inner;
                 inner = inner->NextSiblingElement())
                addWarning(out, inner->Row(),
                           std::string("element ") + inner->Value() + " inside " + kind +
                               " is ignored (an action's parameters are its attributes)");
            // Findings from earlier steps are set apart, so that only errors added by this
            // action's attribute check block the deeper checks.
            size_t before = out.size();
            checkActionAttributes(kind, view ? expandedLookup(view) : rawLookup(element),
                                  attributeNamesOf(element), line, out);
            // The engine parse and the package file checks run only on an expanded element whose
            // attributes passed, so a bad attribute does not produce a second error.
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
    for (const ProductVariableRule& rule : kProductVariables) {
        const char* name = rule.name;
        auto found = raw.variables.find(name);
        if (found == raw.variables.end()) continue; // reported already
        TextValue value;
        // An unreadable value counts as empty.
        if (script.getString(name, value) != 0 || value.empty()) {
            addError(out, found->second.line, std::string("product variable ") + name + " is empty");
            continue;
        }
        ProductVersion version;
        // Only Version is parsed; parseProductVersion returns 0 on success.
        if (std::string(name) == "Version" && parseProductVersion(value.wide(), &version) != 0)
            addError(out, found->second.line,
                     "Version " + quoted(TextValue(value.wide()).coded()) +
                         " is not a version of one to four numbers such as 2.4.1 or 1.2.0.0");
    }
}

// Replays the engine's passes with the stand-in folder values; true when the
// expansion fits the engine's buffers.
bool checkExpansionSize(const std::string& text, const RawScript& raw, CheckFindings& out)
{
    std::map<std::string, std::string> values;
    // Later assignments win: variables override localized keys, and localized keys override
    // built-ins.
    for (const StandInMacro& macro : kStandInMacros) values[macro.name] = macro.value;
    for (const LocalizedTable* table : {&raw.strings, &raw.templates})
        for (const auto& key : *table) {
            std::string value;
            if (localizedValue(raw, key.first, &value)) values[key.first] = value;
        }
    for (const auto& variable : raw.variables) values[variable.first] = variable.second.value;
    ExpansionTrace trace = traceExpansion(text, values);
    size_t capacity = 2 * text.size();
    // An incomplete trace passes and leaves the cause to other checks. The +1 is the terminating
    // zero: a 1000-byte text may grow to 1999 bytes, and a pass of 2000 bytes is an error.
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
    // A read failure returns its code with no findings. Otherwise the buffer is freed after the
    // check, and 0 is returned whatever was found.
    uint32_t code = readWholeFile(path, &bytes, &length);
    if (code != 0) return code;
    checkText(reinterpret_cast<const char*>(bytes), length, out);
    freeBuffer(&bytes);
    return 0;
}

void ScriptChecker::checkText(const char* data, size_t length, CheckFindings& out)
{
    std::string text(data, length);
    // A UTF-8 byte order mark, or the bytes FE FF, is removed before parsing.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    else if (text.compare(0, 2, "\xFE\xFF") == 0)
        text.erase(0, 2);

    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (document.Error()) {
        // A parse error stops all checks, because every later step walks the tree.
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
    // before marks where macro findings start, so only errors from checkMacros and
    // checkMacroCycles decide macrosSound.
    size_t before = out.size();
    checkMacros(text, raw, out);
    checkMacroCycles(raw, out);
    bool macrosSound = countErrors(CheckFindings(out.begin() + before, out.end())) == 0;
    // Constructed here, so warnings about the Languages declaration come before any gap warning;
    // shared by checkStrings and checkActions.
    LanguageGaps gaps(raw, out);
    checkStrings(raw, gaps, out);
    checkLists(raw, out);
    checkUnknownElements(raw, out);
    if (!packageCheckSkipped_.empty())
        addNote(out, 0, "package files are not checked: " + packageCheckSkipped_);

    SetupScript script;
    script.setLanguageIndex(1);
    SetupScript* expanded = nullptr;
    if (macrosSound) {
        bool fits = checkExpansionSize(text, raw, out);
        uint32_t step = 0;
        // step tells which stage failed, and code 0 means the script loaded and expanded.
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
    checkActions(raw, expanded, productFolder_, gaps, out);
    checkSetupOptions(raw, expanded, productFolder_, out);
    // Called last, so that gaps gathered from strings and from templates met in checkActions make
    // a single warning.
    gaps.finish();
}
