/*
 * Tests for the script layer. ScriptElement wraps a parsed XML tree: children in order with a
 * cursor, attributes, code page conversion and language-tagged text. ActionFactory maps element
 * names to creator functions, and ScriptAction builds descriptions by filling a per-kind template.
 * Every tree is built by testsupport::ElementTree from an XML string, an encoding selector and a
 * language index. The small TestCopyAction kind exercises the factory and describe paths without
 * the built-in kinds.
 */
#include "actions/ActionCreators.h"
#include "platform/ResultCodes.h"
#include "script/ActionFactory.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"
#include "tests/support/ElementTree.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr int32_t kUtf8 = testsupport::kUtf8Encoding;
// Encoding selector for the GBK test, which expects it to give code page 936.
constexpr int32_t kGbk = 1;

using Tree = testsupport::ElementTree;

// Returns the root's localized text for a language index; the stale seed shows that localizedText
// overwrites the value even when no text matches.
std::wstring localized(const char* xml, int32_t languageIndex)
{
    Tree tree(xml, kUtf8, languageIndex);
    TextValue text(L"stale");
    EXPECT_EQ(rc::Ok, tree.root->localizedText(text));
    return text.wide();
}

// A kind for the framework tests: copies `src` to `dest`; its template may
// use $[src] and $[dest] and it appends a fixed note.
class TestCopyAction : public ScriptAction {
public:
    using ScriptAction::ScriptAction;
    // Counts calls to createTestCopy, so a test can see which creator the factory invoked.
    static int created;

    // Parses once and caches the result; force 1 parses again. parsed_ is cleared first, so any
    // failure leaves it false.
    uint32_t parse(int force) override
    {
        if (parsed_ && force != 1) return rc::Ok;
        if (!element_) return rc::MissingArgument;
        parsed_ = false;
        // src is required and must be non-empty; dest is optional and its result is ignored.
        uint32_t result = element_->attribute("src", src);
        if (result) return result;
        if (src.empty()) return rc::MissingArgument;
        element_->attribute("dest", dest);
        parsed_ = true;
        return rc::Ok;
    }
    // Parses, loads the TestCopy template, then replaces each placeholder with exact,
    // case-sensitive matching. The note is appended even when the template gave empty text.
    uint32_t describe(ScriptElement* descriptions, InstallContext*, TextValue& text) override
    {
        uint32_t result = parse(0);
        if (result) return result;
        result = describeTemplate(descriptions, "TestCopy", text);
        if (result) return result;
        fillPlaceholder(text, L"$[src]", src);
        fillPlaceholder(text, L"$[dest]", dest);
        text += L" (note)";
        return rc::Ok;
    }
    // Execution here does nothing but parse.
    uint32_t execute(InstallContext*) override { return parse(0); }

    TextValue src, dest;
};
int TestCopyAction::created = 0;

ScriptAction* createTestCopy(ScriptElement* element)
{
    ++TestCopyAction::created;
    return new TestCopyAction(element);
}
// Creator that returns null, to show that the factory then hands back nothing.
ScriptAction* createNothing(ScriptElement*)
{
    return nullptr;
}

} // namespace

TEST(ScriptElement, WrapsChildElementsInOrderWithCursorAndParent)
{
    // The comment and the text runs are not elements, so the root counts three children.
    Tree tree("<Action name='Insall'><!-- skipped -->text<A n='1'><Inner/></A>more<B/><A n='2'/></Action>");
    ScriptElement* root = tree.root.get();
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("Action", root->name());
    ASSERT_EQ(3u, root->count());

    std::string order;
    // first and next share one cursor on the parent, so no other traversal of root may run inside
    // this loop.
    for (ScriptElement* child = root->first(); child; child = root->next()) {
        order += child->name();
        EXPECT_EQ(root, child->parent());
    }
    EXPECT_EQ("ABA", order);
    EXPECT_EQ(nullptr, root->next());         // stays at the end
    EXPECT_STREQ("A", root->first()->name()); // first rewinds

    ScriptElement* a = root->findChild("A");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, a->attributeInt("n", 0)); // the first of two
    ASSERT_EQ(1u, a->count());
    EXPECT_EQ(a, a->findChild("Inner")->parent());
    // Names are case-sensitive.
    EXPECT_EQ(nullptr, root->findChild("a"));
    EXPECT_EQ(nullptr, root->findChild("Inner")); // children only, not descendants
    EXPECT_EQ(nullptr, root->findChild(nullptr));
    // first on a leaf gives null.
    EXPECT_EQ(nullptr, a->findChild("Inner")->first());
}

