/*
 * Tests the setup-script component end to end. A script is loaded from a file or from bytes, and
 * its encoding is taken from the XML declaration. It can then get a language index and variable
 * overrides. Built-in macros come from a fake system, and the variables are expanded. Values are
 * read back by key through getString, and element lists through findList. Both read only the
 * expanded result, so the calls must run in that order. The cases cover per-language fallback,
 * load and expansion error codes, nesting and size bounds, truncated UTF-8, and the child limit of
 * findList; the last test runs only when an expected language index is set in the environment.
 */
#include "platform/ResultCodes.h"
#include "script/MacroExpansion.h"
#include "script/ScriptElement.h"
#include "script/SetupScript.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using scripttest::FakeMacroSystem;
using scripttest::TempFile;

namespace {

// A full script used by several tests. InstallDir joins the pf32 built-in with two CustomInfo
// names, ResDir builds on InstallDir, and UninstallKey builds on ProductCode from SetupInfo, so
// reading them checks chained references across sections. Empty has no text and must read back as
// an empty string. "Insall" is an Action name, not a variable. Backslashes are literal because
// this is a raw string.
const char kRealisticScript[] = R"xml(<?xml version="1.0" encoding="utf-8"?>
<!-- Setup script of the Tessaly USB-key middleware -->
<Config version="1">
  <SetupInfo>
    <ProductCode>{6A1F0C3E-3B7D-4E0A-9C1B-2F5D8E7A4B10}</ProductCode>
    <ProductName>Tessaly 网银助手</ProductName>
    <Publisher>Halvoria Bank</Publisher>
    <Version>2.5.6.0</Version>
    <InstallDir>$(pf32)\$(SharedDirName)\$(PrivateDirName)</InstallDir>
  </SetupInfo>
  <CustomInfo>
    <SharedDirName>Halvoria</SharedDirName>
    <PrivateDirName>Tessaly</PrivateDirName>
    <ResDir>$(InstallDir)\Res</ResDir>
    <UninstallKey>SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\$(ProductCode)</UninstallKey>
    <Empty/>
  </CustomInfo>
  <CustomString>
    <IDS_BTN_INSTALL><zh_cn>安装</zh_cn><zh_tw>安裝</zh_tw><en_us>Install</en_us></IDS_BTN_INSTALL>
    <IDS_BTN_FININSH><zh_cn>完成</zh_cn><zh_tw>完成</zh_tw><en_us>Finish</en_us></IDS_BTN_FININSH>
    <IDS_TITLE><zh_cn>$(ProductName) 安装</zh_cn><zh_tw>$(ProductName) 安裝</zh_tw><en_us>$(ProductName) Setup</en_us></IDS_TITLE>
    <IDS_ONLY_CN><zh_cn>仅简体</zh_cn></IDS_ONLY_CN>
  </CustomString>
  <ActionDescString>
    <File><zh_cn>复制 $[src] 到 $[dest]</zh_cn><zh_tw>複製 $[src] 到 $[dest]</zh_tw><en_us>Copying $[src] to $[dest]</en_us></File>
    <KillProcess><zh_cn>结束进程 $[pname]</zh_cn><zh_tw>結束進程 $[pname]</zh_tw><en_us>Ending $[pname]</en_us></KillProcess>
  </ActionDescString>
  <Action name="Insall">
    <KillProcess Name="TessalyTray.exe"/>
    <File Src="$(srcroot)PackageFiles\Tessaly.dll" Dest="$(InstallDir)\Tessaly.dll" os="os64"/>
    <AddRegister Root="HKLM" Path="$(UninstallKey)" Name="DisplayVersion" Value="$(Version)"/>
  </Action>
  <Action name="Uninstall">
    <DelDir Path="$(InstallDir)"/>
  </Action>
  <Action name="Install Finish">
    <StartProcess CmdLine="&quot;$(ResDir)\Tool.exe&quot;" Wait="false"/>
  </Action>
  <Action name="Uninstall Finish"/>
</Config>
)xml";

