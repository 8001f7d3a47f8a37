#include "tools/scriptref/ScriptReference.h"

#include "script/ScriptVocabulary.h"
#include "script/VocabularyTexts.h"

#include <string>

namespace {

const char kMinimalScript[] = R"xml(<?xml version="1.0" encoding="utf-8"?>
<Config>
  <SetupInfo>
    <ProductCode>{0B5C7E1A-3D2F-4A6B-9C8D-1E2F3A4B5C6D}</ProductCode>
    <ProductName>Example</ProductName>
    <Publisher>Example Ltd</Publisher>
    <Version>1.0.0.0</Version>
    <InstallDir>$(pf32)\Example</InstallDir>
  </SetupInfo>
  <CustomInfo>
    <UninstallKey>SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\$(ProductCode)</UninstallKey>
  </CustomInfo>
  <CustomString>
    <IDS_MAIN_UI_INSTALL_TITLE><en_us>Example Setup</en_us></IDS_MAIN_UI_INSTALL_TITLE>
    <IDS_MAIN_UI_UNINSTALL_TITLE><en_us>Example Uninstall</en_us></IDS_MAIN_UI_UNINSTALL_TITLE>
    <IDS_WELCOME_INSTALL><en_us>Setup will install Example into $(InstallDir).</en_us></IDS_WELCOME_INSTALL>
    <IDS_WELCOME_UNINSTALL><en_us>Example will be removed.</en_us></IDS_WELCOME_UNINSTALL>
    <IDS_BTN_INSTALL><en_us>Install</en_us></IDS_BTN_INSTALL>
    <IDS_BTN_UNINSTALL><en_us>Uninstall</en_us></IDS_BTN_UNINSTALL>
    <IDS_BTN_CANCEL><en_us>Cancel</en_us></IDS_BTN_CANCEL>
    <IDS_BTN_FININSH><en_us>Finish</en_us></IDS_BTN_FININSH>
    <IDS_INSTANCE_EXISTED><en_us>Another Example setup is running.</en_us></IDS_INSTANCE_EXISTED>
    <IDS_INSTAL_EQUAL_WARNING><en_us>This version is installed already. Install it again?</en_us></IDS_INSTAL_EQUAL_WARNING>
    <IDS_INSTAL_HIGHER_WARNING><en_us>A newer version is installed. Replace it?</en_us></IDS_INSTAL_HIGHER_WARNING>
    <IDS_TIP_INSTALLING_PRODUCT><en_us>Installing...</en_us></IDS_TIP_INSTALLING_PRODUCT>
    <IDS_TIP_UNINSTALLING_PRODUCT><en_us>Removing...</en_us></IDS_TIP_UNINSTALLING_PRODUCT>
    <IDS_INSTALL_OK><en_us>Example has been installed.</en_us></IDS_INSTALL_OK>
    <IDS_INSTALL_FAILED><en_us>Example could not be installed.</en_us></IDS_INSTALL_FAILED>
    <IDS_UNINSTALL_OK><en_us>Example has been removed.</en_us></IDS_UNINSTALL_OK>
    <IDS_UNINSTALL_FAILED><en_us>Example could not be removed.</en_us></IDS_UNINSTALL_FAILED>
    <IDS_NEED_ADMIN><en_us>Please run the setup as an administrator.</en_us></IDS_NEED_ADMIN>
  </CustomString>
  <ActionDescString>
    <File><en_us>Copying $[src] to $[dest]</en_us></File>
    <AddRegister><en_us>Writing $[path]</en_us></AddRegister>
    <DelRegister><en_us>Deleting $[path]</en_us></DelRegister>
    <DelDir><en_us>Deleting $[src]</en_us></DelDir>
  </ActionDescString>
  <Action name="Insall">
    <File Src="$(srcroot)PackageFiles\App\*" Dest="$(InstallDir)\*"/>
    <File Src="$(srcexe)" Dest="$(InstallDir)\Uninstall.exe"/>
    <AddRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(UninstallKey)" ValueName="DisplayName" ValueType="REG_SZ" ValueData="$(ProductName)"/>
    <AddRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(UninstallKey)" ValueName="DisplayVersion" ValueType="REG_SZ" ValueData="$(Version)"/>
    <AddRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(UninstallKey)" ValueName="UninstallString" ValueType="REG_SZ" ValueData="&quot;$(InstallDir)\Uninstall.exe&quot;"/>
  </Action>
  <Action name="Install Finish"/>
  <Action name="Uninstall">
    <DelRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(UninstallKey)"/>
    <DelDir Src="$(InstallDir)" CheckIsEmpty="false"/>
  </Action>
  <Action name="Uninstall Finish"/>
</Config>
)xml";

