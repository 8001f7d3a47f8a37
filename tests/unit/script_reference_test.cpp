// The script vocabulary tables against the engine's own code, and the
// reference written from them against the tables: a kind, attribute, macro,
// list or string that one of them gains without the others fails here.
#include "script/ScriptVocabulary.h"
#include "script/VocabularyTexts.h"

#include "ScriptTestSupport.h"
#include "actions/ActionCreators.h"
#include "platform/ResultCodes.h"
#include "script/BuiltinMacros.h"
#include "tests/support/ElementTree.h"
#include "tools/scriptcheck/MacroScan.h"
#include "tools/scriptcheck/ScriptChecker.h"
#include "tools/scriptref/ScriptReference.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Picks a value that each value type accepts: "true" for booleans, "5" for integers, and the first
// alternative of the '|'-separated choices for Choice and Flags, so choices "A|B" give "A".
// Choices without '|' make find return npos, and substr then keeps the whole string. Text and Path
// fall out of the switch to "x".
std::string sampleValue(const AttributeRule& rule)
{
    switch (rule.value) {
    case AttributeValue::Boolean:
        return "true";
    case AttributeValue::Integer:
        return "5";
    case AttributeValue::Choice:
    case AttributeValue::Flags: {
        std::string choices = rule.choices;
        return choices.substr(0, choices.find('|'));
    }
    case AttributeValue::Text:
    case AttributeValue::Path:
        break;
    }
    return "x";
}

// An element of the kind with every attribute of the table set to a sound
// value, but `dropped` left out and `emptied` written empty.
std::string elementText(const KindRule& kind, const char* dropped = "", const char* emptied = "",
                        const char* typeValue = nullptr)
{
    // Attributes are written in table order, and entries without a name are skipped.
    std::string xml = std::string("<") + kind.name;
    for (const AttributeRule& attribute : kind.attributes) {
        if (!attribute.name || std::string(attribute.name) == dropped) continue;
        std::string value = std::string(attribute.name) == emptied ? "" : sampleValue(attribute);
        // The Type override is applied after `emptied`, so it wins even when Type is the emptied
        // attribute; the RequiredForCreate checks use it to force "Create" or "Delete".
        if (typeValue && std::string(attribute.name) == "Type") value = typeValue;
        xml += std::string(" ") + attribute.name + "=\"" + value + "\"";
    }
    return xml + "/>";
}

// Linear search by name. Callers dereference the result without a null check, so every vocabulary
// kind must also be a factory kind, which the first test checks name by name.
const BuiltinKind* engineKind(const char* name)
{
    for (const BuiltinKind& kind : kBuiltinKinds)
        if (std::string(kind.name) == name) return &kind;
    return nullptr;
}

// Runs the engine's own creator and parse on the element. A tree without a root, or a creator that
// returns no action, yields 0xFFFFFFFF in place of an engine code. The unique_ptr deletes the
// action once parse has returned.
uint32_t engineParse(const KindRule& kind, const std::string& xml)
{
    testsupport::ElementTree tree(xml);
    if (!tree.root) return 0xFFFFFFFF;
    std::unique_ptr<ScriptAction> action(engineKind(kind.name)->creator(tree.root.get()));
    return action ? action->parse(1) : 0xFFFFFFFF;
}

// The count is asserted before the loop, so the index never runs past kBuiltinKinds.
TEST(ScriptVocabulary, KindsAreTheFactorysInItsOrder)
{
    ASSERT_EQ(kKindCount, sizeof kBuiltinKinds / sizeof kBuiltinKinds[0]);
    for (size_t i = 0; i < kKindCount; ++i) EXPECT_STREQ(kBuiltinKinds[i].name, kKindRules[i].name);
}