// Converts in two calls. The first passes a null buffer with length -1, so n counts the
// terminator, and the string gets n - 1 characters. The second call fills them. lossy is set when
// some character has no mapping in the code page, and that is recorded as a test failure instead
// of passing with substituted bytes.
std::string narrowFromWide(const std::wstring& text, UINT codePage)
{
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
    std::string out(n - 1, '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), -1, &out[0], n, nullptr, &lossy);
    EXPECT_FALSE(lossy) << "the script must be representable in code page " << codePage;
    return out;
}

// The realistic script saved in GBK, declaring encoding="gbk".
std::string gbkScript()
{
    // Decodes the UTF-8 text to wide and encodes it again in code page 936. Only the declaration
    // is then rewritten.
    std::string utf8 = kRealisticScript;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(n - 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    std::string gbk = narrowFromWide(wide, 936);
    // The declaration is ASCII, so it reads the same after conversion and find locates it. The 16
    // replaced bytes are exactly encoding="utf-8": 9 for encoding= plus 7 for the quoted name.
    gbk.replace(gbk.find("encoding=\"utf-8\""), 16, "encoding=\"gbk\"");
    return gbk;
}

// On success this returns the value. On failure it returns the result code in angle brackets, so a
// mismatch shows which code came back. The "<unset>" start makes a success that never wrote the
// value visible as well.
std::wstring text(const SetupScript& script, const char* key)
{
    TextValue value(L"<unset>");
    uint32_t result = script.getString(key, value);
    return result == 0 ? std::wstring(value.wide()) : L"<" + std::to_wstring(result) + L">";
}

// Matches the failure format of text() for rc::NotFound, so a missing key can be compared
// directly.
std::wstring notFound()
{
    return L"<" + std::to_wstring(rc::NotFound) + L">";
}

// Loads the text as a script file, adds the built-ins of the fake system and expands.
struct LoadedScript {
    // The results are stored, not asserted, so each test checks the codes it expects. The
    // constructor's order is load, setLanguageIndex, setBuiltinMacrosFrom, then expand. The
    // package root "C:\Temp\Pkg\" ends in a backslash. The realistic script's
    // "$(srcroot)PackageFiles\..." therefore reads back as "C:\Temp\Pkg\PackageFiles\...".
    std::unique_ptr<SetupScript> script = std::make_unique<SetupScript>();
    FakeMacroSystem system{true};
    uint32_t loadResult = 0;
    uint32_t macrosResult = 0;
    uint32_t expandResult = 0;

    // A default index of 1 selects the en_us texts, as the language tables below show.
    explicit LoadedScript(const std::string& bytes, int32_t languageIndex = 1)
    {
        TempFile file(bytes);
        loadResult = script->load(file.path());
        script->setLanguageIndex(languageIndex);
        macrosResult = script->setBuiltinMacrosFrom("C:\\Temp\\Pkg\\", system);
        expandResult = script->expand();
    }
    std::wstring get(const char* key) const { return text(*script, key); }
};

// A small script with the given CustomInfo entries and body.
std::string smallScript(const std::string& customInfo, const std::string& body = "")
{
    // Entries go inside CustomInfo, and the body follows CustomInfo within Config. The script
    // declares utf-8.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config><CustomInfo>" + customInfo + "</CustomInfo>" +
           body + "</Config>";
}

// R refers to V0, each Vi to the next, the last holds "end": a chain of
// `references` references to follow from R.
std::string referenceChain(int references)
{
    // Example: referenceChain(3) loops for i = 0 and 1 and ends with V2. That gives
    // <R>$(V0)</R><V0>$(V1)</V0><V1>$(V2)</V1><V2>end</V2>, three references from R to "end". With
    // 1, the loop does nothing and V0 holds "end".
    std::string entries = "<R>$(V0)</R>";
    for (int i = 0; i + 1 < references; ++i)
        entries +=
            "<V" + std::to_string(i) + ">$(V" + std::to_string(i + 1) + ")</V" + std::to_string(i) + ">";
    const std::string last = "V" + std::to_string(references - 1);
    return smallScript(entries + "<" + last + ">end</" + last + ">");
}

} // namespace

// Every encoding is crossed with every language, so the whole pipeline runs six times. Index 0 is
// zh_cn, 1 is en_us and 2 is zh_tw. The Chinese ProductName must read back the same from the GBK
// file, which shows that the declared encoding was used to decode it.
TEST(SetupScript, RealisticScriptLoadsExpandsAndReadsBackInEachLanguageAndEncoding)
{
    const struct {
        int32_t languageIndex;
        const wchar_t* install;
        const wchar_t* title;
        const wchar_t* onlyChinese;
        const wchar_t* fileTemplate;
    } languages[] = {
        {0, L"安装", L"Tessaly 网银助手 安装", L"仅简体", L"复制 $[src] 到 $[dest]"},
        {1, L"Install", L"Tessaly 网银助手 Setup", nullptr, L"Copying $[src] to $[dest]"},
        {2, L"安裝", L"Tessaly 网银助手 安裝", nullptr, L"複製 $[src] 到 $[dest]"},
    };
    const struct {
        const char* name;
        std::string bytes;
        int32_t encodingId;
    } encodings[] = {{"utf-8", kRealisticScript, 0}, {"gbk", gbkScript(), 1}};

    for (const auto& encoding : encodings) {
        for (const auto& language : languages) {
            SCOPED_TRACE(std::string(encoding.name) + " language " + std::to_string(language.languageIndex));
            LoadedScript s(encoding.bytes, language.languageIndex);
            ASSERT_EQ(0u, s.loadResult);
            EXPECT_EQ(1u, s.macrosResult);
            ASSERT_EQ(0u, s.expandResult);
            // encodingId is 0 for utf-8 and 1 for gbk, the same numbering the load-results table
            // uses.
            EXPECT_EQ(encoding.encodingId, s.script->encodingId());

            EXPECT_EQ(L"{6A1F0C3E-3B7D-4E0A-9C1B-2F5D8E7A4B10}", s.get("ProductCode"));
            EXPECT_EQ(L"Tessaly 网银助手", s.get("ProductName"));
            EXPECT_EQ(L"Halvoria Bank", s.get("Publisher"));
            EXPECT_EQ(L"2.5.6.0", s.get("Version"));
            // The pf32 built-in from the fake system supplies "C:\Program Files (x86)". The two
            // CustomInfo names follow it.
            EXPECT_EQ(L"C:\\Program Files (x86)\\Halvoria\\Tessaly", s.get("InstallDir"));
            EXPECT_EQ(L"C:\\Program Files (x86)\\Halvoria\\Tessaly\\Res", s.get("ResDir"));
            EXPECT_EQ(L"", s.get("Empty"));
            EXPECT_EQ(language.install, s.get("IDS_BTN_INSTALL"));
            EXPECT_EQ(language.title, s.get("IDS_TITLE"));
            // Written in zh_cn only: every language reads it (the fallback below).
            EXPECT_EQ(language.onlyChinese ? language.onlyChinese : L"仅简体", s.get("IDS_ONLY_CN"));
            EXPECT_EQ(language.fileTemplate, s.get("File"));
            // Action names are not variables, so getString reports NotFound for one.
            EXPECT_EQ(notFound(), s.get("Insall"));

            // findList returns an element the caller owns. The Insall list has three children:
            // KillProcess, File and AddRegister. Attributes read from it come back already
            // expanded.
            std::unique_ptr<ScriptElement> list(s.script->findList("Action", "Insall"));
            ASSERT_NE(nullptr, list);
            ASSERT_EQ(3u, list->count());
            TextValue value;
            ScriptElement* file = list->findChild("File");
            ASSERT_EQ(0u, file->attribute("Src", value));
            EXPECT_STREQ(L"C:\\Temp\\Pkg\\PackageFiles\\Tessaly.dll", value.wide());
            ASSERT_EQ(0u, list->findChild("AddRegister")->attribute("Path", value));
            EXPECT_STREQ(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         L"{6A1F0C3E-3B7D-4E0A-9C1B-2F5D8E7A4B10}",
                         value.wide());

            // A null list name accepts the ActionDescString element whatever its attributes.
            // localizedText picks the child for the run language.
            std::unique_ptr<ScriptElement> descriptions(s.script->findList("ActionDescString", nullptr));
            ASSERT_NE(nullptr, descriptions);
            ASSERT_EQ(0u, descriptions->findChild("File")->localizedText(value));
            EXPECT_STREQ(language.fileTemplate, value.wide());

            std::unique_ptr<ScriptElement> finish(s.script->findList("Action", "Install Finish"));
            ASSERT_NE(nullptr, finish);
            // &quot; in the attribute decodes to a real quote around the expanded path.
            ASSERT_EQ(0u, finish->first()->attribute("CmdLine", value));
            EXPECT_STREQ(L"\"C:\\Program Files (x86)\\Halvoria\\Tessaly\\Res\\Tool.exe\"", value.wide());
            // An empty Action element is still found as a list.
            for (const char* name : {"Uninstall", "Uninstall Finish"})
                EXPECT_NE(nullptr, std::unique_ptr<ScriptElement>(s.script->findList("Action", name)))
                    << name;
        }
    }
}

// A text missing in the run language: en_us, else the first language that has
// it; a key with an element for the language, even an empty one, as written.
TEST(SetupScript, MissingLanguageFallsBackToEnglishThenToAnyLanguage)
{
    // SPLIT is written twice: zh_tw in the first CustomString section and zh_cn in a second one.
    // Both sections are searched, and for zh_cn the second section's text wins. EMPTY_CN has an
    // empty zh_cn element, which is returned as written instead of falling back.
    const std::string strings =
        "<CustomString>"
        "<ENGLISH><en_us>Finish</en_us></ENGLISH>"
        "<TAIWAN><zh_tw>tw</zh_tw></TAIWAN>"
        "<BOTH><zh_tw>tw</zh_tw><en_us>en</en_us></BOTH>"
        "<EMPTY_CN><zh_cn></zh_cn><en_us>en</en_us></EMPTY_CN>"
        "<SPLIT><zh_tw>tw</zh_tw></SPLIT>"
        "</CustomString>"
        "<CustomString><SPLIT><zh_cn>cn</zh_cn></SPLIT></CustomString>"
        "<ActionDescString><File><en_us>Copying $[src]</en_us></File></ActionDescString>";
    // Traces: for index 0 (zh_cn), BOTH has no zh_cn and falls back to en_us "en". For index 1,
    // SPLIT has no en_us, and the first language holding it is zh_tw, so "tw". For index 2, BOTH
    // finds zh_tw directly. For index 5, the strings fall back as for index 1. localizedText,
    // though, returns success with an empty text even though File has en_us.
    const struct {
        int32_t languageIndex;
        const wchar_t *english, *taiwan, *both, *emptyCn, *split, *fileTemplate;
    } cases[] = {
        {0, L"Finish", L"tw", L"en", L"", L"cn", L"Copying $[src]"},
        {1, L"Finish", L"tw", L"en", L"en", L"tw", L"Copying $[src]"},
        {2, L"Finish", L"tw", L"tw", L"en", L"tw", L"Copying $[src]"},
        {5, L"Finish", L"tw", L"en", L"en", L"tw", L""}, // Japanese: descriptions have no language
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("language " + std::to_string(c.languageIndex));
        // Mine holds $(ENGLISH). It shows that CustomString keys can be referenced like variables,
        // and that the reference resolves with the same fallback as a direct read.
        LoadedScript s(smallScript("<Mine>$(ENGLISH)</Mine>", strings), c.languageIndex);
        ASSERT_EQ(0u, s.expandResult);
        EXPECT_EQ(c.english, s.get("ENGLISH"));
        EXPECT_EQ(c.english, s.get("Mine")); // the key is a variable in every language
        EXPECT_EQ(c.taiwan, s.get("TAIWAN"));
        EXPECT_EQ(c.both, s.get("BOTH"));
        EXPECT_EQ(c.emptyCn, s.get("EMPTY_CN"));
        EXPECT_EQ(c.split, s.get("SPLIT"));
        std::unique_ptr<ScriptElement> descriptions(s.script->findList("ActionDescString", nullptr));
        ASSERT_NE(nullptr, descriptions);
        TextValue value;
        ASSERT_EQ(0u, descriptions->findChild("File")->localizedText(value));
        EXPECT_STREQ(c.fileTemplate, value.wide());
    }
}

TEST(SetupScript, LoadResults)
{
    // Encoding names match case-insensitively. utf-8 maps to id 0 and code page 65001, while gbk,
    // gb18030 and gb2312 map to ids 1 to 3, all with code page 936. An unknown or absent encoding
    // still loads, with id -1 and code page 0. The declaration must come first: a leading comment
    // or no declaration gives MalformedData. A parse failure leaves the id at -1. A missing Config
    // root keeps the detected encoding but returns MissingArgument. A UTF-8 mark is accepted, and
    // leading FE FF bytes are skipped before the declaration.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    const struct {
        const char* label;
        std::string bytes;
        uint32_t result;
        int32_t encodingId;
        uint32_t codePage;
    } cases[] = {
        {"plain", declaration + "<Config/>", 0, 0, 65001},
        {"UTF-8 mark, capital name", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><Config/>", 0, 0,
         65001},
        {"FE FF mark dropped", "\xFE\xFF<?xml version=\"1.0\" encoding=\"gbk\"?><Config/>", 0, 1, 936},
        {"GB18030", "<?xml version=\"1.0\" encoding=\"gb18030\"?><Config/>", 0, 2, 936},
        {"GB2312 in capitals", "<?xml version=\"1.0\" encoding=\"GB2312\"?><Config/>", 0, 3, 936},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"latin1\"?><Config/>", 0, -1, 0},
        {"no encoding", "<?xml version=\"1.0\"?><Config/>", 0, -1, 0},
        {"no declaration", "<Config><SetupInfo/></Config>", rc::MalformedData, -1, 0},
        {"comment first", "<!-- x --><?xml version=\"1.0\"?><Config/>", rc::MalformedData, -1, 0},
        {"not well-formed", declaration + "<Config><SetupInfo></Config>", rc::XmlNotWellFormed, -1, 0},
        {"empty file", "", rc::XmlNotWellFormed, -1, 0},
        {"no Config", declaration + "<Other/>", rc::MissingArgument, 0, 65001},
    };
    for (const auto& c : cases) {
        TempFile file(c.bytes);
        SetupScript script;
        EXPECT_EQ(c.result, script.load(file.path())) << c.label;
        EXPECT_EQ(c.encodingId, script.encodingId()) << c.label;
        EXPECT_EQ(c.codePage, script.codePage()) << c.label;
    }
    // A path that cannot be opened gives CannotOpen. Without a successful load, expand has nothing
    // to work on and returns MalformedData.
    SetupScript script;
    EXPECT_EQ(rc::CannotOpen, script.load("C:\\no\\such\\SetupScript.xml"));
    EXPECT_EQ(rc::MalformedData, script.expand()); // nothing loaded
}

