/*
 * Checks the shortcut, trusted-site, task-scheduler and certificate actions through the action
 * factory: each test registers the built-in kinds, builds an element tree from XML, gets the
 * action from the factory and calls parse, describe or execute on it. The cases fix which
 * attributes are required (AttributeAbsent when missing), which must not be empty when present
 * (MissingArgument), and how the templates in kDescriptions fill their $[...] fields.
 */
#include "actions/ActionCreators.h"
#include "platform/ResultCodes.h"
#include "script/ActionFactory.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"
#include "tests/support/ElementTree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

namespace {

using Tree = testsupport::ElementTree;

// One template per action kind with its en_us text; describe fills each $[...] field from the
// action's attributes.
const char kDescriptions[] = R"(<ActionDescString>
  <CreateShortcut><en_us>Shortcut $[path]</en_us></CreateShortcut>
  <AddTrustedSite><en_us>Trust $[url]</en_us></AddTrustedSite>
  <DelTrustedSite><en_us>Untrust $[url]</en_us></DelTrustedSite>
  <SetAppTaskScheduler><en_us>Task $[name] $[type]</en_us></SetAppTaskScheduler>
  <RegCertFile><en_us>Cert $[src] to $[store]</en_us></RegCertFile>
  <UnRegCert><en_us>Remove $[src] from $[store]</en_us></UnRegCert>
</ActionDescString>)";

// The factory hands back a raw pointer that the caller owns; wrapping it frees the action at scope
// end.
std::unique_ptr<ScriptAction> actionFor(const ActionFactory& factory, ScriptElement* element)
{
    return std::unique_ptr<ScriptAction>(factory.create(element));
}

} // namespace

// An element without attributes must still yield an action for every kind, and parse must report
// AttributeAbsent without marking it parsed.
TEST(ShellCertActions, RegisteredInTheFactory)
{
    // Called in every test, so each test works when run alone.
    registerBuiltinActionKinds();
    ActionFactory factory;
    for (const char* kind : {"CreateShortcut", "AddTrustedSite", "DelTrustedSite", "SetAppTaskScheduler",
                             "RegCertFile", "UnRegCert"}) {
        Tree tree(std::string("<") + kind + "/>");
        auto action = actionFor(factory, tree.root.get());
        ASSERT_NE(nullptr, action) << kind;
        EXPECT_EQ(rc::AttributeAbsent, action->parse(0)) << kind;
        EXPECT_FALSE(action->parsed()) << kind;
    }
}

