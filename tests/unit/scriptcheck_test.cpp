/*
 * Tests the script checker by building script texts, running ScriptChecker over them and comparing
 * its findings, each an error, warning or note with a line and a message, against what each case
 * expects. makeScript assembles a sound script from ScriptParts, placing the case's own body first
 * inside Config so its elements come before the defaults, and any default section can be switched
 * off so the body's version is the only one. Two parameterised tables, BrokenScript and
 * CheckerCase, drive most cases, and lineOf turns each case's marker text into the line a finding
 * must carry. Some tests give the checker the demo product folder so package file references are
 * checked against it; others call the expansion helpers directly.
 */
#include "tools/scriptcheck/ScriptChecker.h"

#include "tools/scriptcheck/ExpansionSize.h"

#include "actions/ActionCreators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A complete, sound script with the case's own lines first inside Config, so
// that the case's text decides which list, string or variable is found first.
struct ScriptParts {
    // Text placed right after <Config>, ahead of every default section.
    std::string body;
    // Turning off any of these flags drops that default section, so a case can supply its own
    // version in `body` or leave the section out entirely.
    bool setupInfo = true;
    bool strings = true;
    bool templates = true;
    bool lists = true;
};

// Default sections follow in a fixed order: SetupInfo, CustomString, ActionDescString, then the
// four action lists, each list holding one DelFile.
std::string makeScript(const ScriptParts& parts)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>\n" + parts.body;
    if (parts.setupInfo)
        s += "<SetupInfo>\n<ProductCode>{P}</ProductCode>\n<ProductName>P</ProductName>\n"
             "<Publisher>H</Publisher>\n<Version>1.0.0.0</Version>\n<InstallDir>$(pf32)\\P</InstallDir>\n"
             "</SetupInfo>\n";
    if (parts.strings) {
        s += "<CustomString>\n";
        // Every required key gets all three languages, so the default strings cause no language
        // finding.
        for (const char* key : kRequiredStringKeys)
            s += std::string("<") + key + "><zh_cn>a</zh_cn><zh_tw>b</zh_tw><en_us>c</en_us></" + key + ">\n";
        s += "</CustomString>\n";
    }
    if (parts.templates) {
        s += "<ActionDescString>\n";
        // One template per factory kind, so no kind used in a list lacks a description template.
        for (const BuiltinKind& kind : kBuiltinKinds)
            s += std::string("<") + kind.name + "><zh_cn>a</zh_cn><zh_tw>b</zh_tw><en_us>c</en_us></" +
                 kind.name + ">\n";
        s += "</ActionDescString>\n";
    }
    if (parts.lists)
        for (const char* list : {"Insall", "Uninstall", "Install Finish", "Uninstall Finish"})
            s += std::string("<Action name=\"") + list +
                 "\">\n<DelFile Src=\"$(InstallDir)\\a.txt\"/>\n</Action>\n";
    return s + "</Config>\n";
}

// The demo product folder the build assembles next to the tests.
const wchar_t kDemoFolder[] = L"demo";

