/*
 * Defines the vocabulary tables declared in the header, plus linear lookups over them. Each
 * table's size is fixed by its count constant, so an extra row fails to compile. A kind row has
 * eight attribute slots, and slots left unwritten are zero, giving a null name. The finders
 * compare with strcmp, exact case, and return the first matching row or null.
 */
#include "script/ScriptVocabulary.h"

#include <cstring>

namespace {

using N = AttributeNeed;
using V = AttributeValue;

// Serves as otherValues for every "os" choice except RunRegFile's: any value other than "os64" is
// accepted and changes nothing.
const char kOsOther[] = "has no effect";
// The five predefined root key names a registry action accepts, as a Choice list.
const char kRoots[] = "HKEY_CLASSES_ROOT|HKEY_CURRENT_USER|HKEY_LOCAL_MACHINE|HKEY_USERS|HKEY_CURRENT_CONFIG";

} // namespace

// Each row gives the kind name, its attribute slots (name, need, value kind, choices, what another
// choice value does, default), whether WOW64 file-system redirection is off while the action
// exists, and what a failure does to the list. No kind fills all eight slots; CreateShortcut and
// AddRegister use the most, seven. For example, KillProcess insists on nothing: Name may be absent
// but not empty, Pid defaults to "0", and its failures are ignored. SetAppTaskScheduler needs
// AppPath and Interval only when Type is exactly "Create", and carries out any unlisted Type as
// Create.
const KindRule kKindRules[kKindCount] = {
    {"KillProcess",
     {{"Name", N::NotEmptyIfPresent, V::Path, nullptr, nullptr, nullptr},
      {"Pid", N::Optional, V::Integer, nullptr, nullptr, "0"}},
     true,
     FailurePolicy::Ignored},
    {"StartProcess",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"CmdLine", N::Optional, V::Text, nullptr, nullptr, nullptr},
      {"Silent", N::Optional, V::Boolean, nullptr, nullptr, "true"},
      {"Wait", N::Optional, V::Boolean, nullptr, nullptr, "true"}},
     false,
     FailurePolicy::Stops},
    {"File",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"Dest", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"Register", N::Optional, V::Boolean, nullptr, nullptr, "false"},
      {"CmpVer", N::Optional, V::Boolean, nullptr, nullptr, "false"},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr}},
     true,
     FailurePolicy::Stops},
    {"DelFile",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"Unregister", N::Optional, V::Boolean, nullptr, nullptr, "false"},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr}},
     true,
     FailurePolicy::Stops},
    {"DelDir",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"CheckIsEmpty", N::Optional, V::Boolean, nullptr, nullptr, "true"}},
     true,
     FailurePolicy::Stops},
    {"CreateShortcut",
     {{"RootPath", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"Name", N::Required, V::Text, nullptr, nullptr, nullptr},
      {"Src", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"SubDirName", N::Optional, V::Path, nullptr, nullptr, nullptr},
      {"Icon", N::Optional, V::Path, nullptr, nullptr, nullptr},
      {"CmdLine", N::Optional, V::Text, nullptr, nullptr, nullptr},
      {"Index", N::Optional, V::Integer, nullptr, nullptr, "0"}},
     true,
     FailurePolicy::Stops},
    {"AddRegister",
     {{"Root", N::Required, V::Choice, kRoots, nullptr, nullptr},
      {"SubKey", N::Required, V::Text, nullptr, nullptr, nullptr},
      {"ValueName", N::Optional, V::Text, nullptr, nullptr, nullptr},
      {"ValueType", N::RequiredToRun, V::Choice,
       "REG_SZ|REG_DWORD|REG_BINARY|REG_EXPAND_SZ|REG_MULTI_SZ|REG_QWORD", nullptr, nullptr},
      {"ValueData", N::Required, V::Text, nullptr, nullptr, nullptr},
      {"Key64", N::Optional, V::Boolean, nullptr, nullptr, "false"},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr}},
     true,
     FailurePolicy::Stops},
    {"RunRegFile",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"Key64", N::Optional, V::Boolean, nullptr, nullptr, "false"},
      {"os", N::Optional, V::Choice, "os64", "makes the action run on 32-bit Windows only", nullptr}},
     true,
     FailurePolicy::Stops},
    {"DelRegister",
     {{"Root", N::Required, V::Choice, kRoots, nullptr, nullptr},
      {"SubKey", N::Required, V::Text, nullptr, nullptr, nullptr},
      {"ValueName", N::Optional, V::Text, nullptr, nullptr, nullptr},
      {"Key64", N::Optional, V::Boolean, nullptr, nullptr, "false"},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr},
      {"OnlyIfEmpty", N::Optional, V::Boolean, nullptr, nullptr, "false"}},
     true,
     FailurePolicy::MissingIsIgnored},
    {"AddTrustedSite",
     {{"Url", N::Required, V::Text, nullptr, nullptr, nullptr}},
     false,
     FailurePolicy::Ignored},
    {"DelTrustedSite",
     {{"Url", N::Required, V::Text, nullptr, nullptr, nullptr}},
     false,
     FailurePolicy::Ignored},
    {"RegCertFile",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr},
      {"StoreName", N::NotEmptyIfPresent, V::Text, nullptr, nullptr, "MY"}},
     false,
     FailurePolicy::Stops},
    {"UnRegCert",
     {{"StoreName", N::Required, V::Text, nullptr, nullptr, nullptr},
      {"CertType", N::Required, V::Flags, "RSA|SM2", nullptr, nullptr},
      {"KeySpec", N::Required, V::Flags, "KEYEXCHANGE|SIGNATURE", nullptr, nullptr},
      {"CspName", N::Optional, V::Text, nullptr, nullptr, nullptr},
      {"CntName", N::Optional, V::Text, nullptr, nullptr, nullptr}},
     false,
     FailurePolicy::Stops},
    {"SetAppTaskScheduler",
     {{"Name", N::Required, V::Text, nullptr, nullptr, nullptr},
      {"Type", N::Required, V::Choice, "Create|Delete|Run|End", "is carried out as Create", nullptr},
      {"Param", N::NotEmptyIfPresent, V::Text, nullptr, nullptr, nullptr},
      {"AppPath", N::RequiredForCreate, V::Path, nullptr, nullptr, nullptr},
      {"Description", N::Optional, V::Text, nullptr, nullptr, nullptr},
      {"Interval", N::RequiredForCreate, V::Integer, nullptr, nullptr, nullptr}},
     false,
     FailurePolicy::Ignored},
};