TEST(ShellCertActions, ParseRules)
{
    struct Case {
        const char* xml;
        uint32_t result;
    };
    // Create needs both AppPath and Interval, yet lower-case create with neither parses Ok;
    // attributes that are given but empty give MissingArgument, except Description and the
    // shortcut's optional ones.
    const Case cases[] = {
        {R"(<CreateShortcut RootPath="C:\R" Name="Tool" Src="C:\P\t.exe"/>)", rc::Ok},
        {R"(<CreateShortcut RootPath="C:\R" Name="Tool" Src="C:\P\t.exe" SubDirName="" Icon="" CmdLine=""/>)",
         rc::Ok},
        {R"(<CreateShortcut Name="Tool" Src="C:\P\t.exe"/>)", rc::AttributeAbsent},
        {R"(<CreateShortcut RootPath="C:\R" Name="" Src="C:\P\t.exe"/>)", rc::MissingArgument},
        {R"(<CreateShortcut RootPath="C:\R" Name="Tool"/>)", rc::AttributeAbsent},
        {R"(<AddTrustedSite Url="http://bank.example"/>)", rc::Ok},
        {R"(<AddTrustedSite Url=""/>)", rc::MissingArgument},
        {R"(<DelTrustedSite/>)", rc::AttributeAbsent},
        {R"(<SetAppTaskScheduler Name="T" Type="Delete"/>)", rc::Ok},
        {R"(<SetAppTaskScheduler Name="T" Type="Create" AppPath="C:\P\t.exe" Interval="5"/>)", rc::Ok},
        {R"(<SetAppTaskScheduler Name="T" Type="Create" AppPath="C:\P\t.exe"/>)", rc::AttributeAbsent},
        {R"(<SetAppTaskScheduler Name="T" Type="Create" Interval="5"/>)", rc::AttributeAbsent},
        {R"(<SetAppTaskScheduler Name="T" Type="create"/>)", rc::Ok},
        {R"(<SetAppTaskScheduler Name="T" Type="Run" Param=""/>)", rc::MissingArgument},
        {R"(<SetAppTaskScheduler Name="T" Type="Delete" AppPath=""/>)", rc::MissingArgument},
        {R"(<SetAppTaskScheduler Name="T" Type="End" Interval=""/>)", rc::MissingArgument},
        {R"(<SetAppTaskScheduler Name="T" Type="Delete" Description=""/>)", rc::Ok},
        {R"(<SetAppTaskScheduler Name="" Type="Delete"/>)", rc::MissingArgument},
        {R"(<SetAppTaskScheduler Name="T"/>)", rc::AttributeAbsent},
        {R"(<RegCertFile Src="a.der"/>)", rc::Ok},
        {R"(<RegCertFile Src="a.der" StoreName=""/>)", rc::MissingArgument},
        {R"(<RegCertFile StoreName="MY"/>)", rc::AttributeAbsent},
        {R"(<UnRegCert StoreName="MY" CertType="RSA" KeySpec="SIGNATURE" CspName="" CntName=""/>)", rc::Ok},
        {R"(<UnRegCert StoreName="MY" CertType="RSA"/>)", rc::AttributeAbsent},
        {R"(<UnRegCert StoreName="MY" CertType="" KeySpec="SIGNATURE"/>)", rc::MissingArgument},
    };
    registerBuiltinActionKinds();
    ActionFactory factory;
    for (const Case& c : cases) {
        Tree tree(c.xml);
        auto action = actionFor(factory, tree.root.get());
        ASSERT_NE(nullptr, action) << c.xml;
        EXPECT_EQ(c.result, action->parse(0)) << c.xml;
        // parsed() must be true exactly when parse returned Ok.
        EXPECT_EQ(c.result == rc::Ok, action->parsed()) << c.xml;
    }
}

TEST(ShellCertActions, Descriptions)
{
    struct Case {
        const char* xml;
        const wchar_t* text;
    };
    // The shortcut path joins RootPath, SubDirName and Name with backslashes, so an absent
    // SubDirName leaves a doubled backslash; Create appends [AppPath Param], lower-case create
    // does not, and RegCertFile without StoreName shows MY.
    const Case cases[] = {
        {R"(<CreateShortcut RootPath="C:\R" Name="Tool" Src="C:\P\t.exe"/>)", L"Shortcut C:\\R\\\\Tool"},
        {R"(<CreateShortcut RootPath="C:\R" SubDirName="A\B" Name="Tool" Src="x"/>)",
         L"Shortcut C:\\R\\A\\B\\Tool"},
        {R"(<AddTrustedSite Url="http://bank.example"/>)", L"Trust http://bank.example"},
        {R"(<DelTrustedSite Url="https://*.bank.example"/>)", L"Untrust https://*.bank.example"},
        {R"(<SetAppTaskScheduler Name="Upd" Type="Create" AppPath="C:\P\t.exe" Param="/RunMode AutoRun" Interval="5"/>)",
         L"Task Upd Create[C:\\P\\t.exe /RunMode AutoRun]"},
        {R"(<SetAppTaskScheduler Name="Upd" Type="Create" AppPath="C:\P\t.exe" Interval="5"/>)",
         L"Task Upd Create[C:\\P\\t.exe ]"},
        {R"(<SetAppTaskScheduler Name="Upd" Type="create" AppPath="C:\P\t.exe"/>)", L"Task Upd create"},
        {R"(<SetAppTaskScheduler Name="Upd" Type="Delete"/>)", L"Task Upd Delete"},
        {R"(<RegCertFile Src="C:\c.der"/>)", L"Cert C:\\c.der to MY"},
        {R"(<RegCertFile Src="C:\c.der" StoreName="root"/>)", L"Cert C:\\c.der to root"},
        {R"(<UnRegCert StoreName="MY" CertType="RSA|SM2" KeySpec="SIGNATURE"/>)", L"Remove RSA|SM2 from MY"},
    };
    registerBuiltinActionKinds();
    ActionFactory factory;
    Tree descriptions(kDescriptions);
    Tree noTemplates("<ActionDescString/>");
    for (const Case& c : cases) {
        Tree tree(c.xml);
        auto action = actionFor(factory, tree.root.get());
        ASSERT_NE(nullptr, action);
        TextValue text;
        ASSERT_EQ(rc::Ok, action->describe(descriptions.root.get(), nullptr, text)) << c.xml;
        EXPECT_STREQ(c.text, text.wide()) << c.xml;
        // A template root without an entry for the action gives NoDescription.
        EXPECT_EQ(rc::NoDescription, action->describe(noTemplates.root.get(), nullptr, text)) << c.xml;
    }
}

// Type "create" in lower case counts as Create, and without a program there
// is nothing to do.
TEST(ShellCertActions, LowerCaseCreateWithoutProgramDoesNothing)
{
    registerBuiltinActionKinds();
    ActionFactory factory;
    Tree tree(R"(<SetAppTaskScheduler Name="Orvikta Never" Type="create" Interval="5"/>)");
    auto action = actionFor(factory, tree.root.get());
    ASSERT_NE(nullptr, action);
    // execute with no argument still reports Ok.
    EXPECT_EQ(rc::Ok, action->execute(nullptr));
    wchar_t job[MAX_PATH];
    GetWindowsDirectoryW(job, MAX_PATH);
    wcscat(job, L"\\Tasks\\Orvikta Never.job");
    // No .job file of that name may exist under the Windows Tasks folder afterwards.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(job));
}