TEST(ScriptElement, ReadsAttributes)
{
    Tree tree("<File Src='a&amp;b' Empty='' Num='42x' Neg='-7' Text='abc' />");
    ScriptElement* e = tree.root.get();

    // The seed shows that attribute leaves the value untouched when the attribute is absent.
    TextValue value(L"unchanged");
    EXPECT_EQ(rc::AttributeAbsent, e->attribute("Missing", value));
    EXPECT_STREQ(L"unchanged", value.wide());
    EXPECT_EQ(rc::AttributeAbsent, e->attribute("src", value)); // case-sensitive
    EXPECT_EQ(rc::Ok, e->attribute("Src", value));
    // The entity is decoded.
    EXPECT_STREQ(L"a&b", value.wide());
    EXPECT_EQ(rc::Ok, e->attribute("Empty", value));
    EXPECT_TRUE(value.empty());

    // attributeInt takes a leading integer and ignores trailing text; 'abc' or an absent attribute
    // gives the default.
    EXPECT_EQ(42, e->attributeInt("Num", 5));
    EXPECT_EQ(-7, e->attributeInt("Neg", 5));
    EXPECT_EQ(5, e->attributeInt("Text", 5));
    EXPECT_EQ(5, e->attributeInt("Missing", 5));

    // attributeRaw gives the decoded narrow text, or the default, which may be null.
    EXPECT_STREQ("a&b", e->attributeRaw("Src", "d"));
    EXPECT_STREQ("d", e->attributeRaw("Missing", "d"));
    EXPECT_EQ(nullptr, e->attributeRaw("Missing", nullptr));
}

TEST(ScriptElement, AttributeBoolIsTrueOnlyForTrueInAnyCase)
{
    const struct {
        const char* xml;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    } cases[] = {
        {"<E V='true'/>", true, true},    {"<E V='TRUE'/>", true, true},    {"<E V='True'/>", true, true},
        {"<E V='yes'/>", false, false},   {"<E V='1'/>", false, false},     {"<E V=''/>", false, false},
        {"<E V='true '/>", false, false}, {"<E V='false'/>", false, false}, {"<E/>", false, true},
    };
    // Only the word true, in any case and with nothing around it, is true. Any other value present
    // is false whatever the default. Only an absent attribute yields the default.
    for (const auto& c : cases) {
        Tree tree(c.xml);
        EXPECT_EQ(c.whenDefaultFalse, tree.root->attributeBool("V", false)) << c.xml;
        EXPECT_EQ(c.whenDefaultTrue, tree.root->attributeBool("V", true)) << c.xml;
    }
}

TEST(ScriptElement, ConvertsFromTheScriptCodePage)
{
    // "中文" in GBK is D6 D0 CE C4.
    Tree tree("<E V='\xD6\xD0\xCE\xC4'>\xD6\xD0\xCE\xC4</E>", kGbk);
    // Both the attribute and the element text are converted from that code page to UTF-16.
    EXPECT_EQ(936u, tree.root->codePage());
    TextValue value;
    EXPECT_EQ(rc::Ok, tree.root->attribute("V", value));
    EXPECT_STREQ(L"\x4E2D\x6587", value.wide());
    EXPECT_EQ(rc::Ok, tree.root->localizedText(value));
    EXPECT_STREQ(L"\x4E2D\x6587", value.wide());
}

