/*
 * Holds the reference texts that describe the script vocabulary: action kinds with their
 * attributes and placeholders, built-in macros, action lists, IDS_ strings, product variables,
 * setup options and sections. Each text is paired with the rule of the same name from the
 * vocabulary tables. Texts are found only by an exact, case-sensitive name match, never by
 * position, so the order of either table does not matter. The textOf overloads return the matching
 * entry or a function-local static blank, so callers always get a reference that lives for the
 * whole run. vocabularyTextGaps checks that rules and texts stay in step in both directions.
 */
#include "script/VocabularyTexts.h"

#include <cstring>

namespace {

// Shared meaning of `os` for DelFile, AddRegister and DelRegister; File and RunRegFile spell out
// their own, because `os` acts differently there.
const char kOsMeaning[] = "\"os64\" (exact case): on 32-bit Windows the action does nothing and succeeds";
// Meaning of `Root` for AddRegister and DelRegister.
const char kRootMeaning[] = "root key, in capitals";
// Meaning of `Key64` for AddRegister and DelRegister; RunRegFile has its own text, since there the
// attribute picks which registry editor runs.
const char kKey64Meaning[] = "\"true\" selects the 64-bit registry view (on 64-bit Windows)";

// One entry per action kind, with members in the order of the blank in textOf: name, what the
// action does, its attributes with their meanings, the `$[...]` placeholders, an optional text
// (null for kinds without one), an example element and an English template built from those
// placeholders. The array has kKindCount slots. A slot left without an initializer has a null
// name, which findText never matches and vocabularyTextGaps reports as "(none)". Attribute names
// must match the KindRule's case-sensitively, or the gap report lists them.
const KindText kKindTexts[kKindCount] = {
    {"KillProcess",
     "Ends every running process whose main program is `Name` (a full path matches that file only, a bare "
     "file name matches the program in any folder), or the one process `Pid`. A window of the process is "
     "sent WM_CLOSE first and given 500 ms. A program that is not running is success. In a run with a user "
     "(not /S or /QUIET), a program that shows a window is not ended unasked: the setup asks the user to "
     "close it (Retry), to let the setup close it (Close it for me) or to cancel the setup "
     "(`IDS_CLOSE_PROGRAM`, `IDS_BTN_RETRY`, `IDS_BTN_CLOSE_PROGRAM`, `IDS_BTN_CANCEL`).",
     {{"Name", "full path or bare file name of the program (\".exe\"); a library path matches nothing"},
      {"Pid", "process id, read only when `Name` is absent; without `Name` a non-zero `Pid` is required"}},
     {{"$[pname]", "`Name`, or `Pid` in decimal when there is no name"}},
     nullptr,
     "<KillProcess Name=\"$(InstallDir)\\TessalyAgent.exe\"/>",
     "Ending process $[pname]"},
    {"StartProcess",
     "Starts a program or opens a document through the shell (ShellExecuteEx), hidden or shown, and by "
     "default waits until it ends. Only a failure to start counts; the program's exit code is not read.",
     {{"Src", "program or document to start"},
      {"CmdLine", "parameters, passed as written"},
      {"Silent", "\"true\": the window is hidden (SW_HIDE); \"false\": shown normally"},
      {"Wait", "\"true\": the list waits, without time limit, until the program ends"}},
     {{"$[src]", "`Src`"}},
     "` CmdLine=\"...\"` when `CmdLine` is not empty, then ` Silent=\"true|false\"` and ` "
     "Wait=\"true|false\"`",
     "<StartProcess Src=\"$(InstallDir)\\TessalyAgent.exe\" CmdLine=\"/background\" Wait=\"false\"/>",
     "Starting $[src]"},
    {"File",
     "Copies one file, or a whole folder tree, creating the destination folders. A `Src` ending in `\\*` "
     "copies the folder's contents into `Dest` (which ends in `\\*` too; both asterisks are dropped), a "
     "`Src` ending in `\\` copies the tree to `Dest` as written; subfolders are copied too. Any other "
     "pattern is a file name (`*.dll` names a file called \"*.dll\"). A running program (\".exe\") that is "
     "to be replaced is ended first; another file in use is replaced at the next restart. A file of the "
     "package that no later action names and the setup itself does not read again (the script, the logo) is "
     "moved to its destination instead of copied, on the same volume; it ends as a copy would, with the "
     "destination folder's permissions.",
     {{"Src", "file or folder to copy; `$(srcroot)PackageFiles\\...` is in the package, `$(srcexe)` the "
              "running setup"},
      {"Dest", "destination file (or folder for a tree copy)"},
      {"Register", "\"true\": register the copied file with regsvr32 (also when the copy was skipped for its "
                   "version); not for tree copies"},
      {"CmpVer", "\"true\": keep a destination whose file version is higher; not for tree copies"},
      {"os", "\"os64\" (exact case): on 32-bit Windows nothing is copied (success); on 64-bit Windows "
             "`Register` uses the 64-bit regsvr32"}},
     {{"$[src]", "`Src`"}, {"$[dest]", "`Dest`"}},
     "`Register=\"True\"` when `Register` is set, then `CmpVer=\"True\"` when `CmpVer` is set (no leading "
     "space)",
     "<File Src=\"$(PackageDir)\\Components\\TessalyCore.dll\" Dest=\"$(sys32)\\TessalyCore.dll\" "
     "CmpVer=\"true\" Register=\"true\"/>",
     "Copying $[src] to $[dest] "},
    {"DelFile",
     "Deletes one file. A missing file is success; a file in use is moved aside and deleted at the next "
     "restart.",
     {{"Src", "file to delete (a shortcut needs its \".lnk\")"},
      {"Unregister",
       "shown in the description only; the file is not unregistered (use StartProcess with regsvr32 /u)"},
      {"os", kOsMeaning}},
     {{"$[src]", "`Src`"}},
     "` UnRegister=\"True\"` when `Unregister` is set",
     "<DelFile Src=\"$(commondesktop)\\$(ShortcutName).lnk\"/>",
     "Deleting file $[src]"},
    {"DelDir",
     "Deletes a folder with everything below it (files in use are deleted at the next restart), or only when "
     "it is empty. A missing folder is success.",
     {{"Src", "folder to delete"},
      {"CheckIsEmpty", "\"true\": delete only an empty folder (a folder holding anything is left, with "
                       "success); \"false\": delete the whole tree"}},
     {{"$[src]", "`Src`"}},
     "` CheckIsEmpty=\"True\"` when `CheckIsEmpty` is set (also by default)",
     "<DelDir Src=\"$(InstallDir)\" CheckIsEmpty=\"false\"/>",
     "Deleting folder $[src]"},
    {"CreateShortcut",
     "Writes a shortcut `RootPath\\SubDirName\\Name.lnk` to `Src`, creating the folders. Only a folder that "
     "cannot be created is reported; a shortcut that cannot be saved is not.",
     {{"RootPath", "folder for the shortcut, such as `$(commondesktop)` or `$(commonprograms)`"},
      {"Name", "file name; \".lnk\" is added unless it already ends so (any case)"},
      {"Src", "target (program or URL); its folder becomes the working folder"},
      {"SubDirName", "sub-folder of `RootPath` (may have several levels), created when missing"},
      {"Icon", "icon file; empty: the target's icon"},
      {"CmdLine", "arguments stored in the shortcut"},
      {"Index", "icon index in `Icon`"}},
     {{"$[path]", "`RootPath` + \"\\\" + `SubDirName` + \"\\\" + `Name` (both backslashes always)"}},
     nullptr,
     "<CreateShortcut RootPath=\"$(commonprograms)\" SubDirName=\"$(StartMenuDir)\" Name=\"$(ShortcutName)\" "
     "Src=\"$(InstallDir)\\TessalyTool.exe\"/>",
     "Creating shortcut $[path]"},
    {"AddRegister",
     "Writes one registry value, creating the key path.",
     {{"Root", kRootMeaning},
      {"SubKey", "key path below the root"},
      {"ValueName", "value name; empty: the key's default value"},
      {"ValueType", "value type, in capitals"},
      {"ValueData",
       "REG_SZ: the text as written (stored without a terminating zero); REG_DWORD: a decimal number "
       "(\"0x10\" is 0); REG_BINARY: hex digits, two per byte (\"D49E1B\"); REG_EXPAND_SZ: the text as "
       "written, `%ProgramFiles%` left for the reader to expand (stored with its terminating zero); "
       "REG_MULTI_SZ: the strings separated by `[~]` (\"Red[~]Green\"; none may be empty); REG_QWORD: a "
       "decimal number up to 18446744073709551615 (digits only)"},
      {"Key64", kKey64Meaning},
      {"os", kOsMeaning}},
     {{"$[path]", "`Root` + \"\\\" + `SubKey` + \"\\\" + `ValueName` (both backslashes always)"}},
     nullptr,
     "<AddRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"$(UninstallKey)\" ValueName=\"DisplayName\" "
     "ValueType=\"REG_SZ\" ValueData=\"$(ProductName)\"/>",
     "Writing registry value $[path]"},
    {"RunRegFile",
     "Imports a .reg file with the system's registry editor (`regedit /s`), hidden, and waits for it. "
     "Without `os=\"os64\"` it acts on 32-bit Windows only, with it on 64-bit Windows only. Whether the "
     "import succeeded cannot be told.",
     {{"Src", "the .reg file (passed without quotes)"},
      {"Key64", "on 64-bit Windows: \"true\" runs the 64-bit editor, otherwise the 32-bit one (SysWOW64)"},
      {"os", "\"os64\" (exact case): the action runs on 64-bit Windows only; absent or another value: on "
             "32-bit Windows only"}},
     {{"$[src]", "`Src`"}},
     nullptr,
     "<RunRegFile Src=\"$(PackageDir)\\Config\\Tessaly.reg\" os=\"os64\"/>",
     "Importing registry file $[src]"},
    {"DelRegister",
     "Deletes one registry value, or a whole key with its subkeys when `ValueName` is empty. A key or value "
     "that does not exist fails with 2, which the wizard lets pass.",
     {{"Root", kRootMeaning},
      {"SubKey", "key path below the root"},
      {"ValueName", "value to delete; absent or empty: the key `SubKey` with all its subkeys"},
      {"Key64", kKey64Meaning},
      {"os", kOsMeaning},
      {"OnlyIfEmpty",
       "\"true\": the key `SubKey` (`ValueName` is not read) is deleted after the last action of the list, "
       "and only when it then holds no values and no subkeys, so a vendor key that several products share "
       "goes with the last of them; a key that is kept or missing is no failure"}},
     {{"$[path]", "`Root` + \"\\\" + `SubKey` + \"\\\" + `ValueName` (both backslashes always)"}},
     "` m_b64Key=true` or ` m_b64Key=false`, by `Key64`",
     "<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"$(UninstallKey)\"/>",
     "Deleting registry entry $[path]"},
    {"AddTrustedSite",
     "Adds a site to the Trusted Sites zone of the Internet settings. An existing mapping is success.",
     {{"Url", "site pattern such as `https://example.com`"}},
     {{"$[url]", "`Url`"}},
     nullptr,
     "<AddTrustedSite Url=\"$(TrustedSite)\"/>",
     "Adding trusted site $[url]"},
    {"DelTrustedSite",
     "Removes a site from the Trusted Sites zone.",
     {{"Url", "the pattern that AddTrustedSite added"}},
     {{"$[url]", "`Url`"}},
     nullptr,
     "<DelTrustedSite Url=\"$(TrustedSite)\"/>",
     "Removing trusted site $[url]"},
    {"RegCertFile",
     "Adds a certificate file (one DER-encoded X.509 certificate; not PEM text) to a system store, replacing "
     "an existing copy.",
     {{"Src", "the .cer file"},
      {"StoreName", "\"MY\" (current user), \"ROOT\", \"TRUST\" or \"CA\" (local machine), any case; another "
                    "name opens (or creates) that store of the current user"}},
     {{"$[src]", "`Src`"}, {"$[store]", "`StoreName`"}},
     nullptr,
     "<RegCertFile Src=\"$(PackageDir)\\Config\\TessalyCA.cer\" StoreName=\"CA\"/>",
     "Importing certificate $[src] into $[store]"},
    {"UnRegCert",
     "Removes from a store every certificate that carries key-provider information matching the filters "
     "(certificates without it are never removed). Only a store that cannot be opened is reported.",
     {{"StoreName", "store name, as for RegCertFile"},
      {"CertType", "key algorithms to remove, for example \"RSA|SM2\""},
      {"KeySpec", "key usages to remove, for example \"KEYEXCHANGE|SIGNATURE\""},
      {"CspName", "key provider the certificate must name (any case); empty: any"},
      {"CntName", "key container the certificate must name (any case); empty: any"}},
     {{"$[store]", "`StoreName`"}, {"$[src]", "`CertType`"}},
     nullptr,
     "<UnRegCert StoreName=\"MY\" CertType=\"RSA|SM2\" KeySpec=\"KEYEXCHANGE|SIGNATURE\" "
     "CspName=\"$(CspName)\"/>",
     "Removing $[src] certificates from $[store]"},
    {"SetAppTaskScheduler",
     "Creates, deletes, runs or ends a scheduled task (Task Scheduler 1.0). Create replaces a task of the "
     "same name and runs `AppPath` every `Interval` minutes, all day, from the day of installation, as the "
     "installing user while logged on. Deleting a missing task is success.",
     {{"Name", "task name"},
      {"Type", "what to do, exact case"},
      {"Param", "parameters of the task's program"},
      {"AppPath", "program the task starts"},
      {"Description", "comment stored in the task"},
      {"Interval", "minutes between runs; 0 creates nothing"}},
     {{"$[name]", "`Name`"}, {"$[type]", "`Type`"}},
     "`[AppPath Param]` (no blank before it) when `Type` is exactly \"Create\"",
     "<SetAppTaskScheduler Name=\"$(TaskName)\" Type=\"Create\" AppPath=\"$(InstallDir)\\TessalyTool.exe\" "
     "Param=\"/RunMode AutoRun\" Interval=\"240\"/>",
     "Scheduled task $[name]: $[type]"},
};

// One entry per built-in macro: the name used inside `$(...)`, then its meaning on 64-bit Windows
// and on 32-bit Windows ("the same" where the two agree). The paths show the split: on 64-bit
// Windows `pf32` and `sys32` name the 32-bit folders, while on 32-bit Windows `pf64` and `sys64`
// read as `pf32` and `sys32`.
const MacroText kMacroTexts[kMacroCount] = {
    {"pf32", "`C:\\Program Files (x86)`", "`C:\\Program Files`"},
    {"pf", "same as `pf32`", "same as `pf32`"},
    {"pf64", "`C:\\Program Files`", "same as `pf32`"},
    {"sys32", "`C:\\Windows\\SysWow64`", "`C:\\Windows\\System32`"},
    {"sys", "same as `sys32`", "same as `sys32`"},
    {"sys64", "`C:\\Windows\\System32` (reached by the actions that switch redirection off)",
     "same as `sys32`"},
    {"win", "the Windows folder, `C:\\Windows`", "the same"},
    {"userappdata", "the user's roaming application data (CSIDL_APPDATA)", "the same"},
    {"commonappdata", "application data of all users, `C:\\ProgramData`", "the same"},
    {"usercommon", "the parent of the common desktop, with a trailing backslash (`C:\\Users\\Public\\`)",
     "the same"},
    {"userprograms", "the user's start-menu programs folder", "the same"},
    {"commonprograms", "the start-menu programs folder of all users", "the same"},
    {"srcroot",
     "the extracted package's workspace, with a trailing backslash: `$(srcroot)PackageFiles\\...` is a file "
     "of the package",
     "the same"},
    {"userdesktop", "the user's desktop", "the same"},
    {"commondesktop", "the desktop of all users", "the same"},
    {"srcexe", "full path of the running setup program (copy it as `Uninstall.exe` to make the uninstaller)",
     "the same"},
    {"language",
     "the system language's index: 0 Chinese (PRC), 1 English and every language not listed here, 2 Chinese "
     "(Taiwan, Hong Kong, Macau, Singapore), 3 French, 4 Russian, 5 Japanese, 6 Indonesian, 7 German, 8 "
     "Arabic, 9 Korean, 10 Kazakh",
     "the same"},
    {"PackageSizeKB",
     "the package's unpacked size in KB (all its files, rounded up): the uninstall record's `EstimatedSize`, "
     "as `<AddRegister ... ValueName=\"EstimatedSize\" ValueType=\"REG_DWORD\" "
     "ValueData=\"$(PackageSizeKB)\"/>`",
     "the same"}};

// One entry per action list, named as in an Action element's `name` attribute, with its use and an
// optional spelling note (null when none). Names are matched byte for byte against the list rules,
// so "Insall" must be spelled the same in both tables; the note tells script authors about it.
const ListText kListTexts[kListCount] = {
    {"Insall", "the installation (setup.exe, silent with /S); the main list of an install",
     "\"Insall\", not \"Install\""},
    {"Uninstall", "the removal (Uninstall.exe, or setup.exe /UNINSTALL)", nullptr},
    {"Install Finish",
     "after the installation: on the Finish click, or at once at the end of a silent install", nullptr},
    {"Uninstall Finish", "after the removal: on the Finish click, or at once after a silent uninstall",
     nullptr},
    {"Repair",
     "setup.exe /REPAIR, as a main list, with the uninstall texts (optional: without it /REPAIR fails, and "
     "`/?` does not offer it)",
     nullptr},
    {"Upgrade",
     "setup.exe /UPGRADE, as a main list, with the uninstall texts (optional: without it /UPGRADE fails, and "
     "`/?` does not offer it)",
     nullptr}};

// One entry per IDS_ key: the key, what the text is for, an optional spelling note, and what the
// setup does when the script lacks the key. Entries are keyed by the `key` member, not `name`,
// which is why textOf for strings calls findText directly. The spellings the notes point out
// ("FININSH", "EXISTED", "INSTAL") must stay identical to the string rules, as matching is
// case-sensitive and exact.
const StringText kStringTexts[kStringCount] = {
    {"IDS_MAIN_UI_INSTALL_TITLE", "window caption of an install; caption of every message box", nullptr,
     "empty caption; the instance and version messages cannot be shown (the setup closes instead)"},
    {"IDS_MAIN_UI_UNINSTALL_TITLE", "window caption of an uninstall", nullptr, "empty caption"},
    {"IDS_WELCOME_INSTALL", "welcome text of an install", nullptr, "empty text"},
    {"IDS_WELCOME_UNINSTALL", "welcome text of an uninstall", nullptr, "empty text"},
    {"IDS_BTN_INSTALL", "Install button", nullptr, "empty caption"},
    {"IDS_BTN_UNINSTALL", "Uninstall button", nullptr, "empty caption"},
    {"IDS_BTN_CANCEL", "Cancel button", nullptr, "empty caption"},
    {"IDS_BTN_FININSH", "Finish button", "\"FININSH\", not \"FINISH\"",
     "the wizard closes at start-up (a silent install still runs)"},
    {"IDS_INSTANCE_EXISTED", "error when another setup of the product runs", "\"EXISTED\"",
     "no message; the setup just ends"},
    {"IDS_INSTAL_EQUAL_WARNING", "question when the same version is installed", "\"INSTAL\" with one L",
     "the setup closes when the question is due"},
    {"IDS_INSTAL_HIGHER_WARNING", "question when a newer version is installed", "\"INSTAL\" with one L",
     "the setup closes when the question is due"},
    {"IDS_TIP_INSTALLING_PRODUCT", "text while the installation runs", nullptr, "empty text"},
    {"IDS_TIP_UNINSTALLING_PRODUCT", "text while the removal runs", nullptr, "empty text"},
    {"IDS_INSTALL_OK", "result text of a successful install", nullptr, "empty text"},
    {"IDS_INSTALL_FAILED", "result text of a failed install", nullptr, "empty text"},
    {"IDS_UNINSTALL_OK", "result text of a successful removal", nullptr, "empty text"},
    {"IDS_UNINSTALL_FAILED", "result text of a failed removal", nullptr, "empty text"},
    {"IDS_NEED_ADMIN", "error when the setup runs without administrator rights (caption: ProductName)",
     nullptr, "a built-in English text"},
    {"IDS_PACKAGE_DAMAGED", "error when the package fails its integrity check (optional)", nullptr,
     "the built-in English text \"The setup package is damaged; download it again\""},
    {"IDS_CLOSE_PROGRAM",
     "question of a `KillProcess` whose program shows a window, in a run with a user (optional); "
     "`$[product]` is the product's name, `$[program]` the program's file name",
     nullptr,
     "the built-in English text \"$[product] needs to close $[program]. Save your work and close it, then "
     "click Retry.\""},
    {"IDS_BTN_RETRY", "button of that question: check again after the user closed the program (optional)",
     nullptr, "\"Retry\""},
    {"IDS_BTN_CLOSE_PROGRAM",
     "button of that question: the setup ends the program, as an unattended run does (optional); its third "
     "button is `IDS_BTN_CANCEL`",
     nullptr,
     "\"Close it for me\""}, // The wizard's further pages (InstallDirChoice, LicenseFile, LaunchProgram).
    {"IDS_BTN_BACK", "Back button of a wizard with more than one page (optional)", nullptr,
     "the built-in English text \"< &Back\""},
    {"IDS_BTN_NEXT", "Next button of a wizard with more than one page (optional)", nullptr,
     "the built-in English text \"&Next >\""},
    {"IDS_BTN_BROWSE", "Browse button of the folder page (optional)", nullptr,
     "the built-in English text \"B&rowse...\""},
    {"IDS_FOLDER_PROMPT", "text above the folder box of the folder page (optional)", nullptr,
     "the built-in English text \"Setup will install the product into this folder. To choose another, type "
     "it or click Browse.\""},
    {"IDS_SPACE_REQUIRED", "label of the space the product needs, on the folder page (optional)", nullptr,
     "the built-in English text \"Space required:\""},
    {"IDS_SPACE_AVAILABLE", "label of the free space of the folder's drive (optional)", nullptr,
     "the built-in English text \"Space available:\""},
    {"IDS_SPACE_SHORT", "reason line when the drive has too little space (optional)", nullptr,
     "the built-in English text \"The drive has not enough free space for the product.\""},
    {"IDS_FOLDER_UNUSABLE", "reason line when the folder cannot be used; the reason follows (optional)",
     nullptr, "the built-in English text \"This folder cannot be used:\""},
    {"IDS_LICENSE_PROMPT", "text above the licence on the licence page (optional)", nullptr,
     "the built-in English text \"Please read the following licence agreement.\""},
    {"IDS_LICENSE_ACCEPT", "accepting choice of the licence page (optional)", nullptr,
     "the built-in English text \"I &accept the agreement\""},
    {"IDS_LICENSE_DECLINE", "declining choice of the licence page (optional)", nullptr,
     "the built-in English text \"I &do not accept the agreement\""},
    {"IDS_LAUNCH_PROGRAM", "launch box of the result page (optional)", nullptr,
     "the built-in English text \"&Run \" followed by ProductName"},
    {"IDS_ROLLBACK_DONE",
     "added to the failure text when a failed or cancelled install was undone (with Rollback; optional)",
     nullptr, "a built-in English text"}};

// Meanings of the product facts, name and meaning only; vocabularyTextGaps compares these names
// with kProductVariables.
const ProductVariableText kProductVariableTexts[kProductVariableCount] = {
    {"ProductCode", "names the single-instance lock and, by convention, the uninstall key"},
    {"ProductName", "caption of the administrator message"},
    {"Publisher", "read with the product facts"},
    {"Version", "one to four numbers, such as 2.4.1 or 1.2.0.0; missing parts count as 0 when it is compared "
                "with the DisplayVersion of an installed copy and in the setup's version resource, and "
                "`$(Version)` keeps the text as written"},
    {"InstallDir", "the installation folder"}};

// Options a script may give, each with name, meaning and an example; every example shows the
// option as an element whose text is its value.
const SetupOptionText kSetupOptionTexts[kSetupOptionCount] = {
    {"InstallDirChoice",
     "\"true\": the wizard's first page shows the install folder with Browse, the space the product needs "
     "and the space free on the drive; the choice replaces InstallDir as \"/DIR=\" does",
     "<InstallDirChoice>true</InstallDirChoice>"},
    {"LicenseFile",
     "a licence page before the install: a .txt file (UTF-8, or UTF-16 with its byte-order mark) or an .rtf "
     "file of the package; Install stays disabled until the user accepts it. /S and /QUIET accept it and log "
     "so",
     "<LicenseFile>$(srcroot)PackageFiles\\License.txt</LicenseFile>"},
    {"LaunchProgram",
     "a program the result page of a successful interactive install offers to start (\"Run <ProductName>\"); "
     "it is started as the signed-in user, never elevated, and never by /S or /QUIET. A File action of the "
     "install list must install it",
     "<LaunchProgram>$(InstallDir)\\TessalyTool.exe</LaunchProgram>"},
    {"LaunchArguments", "the command line handed to LaunchProgram",
     "<LaunchArguments>/welcome</LaunchArguments>"},
    {"LaunchChecked", "whether the launch box starts checked", "<LaunchChecked>true</LaunchChecked>"},
    {"Rollback",
     "\"true\": every change of the install list is recorded before it is made, and an install that fails, "
     "is cancelled (Cancel stays enabled while it runs) or is killed is undone: at once, or by the next "
     "start of a setup or uninstaller of the product, or at the next sign-in. Exit codes stay 1603 and 1602. "
     "Uninstall lists are never undone",
     "<Rollback>true</Rollback>"}};

// Meanings of the document's sections. harvestVariables stores SetupInfo and CustomInfo as flat
// variables and CustomString and ActionDescString per language, while Action holds the lists.
const SectionText kSectionTexts[kSectionCount] = {
    {"SetupInfo", "one element per variable: the product facts (below) and any others"},
    {"CustomInfo", "one element per variable of your own (folder names, registry paths, ...)"},
    {"CustomString", "one element per IDS_ key, each with one child per language holding the text"},
    {"ActionDescString",
     "one element per action kind, each with one child per language holding the template"},
    {"Action", "an action list, named by its `name` attribute; each child element is one action"}};

// Looks a text up by its word's name; `key` is the member that holds it.
template <typename Text, size_t Count>
const Text* findText(const Text (&texts)[Count], const char* Text::*key, const char* name)
{
    // Linear scan in table order: the first entry whose key equals `name` byte for byte wins, so a
    // later duplicate is never found. A null key or a null `name` counts as no match and never
    // reaches strcmp. It serves rule tables as well as text tables, since it needs only a pointer
    // to a const char* member.
    for (const Text& text : texts)
        if (text.*key && name && std::strcmp(text.*key, name) == 0) return &text;
    // No match: callers turn this into a blank text or a gap line.
    return nullptr;
}

// Lookup by the `name` member for the text tables keyed that way; the `blank` fallback means the
// result is always a usable reference.
template <typename Text, size_t Count>
const Text& textOr(const Text (&texts)[Count], const char* name, const Text& blank)
{
    const Text* text = findText(texts, &Text::name, name);
    // `blank` must outlive the caller's use; every textOf passes a function-local static, so the
    // reference stays valid for the whole run.
    return text ? *text : blank;
}

// Both directions: every rule has a text, and every text names a rule.
template <typename Rule, size_t RuleCount, typename Text, size_t TextCount>
void gaps(const Rule (&rules)[RuleCount], const char* Rule::*ruleKey, const Text (&texts)[TextCount],
          const char* Text::*textKey, const char* what, std::string& out)
{
    // Rules without a text: a kind rule "Foo" missing from kKindTexts adds the line "kind Foo: no
    // text".
    for (const Rule& rule : rules)
        if (!findText(texts, textKey, rule.*ruleKey))
            out += std::string(what) + " " + rule.*ruleKey + ": no text\n";
    // Texts without a rule: a slot with a null name matches no rule, so it is reported as "(none):
    // text of no word", which exposes unused tail slots of a fixed-size array.
    for (const Text& text : texts)
        if (!findText(rules, ruleKey, text.*textKey))
            out +=
                std::string(what) + " " + (text.*textKey ? text.*textKey : "(none)") + ": text of no word\n";
}

} // namespace

