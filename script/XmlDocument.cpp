/*
 * Wraps TinyXML for the setup script: parsing a text into a document after a nesting scan, reading
 * the declaration's encoding, creating an empty variable table, listing and finding child
 * elements, reading names, texts and attributes, and appending elements or setting their text. The
 * functions that return codes check their pointer arguments first, and xmlParse and xmlCreateTable
 * null their output before any work. The caller owns the documents those two return, while
 * appended nodes pass to their parent through LinkEndChild.
 */
#include "script/XmlDocument.h"

#include "platform/ResultCodes.h"
#include "script/ScriptEncoding.h"
#include "script/XmlNesting.h"

#include <tinyxml.h>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Zero bytes after the text: more than the longest UTF-8 sequence (4 bytes)
// the parser may step over from the last byte of the text.
constexpr size_t kParsePadding = 8;

} // namespace

uint32_t xmlParse(const char* text, uint32_t length, TiXmlDocument** document)
{
    if (!text || !document) return rc::MissingArgument;
    *document = nullptr;

    // The parser looks a few bytes ahead of a multi-byte sequence; one cut
    // off at the end would make it read past a buffer that ends with the
    // terminator. It gets a copy followed by enough zero bytes.
    const size_t textLength = strnlen(text, length);
    // strnlen stops at the first zero byte or at `length`: for length 10 and text "ab\0…",
    // textLength is 2 and the buffer is 10 bytes, the last 8 all zero, so the copy is terminated
    // even when the caller's bytes held no zero.
    std::unique_ptr<char[]> padded(new (std::nothrow) char[textLength + kParsePadding]);
    if (!padded) return rc::OutOfMemory;
    memcpy(padded.get(), text, textLength);
    memset(padded.get() + textLength, 0, kParsePadding);
    text = padded.get();
    // The scan reads the padded copy, so it too sees a zero-terminated text.
    switch (scanXmlNesting(text, kMaxXmlNesting)) {
    case XmlScan::Within:
        break;
    case XmlScan::TooDeep:
        return rc::XmlTooDeep;
    case XmlScan::HiddenMarkup:
        return rc::XmlNotWellFormed;
    }

    // On a parse error the unique_ptr deletes the document, so no partial document reaches the
    // caller.
    std::unique_ptr<TiXmlDocument> parsed(new (std::nothrow) TiXmlDocument());
    if (!parsed) return rc::OutOfMemory;
    // TIXML_ENCODING_UNKNOWN lets TinyXML choose the encoding from a byte-order mark or the
    // declaration.
    parsed->Parse(text, nullptr, TIXML_ENCODING_UNKNOWN);
    if (parsed->Error()) return rc::XmlNotWellFormed;
    *document = parsed.release();
    return rc::Ok;
}

uint32_t xmlEncodingId(const TiXmlDocument* document, int32_t* encodingId)
{
    if (!document || !encodingId) return rc::MissingArgument;
    const TiXmlNode* first = document->FirstChild();
    // Only the very first child counts; a comment ahead of the declaration gives MalformedData.
    const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    if (!declaration) return rc::MalformedData;
    *encodingId = encodingIdOf(declaration->Encoding());
    return rc::Ok;
}

uint32_t xmlCreateTable(int32_t encodingId, TiXmlDocument** table)
{
    if (!table) return rc::MissingArgument;
    *table = nullptr;
    std::unique_ptr<TiXmlDocument> created(new (std::nothrow) TiXmlDocument());
    const char* encodingName = encodingTableName(encodingId);
    // The two allocations are checked together; on failure the declaration is deleted here and the
    // document by its unique_ptr.
    auto* declaration = new (std::nothrow) TiXmlDeclaration("1.0", encodingName ? encodingName : "", "");
    if (!created || !declaration) {
        delete declaration;
        return rc::OutOfMemory;
    }
    // The document now owns the declaration.
    created->LinkEndChild(declaration);
    *table = created.release();
    return rc::Ok;
}

uint32_t xmlChildElements(const TiXmlNode* node, const TiXmlElement** children, uint32_t capacity,
                          uint32_t* count)
{
    // `children` may be null only for capacity 0, which then succeeds with count 0 only for a node
    // without element children.
    if (!node || !count || (capacity && !children)) return rc::MissingArgument;
    uint32_t n = 0;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // With three children and capacity 2, two are stored and OutOfMemory is returned without
        // writing `count`.
        if (n == capacity) return rc::OutOfMemory;
        children[n++] = child;
    }
    *count = n;
    return rc::Ok;
}

const TiXmlElement* xmlFindChild(const TiXmlNode* node, const char* name)
{
    return node && name ? node->FirstChildElement(name) : nullptr;
}

TiXmlElement* xmlFindChild(TiXmlNode* node, const char* name)
{
    return node && name ? node->FirstChildElement(name) : nullptr;
}

const char* xmlElementName(const TiXmlElement* element)
{
    return element ? element->Value() : nullptr;
}

const char* xmlElementText(const TiXmlElement* element)
{
    const TiXmlNode* first = element ? element->FirstChild() : nullptr;
    const TiXmlText* text = first ? first->ToText() : nullptr;
    return text ? text->Value() : nullptr;
}

uint32_t xmlAttribute(const TiXmlElement* element, const char* name, const char** value)
{
    if (!element || !name || !value) return rc::MissingArgument;
    *value = element->Attribute(name);
    // `value` is null whenever the attribute is absent.
    return *value ? rc::Ok : rc::AttributeAbsent;
}

uint32_t xmlAppendElement(TiXmlNode* parent, const char* name, const char* text)
{
    if (!parent || !name) return rc::MissingArgument;
    std::unique_ptr<TiXmlElement> element(new (std::nothrow) TiXmlElement(name));
    if (!element) return rc::OutOfMemory;
    if (text) {
        auto* child = new (std::nothrow) TiXmlText(text);
        // The unique_ptr frees the element here, leaving `parent` unchanged.
        if (!child) return rc::OutOfMemory;
        element->LinkEndChild(child);
    }
    parent->LinkEndChild(element.release());
    return rc::Ok;
}

uint32_t xmlSetElementText(TiXmlElement* element, const char* text)
{
    if (!element || !text) return rc::MissingArgument;
    // The first child's value is set whatever its kind, while xmlElementText reads it only when it
    // is text.
    if (TiXmlNode* first = element->FirstChild()) {
        first->SetValue(text);
        return rc::Ok;
    }
    auto* child = new (std::nothrow) TiXmlText(text);
    if (!child) return rc::OutOfMemory;
    element->LinkEndChild(child);
    return rc::Ok;
}