// Eighteen names, stored as variables, so a script refers to one as $(name), for example
// $(srcroot).
const MacroRule kMacroRules[kMacroCount] = {
    {"pf32"},    {"pf"},          {"pf64"},          {"sys32"},      {"sys"},          {"sys64"},
    {"win"},     {"userappdata"}, {"commonappdata"}, {"usercommon"}, {"userprograms"}, {"commonprograms"},
    {"srcroot"}, {"userdesktop"}, {"commondesktop"}, {"srcexe"},     {"language"},     {"PackageSizeKB"}};

// Six list names, matched exactly as written. Repair and Upgrade are the only optional lists, and
// leaving one out makes its mode fail.
const ListRule kListRules[kListCount] = {{"Insall"},           {"Uninstall"},    {"Install Finish"},
                                         {"Uninstall Finish"}, {"Repair", true}, {"Upgrade", true}};

// Thirty-five keys. The first eighteen, up to IDS_NEED_ADMIN, must be defined by every script; the
// seventeen marked true have a text of the engine's own.
const StringRule kStringRules[kStringCount] = {{"IDS_MAIN_UI_INSTALL_TITLE"},
                                               {"IDS_MAIN_UI_UNINSTALL_TITLE"},
                                               {"IDS_WELCOME_INSTALL"},
                                               {"IDS_WELCOME_UNINSTALL"},
                                               {"IDS_BTN_INSTALL"},
                                               {"IDS_BTN_UNINSTALL"},
                                               {"IDS_BTN_CANCEL"},
                                               {"IDS_BTN_FININSH"},
                                               {"IDS_INSTANCE_EXISTED"},
                                               {"IDS_INSTAL_EQUAL_WARNING"},
                                               {"IDS_INSTAL_HIGHER_WARNING"},
                                               {"IDS_TIP_INSTALLING_PRODUCT"},
                                               {"IDS_TIP_UNINSTALLING_PRODUCT"},
                                               {"IDS_INSTALL_OK"},
                                               {"IDS_INSTALL_FAILED"},
                                               {"IDS_UNINSTALL_OK"},
                                               {"IDS_UNINSTALL_FAILED"},
                                               {"IDS_NEED_ADMIN"},
                                               {"IDS_PACKAGE_DAMAGED", true},
                                               {"IDS_CLOSE_PROGRAM", true},
                                               {"IDS_BTN_RETRY", true},
                                               {"IDS_BTN_CLOSE_PROGRAM", true},
                                               {"IDS_BTN_BACK", true},
                                               {"IDS_BTN_NEXT", true},
                                               {"IDS_BTN_BROWSE", true},
                                               {"IDS_FOLDER_PROMPT", true},
                                               {"IDS_SPACE_REQUIRED", true},
                                               {"IDS_SPACE_AVAILABLE", true},
                                               {"IDS_SPACE_SHORT", true},
                                               {"IDS_FOLDER_UNUSABLE", true},
                                               {"IDS_LICENSE_PROMPT", true},
                                               {"IDS_LICENSE_ACCEPT", true},
                                               {"IDS_LICENSE_DECLINE", true},
                                               {"IDS_LAUNCH_PROGRAM", true},
                                               {"IDS_ROLLBACK_DONE", true}};