TEST(ScriptVocabulary, EachKindParsesAsItsAttributeTableSays)
{
    for (const KindRule& kind : kKindRules) {
        SCOPED_TRACE(kind.name);
        // The element with every attribute filled in must parse; each attribute is then tried once
        // left out and once written empty, and the two codes are checked against its table need.
        EXPECT_EQ(rc::Ok, engineParse(kind, elementText(kind)));
        for (const AttributeRule& attribute : kind.attributes) {
            // Here the first entry without a name ends the attribute walk.
            if (!attribute.name) break;
            SCOPED_TRACE(attribute.name);
            const uint32_t absent = engineParse(kind, elementText(kind, attribute.name));
            const uint32_t empty = engineParse(kind, elementText(kind, "", attribute.name));
            switch (attribute.need) {
            case AttributeNeed::Required:
                EXPECT_EQ(rc::AttributeAbsent, absent);
                EXPECT_EQ(rc::MissingArgument, empty);
                break;
            case AttributeNeed::NotEmptyIfPresent:
                EXPECT_EQ(rc::Ok, absent);
                EXPECT_EQ(rc::MissingArgument, empty);
                break;
            case AttributeNeed::RequiredForCreate:
                // Left out, with Type forced to Create, the attribute must be refused as absent;
                // with Type set to Delete it may be left out.
                EXPECT_EQ(rc::AttributeAbsent,
                          engineParse(kind, elementText(kind, attribute.name, "", "Create")));
                EXPECT_EQ(rc::Ok, engineParse(kind, elementText(kind, attribute.name, "", "Delete")));
                EXPECT_EQ(rc::MissingArgument, empty);
                break;
            case AttributeNeed::Optional:
            case AttributeNeed::RequiredToRun: // parse accepts it; execute refuses
                if (std::string(kind.name) == "KillProcess" && std::string(attribute.name) == "Pid") {
                    // Read only without Name, and then it must not be 0.
                    EXPECT_EQ(rc::NoDescription, engineParse(kind, "<KillProcess/>"));
                    EXPECT_EQ(rc::Ok, engineParse(kind, "<KillProcess Pid=\"7\"/>"));
                    break;
                }
                EXPECT_EQ(rc::Ok, absent);
                // Integer attributes are not tried empty here; every other optional attribute must
                // also parse when written empty.
                if (attribute.value != AttributeValue::Integer) {
                    EXPECT_EQ(rc::Ok, empty);
                }
                break;
            }
        }
    }
}

TEST(ScriptVocabulary, EachKindFillsTheTablesPlaceholders)
{
    for (const KindRule& kind : kKindRules) {
        SCOPED_TRACE(kind.name);
        const KindText& texts = textOf(kind);
        // "$[other]" is in no placeholder table. It is appended so the test can show that describe
        // leaves unknown placeholders as they are while it replaces every known one.
        std::string templateText = std::string(texts.englishTemplate) + "|$[other]";
        for (const PlaceholderRule& placeholder : texts.placeholders) {
            if (!placeholder.text) continue;
            EXPECT_NE(std::string::npos, templateText.find(placeholder.text)) << placeholder.text;
        }
        // Builds a description section shaped like the script's ActionDescString, holding only
        // this kind's English template.
        testsupport::ElementTree descriptions("<ActionDescString><" + std::string(kind.name) + "><en_us>" +
                                              templateText + "</en_us></" + kind.name +
                                              "></ActionDescString>");
        testsupport::ElementTree element(elementText(kind));
        ASSERT_TRUE(descriptions.root && element.root);
        std::unique_ptr<ScriptAction> action(engineKind(kind.name)->creator(element.root.get()));
        TextValue text;
        ASSERT_EQ(rc::Ok, action->describe(descriptions.root.get(), nullptr, text));
        std::string described = text.coded();
        // After describe, no known placeholder may be left in the coded text, since each must have
        // been replaced by a value from the element.
        for (const PlaceholderRule& placeholder : texts.placeholders) {
            if (!placeholder.text) continue;
            EXPECT_EQ(std::string::npos, described.find(placeholder.text))
                << placeholder.text << " in " << described;
        }
        EXPECT_NE(std::string::npos, described.find("$[other]")) << described;
    }
}

// Records the names the engine stores its macros under.
class NameSink : public MacroSink {
public:
    // Keeps each name in call order and accepts every call, so the test can compare both the count
    // and the order.
    bool store(const char* name, const wchar_t*) override
    {
        names.push_back(name);
        return true;
    }
    std::vector<std::string> names;
};

TEST(ScriptVocabulary, MacrosAreTheOnesTheEngineStoresInItsOrder)
{
    // Runs once for a 64-bit and once for a 32-bit fake system, so the names and their order must
    // not depend on the system's bitness.
    for (bool is64 : {true, false}) {
        scripttest::FakeMacroSystem system(is64);
        NameSink sink;
        ASSERT_TRUE(computeBuiltinMacros(system, "C:\\Temp\\Pkg\\", 1, sink));
        ASSERT_EQ(kMacroCount, sink.names.size());
        for (size_t i = 0; i < kMacroCount; ++i) {
            EXPECT_EQ(kMacroRules[i].name, sink.names[i]);
            EXPECT_STREQ(kMacroRules[i].name, kBuiltinMacroNames[i]);
        }
    }
}