// A table cell: a "|" would end the cell.
std::string cell(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '|') out += '\\';
        out += *p;
    }
    return out;
}

std::string code(const char* text)
{
    return std::string("`") + text + "`";
}

const char* needText(AttributeNeed need)
{
    switch (need) {
    case AttributeNeed::Required:
        return "required, not empty";
    case AttributeNeed::NotEmptyIfPresent:
        return "optional; not empty when written";
    case AttributeNeed::RequiredToRun:
        return "required (absent: the action fails when it runs)";
    case AttributeNeed::RequiredForCreate:
        return "required, not empty, when `Type` is \"Create\"";
    case AttributeNeed::Optional:
        break;
    }
    return "optional";
}

std::string valuesText(const AttributeRule& attribute)
{
    std::string choices;
    if (attribute.choices) {
        std::string list = attribute.choices;
        for (size_t start = 0; start <= list.size();) {
            size_t bar = list.find('|', start);
            if (bar == std::string::npos) bar = list.size();
            if (!choices.empty()) choices += ", ";
            choices += "\"" + list.substr(start, bar - start) + "\"";
            start = bar + 1;
        }
    }
    switch (attribute.value) {
    case AttributeValue::Text:
        return "text";
    case AttributeValue::Path:
        return "path";
    case AttributeValue::Boolean:
        return "boolean: \"true\" or \"false\" (any case; any other value counts as false and the checker "
               "rejects it)";
    case AttributeValue::Integer:
        return "decimal number";
    case AttributeValue::Choice:
        return "one of " + choices + " (exact case); " +
               (attribute.otherValues ? std::string("another value ") + attribute.otherValues
                                      : std::string("another value makes the action fail"));
    case AttributeValue::Flags:
        return "holds " + choices + " or both (exact case)";
    }
    return "text";
}

std::string defaultText(const AttributeRule& attribute)
{
    if (attribute.defaultValue) return "\"" + std::string(attribute.defaultValue) + "\"";
    if (attribute.need == AttributeNeed::Required) return "-";
    return "empty";
}

const char* failureText(FailurePolicy policy)
{
    switch (policy) {
    case FailurePolicy::Ignored:
        return "a failure is ignored: the list goes on";
    case FailurePolicy::MissingIsIgnored:
        return "error 2 (the key or value does not exist) goes on; any other failure stops the list";
    case FailurePolicy::Stops:
        break;
    }
    return "a failure stops the list and the setup reports failure";
}

// The anchor GitHub derives from a heading: lower case, spaces to dashes,
// punctuation dropped.
std::string anchor(const std::string& heading)
{
    std::string out;
    for (char c : heading) {
        if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out += c;
        else if (c == ' ')
            out += '-';
    }
    return out;
}

void section(std::string& out, const std::string& title)
{
    out += "\n## " + title + "\n\n";
}

void contents(std::string& out)
{
    static const char* const sections[] = {"A minimal complete script",
                                           "Document layout",
                                           "Encoding and languages",
                                           "Built-in macros",
                                           "Action lists",
                                           "Strings",
                                           "Action kinds",
                                           "Description templates",
                                           "Fixed spellings",
                                           "Checking a script"};
    out += "## Contents\n\n";
    int number = 1;
    for (const char* title : sections) {
        out += std::to_string(number++) + ". [" + title + "](#" + anchor(title) + ")\n";
        if (std::string(title) == "Action kinds")
            for (const KindRule& kind : kKindRules)
                out += "   - [" + std::string(kind.name) + "](#" + anchor(kind.name) + ")\n";
    }
}

