/*
 * Checks how the KillProcess, StartProcess, File, DelFile and DelDir actions parse their XML
 * attributes and turn them into a description. The description comes from the language template
 * for each kind in kDescriptions, with $[...] placeholders filled from attribute values and notes
 * appended for some options. describe parses the element on first use and keeps the outcome, so a
 * later describe or execute reports the same result. ActionUnderTest wraps one element together
 * with its action.
 */
#include "../integration/ActionTestSupport.h"
#include "platform/ResultCodes.h"

#include <gtest/gtest.h>

using namespace actiontest;

namespace {

// Placeholder names match case-sensitively, so $[Src] in the DelDir template stays as written, as
// the expected texts show.
const char kDescriptions[] = "<ActionDescString>"
                             "<KillProcess><zh_cn>x</zh_cn><en_us>End $[pname]</en_us></KillProcess>"
                             "<StartProcess><en_us>Start $[src]</en_us></StartProcess>"
                             "<File><en_us>Copy $[src] to $[dest].</en_us></File>"
                             "<DelFile><en_us>Delete $[src]</en_us></DelFile>"
                             "<DelDir><en_us>Remove $[src] $[Src]</en_us></DelDir>"
                             "</ActionDescString>";

struct DescribeCase {
    const char* element;
    const wchar_t* text;
};

// Name wins over Pid when both are given. StartProcess adds CmdLine only when present, and always
// adds Silent and Wait, which default to true. File adds Register and CmpVer only when they are
// true in any letter case, written "True"; "yes" and "1" are not true. DelDir adds CheckIsEmpty
// when it is true, its default.
const DescribeCase kDescribeCases[] = {
    {"<KillProcess Name='C:\\App\\tool.exe'/>", L"End C:\\App\\tool.exe"},
    {"<KillProcess Pid='1234'/>", L"End 1234"},
    {"<KillProcess Name='tool.exe' Pid='77'/>", L"End tool.exe"},
    {"<StartProcess Src='C:\\p.exe' CmdLine='-install' Wait='false'/>",
     L"Start C:\\p.exe CmdLine=\"-install\" Silent=\"true\" Wait=\"false\""},
    {"<StartProcess Src='p.exe' Silent='FALSE'/>", L"Start p.exe Silent=\"false\" Wait=\"true\""},
    {"<File Src='a.dll' Dest='b.dll' Register='true' CmpVer='True'/>",
     L"Copy a.dll to b.dll.Register=\"True\"CmpVer=\"True\""},
    {"<File Src='a.dll' Dest='b.dll' CmpVer='TRUE'/>", L"Copy a.dll to b.dll.CmpVer=\"True\""},
    {"<File Src='a' Dest='b' Register='yes' CmpVer='1'/>", L"Copy a to b."},
    {"<DelFile Src='a.dll' Unregister='TRUE'/>", L"Delete a.dll UnRegister=\"True\""},
    {"<DelFile Src='a.dll' Unregister='false'/>", L"Delete a.dll"},
    {"<DelDir Src='C:\\d'/>", L"Remove C:\\d $[Src] CheckIsEmpty=\"True\""},
    {"<DelDir Src='C:\\d' CheckIsEmpty='false'/>", L"Remove C:\\d $[Src]"},
};

struct ParseCase {
    const char* element;
    uint32_t result;
};

// An absent required attribute gives AttributeAbsent, and a present but empty one gives
// MissingArgument. KillProcess with no Name and no numeric Pid gives NoDescription, and an empty
// Name wins over a valid Pid. File checks Dest before Src, so an empty Dest is reported even with
// Src absent.
const ParseCase kParseCases[] = {
    {"<KillProcess Name=''/>", rc::MissingArgument},
    {"<KillProcess/>", rc::NoDescription},
    {"<KillProcess Pid='abc'/>", rc::NoDescription},
    {"<KillProcess Name='' Pid='5'/>", rc::MissingArgument},
    {"<StartProcess CmdLine='x'/>", rc::AttributeAbsent},
    {"<StartProcess Src=''/>", rc::MissingArgument},
    {"<File Src='a'/>", rc::AttributeAbsent},
    {"<File Dest=''/>", rc::MissingArgument},
    {"<File Dest='b' Src=''/>", rc::MissingArgument},
    {"<DelFile Unregister='true'/>", rc::AttributeAbsent},
    {"<DelFile Src=''/>", rc::MissingArgument},
    {"<DelDir/>", rc::AttributeAbsent},
    {"<DelDir Src='' CheckIsEmpty='false'/>", rc::MissingArgument},
};

} // namespace

TEST(FileAndProcessKinds, DescribeFillsPlaceholdersAndAppendsNotes)
{
    ElementTree descriptions(kDescriptions);
    ASSERT_TRUE(descriptions.root);
    for (const DescribeCase& c : kDescribeCases) {
        SCOPED_TRACE(c.element);
        ActionUnderTest under(c.element);
        ASSERT_TRUE(under.action);
        TextValue text;
        EXPECT_EQ(0u, under.action->describe(descriptions.root.get(), nullptr, text));
        EXPECT_STREQ(c.text, text.wide());
        // describe is what triggers the parse.
        EXPECT_TRUE(under.action->parsed());
    }
}

TEST(FileAndProcessKinds, ParseErrorsSurfaceThroughDescribeAndExecute)
{
    ElementTree descriptions(kDescriptions);
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.element);
        ActionUnderTest under(c.element);
        ASSERT_TRUE(under.action);
        TextValue text;
        EXPECT_EQ(c.result, under.action->describe(descriptions.root.get(), nullptr, text));
        EXPECT_FALSE(under.action->parsed());
        // execute reports the same code as describe, since the failed parse is kept.
        EXPECT_EQ(c.result, under.execute());
    }
}

TEST(FileAndProcessKinds, MissingTemplateFailsDescribe)
{
    ElementTree descriptions("<ActionDescString><File><en_us>x</en_us></File></ActionDescString>");
    for (const char* element :
         {"<KillProcess Pid='3'/>", "<StartProcess Src='a'/>", "<DelFile Src='a'/>", "<DelDir Src='a'/>"}) {
        SCOPED_TRACE(element);
        ActionUnderTest under(element);
        TextValue text;
        // Parsing succeeds for each element, but without a template for its kind describe fails
        // with NoDescription.
        EXPECT_EQ(rc::NoDescription, under.action->describe(descriptions.root.get(), nullptr, text));
    }
}

// Values parsed once stay for the life of the action unless the parse is forced.
TEST(FileAndProcessKinds, SecondParseKeepsValuesUnlessForced)
{
    ElementTree descriptions(kDescriptions);
    ActionUnderTest under("<StartProcess Src='first.exe'/>");
    ASSERT_EQ(0u, under.action->parse(0));
    // Src is emptied in the element only after the first parse.
    under.tree.document.RootElement()->SetAttribute("Src", "");
    TextValue text;
    // The unforced parse inside describe keeps first.exe.
    EXPECT_EQ(0u, under.action->describe(descriptions.root.get(), nullptr, text));
    EXPECT_STREQ(L"Start first.exe Silent=\"true\" Wait=\"true\"", text.wide());
    // A forced parse reads the element again and now sees the empty Src.
    EXPECT_EQ(rc::MissingArgument, under.action->parse(1));
}
