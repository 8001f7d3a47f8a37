#pragma once
#include "script/VariableTable.h"

#include <cstdint>

class TiXmlDocument;
class TiXmlElement;

// A product written in fewer languages than the engine knows still shows
// its texts: a localized key (a CustomString string, an ActionDescString
// template) that has no element at all for the run language's tag reads
// its en_us text, else that of the first language that has one. A key with
// an element for the tag, even an empty one, is read as written, so scripts
// that give every language behave as they always did.

// The fallback text of `key` for `tag`, or none (the key has an element for
// the tag, or no language gives a text).
const char* fallbackText(const TiXmlElement* key, const char* tag);

// After the harvest of the run language: stores the fallback text of every
// key of the document's localized sections that no section gives in `tag`,
// unless the table already holds a variable of that name. 0 or the code of
// the first store that failed.
uint32_t harvestFallbackTexts(const TiXmlElement* config, TiXmlDocument* table, const char* tag,
                              StoreMode mode);
