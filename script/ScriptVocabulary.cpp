#include "script/ScriptVocabulary.h"

#include <cstring>

namespace {

using N = AttributeNeed;
using V = AttributeValue;

const char kOsMeaning[] = "\"os64\" (exact case): on 32-bit Windows the action does nothing and succeeds";
const char kOsOther[] = "has no effect";
const char kRoots[] = "HKEY_CLASSES_ROOT|HKEY_CURRENT_USER|HKEY_LOCAL_MACHINE|HKEY_USERS|HKEY_CURRENT_CONFIG";
const char kRootMeaning[] = "root key, in capitals";
const char kKey64Meaning[] = "\"true\" selects the 64-bit registry view (on 64-bit Windows)";

} // namespace

const KindRule kKindRules[kKindCount] = {
    {"KillProcess",
     "Ends every running process whose main program is `Name` (a full path matches that file only, a bare "
     "file name matches the program in any folder), or the one process `Pid`. A window of the process is "
     "sent WM_CLOSE first and given 500 ms. A program that is not running is success. In a run with a user "
     "(not /S or /QUIET), a program that shows a window is not ended unasked: the setup asks the user to "
     "close it (Retry), to let the setup close it (Close it for me) or to cancel the setup "
     "(`IDS_CLOSE_PROGRAM`, `IDS_BTN_RETRY`, `IDS_BTN_CLOSE_PROGRAM`, `IDS_BTN_CANCEL`).",
     {{"Name", N::NotEmptyIfPresent, V::Path, nullptr, nullptr, nullptr,
       "full path or bare file name of the program (\".exe\"); a library path matches nothing"},
      {"Pid", N::Optional, V::Integer, nullptr, nullptr, "0",
       "process id, read only when `Name` is absent; without `Name` a non-zero `Pid` is required"}},
     {{"$[pname]", "`Name`, or `Pid` in decimal when there is no name"}},
     nullptr,
     "<KillProcess Name=\"$(InstallDir)\\TessalyAgent.exe\"/>",
     true,
     FailurePolicy::Ignored,
     "Ending process $[pname]"},
    {"StartProcess",
     "Starts a program or opens a document through the shell (ShellExecuteEx), hidden or shown, and by "
     "default waits until it ends. Only a failure to start counts; the program's exit code is not read.",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr, "program or document to start"},
      {"CmdLine", N::Optional, V::Text, nullptr, nullptr, nullptr, "parameters, passed as written"},
      {"Silent", N::Optional, V::Boolean, nullptr, nullptr, "true",
       "\"true\": the window is hidden (SW_HIDE); \"false\": shown normally"},
      {"Wait", N::Optional, V::Boolean, nullptr, nullptr, "true",
       "\"true\": the list waits, without time limit, until the program ends"}},
     {{"$[src]", "`Src`"}},
     "` CmdLine=\"...\"` when `CmdLine` is not empty, then ` Silent=\"true|false\"` and ` "
     "Wait=\"true|false\"`",
     "<StartProcess Src=\"$(InstallDir)\\TessalyAgent.exe\" CmdLine=\"/background\" Wait=\"false\"/>",
     false,
     FailurePolicy::Stops,
     "Starting $[src]"},
    {"File",
     "Copies one file, or a whole folder tree, creating the destination folders. A `Src` ending in `\\*` "
     "copies the folder's contents into `Dest` (which ends in `\\*` too; both asterisks are dropped), a "
     "`Src` "
     "ending in `\\` copies the tree to `Dest` as written; subfolders are copied too. Any other pattern is a "
     "file name (`*.dll` names a file called \"*.dll\"). A running program (\".exe\") that is to be "
     "replaced is ended first; another file in use is replaced at the next restart.",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr,
       "file or folder to copy; `$(srcroot)PackageFiles\\...` is in the package, `$(srcexe)` the running "
       "setup"},
      {"Dest", N::Required, V::Path, nullptr, nullptr, nullptr,
       "destination file (or folder for a tree copy)"},
      {"Register", N::Optional, V::Boolean, nullptr, nullptr, "false",
       "\"true\": register the copied file with regsvr32 (also when the copy was skipped for its version); "
       "not for tree copies"},
      {"CmpVer", N::Optional, V::Boolean, nullptr, nullptr, "false",
       "\"true\": keep a destination whose file version is higher; not for tree copies"},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr,
       "\"os64\" (exact case): on 32-bit Windows nothing is copied (success); on 64-bit Windows `Register` "
       "uses the 64-bit regsvr32"}},
     {{"$[src]", "`Src`"}, {"$[dest]", "`Dest`"}},
     "`Register=\"True\"` when `Register` is set, then `CmpVer=\"True\"` when `CmpVer` is set (no leading "
     "space)",
     "<File Src=\"$(PackageDir)\\Components\\TessalyCore.dll\" Dest=\"$(sys32)\\TessalyCore.dll\" "
     "CmpVer=\"true\" Register=\"true\"/>",
     true,
     FailurePolicy::Stops,
     "Copying $[src] to $[dest] "},
    {"DelFile",
     "Deletes one file. A missing file is success; a file in use is moved aside and deleted at the next "
     "restart.",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr,
       "file to delete (a shortcut needs its \".lnk\")"},
      {"Unregister", N::Optional, V::Boolean, nullptr, nullptr, "false",
       "shown in the description only; the file is not unregistered (use StartProcess with regsvr32 /u)"},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr, kOsMeaning}},
     {{"$[src]", "`Src`"}},
     "` UnRegister=\"True\"` when `Unregister` is set",
     "<DelFile Src=\"$(commondesktop)\\$(ShortcutName).lnk\"/>",
     true,
     FailurePolicy::Stops,
     "Deleting file $[src]"},
    {"DelDir",
     "Deletes a folder with everything below it (files in use are deleted at the next restart), or only "
     "when it is empty. A missing folder is success.",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr, "folder to delete"},
      {"CheckIsEmpty", N::Optional, V::Boolean, nullptr, nullptr, "true",
       "\"true\": delete only an empty folder (a folder holding anything is left, with success); \"false\": "
       "delete the whole tree"}},
     {{"$[src]", "`Src`"}},
     "` CheckIsEmpty=\"True\"` when `CheckIsEmpty` is set (also by default)",
     "<DelDir Src=\"$(InstallDir)\" CheckIsEmpty=\"false\"/>",
     true,
     FailurePolicy::Stops,
     "Deleting folder $[src]"},
    {"CreateShortcut",
     "Writes a shortcut `RootPath\\SubDirName\\Name.lnk` to `Src`, creating the folders. Only a folder "
     "that cannot be created is reported; a shortcut that cannot be saved is not.",
     {{"RootPath", N::Required, V::Path, nullptr, nullptr, nullptr,
       "folder for the shortcut, such as `$(commondesktop)` or `$(commonprograms)`"},
      {"Name", N::Required, V::Text, nullptr, nullptr, nullptr,
       "file name; \".lnk\" is added unless it already ends so (any case)"},
      {"Src", N::Required, V::Path, nullptr, nullptr, nullptr,
       "target (program or URL); its folder becomes the working folder"},
      {"SubDirName", N::Optional, V::Path, nullptr, nullptr, nullptr,
       "sub-folder of `RootPath` (may have several levels), created when missing"},
      {"Icon", N::Optional, V::Path, nullptr, nullptr, nullptr, "icon file; empty: the target's icon"},
      {"CmdLine", N::Optional, V::Text, nullptr, nullptr, nullptr, "arguments stored in the shortcut"},
      {"Index", N::Optional, V::Integer, nullptr, nullptr, "0", "icon index in `Icon`"}},
     {{"$[path]", "`RootPath` + \"\\\" + `SubDirName` + \"\\\" + `Name` (both backslashes always)"}},
     nullptr,
     "<CreateShortcut RootPath=\"$(commonprograms)\" SubDirName=\"$(StartMenuDir)\" Name=\"$(ShortcutName)\" "
     "Src=\"$(InstallDir)\\TessalyTool.exe\"/>",
     true,
     FailurePolicy::Stops,
     "Creating shortcut $[path]"},
    {"AddRegister",
     "Writes one registry value, creating the key path.",
     {{"Root", N::Required, V::Choice, kRoots, nullptr, nullptr, kRootMeaning},
      {"SubKey", N::Required, V::Text, nullptr, nullptr, nullptr, "key path below the root"},
      {"ValueName", N::Optional, V::Text, nullptr, nullptr, nullptr,
       "value name; empty: the key's default value"},
      {"ValueType", N::RequiredToRun, V::Choice,
       "REG_SZ|REG_DWORD|REG_BINARY|REG_EXPAND_SZ|REG_MULTI_SZ|REG_QWORD", nullptr, nullptr,
       "value type, in capitals"},
      {"ValueData", N::Required, V::Text, nullptr, nullptr, nullptr,
       "REG_SZ: the text as written (stored without a terminating zero); REG_DWORD: a decimal number "
       "(\"0x10\" is 0); REG_BINARY: hex digits, two per byte (\"D49E1B\"); REG_EXPAND_SZ: the text as "
       "written, `%ProgramFiles%` left for the reader to expand (stored with its terminating zero); "
       "REG_MULTI_SZ: the strings separated by `[~]` (\"Red[~]Green\"; none may be empty); REG_QWORD: a "
       "decimal number up to 18446744073709551615 (digits only)"},
      {"Key64", N::Optional, V::Boolean, nullptr, nullptr, "false", kKey64Meaning},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr, kOsMeaning}},
     {{"$[path]", "`Root` + \"\\\" + `SubKey` + \"\\\" + `ValueName` (both backslashes always)"}},
     nullptr,
     "<AddRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"$(UninstallKey)\" ValueName=\"DisplayName\" "
     "ValueType=\"REG_SZ\" ValueData=\"$(ProductName)\"/>",
     true,
     FailurePolicy::Stops,
     "Writing registry value $[path]"},
    {"RunRegFile",
     "Imports a .reg file with the system's registry editor (`regedit /s`), hidden, and waits for it. "
     "Without `os=\"os64\"` it acts on 32-bit Windows only, with it on 64-bit Windows only. Whether the "
     "import succeeded cannot be told.",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr, "the .reg file (passed without quotes)"},
      {"Key64", N::Optional, V::Boolean, nullptr, nullptr, "false",
       "on 64-bit Windows: \"true\" runs the 64-bit editor, otherwise the 32-bit one (SysWOW64)"},
      {"os", N::Optional, V::Choice, "os64", "makes the action run on 32-bit Windows only", nullptr,
       "\"os64\" (exact case): the action runs on 64-bit Windows only; absent or another value: on 32-bit "
       "Windows only"}},
     {{"$[src]", "`Src`"}},
     nullptr,
     "<RunRegFile Src=\"$(PackageDir)\\Config\\Tessaly.reg\" os=\"os64\"/>",
     true,
     FailurePolicy::Stops,
     "Importing registry file $[src]"},
    {"DelRegister",
     "Deletes one registry value, or a whole key with its subkeys when `ValueName` is empty. A key or value "
     "that does not exist fails with 2, which the wizard lets pass.",
     {{"Root", N::Required, V::Choice, kRoots, nullptr, nullptr, kRootMeaning},
      {"SubKey", N::Required, V::Text, nullptr, nullptr, nullptr, "key path below the root"},
      {"ValueName", N::Optional, V::Text, nullptr, nullptr, nullptr,
       "value to delete; absent or empty: the key `SubKey` with all its subkeys"},
      {"Key64", N::Optional, V::Boolean, nullptr, nullptr, "false", kKey64Meaning},
      {"os", N::Optional, V::Choice, "os64", kOsOther, nullptr, kOsMeaning},
      {"OnlyIfEmpty", N::Optional, V::Boolean, nullptr, nullptr, "false",
       "\"true\": the key `SubKey` (`ValueName` is not read) is deleted after the last action of the list, "
       "and "
       "only when it then holds no values and no subkeys, so a vendor key that several products share goes "
       "with the last of them; a key that is kept or missing is no failure"}},
     {{"$[path]", "`Root` + \"\\\" + `SubKey` + \"\\\" + `ValueName` (both backslashes always)"}},
     "` m_b64Key=true` or ` m_b64Key=false`, by `Key64`",
     "<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"$(UninstallKey)\"/>",
     true,
     FailurePolicy::MissingIsIgnored,
     "Deleting registry entry $[path]"},
    {"AddTrustedSite",
     "Adds a site to the Trusted Sites zone of the Internet settings. An existing mapping is success.",
     {{"Url", N::Required, V::Text, nullptr, nullptr, nullptr, "site pattern such as `https://example.com`"}},
     {{"$[url]", "`Url`"}},
     nullptr,
     "<AddTrustedSite Url=\"$(TrustedSite)\"/>",
     false,
     FailurePolicy::Ignored,
     "Adding trusted site $[url]"},
    {"DelTrustedSite",
     "Removes a site from the Trusted Sites zone.",
     {{"Url", N::Required, V::Text, nullptr, nullptr, nullptr, "the pattern that AddTrustedSite added"}},
     {{"$[url]", "`Url`"}},
     nullptr,
     "<DelTrustedSite Url=\"$(TrustedSite)\"/>",
     false,
     FailurePolicy::Ignored,
     "Removing trusted site $[url]"},
    {"RegCertFile",
     "Adds a certificate file (one DER-encoded X.509 certificate; not PEM text) to a system store, "
     "replacing an existing copy.",
     {{"Src", N::Required, V::Path, nullptr, nullptr, nullptr, "the .cer file"},
      {"StoreName", N::NotEmptyIfPresent, V::Text, nullptr, nullptr, "MY",
       "\"MY\" (current user), \"ROOT\", \"TRUST\" or \"CA\" (local machine), any case; another name opens "
       "(or creates) that store of the current user"}},
     {{"$[src]", "`Src`"}, {"$[store]", "`StoreName`"}},
     nullptr,
     "<RegCertFile Src=\"$(PackageDir)\\Config\\TessalyCA.cer\" StoreName=\"CA\"/>",
     false,
     FailurePolicy::Stops,
     "Importing certificate $[src] into $[store]"},
    {"UnRegCert",
     "Removes from a store every certificate that carries key-provider information matching the filters "
     "(certificates without it are never removed). Only a store that cannot be opened is reported.",
     {{"StoreName", N::Required, V::Text, nullptr, nullptr, nullptr, "store name, as for RegCertFile"},
      {"CertType", N::Required, V::Flags, "RSA|SM2", nullptr, nullptr,
       "key algorithms to remove, for example \"RSA|SM2\""},
      {"KeySpec", N::Required, V::Flags, "KEYEXCHANGE|SIGNATURE", nullptr, nullptr,
       "key usages to remove, for example \"KEYEXCHANGE|SIGNATURE\""},
      {"CspName", N::Optional, V::Text, nullptr, nullptr, nullptr,
       "key provider the certificate must name (any case); empty: any"},
      {"CntName", N::Optional, V::Text, nullptr, nullptr, nullptr,
       "key container the certificate must name (any case); empty: any"}},
     {{"$[store]", "`StoreName`"}, {"$[src]", "`CertType`"}},
     nullptr,
     "<UnRegCert StoreName=\"MY\" CertType=\"RSA|SM2\" KeySpec=\"KEYEXCHANGE|SIGNATURE\" "
     "CspName=\"$(CspName)\"/>",
     false,
     FailurePolicy::Stops,
     "Removing $[src] certificates from $[store]"},
    {"SetAppTaskScheduler",
     "Creates, deletes, runs or ends a scheduled task (Task Scheduler 1.0). Create replaces a task of the "
     "same name and runs `AppPath` every `Interval` minutes, all day, from the day of installation, as the "
     "installing user while logged on. Deleting a missing task is success.",
     {{"Name", N::Required, V::Text, nullptr, nullptr, nullptr, "task name"},
      {"Type", N::Required, V::Choice, "Create|Delete|Run|End", "is carried out as Create", nullptr,
       "what to do, exact case"},
      {"Param", N::NotEmptyIfPresent, V::Text, nullptr, nullptr, nullptr, "parameters of the task's program"},
      {"AppPath", N::RequiredForCreate, V::Path, nullptr, nullptr, nullptr, "program the task starts"},
      {"Description", N::Optional, V::Text, nullptr, nullptr, nullptr, "comment stored in the task"},
      {"Interval", N::RequiredForCreate, V::Integer, nullptr, nullptr, nullptr,
       "minutes between runs; 0 creates nothing"}},
     {{"$[name]", "`Name`"}, {"$[type]", "`Type`"}},
     "`[AppPath Param]` (no blank before it) when `Type` is exactly \"Create\"",
     "<SetAppTaskScheduler Name=\"$(TaskName)\" Type=\"Create\" AppPath=\"$(InstallDir)\\TessalyTool.exe\" "
     "Param=\"/RunMode AutoRun\" Interval=\"240\"/>",
     false,
     FailurePolicy::Ignored,
     "Scheduled task $[name]: $[type]"},
};

