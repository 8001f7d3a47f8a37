#pragma once
#include <cstdint>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// The thin document layer of the setup script over TinyXML. Results are the
// system's codes; 0xE0600007 for a missing argument.

// Parses `length` bytes (up to the first zero byte within them) into a new
// document (the caller deletes it). 0xE0609000 when the text is not
// well-formed (also: a UTF-8 sequence cut short by markup, see
// scanXmlNesting), 0xE0609002 when its elements nest deeper than
// kMaxXmlNesting (no document then).
uint32_t xmlParse(const char* text, uint32_t length, TiXmlDocument** document);

// Encoding id of the document's declaration; 0xE0600003 when its first node
// is not a declaration.
uint32_t xmlEncodingId(const TiXmlDocument* document, int32_t* encodingId);

// New empty variable table: a declaration with version "1.0" and the
// encoding name of `encodingId` (none for an unknown encoding).
uint32_t xmlCreateTable(int32_t encodingId, TiXmlDocument** table);

// The element children of `node` in order, at most `capacity` of them:
// 0xE0600002 when there are more.
uint32_t xmlChildElements(const TiXmlNode* node, const TiXmlElement** children, uint32_t capacity,
                          uint32_t* count);

// First child element of `node` named `name` (case-sensitive), or none.
const TiXmlElement* xmlFindChild(const TiXmlNode* node, const char* name);
TiXmlElement* xmlFindChild(TiXmlNode* node, const char* name);

const char* xmlElementName(const TiXmlElement* element);
// The element's first child when that child is text, else none.
const char* xmlElementText(const TiXmlElement* element);
// 0xE0607003 when the attribute is absent.
uint32_t xmlAttribute(const TiXmlElement* element, const char* name, const char** value);

// Appends an element `name` with a text child (none for a null text).
uint32_t xmlAppendElement(TiXmlNode* parent, const char* name, const char* text);
// Replaces the value of the first child, or adds a text child when there is none.
uint32_t xmlSetElementText(TiXmlElement* element, const char* text);
