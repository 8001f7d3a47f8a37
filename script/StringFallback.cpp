/*
 * Fills in texts for localized keys that the run language leaves out. harvestFallbackTexts makes
 * two passes over the CustomString and ActionDescString sections of Config: the first collects
 * every key name written for the tag anywhere, the second stores fallbackText for each other key
 * not yet in the table. It runs after the run-language harvest, so a fallback never replaces a
 * harvested text.
 */
#include "script/StringFallback.h"

#include "platform/ResultCodes.h"
#include "script/ScriptVocabulary.h"
#include "script/XmlDocument.h"

#include <tinyxml.h>
#include <cstring>
#include <set>
#include <string>

namespace {

bool isLocalizedSection(const TiXmlElement* section)
{
    const char* name = xmlElementName(section);
    return strcmp(name, "CustomString") == 0 || strcmp(name, "ActionDescString") == 0;
}

const char* firstTextOf(const TiXmlElement* key, const char* tag)
{
    // Children with the tag but no text are skipped, so an empty en_us element followed by one
    // holding "Hi" gives "Hi".
    for (const TiXmlElement* child = key->FirstChildElement(tag); child;
         child = child->NextSiblingElement(tag))
        if (const char* text = xmlElementText(child)) return text;
    return nullptr;
}

} // namespace

const char* fallbackText(const TiXmlElement* key, const char* tag)
{
    // Any element for the tag, even an empty one, means the key is written, so there is no
    // fallback.
    if (!key || !tag || key->FirstChildElement(tag)) return nullptr;
    if (const char* text = firstTextOf(key, kFallbackLanguage)) return text;
    // Children are tried in document order, so the first child that is a known language and has
    // text wins, whatever the order of kLanguageTags; children with other names are ignored.
    for (const TiXmlElement* child = key->FirstChildElement(); child; child = child->NextSiblingElement()) {
        for (const char* language : kLanguageTags)
            if (strcmp(xmlElementName(child), language) == 0)
                if (const char* text = xmlElementText(child)) return text;
    }
    return nullptr;
}

uint32_t harvestFallbackTexts(const TiXmlElement* config, TiXmlDocument* table, const char* tag,
                              StoreMode mode)
{
    if (!config || !table || !tag) return rc::MissingArgument;
    // A key counts as written in the run language when any of its
    // definitions has an element for the tag.
    std::set<std::string> written;
    // First pass: a key given twice, once with zh_cn and once without, counts as written under
    // zh_cn, so neither definition gets a fallback.
    for (const TiXmlElement* section = config->FirstChildElement(); section;
         section = section->NextSiblingElement())
        if (isLocalizedSection(section))
            for (const TiXmlElement* key = section->FirstChildElement(); key; key = key->NextSiblingElement())
                if (key->FirstChildElement(tag)) written.insert(xmlElementName(key));

    for (const TiXmlElement* section = config->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
        if (!isLocalizedSection(section)) continue;
        for (const TiXmlElement* key = section->FirstChildElement(); key; key = key->NextSiblingElement()) {
            const char* name = xmlElementName(key);
            // The table check also keeps a second definition of a key from storing a second
            // fallback, since the first store added the name.
            if (written.count(name) || findVariable(table, name)) continue;
            const char* text = fallbackText(key, tag);
            if (!text) continue;
            if (uint32_t result = storeVariable(table, name, text, mode)) return result;
        }
    }
    return rc::Ok;
}