const MacroRule kMacroRules[kMacroCount] = {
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
     "the system language's index: 0 Chinese (PRC), 1 English and every language not listed here, "
     "2 Chinese (Taiwan, Hong Kong, Macau, Singapore), 3 French, 4 Russian, 5 Japanese, 6 Indonesian, "
     "7 German, 8 Arabic, 9 Korean, 10 Kazakh",
     "the same"},
    {"PackageSizeKB",
     "the package's unpacked size in KB (all its files, rounded up): the uninstall record's `EstimatedSize`, "
     "as `<AddRegister ... ValueName=\"EstimatedSize\" ValueType=\"REG_DWORD\" "
     "ValueData=\"$(PackageSizeKB)\"/>`",
     "the same"},
};

const ListRule kListRules[kListCount] = {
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
     nullptr, true},
    {"Upgrade",
     "setup.exe /UPGRADE, as a main list, with the uninstall texts (optional: without it /UPGRADE fails, "
     "and `/?` does not offer it)",
     nullptr, true},
};

const StringRule kStringRules[kStringCount] = {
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
     "the built-in English text \"The setup package is damaged; download it again\"", true},
    {"IDS_CLOSE_PROGRAM",
     "question of a `KillProcess` whose program shows a window, in a run with a user (optional); "
     "`$[product]` is the product's name, `$[program]` the program's file name",
     nullptr,
     "the built-in English text \"$[product] needs to close $[program]. Save your work and close it, then "
     "click "
     "Retry.\"",
     true},
    {"IDS_BTN_RETRY", "button of that question: check again after the user closed the program (optional)",
     nullptr, "\"Retry\"", true},
    {"IDS_BTN_CLOSE_PROGRAM",
     "button of that question: the setup ends the program, as an unattended run does (optional); its third "
     "button is `IDS_BTN_CANCEL`",
     nullptr, "\"Close it for me\"", true},
    // The wizard's further pages (InstallDirChoice, LicenseFile, LaunchProgram).
    {"IDS_BTN_BACK", "Back button of a wizard with more than one page (optional)", nullptr,
     "the built-in English text \"< &Back\"", true},
    {"IDS_BTN_NEXT", "Next button of a wizard with more than one page (optional)", nullptr,
     "the built-in English text \"&Next >\"", true},
    {"IDS_BTN_BROWSE", "Browse button of the folder page (optional)", nullptr,
     "the built-in English text \"B&rowse...\"", true},
    {"IDS_FOLDER_PROMPT", "text above the folder box of the folder page (optional)", nullptr,
     "the built-in English text \"Setup will install the product into this folder. To choose another, type "
     "it or click Browse.\"",
     true},
    {"IDS_SPACE_REQUIRED", "label of the space the product needs, on the folder page (optional)", nullptr,
     "the built-in English text \"Space required:\"", true},
    {"IDS_SPACE_AVAILABLE", "label of the free space of the folder's drive (optional)", nullptr,
     "the built-in English text \"Space available:\"", true},
    {"IDS_SPACE_SHORT", "reason line when the drive has too little space (optional)", nullptr,
     "the built-in English text \"The drive has not enough free space for the product.\"", true},
    {"IDS_FOLDER_UNUSABLE", "reason line when the folder cannot be used; the reason follows (optional)",
     nullptr, "the built-in English text \"This folder cannot be used:\"", true},
    {"IDS_LICENSE_PROMPT", "text above the licence on the licence page (optional)", nullptr,
     "the built-in English text \"Please read the following licence agreement.\"", true},
    {"IDS_LICENSE_ACCEPT", "accepting choice of the licence page (optional)", nullptr,
     "the built-in English text \"I &accept the agreement\"", true},
    {"IDS_LICENSE_DECLINE", "declining choice of the licence page (optional)", nullptr,
     "the built-in English text \"I &do not accept the agreement\"", true},
    {"IDS_LAUNCH_PROGRAM", "launch box of the result page (optional)", nullptr,
     "the built-in English text \"&Run \" followed by ProductName", true},
};