const KindText& textOf(const KindRule& kind)
{
    // Empty strings and empty attribute and placeholder arrays; the optional member stays null,
    // like that of a real kind without one.
    static const KindText blank{"", "", {}, {}, nullptr, "", ""};
    return textOr(kKindTexts, kind.name, blank);
}

const char* meaningOf(const KindRule& kind, const AttributeRule& attribute)
{
    // A kind without a text gets the blank, whose attribute array holds only null names, so the
    // search fails.
    const AttributeText* text = findText(textOf(kind).attributes, &AttributeText::name, attribute.name);
    // A missing attribute text and a null meaning both yield "", so callers can print the result
    // without testing for null.
    return text && text->meaning ? text->meaning : "";
}

const MacroText& textOf(const MacroRule& macro)
{
    static const MacroText blank{"", "", ""};
    // The blank's empty meanings let a caller print the result of an unknown macro without special
    // cases.
    return textOr(kMacroTexts, macro.name, blank);
}

const ListText& textOf(const ListRule& list)
{
    // The spelling note of the blank is null, as in real lists that need none.
    static const ListText blank{"", "", nullptr};
    return textOr(kListTexts, list.name, blank);
}

const StringText& textOf(const StringRule& string)
{
    static const StringText blank{"", "", nullptr, ""};
    // Keyed by `key`, not `name`, so this overload cannot use textOr and repeats its pattern by
    // hand.
    const StringText* text = findText(kStringTexts, &StringText::key, string.key);
    return text ? *text : blank;
}

