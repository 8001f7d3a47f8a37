/*
 * Unit tests for harvesting script variables from a parsed XML document into a variable table, for
 * the Append and Set rules of storeVariable, and for the XML parse, encoding and attribute
 * helpers. One helper parses text into an owned document, and another flattens a table into
 * "name=value;" so that each test can compare a whole table as one string. A single shared script
 * holds two Config elements, a section that is never harvested, language-keyed strings and a
 * lower-case section name, so one document covers the filtering, the order and the language
 * fallbacks.
 */
#include "platform/ResultCodes.h"
#include "script/VariableTable.h"
#include "script/XmlDocument.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Parses the text with its explicit length and gives ownership to the caller; a failed parse
// records a test failure and returns an empty pointer.
std::unique_ptr<TiXmlDocument> parse(const std::string& text)
{
    TiXmlDocument* document = nullptr;
    EXPECT_EQ(0u, xmlParse(text.data(), static_cast<uint32_t>(text.size()), &document));
    return std::unique_ptr<TiXmlDocument>(document);
}

// "name=value;" for every variable in table order; "name;" for one without text.
std::string contents(const TiXmlDocument* table)
{
    std::string out;
    for (const TiXmlElement* e = table->FirstChildElement(); e; e = e->NextSiblingElement()) {
        out += e->Value();
        // xmlElementText returns null for an element without text, such as B, so that element gets
        // no "=".
        if (const char* text = xmlElementText(e)) out += std::string("=") + text;
        out += ";";
    }
    return out;
}

// Only SetupInfo, CustomInfo, CustomString and ActionDescString of the first Config feed the
// expected tables; Other, customInfo and the second Config never appear in them.
const char kScript[] = "<?xml version='1.0' encoding='gbk'?><Config>"
                       "<SetupInfo><A>1</A><B/><!-- c --></SetupInfo>"
                       "<Other><X>ignored</X></Other>"
                       "<CustomInfo><A>2</A><B>b</B><C>&lt;c&gt;</C></CustomInfo>"
                       "<CustomString><K><en_us>one</en_us><zh_cn>cn</zh_cn><en_us>two</en_us></K>"
                       "<OnlyTw><zh_tw>tw</zh_tw></OnlyTw></CustomString>"
                       "<ActionDescString><File><en_us>copy</en_us></File></ActionDescString>"
                       "<customInfo><D>case</D></customInfo>"
                       "</Config><Config><SetupInfo><E>second</E></SetupInfo></Config>";

} // namespace

TEST(VariableTable, HarvestInAppendAndSetMode)
{
    auto document = parse(kScript);
    ASSERT_NE(nullptr, document);
    // In Append mode each source element adds a variable, so A, B and K each appear twice. In Set
    // mode a repeated name overwrites the first one's text, which leaves A=2 and K=two. Language 1
    // takes the en_us strings and skips zh_cn.
    const struct {
        StoreMode mode;
        const char* expected;
    } cases[] = {
        // OnlyTw has no en_us text: it falls back to its zh_tw one, after the harvest.
        {StoreMode::Append, "A=1;B;A=2;B=b;C=<c>;K=one;K=two;File=copy;OnlyTw=tw;"},
        {StoreMode::Set, "A=2;B=b;C=<c>;K=two;File=copy;OnlyTw=tw;"},
    };
    for (const auto& c : cases) {
        TiXmlDocument* created = nullptr;
        // Each mode gets a fresh table so the two results never mix.
        ASSERT_EQ(0u, xmlCreateTable(1, &created));
        std::unique_ptr<TiXmlDocument> table(created);
        EXPECT_EQ(0u, harvestVariables(document.get(), table.get(), 1, c.mode));
        EXPECT_EQ(c.expected, contents(table.get()));
        EXPECT_STREQ("gbk", table->FirstChild()->ToDeclaration()->Encoding());
        // findVariable returns the first A, so Append shows the SetupInfo value 1 and Set shows
        // the overwritten 2.
        EXPECT_STREQ(c.mode == StoreMode::Set ? "2" : "1", variableValue(findVariable(table.get(), "A")));
    }

    TiXmlDocument* created = nullptr;
    // An id of -1 gives a declaration with an empty encoding.
    ASSERT_EQ(0u, xmlCreateTable(-1, &created));
    std::unique_ptr<TiXmlDocument> table(created);
    EXPECT_STREQ("", table->FirstChild()->ToDeclaration()->Encoding());
    // Language 2 takes zh_tw texts, so OnlyTw now comes in harvest order, and the fallbacks K and
    // File come after it.
    EXPECT_EQ(0u, harvestVariables(document.get(), table.get(), 2, StoreMode::Append));
    // K and File have no zh_tw text: their first en_us one.
    EXPECT_EQ("A=1;B;A=2;B=b;C=<c>;OnlyTw=tw;K=one;File=copy;", contents(table.get()));
    EXPECT_EQ(nullptr, findVariable(table.get(), "")); // the declaration is no variable
    // A variable without text reads as an empty string, not null.
    EXPECT_STREQ("", variableValue(findVariable(table.get(), "B")));

    auto noConfig = parse("<?xml version='1.0'?><Other/>");
    // A document without a Config element is refused.
    EXPECT_EQ(rc::MissingArgument, harvestVariables(noConfig.get(), table.get(), 1, StoreMode::Set));
}