const char* const kLanguageTags[kLanguageCount] = {"zh_cn", "zh_tw", "en_us"};
const char* const kFallbackLanguage = "en_us";
const char* const kLanguagesVariable = "Languages";

const ProductVariableRule kProductVariables[kProductVariableCount] = {
    {"ProductCode", "names the single-instance lock and, by convention, the uninstall key"},
    {"ProductName", "caption of the administrator message"},
    {"Publisher", "read with the product facts"},
    {"Version",
     "one to four numbers, such as 2.4.1 or 1.2.0.0; missing parts count as 0 when it is compared with the "
     "DisplayVersion of an installed copy and in the setup's version resource, and `$(Version)` keeps the "
     "text "
     "as written"},
    {"InstallDir", "the installation folder"},
};

const SetupOptionRule kSetupOptions[kSetupOptionCount] = {
    {"InstallDirChoice", AttributeValue::Boolean, "false",
     "\"true\": the wizard's first page shows the install folder with Browse, the space the product needs "
     "and the space free on the drive; the choice replaces InstallDir as \"/DIR=\" does",
     "<InstallDirChoice>true</InstallDirChoice>"},
    {"LicenseFile", AttributeValue::Path, nullptr,
     "a licence page before the install: a .txt file (UTF-8, or UTF-16 with its byte-order mark) or an .rtf "
     "file of the package; Install stays disabled until the user accepts it. /S and /QUIET accept it and "
     "log so",
     "<LicenseFile>$(srcroot)PackageFiles\\License.txt</LicenseFile>"},
    {"LaunchProgram", AttributeValue::Path, nullptr,
     "a program the result page of a successful interactive install offers to start (\"Run <ProductName>\"); "
     "it is started as the signed-in user, never elevated, and never by /S or /QUIET. A File action of the "
     "install list must install it",
     "<LaunchProgram>$(InstallDir)\\TessalyTool.exe</LaunchProgram>"},
    {"LaunchArguments", AttributeValue::Text, nullptr, "the command line handed to LaunchProgram",
     "<LaunchArguments>/welcome</LaunchArguments>"},
    {"LaunchChecked", AttributeValue::Boolean, "true", "whether the launch box starts checked",
     "<LaunchChecked>true</LaunchChecked>"},
};

const SectionRule kSectionRules[kSectionCount] = {
    {"SetupInfo", "one element per variable: the product facts (below) and any others"},
    {"CustomInfo", "one element per variable of your own (folder names, registry paths, ...)"},
    {"CustomString", "one element per IDS_ key, each with one child per language holding the text"},
    {"ActionDescString",
     "one element per action kind, each with one child per language holding the template"},
    {"Action", "an action list, named by its `name` attribute; each child element is one action"},
};

const KindRule* findKindRule(const char* name)
{
    if (!name) return nullptr;
    for (const KindRule& kind : kKindRules)
        if (std::strcmp(kind.name, name) == 0) return &kind;
    return nullptr;
}

const AttributeRule* findAttributeRule(const KindRule& kind, const char* name)
{
    if (!name) return nullptr;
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
    for (const SetupOptionRule& rule : kSetupOptions)
        if (std::strcmp(rule.name, name) == 0) return &rule;
    return nullptr;
}

const StringRule* findStringRule(const char* key)
{
    if (!key) return nullptr;
    for (const StringRule& rule : kStringRules)
        if (std::strcmp(rule.key, key) == 0) return &rule;
    return nullptr;
}