// Concatenates text the given number of times; zero or fewer times gives an empty string.
std::string repeat(const char* text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Config counts as one level, so nested(256) is Config plus 255 nested <a> elements. That is the
// deepest accepted, and nested(257) goes one past it.
std::string nested(int levels)
{
    return "<?xml version=\"1.0\"?><Config>" + repeat("<a>", levels - 1) + repeat("</a>", levels - 1) +
           "</Config>";
}

// The parser and the element wrappers recurse once per level: 9,000 levels
// overflowed the stack. Nesting is bounded before parsing, with its own code.
TEST(SetupScript, NestingDepthIsBoundedBeforeParsing)
{
    // Depth, not element count, is bounded: 9,000 empty siblings under Config are fine. The
    // unclosed case shows that the check counts open tags without needing matching ends.
    const std::string declaration = "<?xml version=\"1.0\"?>";
    const struct {
        std::string bytes;
        uint32_t result;
    } cases[] = {
        {nested(256), rc::Ok},
        {nested(257), rc::XmlTooDeep},
        {nested(9000), rc::XmlTooDeep},
        {declaration + repeat("<_>", 9000), rc::XmlTooDeep}, // never closed
        {declaration + "<Config>" + repeat("<e/>", 9000) + "</Config>", rc::Ok},
        // Markup inside comments, sections and attribute values opens nothing.
        {declaration + "<!-- " + repeat("<b>", 300) + " --><Config a='" + repeat("<b>", 300) + "'><![CDATA[" +
             repeat("<b>", 300) + "]]><?pi " + repeat("<b", 300) + "?></Config>",
         rc::Ok},
        // A processing instruction ends at its first ">", as the parser reads it.
        {declaration + "<Config><?pi " + repeat("<b>", 300) + "?></Config>", rc::XmlTooDeep},
    };
    for (const auto& c : cases) {
        TempFile file(c.bytes);
        SetupScript script;
        EXPECT_EQ(c.result, script.load(file.path())) << c.bytes.substr(0, 60);
    }
    // The expanded text is bounded alike.
    SetupScript script;
    const std::string deep = nested(200);
    ASSERT_EQ(rc::Ok, script.loadBytes(deep.data(), uint32_t(deep.size())));
    ASSERT_EQ(rc::Ok, script.expand());
    std::unique_ptr<ScriptElement> config(script.findList(nullptr, nullptr));
    ASSERT_NE(nullptr, config);
}

// A UTF-8 sequence cut off by the end of the text: the parser looks at the
// bytes its lead byte announces. The text is parsed from a copy followed by
// zero bytes (the fuzz corpus replays this under AddressSanitizer).
TEST(SetupScript, TruncatedUtf8AtTheEndIsParsedWithinItsBuffer)
{
    // Each text ends with a lead byte whose announced continuation bytes are missing or short: E9
    // and E4 announce three bytes in all, and F0 four. The first two also lack a real declaration
    // and a Config root, so every text must fail both through loadBytes and through a file.
    for (const std::string& bytes : {std::string("<?xml><_>\xE9"), std::string("<?xml><_>\xF0\x9F"),
                                     std::string("<?xml version=\"1.0\"?><Config>\xE4\xB8")}) {
        SetupScript script;
        EXPECT_NE(rc::Ok, script.loadBytes(bytes.data(), uint32_t(bytes.size())));
        TempFile file(bytes);
        EXPECT_NE(rc::Ok, script.load(file.path()));
    }
}

TEST(SetupScript, ExpansionResults)
{
    // Names of up to 127 bytes expand, and a 128-byte name is rejected as MalformedData.
    const std::string name127(127, 'n'), name128(128, 'n');
    // Trace of the first case: A becomes $(C)/b/a, then $(D)/c/b/a, then d/c/b/a. Values holding
    // <, quotes, & and ' must leave the document well-formed, both in element text and in a
    // single-quoted attribute. A CustomInfo entry named like a built-in replaces it. With a
    // repeated name, the last one is used.
    const struct {
        const char* label;
        std::string script;
        uint32_t result;
        const char* key;
        const wchar_t* expected;
    } cases[] = {
        {"nested three levels", smallScript("<A>$(B)/a</A><B>$(C)/b</B><C>$(D)/c</C><D>d</D>"), 0, "A",
         L"d/c/b/a"},
        {"value with < \" & ' >",
         smallScript("<V>a&lt;b \"c\" &amp; d's &gt;</V><R>[$(V)]</R>", "<Action name='$(V)'/>"), 0, "R",
         L"[a<b \"c\" & d's >]"},
        {"encoded &lt; inserted unchanged", smallScript("<V>&amp;lt;</V><R>$(V)</R>"), 0, "R", L"<"},
        {"CustomInfo overrides a built-in", smallScript("<pf32>D:\\Apps</pf32><R>$(pf32)\\x</R>"), 0, "R",
         L"D:\\Apps\\x"},
        {"later definition wins", smallScript("<X>one</X><X>two</X><R>$(X)</R>"), 0, "R", L"two"},
        {"chain one pass short of the bound", referenceChain(kMaxExpansionPasses - 1), 0, "R", L"end"},
        {"chain that reaches the bound", referenceChain(kMaxExpansionPasses), rc::MalformedData, nullptr,
         nullptr},
        {"127-byte name", smallScript("<" + name127 + ">long</" + name127 + "><R>$(" + name127 + ")</R>"), 0,
         "R", L"long"},
        {"128-byte name", smallScript("<" + name128 + ">long</" + name128 + "><R>$(" + name128 + ")</R>"),
         rc::MalformedData, nullptr, nullptr},
        {"undefined name in a comment", smallScript("<A>a</A><!-- <B>$(Undefined)</B> -->"),
         rc::MalformedData, nullptr, nullptr},
        {"unclosed reference", smallScript("<A>$(A</A>"), rc::MalformedData, nullptr, nullptr},
        {"empty name", smallScript("<A>$()</A>"), rc::MalformedData, nullptr, nullptr},
        {"name with a space", smallScript("<A>$(a b)</A>"), rc::MalformedData, nullptr, nullptr},
        {"case-sensitive names", smallScript("<Name>x</Name><A>$(name)</A>"), rc::MalformedData, nullptr,
         nullptr},
        {"self reference ends at the pass bound", smallScript("<A>$(A)</A>"), rc::MalformedData, nullptr,
         nullptr},
        {"two-variable cycle", smallScript("<A>$(B)</A><B>$(A)</B>"), rc::MalformedData, nullptr, nullptr},
        {"growing cycle overflows", smallScript("<A>$(A)$(A)</A>"), rc::BufferTooSmall, nullptr, nullptr},
        {"expansion beyond twice the file",
         smallScript("<A>" + std::string(300, 'a') + "</A><B>$(A)$(A)$(A)</B>"), rc::BufferTooSmall, nullptr,
         nullptr},
        {"markup in a value inside a comment", smallScript("<A>&lt;/Config&gt;</A>") + "<!-- $(A) -->",
         rc::Ok, "A", L"</Config>"},
    };
    for (const auto& c : cases) {
        LoadedScript s(c.script);
        ASSERT_EQ(0u, s.loadResult) << c.label;
        EXPECT_EQ(c.result, s.expandResult) << c.label;
        if (c.key) {
            EXPECT_EQ(c.expected, s.get(c.key)) << c.label;
        }
        // After any failed expand, findList must find nothing, so no partial result stays
        // readable.
        if (c.result) {
            // A failed expansion leaves no expanded document behind.
            EXPECT_EQ(nullptr, s.script->findList(nullptr, nullptr)) << c.label;
        }
    }

    // The escaped value is well-formed inside an attribute too.
    LoadedScript s(smallScript("<V>a&lt;b \"c\" &amp; d</V>", "<Action name='Insall' v=\"$(V)\"/>"));
    // Inside a double-quoted attribute, the quote and the other escaped characters in the value
    // come back decoded.
    ASSERT_EQ(0u, s.expandResult);
    std::unique_ptr<ScriptElement> list(s.script->findList("Action", "Insall"));
    ASSERT_NE(nullptr, list);
    TextValue value;
    ASSERT_EQ(0u, list->attribute("v", value));
    EXPECT_STREQ(L"a<b \"c\" & d", value.wide());
}

TEST(SetupScript, FindList)
{
    // The 127 L lists plus Insall make 128 Action children. smallScript adds CustomInfo, so the
    // first script has 129 children under Config. Then even L0, the first Action, is not found.
    // The second script has no CustomInfo and exactly 128 children, so lookups work.
    std::string lists;
    for (int i = 0; i < 127; ++i) lists += "<Action name='L" + std::to_string(i) + "'/>";
    const std::string withInsall = lists + "<Action name='Insall'><File/></Action>";

    LoadedScript full(smallScript("", withInsall.substr(0, withInsall.size()))); // CustomInfo + 128 = 129
    ASSERT_EQ(0u, full.expandResult);
    EXPECT_EQ(nullptr, full.script->findList("Action", "L0")) << "more than 128 children under Config";

    LoadedScript s("<?xml version=\"1.0\"?><Config>" + withInsall + "</Config>"); // exactly 128
    ASSERT_EQ(0u, s.expandResult);
    std::unique_ptr<ScriptElement> insall(s.script->findList("Action", "Insall"));
    ASSERT_NE(nullptr, insall);
    EXPECT_STREQ("File", insall->first()->name());
    // Both the element name and the name attribute match case-sensitively. A null element name
    // matches any element with that name. A null name returns the first Action in document order,
    // L0.
    EXPECT_EQ(nullptr, s.script->findList("Action", "Install"));
    EXPECT_EQ(nullptr, s.script->findList("Action", "insall"));
    EXPECT_EQ(nullptr, s.script->findList("action", "Insall"));
    std::unique_ptr<ScriptElement> any(s.script->findList(nullptr, "Insall"));
    EXPECT_NE(nullptr, any);
    std::unique_ptr<ScriptElement> first(s.script->findList("Action", nullptr));
    ASSERT_NE(nullptr, first);
    TextValue name;
    first->attribute("name", name);
    EXPECT_STREQ(L"L0", name.wide());

    // A script never loaded has no expanded document, so findList returns null.
    SetupScript notExpanded;
    EXPECT_EQ(nullptr, notExpanded.findList("Action", "Insall"));
}

TEST(SetupScript, GetStringBeforeExpansionAndAfterReset)
{
    TempFile file(kRealisticScript);
    SetupScript script;
    ASSERT_EQ(0u, script.load(file.path()));
    TextValue value(L"kept");
    // Before expand, getString fails, and the caller's value keeps its previous content.
    EXPECT_EQ(rc::NotFound, script.getString("ProductCode", value)); // only the expanded table is read
    EXPECT_STREQ(L"kept", value.wide());

    FakeMacroSystem system(true);
    script.setBuiltinMacrosFrom("C:\\Pkg\\", system);
    ASSERT_EQ(0u, script.expand());
    EXPECT_EQ(0u, script.getString("ProductCode", value));
    // Expanding a second time gives the same values as the first.
    ASSERT_EQ(0u, script.expand()); // again: the same results
    EXPECT_EQ(L"C:\\Program Files (x86)\\Halvoria\\Tessaly", text(script, "InstallDir"));

    // reset drops the encoding, the values and the expanded document alike.
    script.reset();
    EXPECT_EQ(-1, script.encodingId());
    EXPECT_EQ(rc::NotFound, script.getString("ProductCode", value));
    EXPECT_EQ(nullptr, script.findList("Action", "Insall"));
}

// A chosen install folder replaces InstallDir before the variables are
// expanded: what is built on $(InstallDir) follows it, in every later expand.
TEST(SetupScript, OverriddenVariableIsExpandedIntoEverythingBuiltOnIt)
{
    TempFile file(kRealisticScript);
    SetupScript script;
    ASSERT_EQ(0u, script.load(file.path()));
    // An empty override is refused with MissingArgument. The "&" in the accepted folder must come
    // out unchanged wherever $(InstallDir) is inserted, including in the Dest attribute.
    EXPECT_EQ(rc::MissingArgument, script.overrideVariable("InstallDir", L""));
    ASSERT_EQ(0u, script.overrideVariable("InstallDir", L"D:\\Apps & Tools\\Tessaly"));
    FakeMacroSystem system(true);
    script.setBuiltinMacrosFrom("C:\\Pkg\\", system);
    ASSERT_EQ(0u, script.expand());
    EXPECT_EQ(L"D:\\Apps & Tools\\Tessaly", text(script, "InstallDir"));
    EXPECT_EQ(L"D:\\Apps & Tools\\Tessaly\\Res", text(script, "ResDir"));
    std::unique_ptr<ScriptElement> list(script.findList("Action", "Insall"));
    ASSERT_NE(nullptr, list);
    // first() starts the walk over the list's children, and next() then returns the second child,
    // the File element.
    list->first(); // KillProcess
    ScriptElement* copy = list->next();
    ASSERT_NE(nullptr, copy);
    TextValue dest;
    ASSERT_EQ(0u, copy->attribute("Dest", dest));
    EXPECT_EQ(std::wstring(L"D:\\Apps & Tools\\Tessaly\\Tessaly.dll"), dest.wide());
    // An override can change again after an expand, and the next expand uses the new value.
    // Reloading discards every override.
    ASSERT_EQ(0u, script.overrideVariable("InstallDir", L"E:\\T"));
    ASSERT_EQ(0u, script.expand());
    EXPECT_EQ(L"E:\\T\\Res", text(script, "ResDir"));
    ASSERT_EQ(0u, script.load(file.path())); // a new load forgets it
    script.setBuiltinMacrosFrom("C:\\Pkg\\", system);
    ASSERT_EQ(0u, script.expand());
    EXPECT_EQ(L"C:\\Program Files (x86)\\Halvoria\\Tessaly", text(script, "InstallDir"));

    // A script without an encoding declaration is in the ANSI code page.
    const std::string undeclared = "<?xml version=\"1.0\"?><Config><SetupInfo><InstallDir>C:\\P</InstallDir>"
                                   "<Dir2>$(InstallDir)\\x</Dir2></SetupInfo></Config>";
    // No encoding declaration means encodingId -1, and the override still reaches Dir2.
    SetupScript ansi;
    ASSERT_EQ(0u, ansi.loadBytes(undeclared.data(), static_cast<uint32_t>(undeclared.size())));
    ASSERT_EQ(0u, ansi.overrideVariable("InstallDir", L"D:\\Q"));
    ASSERT_EQ(0u, ansi.expand());
    EXPECT_EQ(L"D:\\Q\\x", text(ansi, "Dir2"));
}

// Run under a chosen system language by tests/e2e/script_language.sh, which
// names the language index it expects; skipped in the plain unit run.
TEST(SystemLanguage, TextsFollowTheSystemDefaultLanguage)
{
    // The eight-byte buffer holds the index text, and atoi turns it into a number. A missing
    // variable makes GetEnvironmentVariableA return 0, and the test is skipped.
    char expected[8] = {};
    if (GetEnvironmentVariableA("ORV_EXPECTED_LANGUAGE_INDEX", expected, sizeof expected) == 0)
        GTEST_SKIP() << "no language expected";
    printf("system default language 0x%04X, ANSI code page %u\n", GetSystemDefaultLangID(), GetACP());

    const struct {
        int32_t index;
        const wchar_t* install;      // document-level strings
        const wchar_t* fileTemplate; // element-level description
    } languages[] = {
        {0, L"安装", L"复制 $[src] 到 $[dest]"},
        {1, L"Install", L"Copying $[src] to $[dest]"},
        {2, L"安裝", L"複製 $[src] 到 $[dest]"},
        {3, L"Install", L"复制 $[src] 到 $[dest]"}, // French: English strings, Chinese descriptions
    };
    const int32_t index = atoi(expected);
    TempFile file(kRealisticScript);
    SetupScript script;
    ASSERT_EQ(0u, script.load(file.path()));
    // The language index is chosen during load from the system language, and the built-in
    // "language" macro reads back the same index.
    ASSERT_EQ(index, script.languageIndex());
    FakeMacroSystem system(true);
    ASSERT_EQ(1u, script.setBuiltinMacrosFrom("C:\\Pkg\\", system));
    ASSERT_EQ(0u, script.expand());
    EXPECT_EQ(std::to_wstring(index), text(script, "language"));

    // Only the entry for the expected index is checked, and the test returns after it. An index
    // missing from the table fails the test.
    for (const auto& language : languages) {
        if (language.index != index) continue;
        EXPECT_EQ(language.install, text(script, "IDS_BTN_INSTALL"));
        std::unique_ptr<ScriptElement> descriptions(script.findList("ActionDescString", nullptr));
        ASSERT_NE(nullptr, descriptions);
        TextValue value;
        ASSERT_EQ(0u, descriptions->findChild("File")->localizedText(value));
        EXPECT_STREQ(language.fileTemplate, value.wide());
        return;
    }
    FAIL() << "no texts known for language index " << index;
}