void minimal(std::string& out)
{
    section(out, "A minimal complete script");
    out += "An English-only product that copies the folder `PackageFiles\\App` of its package into "
           "`$(pf32)\\Example`, leaves the setup there as `Uninstall.exe` and writes an uninstall record. "
           "Save it as `PackageFiles\\SetupScript.xml` of the product folder; `scriptcheck` reports no "
           "error on it (only a warning that Chinese systems show the English texts).\n\n";
    out += "```xml\n";
    out += kMinimalScript;
    out += "```\n";
}

void layout(std::string& out)
{
    section(out, "Document layout");
    out += "The file starts with an XML declaration (`<?xml version=\"1.0\" encoding=\"utf-8\"?>`; without "
           "one the setup refuses the script). The first top-level element named `Config` is the root; its "
           "child elements are the sections, read in document order. Element and attribute names are "
           "case-sensitive. Other sections are ignored (the checker warns about them); at most 128 child "
           "elements of `Config` are read.\n\n";
    out += "| section | content |\n|---|---|\n";
    for (const SectionRule& rule : kSectionRules)
        out += "| " + code(rule.name) + " | " + cell(textOf(rule).content) + " |\n";
    out += "\nThe product facts the engine reads from `SetupInfo` (all required, none empty):\n\n";
    out += "| variable | meaning |\n|---|---|\n";
    for (const ProductVariableRule& rule : kProductVariables)
        out += "| " + code(rule.name) + " | " + cell(textOf(rule).meaning) + " |\n";
    out += "\nOptional `SetupInfo` variables add the wizard's pages, the launch box and rollback; a script "
           "without them gets the single welcome page and no rollback:\n\n";
    out += "| variable | value | when absent | meaning | example |\n|---|---|---|---|---|\n";
    for (const SetupOptionRule& rule : kSetupOptions)
        out += "| " + code(rule.name) + " | " +
               (rule.value == AttributeValue::Boolean ? "`true` or `false`"
                : rule.value == AttributeValue::Path  ? "a path"
                                                      : "text") +
               " | " + (rule.defaultValue ? code(rule.defaultValue) : std::string("none")) + " | " +
               cell(textOf(rule).meaning) + " | " + code(textOf(rule).example) + " |\n";
    out += "\nA variable defined twice keeps its last definition; a `CustomInfo` variable may replace a "
           "built-in macro of the same name.\n";
}

void languages(std::string& out)
{
    section(out, "Encoding and languages");
    out += "The encoding of the declaration decides how every text is converted: \"utf-8\" (code page "
           "65001), \"gbk\", \"gb18030\" or \"gb2312\" (code page 936), compared ignoring case; any other "
           "name, or none, means the system's ANSI code page. A UTF-8 byte-order mark is allowed. Write "
           "scripts in UTF-8.\n\n";
    out += "Languages: every text of `CustomString` and `ActionDescString` is an element per language, ";
    for (size_t i = 0; i < kLanguageCount; ++i)
        out += code(kLanguageTags[i]) + (i + 2 < kLanguageCount   ? ", "
                                         : i + 1 < kLanguageCount ? " and "
                                                                  : "");
    out += ". The run language follows the system's default language: Chinese (PRC) reads `zh_cn`, Chinese "
           "(Taiwan, Hong Kong, Macau, Singapore) reads `zh_tw`, every other language reads `en_us`.\n\n";
    out +=
        "A text missing in the run language falls back to `" + std::string(kFallbackLanguage) +
        "`, then to any language that has it, so a product may be written in English only. The checker "
        "warns about such gaps (one warning for the whole script) and reports an error only when a string "
        "the engine needs exists in no language. Scripts that give all three languages are read exactly as "
        "written.\n\n";
    out +=
        "A product made for fewer languages declares them with the optional `SetupInfo` variable `" +
        std::string(kLanguagesVariable) +
        "`, for example `<Languages>en_us</Languages>` or `<Languages>zh_cn en_us</Languages>` (tags "
        "separated by blanks or commas). The checker then says nothing about the languages not listed, and "
        "warns about each text missing in a listed one. The engine does not read it: the fallback above "
        "still decides what a system of another language shows.\n\n";
    out += "Texts may use macros (`$(Version)`, `$(InstallDir)`); a `CustomString` key is itself a variable "
           "(`$(IDS_BTN_INSTALL)`) holding the text of the run language.\n";
}