int lineOf(const std::string& text, const std::string& marker)
{
    size_t at = text.find(marker);
    if (at == std::string::npos) return -1;
    int line = 1;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Uses a fresh checker with no product folder, so only the script text is examined.
CheckFindings check(const std::string& text)
{
    CheckFindings findings;
    ScriptChecker().checkText(text.data(), text.size(), findings);
    return findings;
}

// Names the text "script" in the output, giving lines such as "script:0: note: ...", as the note
// test below expects.
std::string describe(const CheckFindings& findings)
{
    return formatFindings("script", findings);
}

TEST(ScriptCheck, SoundScriptHasNoFinding)
{
    CheckFindings findings = check(makeScript({}));
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// One row of the BrokenScript table: a script that must produce exactly one error.
struct BrokenCase {
    const char* what;
    ScriptParts parts;
    const char* marker;  // the finding's line is the line holding this text
    const char* message; // part of the expected message
};

// googletest calls this overload to print a parameter, so failure output shows the case's
// description instead of the raw struct.
void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.what;
}

class BrokenScript : public testing::TestWithParam<BrokenCase> {};

// Warnings may come alongside, but there must be exactly one error; the loop picks that error, and
// its line and message are compared with the case's marker and text.
TEST_P(BrokenScript, ReportsExactlyTheFaultAtItsLine)
{
    const BrokenCase& c = GetParam();
    std::string text = makeScript(c.parts);
    CheckFindings findings = check(text);
    ASSERT_EQ(1, countErrors(findings)) << c.what << "\n" << describe(findings);
    const CheckFinding* error = nullptr;
    for (const CheckFinding& f : findings)
        if (f.error) error = &f;
    EXPECT_EQ(lineOf(text, c.marker), error->line) << c.what << "\n" << describe(findings);
    EXPECT_NE(std::string::npos, error->message.find(c.message)) << c.what << "\n" << describe(findings);
}

// Builds every required key with the text "t" in all three languages, leaving out only `language`
// inside `key`, so exactly one string loses one language.
std::string withoutLanguage(const char* key, const char* language)
{
    std::string s = "<CustomString>\n";
    for (const char* k : kRequiredStringKeys) {
        s += std::string("<") + k + ">";
        for (const char* l : {"zh_cn", "zh_tw", "en_us"})
            if (std::string(k) != key || std::string(l) != language)
                s += std::string("<") + l + ">t</" + l + ">";
        s += std::string("</") + k + ">\n";
    }
    return s + "</CustomString>\n";
}

// Writes the four lists as empty Action elements, minus `missing`; cases using it turn off the
// default lists so these are the only ones.
std::string threeLists(const char* missing)
{
    std::string s;
    for (const char* list : {"Insall", "Uninstall", "Install Finish", "Uninstall Finish"})
        if (std::string(list) != missing) s += std::string("<Action name=\"") + list + "\"/>\n";
    return s;
}

// Each ScriptParts is brace-initialised in field order body, setupInfo, strings, templates, lists.
// For example, {body, true, true, false} drops the default templates, so the body's
// ActionDescString, which has DelFile but no DelDir, is the only one, and {body, false} replaces
// the default SetupInfo. Findings about something absent from the whole script, such as a list,
// are expected on the <Config> line.
const BrokenCase kBrokenCases[] = {
    {"unknown kind",
     {"<Action name=\"Insall\">\n<Copy Src=\"a\" Dest=\"b\"/>\n</Action>\n"},
     "<Copy",
     "unknown action kind \"Copy\""},
    {"unknown kind in a finish list",
     {"<Action name=\"Install Finish\">\n<Start Src=\"a\"/>\n</Action>\n"},
     "<Start ",
     "unknown action kind \"Start\""},
    {"missing template",
     {"<ActionDescString><DelFile><en_us>x</en_us><zh_cn>x</zh_cn><zh_tw>x</zh_tw></DelFile></"
      "ActionDescString>\n"
      "<Action name=\"Uninstall\">\n<DelDir Src=\"$(InstallDir)\"/>\n</Action>\n",
      true, true, false},
     "<DelDir",
     "DelDir: no description template"},
    {"missing required attribute",
     {"<Action name=\"Insall\">\n<File Src=\"$(pf32)\\a\"/>\n</Action>\n"},
     "<File Src",
     "required attribute Dest is missing"},
    {"attribute empty only after expansion",
     {"<CustomInfo><Nothing></Nothing></CustomInfo>\n<Action name=\"Uninstall\">\n<DelFile "
      "Src=\"$(Nothing)\"/>\n</Action>\n"},
     "$(Nothing)\"",
     "DelFile: attribute Src is empty"},
    {"empty optional attribute the kind refuses",
     {"<Action name=\"Insall\">\n<RegCertFile Src=\"a.cer\" StoreName=\"\"/>\n</Action>\n"},
     "<RegCertFile",
     "attribute StoreName is empty"},
    {"KillProcess without Name or Pid",
     {"<Action name=\"Insall\">\n<KillProcess Pid=\"0\"/>\n</Action>\n"},
     "<KillProcess",
     "Name or a non-zero Pid"},
    {"task Create without Interval",
     {"<Action name=\"Insall\">\n<SetAppTaskScheduler Name=\"T\" Type=\"Create\" "
      "AppPath=\"a.exe\"/>\n</Action>\n"},
     "<SetAppTaskScheduler",
     "required attribute Interval is missing"},
    {"root key in lower case",
     {"<Action name=\"Uninstall\">\n<DelRegister Root=\"hkey_local_machine\" "
      "SubKey=\"SOFTWARE\\P\"/>\n</Action>\n"},
     "<DelRegister",
     "unknown root key"},
    {"odd binary data",
     {"<Action name=\"Insall\">\n<AddRegister Root=\"HKEY_CURRENT_USER\" SubKey=\"S\" "
      "ValueType=\"REG_BINARY\" "
      "ValueData=\"D49E1\"/>\n</Action>\n"},
     "<AddRegister",
     "odd number of digits"},
    {"value type in lower case",
     {"<Action name=\"Insall\">\n<AddRegister Root=\"HKEY_CURRENT_USER\" SubKey=\"S\" ValueType=\"reg_sz\" "
      "ValueData=\"x\"/>\n</Action>\n"},
     "<AddRegister",
     "unknown value type \"reg_sz\""},
    {"missing list",
     {threeLists("Uninstall Finish"), true, true, true, false},
     "<Config>",
     "action list \"Uninstall Finish\" is missing"},
    {"installation list spelled as in English",
     {threeLists("Insall") + "<Action name=\"Install\"/>\n", true, true, true, false},
     "<Config>",
     "spelled \"Insall\""},
    {"undefined macro",
     {"<CustomInfo>\n<Dir>$(pf32)\\$(Nope)</Dir>\n</CustomInfo>\n"},
     "$(Nope)",
     "undefined macro $(Nope)"},
    {"undefined macro in a comment", {"<!-- was $(OldDir) -->\n"}, "$(OldDir)", "undefined macro $(OldDir)"},
    {"macro cycle", {"<CustomInfo>\n<A>$(B)</A>\n<B>x$(A)</B>\n</CustomInfo>\n"}, "<A>", "macro cycle"},
    {"version of five parts",
     {"<SetupInfo>\n<ProductCode>{P}</ProductCode>\n<ProductName>P</ProductName>\n<Publisher>H</Publisher>\n"
      "<Version>1.2.3.4.5</Version>\n<InstallDir>$(pf32)\\P</InstallDir>\n</SetupInfo>\n",
      false},
     "<Version>",
     "not a version of one to four numbers"},
    {"product variable missing",
     {"<SetupInfo>\n<ProductCode>{P}</ProductCode>\n<ProductName>P</ProductName>\n<Version>1.0.0.0</"
      "Version>\n"
      "<InstallDir>$(pf32)\\P</InstallDir>\n</SetupInfo>\n",
      false},
     "<SetupInfo>",
     "Publisher is missing"},
};

// Runs ReportsExactlyTheFaultAtItsLine once per row of kBrokenCases.
INSTANTIATE_TEST_SUITE_P(Table, BrokenScript, testing::ValuesIn(kBrokenCases));

// What a packager meets first: misspelt names, values the engine reads
// otherwise than meant, texts in fewer languages. Each case expects one
// finding of its kind at the marker's line, and a number of errors in all.
struct FindingCase {
    // What the case shows, printed in failure output.
    const char* what;
    ScriptParts parts;
    const char* marker;
    bool error;
    // Text the finding's message must contain; an empty string means the script must produce no
    // finding at all.
    const char* message;
    // Total number of errors expected, including the one the case looks for.
    int errors;
};

void PrintTo(const FindingCase& c, std::ostream* out)
{
    *out << c.what;
}

class CheckerCase : public testing::TestWithParam<FindingCase> {};

// The error count is checked first, whatever the case. After that, any finding that matches kind,
// line and text passes, so unrelated warnings do not fail a case.
TEST_P(CheckerCase, ReportsTheFindingAtItsLine)
{
    const FindingCase& c = GetParam();
    std::string text = makeScript(c.parts);
    CheckFindings findings = check(text);
    EXPECT_EQ(c.errors, countErrors(findings)) << describe(findings);
    if (!*c.message) {
        EXPECT_TRUE(findings.empty()) << describe(findings);
        return;
    }
    bool found = false;
    for (const CheckFinding& f : findings)
        found = found || (f.error == c.error && f.line == lineOf(text, c.marker) &&
                          f.message.find(c.message) != std::string::npos);
    EXPECT_TRUE(found) << "expected " << (c.error ? "error" : "warning") << " at line "
                       << lineOf(text, c.marker) << ": " << c.message << "\n"
                       << describe(findings);
}

// Wraps `actions`, which must end with a newline, in an Action element for the named list.
std::string inList(const char* list, const char* actions)
{
    return std::string("<Action name=\"") + list + "\">\n" + actions + "</Action>\n";
}

// Every required string in the given languages only.
std::string stringsIn(std::initializer_list<const char*> languages, const char* replaced = nullptr,
                      const char* by = nullptr)
{
    std::string s = "<CustomString>\n";
    for (const char* key : kRequiredStringKeys) {
        std::string name = replaced && std::string(key) == replaced ? by : key;
        s += "<" + name + ">";
        for (const char* l : languages) s += std::string("<") + l + ">t</" + l + ">";
        s += "</" + name + ">\n";
    }
    return s + "</CustomString>\n";
}

// Builds one AddRegister in the Insall list. The temporary std::string lives until the end of the
// full expression, and inList copies the characters from c_str() before then.
std::string registryValue(const char* type, const char* data)
{
    return inList("Insall",
                  (std::string("<AddRegister Root=\"HKEY_CURRENT_USER\" SubKey=\"S\" ValueType=\"") + type +
                   "\" ValueData=\"" + data + "\"/>\n")
                      .c_str());
}

// Worked numbers behind the expected messages: 0x2CEC is 2·4096 + 12·256 + 14·16 + 12 = 11500, and
// 0x100000000 is 2^32 = 4294967296. 18446744073709551615 is 2^64 − 1, the largest REG_QWORD
// accepted, so the value one above it must be refused. The two near-miss rows share the same
// script: one looks for the error at <CustomString>, the other for the warning at the renamed
// key's line, and both count the one error.
const FindingCase kFindingCases[] = {
    {"hexadecimal REG_DWORD data: what is written and what to write",
     {registryValue("REG_DWORD", "0x2CEC")},
     "0x2CEC",
     true,
     "AddRegister: REG_DWORD data \"0x2CEC\" is written as 0: the engine reads decimal numbers only; write "
     "the "
     "decimal \"11500\" instead",
     1},
    {"hexadecimal REG_QWORD data",
     {registryValue("REG_QWORD", "0x100000000")},
     "0x100000000",
     true,
     "is not a decimal number of digits only (at most 18446744073709551615): the value is not written; write "
     "the decimal \"4294967296\" instead",
     1},
    {"REG_QWORD beyond 64 bits",
     {registryValue("REG_QWORD", "18446744073709551616")},
     "18446744073709551616",
     true,
     "REG_QWORD data \"18446744073709551616\" is not a decimal number",
     1},
    {"the new value types are sound",
     {registryValue("REG_QWORD", "18446744073709551615") +
      inList("Uninstall",
             "<AddRegister Root=\"HKEY_CURRENT_USER\" SubKey=\"S\" ValueType=\"REG_MULTI_SZ\" "
             "ValueData=\"a[~]b c\"/>\n<AddRegister Root=\"HKEY_CURRENT_USER\" SubKey=\"S\" "
             "ValueType=\"REG_EXPAND_SZ\" ValueData=\"%ProgramFiles%\\P\"/>\n"
             "<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"SOFTWARE\\V\" OnlyIfEmpty=\"true\"/>\n")},
     "<Config>",
     false,
     "",
     0},
    {"REG_MULTI_SZ with an empty string",
     {registryValue("REG_MULTI_SZ", "a[~][~]b")},
     "a[~][~]b",
     true,
     "REG_MULTI_SZ data \"a[~][~]b\" holds an empty string",
     1},
    {"the list separator in REG_SZ data",
     {registryValue("REG_SZ", "a[~]b")},
     "a[~]b",
     false,
     "AddRegister: REG_SZ data \"a[~]b\" holds [~], which only REG_MULTI_SZ reads as a separator",
     0},
    {"OnlyIfEmpty with a value name",
     {inList("Uninstall", "<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"SOFTWARE\\V\" ValueName=\"X\" "
                          "OnlyIfEmpty=\"true\"/>\n")},
     "OnlyIfEmpty",
     false,
     "DelRegister: OnlyIfEmpty=\"true\" deletes the key when it is empty; ValueName \"X\" is not read",
     0},
    {"unknown attribute with did-you-mean",
     {inList("Uninstall", "<DelDir Src=\"$(InstallDir)\" CheckIsEmty=\"true\"/>\n")},
     "CheckIsEmty",
     false,
     "DelDir: unknown attribute CheckIsEmty is ignored (did you mean CheckIsEmpty?)",
     0},
    {"bad boolean",
     {inList("Uninstall", "<DelDir Src=\"$(InstallDir)\" CheckIsEmpty=\"no\"/>\n")},
     "CheckIsEmpty=\"no\"",
     true,
     "DelDir: CheckIsEmpty=\"no\" is not a boolean (true or false); the engine reads it as false",
     1},
    {"boolean in capitals is sound",
     {inList("Insall", "<StartProcess Src=\"a.exe\" Wait=\"FALSE\" Silent=\"True\"/>\n")},
     "<Config>",
     false,
     "",
     0},
    {"attribute named otherwise than the required one",
     {inList("Insall", "<File Source=\"$(srcexe)\" Dest=\"$(pf32)\\a.exe\"/>\n")},
     "Source=",
     true,
     "File: required attribute Src is missing (the element has Source)",
     1},
    {"unclosed macro at its own line",
     {inList("Insall", "<File Src=\"$(srcexe)\" Dest=\"$(InstallDir\\Uninstall.exe\"/>\n"
                       "<File Src=\"$(srcexe)\" Dest=\"$(pf32)\\b.exe\"/>\n")},
     "$(InstallDir\\Uninstall",
     true,
     "unclosed macro \"$(InstallDir\\Uninstall.exe\": \"$(\" without a closing \")\"",
     1},
    {"near-miss string: the required one is missing",
     {stringsIn({"zh_cn", "zh_tw", "en_us"}, "IDS_BTN_FININSH", "IDS_BTN_FINISH"), true, false},
     "<CustomString>",
     true,
     "string IDS_BTN_FININSH is missing in zh_cn, zh_tw and en_us (IDS_BTN_FINISH at line",
     1},
    {"near-miss string: did you mean",
     {stringsIn({"zh_cn", "zh_tw", "en_us"}, "IDS_BTN_FININSH", "IDS_BTN_FINISH"), true, false},
     "<IDS_BTN_FINISH>",
     false,
     "string IDS_BTN_FINISH is not one the engine reads (did you mean IDS_BTN_FININSH?)",
     1},
    {"English-only strings: one warning, no error",
     {stringsIn({"en_us"}), true, false},
     "<CustomString>",
     false,
     "CustomString has texts in en_us only; zh_cn and zh_tw systems show the en_us texts",
     0},
    {"English-only product that says so: no finding",
     {"<SetupInfo><Languages>en_us</Languages></SetupInfo>\n" + stringsIn({"en_us"}), true, false},
     "<Config>",
     false,
     "",
     0},
    {"a declared language missing in one string",
     {"<SetupInfo><Languages>zh_cn, en_us</Languages></SetupInfo>\n" +
          withoutLanguage("IDS_BTN_CANCEL", "zh_cn"),
      true, false},
     "<IDS_BTN_CANCEL>",
     false,
     "string IDS_BTN_CANCEL is missing in zh_cn; zh_cn systems show its en_us text",
     0},
    {"an unknown language declared",
     {"<SetupInfo><Languages>en_us de_de</Languages></SetupInfo>\n"},
     "<Languages>",
     false,
     "Languages names \"de_de\", which is none of zh_cn, zh_tw and en_us",
     0},
    {"string missing in one language",
     {withoutLanguage("IDS_BTN_CANCEL", "zh_tw"), true, false},
     "<IDS_BTN_CANCEL>",
     false,
     "string IDS_BTN_CANCEL is missing in zh_tw; zh_tw systems show its en_us text",
     0},
    {"unknown language element",
     {"<CustomString><IDS_EXTRA><en>x</en></IDS_EXTRA></CustomString>\n"},
     "<en>",
     false,
     "unknown language en in IDS_EXTRA is ignored (did you mean en_us?)",
     0},
    {"unknown section",
     {"<CustomStrings/>\n"},
     "<CustomStrings/>",
     false,
     "unknown element CustomStrings in Config is ignored (did you mean CustomString?)",
     0},
    {"template for no kind",
     {"<ActionDescString><Files><en_us>x</en_us></Files></ActionDescString>\n"},
     "<Files>",
     false,
     "template Files is for no action kind (did you mean File?)",
     0},
    {"unknown kind with did-you-mean",
     {inList("Uninstall", "<Delfile Src=\"a\"/>\n")},
     "<Delfile",
     true,
     "unknown action kind \"Delfile\" in list \"Uninstall\" (did you mean DelFile?)",
     1},
    {"list name misspelt",
     {inList("Install Finsh", "<DelFile Src=\"a\"/>\n")},
     "Install Finsh",
     false,
     "action list \"Install Finsh\" is never run (did you mean Install Finish?)",
     0},
    {"undefined macro in another case",
     {"<CustomInfo><Dir>$(PF32)\\P</Dir></CustomInfo>\n"},
     "$(PF32)",
     true,
     "undefined macro $(PF32) (did you mean pf32?)",
     1},
    {"string key used as a macro is defined",
     {"<CustomInfo><Text>$(IDS_BTN_CANCEL)</Text></CustomInfo>\n"},
     "<Config>",
     false,
     "",
     0},
    {"parameter written as an element",
     {inList("Uninstall", "<DelFile Src=\"a\">\n<Unregister>true</Unregister>\n</DelFile>\n")},
     "<Unregister>",
     false,
     "element Unregister inside DelFile is ignored (an action's parameters are its attributes)",
     0},
    {"attribute of a string",
     {"<CustomString><IDS_EXTRA lang=\"en\"><en_us>x</en_us></IDS_EXTRA></CustomString>\n"},
     "lang=",
     false,
     "attribute lang of IDS_EXTRA is ignored",
     0},
    {"number that is none",
     {inList("Insall", "<CreateShortcut RootPath=\"a\" Name=\"n\" Src=\"s\" Index=\"one\"/>\n")},
     "Index=",
     true,
     "CreateShortcut: Index=\"one\" is not a decimal number",
     1},
};

// Runs ReportsTheFindingAtItsLine once per row of kFindingCases.
INSTANTIATE_TEST_SUITE_P(Table, CheckerCase, testing::ValuesIn(kFindingCases));

TEST(ScriptCheck, SkippedPackageCheckIsANoteWithTheReason)
{
    std::string text = makeScript({});
    CheckFindings findings;
    ScriptChecker checker;
    checker.skipPackageCheck("no product folder");
    checker.checkText(text.data(), text.size(), findings);
    ASSERT_EQ(1u, findings.size()) << describe(findings);
    EXPECT_TRUE(findings[0].note);
    EXPECT_FALSE(findings[0].error);
    EXPECT_EQ(0, countWarnings(findings));
    EXPECT_EQ("script:0: note: package files are not checked: no product folder\n", describe(findings));
}

TEST(ScriptCheck, MissingKeyIsOneFindingNamingAllLanguages)
{
    // Builds all required keys in all three languages, then erases the IDS_NEED_ADMIN line
    // together with its newline: the erased length runs from the tag up to and including the next
    // '\n'.
    std::string s = withoutLanguage("", "");
    size_t at = s.find("<IDS_NEED_ADMIN>");
    s.erase(at, s.find('\n', at) + 1 - at);
    // Default strings are turned off, so this CustomString is the only one and the missing key
    // must be reported once, at its <CustomString> line.
    std::string text = makeScript({s, true, false});
    CheckFindings findings = check(text);
    ASSERT_EQ(1, countErrors(findings)) << describe(findings);
    EXPECT_EQ(lineOf(text, "<CustomString>"), findings[0].line);
    EXPECT_NE(std::string::npos,
              findings[0].message.find("IDS_NEED_ADMIN is missing in zh_cn, zh_tw and en_us"));
}

TEST(ScriptCheck, BrokenXmlAndMissingDeclarationAreReportedWithTheirLines)
{
    // SetupInfo is never closed. The parser notices the mismatch at or after SetupInfo's line, so
    // only a lower bound of 3 is checked.
    CheckFindings broken = check("<?xml version=\"1.0\"?>\n<Config>\n<SetupInfo>\n</Config>\n");
    ASSERT_EQ(1, countErrors(broken)) << describe(broken);
    EXPECT_NE(std::string::npos, broken[0].message.find("not well-formed"));
    EXPECT_GE(broken[0].line, 3);

    std::string undeclared = makeScript({});
    undeclared.erase(0, undeclared.find('\n') + 1);
    CheckFindings findings = check(undeclared);
    ASSERT_LE(1, countErrors(findings)) << describe(findings);
    EXPECT_EQ(1, findings[0].line);
    EXPECT_NE(std::string::npos, findings[0].message.find("XML declaration"));
}

TEST(ScriptCheck, UnclosedReferenceStopsTheScan)
{
    // The comment comes after </Config>, which is still well-formed XML. Its "$(" has no ")", and
    // the single error expected shows that nothing after it is reported.
    CheckFindings findings = check(makeScript({}) + "<!-- $( -->\n");
    ASSERT_EQ(1, countErrors(findings)) << describe(findings);
    EXPECT_NE(std::string::npos, findings[0].message.find("without a closing"));
}

TEST(ScriptCheck, AcceptedButIneffectiveValuesAreWarnings)
{
    std::string text = makeScript(
        {"<Action name=\"Insall\">\n"
         "<File Src=\"a\" Dest=\"b\" os=\"OS64\"/>\n"
         "<SetAppTaskScheduler Name=\"T\" Type=\"create\"/>\n"
         "<AddRegister Root=\"HKEY_CURRENT_USER\" SubKey=\"S\" ValueType=\"REG_DWORD\" ValueData=\"12x4\"/>\n"
         "</Action>\n"});
    // All three values are accepted, so each yields a warning and none an error; the findings are
    // expected in line order.
    CheckFindings findings = check(text);
    EXPECT_EQ(0, countErrors(findings)) << describe(findings);
    ASSERT_EQ(3u, findings.size()) << describe(findings);
    EXPECT_EQ(lineOf(text, "os=\"OS64\""), findings[0].line);
    EXPECT_EQ(lineOf(text, "Type=\"create\""), findings[1].line);
    EXPECT_EQ(lineOf(text, "12x4"), findings[2].line);
}

// Without <Languages>, every text missing in a language ends up in one
// warning, at the first gap, which names the lines of the others.
TEST(ScriptCheck, LanguageGapsOfAnUndeclaredProductAreOneWarning)
{
    // Each replacement cuts a key's "<zh_tw>t</zh_tw>" out of the full three-language string, so
    // three keys lack zh_tw and the expected warning is placed at the earliest of them.
    std::string strings = stringsIn({"zh_cn", "zh_tw", "en_us"});
    for (const char* key : {"IDS_BTN_CANCEL", "IDS_BTN_INSTALL", "IDS_BTN_UNINSTALL"}) {
        const std::string full = std::string("<") + key + "><zh_cn>t</zh_cn><zh_tw>t</zh_tw>";
        strings.replace(strings.find(full), full.size(), std::string("<") + key + "><zh_cn>t</zh_cn>");
    }
    const std::string text = makeScript({strings, true, false});
    CheckFindings findings = check(text);
    ASSERT_EQ(1u, findings.size()) << describe(findings);
    const CheckFinding& f = findings[0];
    EXPECT_FALSE(f.error);
    const int first = std::min({lineOf(text, "<IDS_BTN_CANCEL>"), lineOf(text, "<IDS_BTN_INSTALL>"),
                                lineOf(text, "<IDS_BTN_UNINSTALL>")});
    EXPECT_EQ(first, f.line);
    EXPECT_NE(std::string::npos,
              f.message.find("is missing in zh_tw; zh_tw systems show its en_us text; and 2 more "
                             "texts missing in a language (lines "))
        << f.message;
    EXPECT_NE(std::string::npos, f.message.find("<Languages>en_us</Languages>")) << f.message;
}

// A value of 300 bytes referenced n times in a comment.
std::string growingScript(size_t references)
{
    // The 300-byte value is defined once, and every reference sits in a comment, so only the
    // expanded size changes between counts.
    std::string body = "<CustomInfo><L>" + std::string(300, 'x') + "</L></CustomInfo>\n<!-- ";
    for (size_t i = 0; i < references; ++i) body += "$(L)";
    return makeScript({body + " -->\n"});
}

TEST(ScriptCheck, ExpansionMustFitTwiceTheFileSize)
{
    // Each reference grows the text by 296 bytes and the file by 4; find the
    // count at which the expanded text no longer fits twice the file.
    size_t fitting = 0;
    // With file size S, the expanded text is S + 296·n bytes. Adding 1 and testing ≤ 2·S is the
    // same as requiring S + 296·n < 2·S, so `fitting` ends as the largest count whose expansion
    // stays strictly below twice the file.
    while ((growingScript(fitting + 1).size() + (fitting + 1) * 296 + 1) <=
           2 * growingScript(fitting + 1).size())
        ++fitting;
    CheckFindings fits = check(growingScript(fitting));
    EXPECT_EQ(0, countErrors(fits)) << describe(fits);

    CheckFindings outgrows = check(growingScript(fitting + 1));
    ASSERT_EQ(1, countErrors(outgrows)) << describe(outgrows);
    EXPECT_NE(std::string::npos, outgrows[0].message.find("twice its size")) << describe(outgrows);
}

TEST(ScriptCheck, ValuesAreEscapedAsTheEngineInsertsThem)
{
    // <, >, " and ' become entities; a bare & becomes &amp;, while the complete entities &lt; and
    // &apos; pass unchanged, and "&x" with no ';' has its & escaped.
    EXPECT_EQ("a&lt;b&gt;&quot;c&quot;&apos;", xmlEscapeValue("a<b>\"c\"'"));
    EXPECT_EQ("&lt; &amp;x &amp; &apos;", xmlEscapeValue("&lt; &x & &apos;"));
    // A expands to two references to B, each B becomes "<>" and is escaped on insertion, so the
    // longest pass is "<a>&lt;&gt;&lt;&gt;</a>", 23 bytes. An undefined macro leaves the trace
    // incomplete.
    ExpansionTrace trace = traceExpansion("<a>$(A)</a>", {{"A", "$(B)$(B)"}, {"B", "<>"}});
    EXPECT_TRUE(trace.complete);
    EXPECT_EQ(std::string("<a>&lt;&gt;&lt;&gt;</a>").size(), trace.longestPass);
    EXPECT_FALSE(traceExpansion("$(Nope)", {}).complete);
}

TEST(ScriptCheck, PackageFilesMustBeInTheProductFolder)
{
    // Five package references, in line order: an existing file, a wildcard over a folder, a
    // missing .reg file, a file named with a trailing backslash as if it were a folder, and
    // $(srcexe). Only the third and fifth lines of the list are expected to fail, in that order.
    std::string text = makeScript(
        {"<Action name=\"Insall\">\n"
         "<File Src=\"$(srcroot)PackageFiles\\Components\\TessalyCore.dll\" Dest=\"$(pf32)\\a.dll\"/>\n"
         "<File Src=\"$(srcroot)PackageFiles\\Config\\*\" Dest=\"$(pf32)\\c\\*\"/>\n"
         "<RunRegFile Src=\"$(srcroot)PackageFiles\\Config\\Missing.reg\"/>\n"
         "<File Src=\"$(srcroot)PackageFiles\\Config\\Tessaly.reg\\\" Dest=\"$(pf32)\\d\\\"/>\n"
         "<File Src=\"$(srcexe)\" Dest=\"$(pf32)\\Uninstall.exe\"/>\n"
         "</Action>\n"});
    CheckFindings findings;
    ScriptChecker checker;
    checker.setProductFolder(kDemoFolder);
    checker.checkText(text.data(), text.size(), findings);
    ASSERT_EQ(2, countErrors(findings)) << describe(findings);
    EXPECT_EQ(lineOf(text, "Missing.reg"), findings[0].line);
    EXPECT_NE(std::string::npos, findings[0].message.find("PackageFiles\\Config\\Missing.reg"));
    EXPECT_EQ(lineOf(text, "Tessaly.reg\\"), findings[1].line); // a file named as a folder
}

// The wizard's optional elements: a licence the package holds as .txt or
// .rtf, a launch program the install list puts in place, switches spelled
// as the engine reads them.
TEST(ScriptCheck, WizardElementsNameAPackageLicenceAndAnInstalledProgram)
{
    // Each row gives the SetupInfo element under test, the error and warning counts it must cause,
    // and text the first finding must contain, or nullptr when only the counts are checked.
    const struct {
        const char* element;
        int errors, warnings;
        const char* message;
    } cases[] = {
        {"<LicenseFile>$(srcroot)PackageFiles\\License.txt</LicenseFile>", 0, 0, nullptr},
        {"<LicenseFile>$(srcroot)PackageFiles\\Nope.txt</LicenseFile>", 1, 0,
         "which the product folder does not hold"},
        {"<LicenseFile>$(srcroot)PackageFiles\\Logo.png</LicenseFile>", 1, 0, "neither a .txt nor an .rtf"},
        {"<LicenseFile>C:\\License.txt</LicenseFile>", 1, 0, "must be a file of the package"},
        {"<LaunchProgram>$(InstallDir)\\Tool\\run.exe</LaunchProgram>", 0, 0, nullptr},
        {"<LaunchProgram>$(InstallDir)\\single.exe</LaunchProgram><LaunchChecked>false</LaunchChecked>", 0, 0,
         nullptr},
        {"<LaunchProgram>$(InstallDir)\\other.exe</LaunchProgram>", 1, 0, "not installed by any File action"},
        {"<InstallDirChoice>yes</InstallDirChoice>", 0, 1, "only \"true\" turns it on"},
        {"<LaunchArguments>/x</LaunchArguments>", 0, 1, "no effect without LaunchProgram"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        ScriptParts parts;
        parts.setupInfo = false;
        // The Insall list installs Config\* into $(InstallDir)\Tool and one file as
        // $(InstallDir)\single.exe, so a LaunchProgram of Tool\run.exe or single.exe is covered by
        // a File action, while other.exe is not.
        parts.body =
            std::string("<SetupInfo>\n<ProductCode>{P}</ProductCode>\n<ProductName>P</ProductName>\n"
                        "<Publisher>H</Publisher>\n<Version>1.0.0.0</Version>\n"
                        "<InstallDir>$(pf32)\\P</InstallDir>\n") +
            c.element +
            "\n</SetupInfo>\n<Action name=\"Insall\">\n"
            "<File Src=\"$(srcroot)PackageFiles\\Config\\*\" Dest=\"$(InstallDir)\\Tool\\*\"/>\n"
            "<File Src=\"$(srcroot)PackageFiles\\License.txt\" Dest=\"$(InstallDir)\\single.exe\"/>\n"
            "</Action>\n";
        const std::string text = makeScript(parts);
        CheckFindings findings;
        ScriptChecker checker;
        checker.setProductFolder(kDemoFolder);
        checker.checkText(text.data(), text.size(), findings);
        EXPECT_EQ(c.errors, countErrors(findings)) << describe(findings);
        EXPECT_EQ(c.warnings, countWarnings(findings)) << describe(findings);
        if (c.message) {
            ASSERT_FALSE(findings.empty());
            EXPECT_NE(std::string::npos, findings[0].message.find(c.message)) << describe(findings);
            // The first finding must be on the line holding the case's element.
            EXPECT_EQ(lineOf(text, c.element), findings[0].line);
        }
    }
}

TEST(ScriptCheck, DemoProductScriptPasses)
{
    CheckFindings findings;
    ScriptChecker checker;
    checker.setProductFolder(kDemoFolder);
    // Reads the demo script from disk relative to the working directory and checks it against the
    // same demo folder; no finding of any kind may come back.
    ASSERT_EQ(0u, checker.checkFile(L"demo\\PackageFiles\\SetupScript.xml", findings));
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

} // namespace
