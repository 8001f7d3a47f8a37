#pragma once
#include <cstdint>

class TiXmlDocument;
class TiXmlElement;

// A variable table is a small XML document with one top-level element per
// variable: the element name is the variable name, its first text child the
// value (narrow text in the script's encoding).

enum class StoreMode {
    Append, // always adds a new element, even when the name exists
    Set,    // replaces the text of the first element of the name, else appends
};

// First variable element of the name (case-sensitive), or none.
const TiXmlElement* findVariable(const TiXmlDocument* table, const char* name);
// The value of a found variable: "" when it has no text.
const char* variableValue(const TiXmlElement* variable);

// A null text stores a variable without value; in Set mode it never replaces
// an existing value.
uint32_t storeVariable(TiXmlDocument* table, const char* name, const char* text, StoreMode mode);

// Tag of the document-level string harvest for a language index.
const char* documentLanguageTag(int32_t languageIndex);

// Collects SetupInfo and CustomInfo values and the CustomString and
// ActionDescString texts of the language from the first "Config" element;
// keys without an element for the language fall back (script/StringFallback.h).
// 0, or the code of the first store that failed (the harvest stops there);
// 0xE0600007 when the document has no "Config".
uint32_t harvestVariables(const TiXmlDocument* document, TiXmlDocument* table, int32_t languageIndex,
                          StoreMode mode);