void macros(std::string& out)
{
    section(out, "Built-in macros");
    out += "`$(name)` anywhere in the file (element text, attribute values, even comments) is replaced by "
           "the variable's value, repeatedly, until none is left. A name is a `SetupInfo` or `CustomInfo` "
           "variable, a `CustomString` key or one of the built-in macros below (names are case-sensitive). "
           "There is no escape for a literal `$(`: every `$(` must start a reference to a known variable, "
           "and every `$(` needs its `)`. Values are inserted XML-escaped. The setup is a 32-bit program; "
           "the 64-bit column is what it sees on 64-bit Windows.\n\n";
    out += "| macro | on 64-bit Windows | on 32-bit Windows |\n|---|---|---|\n";
    for (const MacroRule& macro : kMacroRules)
        out += "| `$(" + std::string(macro.name) + ")` | " + cell(textOf(macro).on64Bit) + " | " +
               cell(textOf(macro).on32Bit) + " |\n";
}

void lists(std::string& out)
{
    section(out, "Action lists");
    out += "An action list is an `Action` element of `Config` with a `name` attribute; each child element is "
           "one action, run in order. The first list of a name counts. The setup runs these lists (exact "
           "spelling):\n\n";
    out += "| list | runs | note |\n|---|---|---|\n";
    for (const ListRule& list : kListRules)
        out += "| \"" + std::string(list.name) + "\" | " + cell(textOf(list).runsWhen) + " | " +
               cell(textOf(list).spellingNote ? textOf(list).spellingNote : "") + " |\n";
    out += "\nAll but the optional ones must be present; an empty list (`<Action name=\"Install Finish\"/>`) "
           "is allowed. "
           "Before each action of a main list (\"Insall\", \"Uninstall\", \"Repair\", \"Upgrade\") the "
           "action is described from its "
           "template and its attributes are checked: a missing template or a refused attribute stops the "
           "run before anything of that action happens. An element that is no action kind stops a main "
           "list and is skipped in a finishing list. Finishing lists need no templates; the first failure "
           "ends a finishing list. Nothing done is undone when a run stops. Repair (/REPAIR) and upgrade "
           "(/UPGRADE) have no list and fail.\n";
}

void strings(std::string& out)
{
    section(out, "Strings");
    out +=
        "`CustomString` holds the texts of the wizard, one element per key with one child per language:\n\n"
        "```xml\n<IDS_BTN_FININSH><zh_cn>完成</zh_cn><zh_tw>完成</zh_tw><en_us>Finish</en_us></"
        "IDS_BTN_FININSH>\n```\n\n"
        "The engine reads these keys (exact spelling):\n\n";
    out += "| key | used for | when no language has it | spelling |\n|---|---|---|---|\n";
    for (const StringRule& rule : kStringRules)
        out += "| " + code(rule.key) + " | " + cell(textOf(rule).usedFor) + " | " +
               cell(textOf(rule).whenMissing) + " | " +
               cell(textOf(rule).spellingNote ? textOf(rule).spellingNote : "") + " |\n";
    out += "\nOther keys are allowed; they serve as variables.\n";
}

void attributeTable(std::string& out, const KindRule& kind)
{
    out += "| attribute | need | values | default | what it does |\n|---|---|---|---|---|\n";
    for (const AttributeRule& attribute : kind.attributes) {
        if (!attribute.name) break;
        out += "| " + code(attribute.name) + " | " + cell(needText(attribute.need)) + " | " +
               cell(valuesText(attribute).c_str()) + " | " + cell(defaultText(attribute).c_str()) + " | " +
               cell(meaningOf(kind, attribute)) + " |\n";
    }
}

void kinds(std::string& out)
{
    section(out, "Action kinds");
    out +=
        "Attribute values are read after macro expansion. An attribute a kind does not know is ignored "
        "(the checker warns). Boolean values are \"true\" or \"false\" in any case; the engine reads every "
        "other value as false. Kinds marked *Redirection off* see the native 64-bit system folder as "
        "`$(sys64)` on 64-bit Windows.\n";
    for (const KindRule& kind : kKindRules) {
        const KindText& text = textOf(kind);
        out += "\n" + kindHeading(kind.name) + "\n\n" + text.summary + "\n\n";
        attributeTable(out, kind);
        out += "\nDescription template `" + std::string(kind.name) + "` fills ";
        bool first = true;
        for (const PlaceholderRule& placeholder : text.placeholders) {
            if (!placeholder.text) break;
            out += std::string(first ? "" : ", ") + "`" + placeholder.text + "` = " + placeholder.filledWith;
            first = false;
        }
        out += ".";
        if (text.notes) out += " Appended: " + std::string(text.notes) + ".";
        out += " For example `" + std::string(text.englishTemplate) + "`.";
        out += "\n\nIn the wizard: " + std::string(failureText(kind.failure)) + ".";
        if (kind.switchesRedirection) out += " Redirection off.";
        out += "\n\n```xml\n" + std::string(text.example) + "\n```\n";
    }
}