TEST(ScriptElement, LocalizedTextChoosesTheElementLevelTag)
{
    // Indexes 0, 1 and 2 pick zh_cn, en_us and zh_tw. Indexes 3, 12 and -1 fall to zh_cn, while 4,
    // 5 and 11 get empty text.
    const char* three = "<K><zh_cn>cn</zh_cn><en_us>en</en_us><zh_tw>tw</zh_tw></K>";
    const struct {
        int32_t languageIndex;
        const wchar_t* expected;
    } cases[] = {
        {0, L"cn"},  {1, L"en"},  {2, L"tw"}, {3, L"cn"}, // French reads the Chinese text
        {4, L""},    {5, L""},    {11, L""},              // no tag: empty
        {12, L"cn"}, {-1, L"cn"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, localized(three, c.languageIndex)) << c.languageIndex;
}

TEST(ScriptElement, LocalizedTextRules)
{
    const struct {
        const char* xml;
        const wchar_t* expected;
    } cases[] = {
        {"<K>own<en_us>en</en_us></K>", L"own"},                 // own text first
        {"<K><en_us>one</en_us><en_us>two</en_us></K>", L"two"}, // last one wins
        {"<K><en_us>one</en_us><en_us/></K>", L"one"},           // an empty one yields nothing
        {"<K><en_us><en_us>deep</en_us></en_us></K>", L"deep"},  // nested tags
        {"<K><en_us><zh_cn>other</zh_cn></en_us></K>", L""},     // only the tag is followed
        {"<K><zh_cn>cn</zh_cn></K>", L"cn"},                     // no element for the language: fallback
        {"<K><zh_tw>tw</zh_tw><en_us>en</en_us></K>", L"en"},
        {"<K><!-- c --><en_us>en</en_us></K>", L"en"},
    };
    // For English, the element's own text wins, and the last non-empty en_us is used. A nested
    // en_us is followed but other tags inside it are not. With no en_us, the zh_cn text is used.
    for (const auto& c : cases) EXPECT_EQ(c.expected, localized(c.xml, 1)) << c.xml;
}

TEST(ActionFactory, RegistersTheFourteenKindsInOrder)
{
    const char* expected[] = {"KillProcess", "StartProcess",       "File",           "DelFile",
                              "DelDir",      "CreateShortcut",     "AddRegister",    "RunRegFile",
                              "DelRegister", "AddTrustedSite",     "DelTrustedSite", "RegCertFile",
                              "UnRegCert",   "SetAppTaskScheduler"};
    // The built-in table must be registered before a default-constructed factory is made, since
    // the factory takes the table at construction.
    registerBuiltinActionKinds();
    auto factory = std::make_unique<ActionFactory>();
    ASSERT_EQ(14u, factory->count());
    for (uint32_t i = 0; i < 14; ++i) EXPECT_STREQ(expected[i], factory->nameAt(i));
    // An index past the end gives null.
    EXPECT_EQ(nullptr, factory->nameAt(14));

    // Whatever the creator gives is handed back (placeholders give none).
    Tree tree("<File Src='a'/>");
    std::unique_ptr<ScriptAction> action(factory->create(tree.root.get()));
    std::unique_ptr<ScriptAction> direct(kBuiltinKinds[2].creator(tree.root.get()));
    // The factory and a direct call to the third table entry's creator must agree on null versus
    // non-null.
    EXPECT_EQ(direct == nullptr, action == nullptr);
    if (action) {
        // A created action keeps the element it was made from.
        EXPECT_EQ(tree.root.get(), action->element());
    }
}

// The factory learns its kinds from the table handed in at start-up; it
// includes nothing of the layer that implements them.
TEST(ActionFactory, DefaultFactoryTakesTheRegisteredTable)
{
    static const ActionKindEntry table[] = {{"Alpha", createFileAction}, {"Beta", createDelFileAction}};
    // Each factory keeps the table that was current when it was built: two still holds Alpha and
    // Beta after the table is cleared, and none sees an empty table.
    setDefaultActionKinds(table, 2);
    ActionFactory two;
    setDefaultActionKinds(nullptr, 0);
    ActionFactory none;
    registerBuiltinActionKinds();
    ActionFactory builtin;

    ASSERT_EQ(2u, two.count());
    EXPECT_STREQ("Alpha", two.nameAt(0));
    EXPECT_STREQ("Beta", two.nameAt(1));
    EXPECT_EQ(0u, none.count());
    EXPECT_EQ(14u, builtin.count());
    EXPECT_STREQ("KillProcess", builtin.nameAt(0));
}

TEST(ActionFactory, RegisterKindRules)
{
    // With true, the factory starts with no kinds.
    auto factory = std::make_unique<ActionFactory>(true);
    EXPECT_EQ(0u, factory->count());
    // A null or empty name, or a null creator, is refused and nothing is added.
    EXPECT_FALSE(factory->registerKind(nullptr, createTestCopy));
    EXPECT_FALSE(factory->registerKind("", createTestCopy));
    EXPECT_FALSE(factory->registerKind("NoCreator", nullptr));
    EXPECT_EQ(0u, factory->count());

    const std::string longName(70, 'L');
    ASSERT_TRUE(factory->registerKind(longName.c_str(), createTestCopy));
    // Names are cut to 64 characters, so the 70-character name keeps its first 64.
    EXPECT_EQ(std::string(64, 'L'), factory->nameAt(0));
    for (uint32_t i = 1; i < ActionFactory::Capacity; ++i)
        ASSERT_TRUE(factory->registerKind(("Kind" + std::to_string(i)).c_str(), createTestCopy)) << i;
    // Capacity is 256 kinds, so the 257th registration fails.
    EXPECT_FALSE(factory->registerKind("OneTooMany", createTestCopy));
    EXPECT_EQ(256u, factory->count());
}

TEST(ActionFactory, CreatesByExactName)
{
    auto factory = std::make_unique<ActionFactory>(true);
    ASSERT_TRUE(factory->registerKind("Null", createNothing));
    ASSERT_TRUE(factory->registerKind("TestCopy", createTestCopy));
    ASSERT_TRUE(factory->registerKind("TestCopy", createNothing)); // never reached: first match wins

    Tree tree("<L><TestCopy src='a'/><testcopy/><TestCopyX/><Null/><Copy/></L>");
    TestCopyAction::created = 0;
    // first rewinds the cursor, so the loop below starts at the second child, testcopy.
    std::unique_ptr<ScriptAction> action(factory->create(tree.root->first()));
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(tree.root->first(), action->element());
    // Creation does not parse; describe or execute triggers parsing.
    EXPECT_FALSE(action->parsed());
    for (ScriptElement* e = tree.root->next(); e; e = tree.root->next())
        EXPECT_EQ(nullptr, factory->create(e)) << e->name();
    // Only the one exact TestCopy match reached createTestCopy.
    EXPECT_EQ(1, TestCopyAction::created);
    EXPECT_EQ(nullptr, factory->create(nullptr));
}

TEST(ScriptAction, DescribeFillsTheTemplateOfTheKind)
{
    const char* descriptions = "<ActionDescString>"
                               "<TestCopy><zh_cn>cn $[src]</zh_cn><en_us>Copy $[src] to $[dest], $[src] "
                               "again, $[Src] $[name]</en_us></TestCopy>"
                               "</ActionDescString>";
    const struct {
        int32_t languageIndex;
        const wchar_t* expected;
    } cases[] = {
        {1, L"Copy a.dll to C:\\x, a.dll again, $[Src] $[name] (note)"},
        {0, L"cn a.dll (note)"},
        {5, L" (note)"}, // Japanese: no template text, the fixed note remains
    };
    for (const auto& c : cases) {
        // Both trees take the same language index, so the element and its template are read in one
        // language.
        Tree list("<Action><TestCopy src='a.dll' dest='C:\\x'/></Action>", kUtf8, c.languageIndex);
        Tree desc(descriptions, kUtf8, c.languageIndex);
        TestCopyAction action(list.root->first());
        TextValue text(L"stale");
        EXPECT_EQ(rc::Ok, action.describe(desc.root.get(), nullptr, text));
        EXPECT_EQ(std::wstring(c.expected), text.wide()) << c.languageIndex;
        EXPECT_TRUE(action.parsed());
    }
}

TEST(ScriptAction, DescribeFailures)
{
    Tree desc("<ActionDescString><Other><en_us>x</en_us></Other></ActionDescString>");
    Tree list("<Action><TestCopy src='a'/><TestCopy/><TestCopy src=''/></Action>");

    TestCopyAction noTemplate(list.root->first());
    TextValue text;
    // The description list has no TestCopy template, which gives NoDescription.
    EXPECT_EQ(rc::NoDescription, noTemplate.describe(desc.root.get(), nullptr, text));
    // The previous call already parsed src, so this MissingArgument comes from describeTemplate
    // refusing a null list.
    EXPECT_EQ(rc::MissingArgument, noTemplate.describe(nullptr, nullptr, text));

    // next moves the cursor to the second TestCopy, which lacks src; the following next reaches
    // the third, whose src is empty.
    TestCopyAction absent(list.root->next());
    EXPECT_EQ(rc::AttributeAbsent, absent.describe(desc.root.get(), nullptr, text));
    // The failed parse leaves parsed false.
    EXPECT_FALSE(absent.parsed());
    TestCopyAction empty(list.root->next());
    EXPECT_EQ(rc::MissingArgument, empty.describe(desc.root.get(), nullptr, text));
}