TEST(VariableTable, StoreRules)
{
    TiXmlDocument* created = nullptr;
    ASSERT_EQ(0u, xmlCreateTable(0, &created));
    std::unique_ptr<TiXmlDocument> table(created);
    EXPECT_EQ(0u, storeVariable(table.get(), "A", nullptr, StoreMode::Set)); // appended without text
    EXPECT_EQ(0u, storeVariable(table.get(), "A", "x", StoreMode::Set));     // text added
    EXPECT_EQ(0u, storeVariable(table.get(), "A", nullptr, StoreMode::Set)); // no text never replaces
    EXPECT_EQ(0u, storeVariable(table.get(), "A", "y", StoreMode::Append));
    EXPECT_EQ(0u, storeVariable(table.get(), "A", "z", StoreMode::Set)); // the first one
    // Set replaced the text of the first A only, and the A added in Append mode kept y.
    EXPECT_EQ("A=z;A=y;", contents(table.get()));
    // A missing name or a missing table is refused before anything is stored.
    EXPECT_EQ(rc::MissingArgument, storeVariable(table.get(), nullptr, "v", StoreMode::Set));
    EXPECT_EQ(rc::MissingArgument, storeVariable(nullptr, "A", "v", StoreMode::Set));
}

TEST(XmlDocument, ParseTerminatesTextsThatAreNotTerminated)
{
    // The length stops right before GARBAGE, so the parser must end there even though no zero
    // follows.
    const char text[] = "<?xml version='1.0'?><Config/>GARBAGE";
    const uint32_t documentLength = sizeof "<?xml version='1.0'?><Config/>" - 1;
    TiXmlDocument* document = nullptr;
    ASSERT_EQ(0u, xmlParse(text, documentLength, &document)); // no zero within the length
    std::unique_ptr<TiXmlDocument> owned(document);
    // Nothing follows the root element, which shows that GARBAGE was not read.
    EXPECT_EQ(nullptr, document->RootElement()->NextSibling());
    int32_t id = 5;
    EXPECT_EQ(0u, xmlEncodingId(document, &id));
    // A declaration without an encoding gives the id -1.
    EXPECT_EQ(-1, id);

    EXPECT_EQ(rc::XmlNotWellFormed, xmlParse(text, documentLength - 2, &document)); // "<Config" cut open
    // A failed parse sets the output document to null.
    EXPECT_EQ(nullptr, document);
    EXPECT_EQ(rc::MissingArgument, xmlParse(nullptr, 0, &document));

    const char* value = "unchanged";
    // An absent attribute is reported as AttributeAbsent rather than as an error about missing
    // arguments.
    EXPECT_EQ(rc::AttributeAbsent, xmlAttribute(owned->RootElement(), "name", &value));
    EXPECT_EQ(rc::MissingArgument, xmlAttribute(nullptr, "name", &value));
}