void templates(std::string& out)
{
    section(out, "Description templates");
    out += "`ActionDescString` holds one element per action kind used in \"Insall\" or \"Uninstall\", named "
           "like the kind, with one child per language:\n\n"
           "```xml\n<File><en_us>Copying $[src] to $[dest]</en_us></File>\n```\n\n"
           "Each `$[name]` placeholder the kind fills (see its section) is replaced by the attribute value, "
           "exact case (`$[Src]` stays as written); other text stays. A kind used in a main list without its "
           "template stops the run. A template missing in the run language falls back as strings do. French "
           "systems read the `zh_cn` template; systems in other languages that are neither Chinese nor "
           "English (Japanese, Korean, Russian, German, ...) get an empty description with the notes.\n\n"
           "English templates for every kind, to copy:\n\n```xml\n<ActionDescString>\n";
    for (const KindRule& kind : kKindRules)
        out += std::string("  <") + kind.name + "><en_us>" + textOf(kind).englishTemplate + "</en_us></" +
               kind.name + ">\n";
    out += "</ActionDescString>\n```\n";
}

void spellings(std::string& out)
{
    section(out, "Fixed spellings");
    out += "These names are fixed as the engine reads them; the obvious spelling is not found:\n\n";
    for (const ListRule& list : kListRules)
        if (const char* note = textOf(list).spellingNote)
            out += "- action list \"" + std::string(list.name) + "\": " + note + "\n";
    for (const StringRule& rule : kStringRules)
        if (const char* note = textOf(rule).spellingNote)
            out += "- string " + code(rule.key) + ": " + note + "\n";
    out += "- `DelFile` reads `Unregister`; its description shows `UnRegister=\"True\"`\n"
           "- `os` is lower case and its one value is \"os64\"; root keys and value types are in capitals\n";
}

void checking(std::string& out)
{
    section(out, "Checking a script");
    out += "    scriptcheck [--product-folder DIR] PackageFiles\\SetupScript.xml\n\n"
           "reports errors (the setup would fail or refuse the script) and warnings (accepted, but probably "
           "not meant: unknown elements and attributes with a \"did you mean\", texts missing in a "
           "language, values without effect), with line numbers. The files a script takes from its "
           "package (`$(srcroot)PackageFiles\\...`) are checked in the product folder: the folder around "
           "`PackageFiles` when the script sits in it, or the one `--product-folder` names; otherwise the "
           "checker says that it skipped that check. The setup builder runs the same checks and refuses to "
           "build on errors; it also refuses payload file names Windows cannot hold (a trailing dot or "
           "space, CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 with or without extension, and the characters "
           "`<>:\"|?*`).\n";
}

} // namespace

const char* minimalScript()
{
    return kMinimalScript;
}

std::string kindHeading(const char* kind)
{
    return std::string("### ") + kind;
}

std::string renderScriptReference()
{
    std::string out;
    out += "# Setup script reference\n\n"
           "<!-- Generated by the build (tools/scriptref) from script/ScriptVocabulary.cpp, the tables the "
           "engine's tests and the script checker hold the engine to. Do not edit: change the tables and "
           "copy build/host/script-reference.md here. -->\n\n"
           "What a setup script (`PackageFiles\\SetupScript.xml`) may contain: its sections, macros, action "
           "lists, strings and action kinds, as the Orvikta setup engine reads them.\n\n";
    contents(out);
    minimal(out);
    layout(out);
    languages(out);
    macros(out);
    lists(out);
    strings(out);
    kinds(out);
    templates(out);
    spellings(out);
    checking(out);
    return out;
}