// Tags of the three languages that string sections may use.
const char* const kLanguageTags[kLanguageCount] = {"zh_cn", "zh_tw", "en_us"};
// There is a single fallback, so a text missing in zh_tw falls back to en_us, not to zh_cn.
const char* const kFallbackLanguage = "en_us";
const char* const kLanguagesVariable = "Languages";

const ProductVariableRule kProductVariables[kProductVariableCount] = {
    {"ProductCode"}, {"ProductName"}, {"Publisher"}, {"Version"}, {"InstallDir"}};

// Defaults are written as a script would write them: InstallDirChoice and Rollback default to off,
// LaunchChecked to on, and the path and text options to nothing.
const SetupOptionRule kSetupOptions[kSetupOptionCount] = {
    {"InstallDirChoice", V::Boolean, "false"}, {"LicenseFile", V::Path, nullptr},
    {"LaunchProgram", V::Path, nullptr},       {"LaunchArguments", V::Text, nullptr},
    {"LaunchChecked", V::Boolean, "true"},     {"Rollback", V::Boolean, "false"}};

const SectionRule kSectionRules[kSectionCount] = {
    {"SetupInfo"}, {"CustomInfo"}, {"CustomString"}, {"ActionDescString"}, {"Action"}};

const KindRule* findKindRule(const char* name)
{
    if (!name) return nullptr;
    // A linear scan of the fourteen rows; a name that differs only in case, such as "file", gives
    // null.
    for (const KindRule& kind : kKindRules)
        if (std::strcmp(kind.name, name) == 0) return &kind;
    return nullptr;
}

const AttributeRule* findAttributeRule(const KindRule& kind, const char* name)
{
    if (!name) return nullptr;
    // Slots with a null name are skipped rather than ending the scan, so all eight slots are
    // checked; "src" does not find "Src".
    for (const AttributeRule& attribute : kind.attributes)
        if (attribute.name && std::strcmp(attribute.name, name) == 0) return &attribute;
    return nullptr;
}

const MacroRule* findMacroRule(const char* name)
{
    if (!name) return nullptr;
    for (const MacroRule& macro : kMacroRules)
        if (std::strcmp(macro.name, name) == 0) return &macro;
    return nullptr;
}

const SetupOptionRule* findSetupOption(const char* name)
{
    if (!name) return nullptr;
    // Only the six option names match; product variables such as ProductName live in a separate
    // table and give null here.
    for (const SetupOptionRule& rule : kSetupOptions)
        if (std::strcmp(rule.name, name) == 0) return &rule;
    return nullptr;
}

const StringRule* findStringRule(const char* key)
{
    if (!key) return nullptr;
    // A key a script defines beyond the thirty-five gives null.
    for (const StringRule& rule : kStringRules)
        if (std::strcmp(rule.key, key) == 0) return &rule;
    return nullptr;
}