const ProductVariableText& textOf(const ProductVariableRule& variable)
{
    static const ProductVariableText blank{"", ""};
    // An unknown product variable gets empty name and meaning.
    return textOr(kProductVariableTexts, variable.name, blank);
}

const SetupOptionText& textOf(const SetupOptionRule& option)
{
    static const SetupOptionText blank{"", "", ""};
    // The blank's example is empty too, so nothing is printed as an example for an option without
    // a text.
    return textOr(kSetupOptionTexts, option.name, blank);
}

const SectionText& textOf(const SectionRule& section)
{
    static const SectionText blank{"", ""};
    // An unknown section gets empty name and meaning.
    return textOr(kSectionTexts, section.name, blank);
}

// One line per mismatch: kinds and their attributes first, then macros, lists, strings, product
// variables, options and sections. An empty result means every table is in step.
std::string vocabularyTextGaps()
{
    std::string out;
    gaps(kKindRules, &KindRule::name, kKindTexts, &KindText::name, "kind", out);
    // Attributes are compared per kind. A kind without a text gets the blank, whose empty
    // attribute array makes every attribute of its rule show as "no text".
    for (const KindRule& kind : kKindRules) {
        const KindText& text = textOf(kind);
        for (const AttributeRule& attribute : kind.attributes) {
            // A rule's attribute list ends at its first null name; entries after it are not
            // checked.
            if (!attribute.name) break;
            if (!findText(text.attributes, &AttributeText::name, attribute.name))
                out += std::string("attribute ") + kind.name + "." + attribute.name + ": no text\n";
        }
        // The text side is scanned to its end, skipping null names left by unused slots; a text
        // for an attribute that findAttributeRule cannot find in the rule is reported.
        for (const AttributeText& attribute : text.attributes)
            if (attribute.name && !findAttributeRule(kind, attribute.name))
                out += std::string("attribute ") + kind.name + "." + attribute.name + ": text of no word\n";
    }
    gaps(kMacroRules, &MacroRule::name, kMacroTexts, &MacroText::name, "macro", out);
    gaps(kListRules, &ListRule::name, kListTexts, &ListText::name, "list", out);
    // Strings are paired by their `key` members on both sides.
    gaps(kStringRules, &StringRule::key, kStringTexts, &StringText::key, "string", out);
    gaps(kProductVariables, &ProductVariableRule::name, kProductVariableTexts, &ProductVariableText::name,
         "variable", out);
    gaps(kSetupOptions, &SetupOptionRule::name, kSetupOptionTexts, &SetupOptionText::name, "option", out);
    gaps(kSectionRules, &SectionRule::name, kSectionTexts, &SectionText::name, "section", out);
    return out;
}
