// The nesting scan that bounds the XML parser's recursion: it must never see
// less depth than the parser builds, whatever hides markup from it.
#include "platform/ResultCodes.h"
#include "script/XmlDocument.h"
#include "script/XmlNesting.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <memory>
#include <string>

namespace {

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

uint32_t deepestOf(const std::string& text)
{
    uint32_t deepest = 0;
    EXPECT_NE(XmlScan::HiddenMarkup, scanXmlNesting(text.c_str(), UINT32_MAX, &deepest)) << text;
    return deepest;
}

uint32_t parsedDepth(const TiXmlNode* node)
{
    uint32_t deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        if (child->ToElement()) deepest = std::max(deepest, 1 + parsedDepth(child));
    return deepest;
}

} // namespace

TEST(XmlNesting, CountsWhatTheParserNests)
{
    const std::string decl = "<?xml version=\"1.0\"?>";
    const struct {
        std::string text;
        uint32_t depth;
    } cases[] = {
        {decl + "<a><b/><c><d></d></c></a>", 3},
        {decl + "<a><b><c/></b></a>", 3},
        {decl + "<a x='>' y=\"/>\"><b/></a>", 2},
        // Forms the parser reads only up to their first ">".
        {decl + "<a><?pi '><b><c></c></b></a>", 3},
        {decl + "<a><!DOCTYPE x [ <!ENTITY e '>'> ]><b></b></a>", 2},
        {decl + "<a>< b><c></c></a>", 2},
        // A declaration reads quoted values of version, encoding and standalone only.
        {decl + "<a><?xml version='></a></a>'?><b></b></a>", 2},
        {decl + "<a><?xml other='></a><b><c></c></b></a>", 2},
        // Comments and sections open nothing.
        {decl + "<a><!-- <b><c> --><![CDATA[<d><e>]]></a>", 1},
        // Unquoted values end at a space, "/" or ">".
        {decl + "<a x=1/><b x=2><c/></b>", 2},
        {decl + "<a x=1/>", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.depth, deepestOf(c.text)) << c.text;
        TiXmlDocument document;
        std::string padded = c.text + std::string(8, '\0');
        document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
        EXPECT_EQ(parsedDepth(&document), c.depth) << c.text;
    }
}

// In UTF-8 the parser steps over a sequence as its lead byte announces: a cut
// sequence followed by a quote would hide the quote, and with it where the
// value ends. Such text is refused unless it declares a legacy encoding, whose
// trail bytes are never markup.
TEST(XmlNesting, SequencesHidingMarkupAreRefused)
{
    const std::string hidden = "<?xml version=\"1.0\"?><a x=\"\xE9\"></a>" + repeat("<b>", 300) + "\">";
    EXPECT_EQ(XmlScan::HiddenMarkup, scanXmlNesting(hidden.c_str(), kMaxXmlNesting));
    TiXmlDocument* document = nullptr;
    EXPECT_EQ(rc::XmlNotWellFormed, xmlParse(hidden.c_str(), uint32_t(hidden.size()), &document));

    const std::string bom = "<?xml version=\"1.0\"?><a>\xEF\xBB\xBF</a>";
    EXPECT_EQ(XmlScan::HiddenMarkup, scanXmlNesting(bom.c_str(), kMaxXmlNesting));

    const std::string utf8 =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"\xE4\xB8\xB4\">\xE6\x97\xB6</a>";
    EXPECT_EQ(XmlScan::Within, scanXmlNesting(utf8.c_str(), kMaxXmlNesting));

    // GBK: lead bytes E0-EF followed by a trail byte and then markup.
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"gbk\"?><a x=\"\xE4\xB8\">\xE6\x97</a>";
    EXPECT_EQ(XmlScan::Within, scanXmlNesting(gbk.c_str(), kMaxXmlNesting));
    ASSERT_EQ(rc::Ok, xmlParse(gbk.c_str(), uint32_t(gbk.size()), &document));
    delete document;
    const std::string mislabelled = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"\xE4\xB8\"></a>";
    EXPECT_EQ(XmlScan::HiddenMarkup, scanXmlNesting(mislabelled.c_str(), kMaxXmlNesting));
}

TEST(XmlNesting, BoundIsEnforcedBeforeParsing)
{
    const std::string decl = "<?xml version=\"1.0\"?>";
    TiXmlDocument* document = nullptr;
    for (int levels : {256, 257, 100000}) {
        const std::string text = decl + repeat("<a>", levels) + repeat("</a>", levels);
        const uint32_t result = xmlParse(text.c_str(), uint32_t(text.size()), &document);
        EXPECT_EQ(levels <= 256 ? rc::Ok : rc::XmlTooDeep, result) << levels;
        delete document;
        document = nullptr;
    }
}