TEST(ScriptVocabulary, CheckerStandsInForEveryMacro)
{
    // kStandInMacros must have one entry per macro rule, in the same order.
    ASSERT_EQ(kMacroCount, sizeof kStandInMacros / sizeof kStandInMacros[0]);
    for (size_t i = 0; i < kMacroCount; ++i) EXPECT_STREQ(kMacroRules[i].name, kStandInMacros[i].name);
}

TEST(ScriptVocabulary, CheckerStringKeysAreTheTables)
{
    // Only non-optional string rules are collected, in table order, and they must equal the
    // checker's kRequiredStringKeys entry by entry.
    std::vector<std::string> required;
    for (const StringRule& rule : kStringRules)
        if (!rule.optional) required.push_back(rule.key);
    ASSERT_EQ(required.size(), sizeof kRequiredStringKeys / sizeof kRequiredStringKeys[0]);
    for (size_t i = 0; i < required.size(); ++i) EXPECT_EQ(required[i], kRequiredStringKeys[i]);
}

// The part of the reference from `heading` to the next heading of its level.
std::string sectionOf(const std::string& text, const std::string& heading)
{
    // The heading must fill a whole line. Its level is the text before the first space, so for "##
    // Strings" the section ends at the next "\n## ". A deeper "### " heading does not end it,
    // since "\n## " does not match "\n### ". A heading that is not found gives an empty string.
    size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return std::string();
    size_t level = heading.find(' ');
    size_t end = text.find("\n" + heading.substr(0, level) + " ", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(ScriptReference, NamesEveryKindAttributeMacroListAndString)
{
    // vocabularyTextGaps returns an empty string when the vocabulary texts have no gaps.
    EXPECT_EQ("", vocabularyTextGaps());
    const std::string text = renderScriptReference();
    const std::string kinds = sectionOf(text, "## Action kinds");
    ASSERT_FALSE(kinds.empty());
    for (const KindRule& kind : kKindRules) {
        const std::string part = sectionOf(text, kindHeading(kind.name));
        ASSERT_FALSE(part.empty()) << kind.name;
        for (const AttributeRule& attribute : kind.attributes) {
            if (!attribute.name) continue;
            // Attributes must appear as a table cell, "| `Name` |", inside their own kind's
            // section, not merely somewhere in the reference.
            EXPECT_NE(std::string::npos, part.find("| `" + std::string(attribute.name) + "` |"))
                << kind.name << " " << attribute.name;
        }
        for (const PlaceholderRule& placeholder : textOf(kind).placeholders) {
            if (!placeholder.text) continue;
            EXPECT_NE(std::string::npos, part.find(placeholder.text)) << kind.name;
        }
        EXPECT_NE(std::string::npos, part.find(textOf(kind).example)) << kind.name;
    }
    const std::string macros = sectionOf(text, "## Built-in macros");
    for (const MacroRule& macro : kMacroRules)
        EXPECT_NE(std::string::npos, macros.find("| `$(" + std::string(macro.name) + ")` |")) << macro.name;
    const std::string lists = sectionOf(text, "## Action lists");
    for (const ListRule& list : kListRules)
        EXPECT_NE(std::string::npos, lists.find("| \"" + std::string(list.name) + "\" |")) << list.name;
    const std::string strings = sectionOf(text, "## Strings");
    for (const StringRule& rule : kStringRules)
        EXPECT_NE(std::string::npos, strings.find("| `" + std::string(rule.key) + "` |")) << rule.key;
    const std::string spellings = sectionOf(text, "## Fixed spellings");
    // These spellings must appear exactly as written in the Fixed spellings section.
    for (const char* fixed : {"\"Insall\"", "`IDS_BTN_FININSH`", "`IDS_INSTAL_EQUAL_WARNING`"})
        EXPECT_NE(std::string::npos, spellings.find(fixed)) << fixed;
    const std::string languages = sectionOf(text, "## Encoding and languages");
    for (const char* tag : kLanguageTags) EXPECT_NE(std::string::npos, languages.find(tag)) << tag;
}

TEST(ScriptReference, MinimalScriptPassesTheCheckerAndIsTheOneShown)
{
    const std::string script = minimalScript();
    // The minimal script must appear verbatim inside an xml code fence in the reference, so the
    // text shown and the text checked are the same.
    EXPECT_NE(std::string::npos, renderScriptReference().find("```xml\n" + script + "```"));
    CheckFindings findings;
    ScriptChecker().checkText(script.data(), script.size(), findings);
    EXPECT_EQ(0, countErrors(findings)) << formatFindings("minimal", findings);
    EXPECT_EQ(1, countWarnings(findings)) << formatFindings("minimal", findings); // English only
}

} // namespace
