/*
 * Keeps variable tables: it finds and stores variables by name and harvests them from a script
 * document's first Config element. harvestVariables walks the sections in document order. It
 * stores SetupInfo and CustomInfo values as they are and CustomString and ActionDescString texts
 * for the language's tag, then lets harvestFallbackTexts add texts for keys that tag leaves out.
 */
#include "script/VariableTable.h"

#include "platform/ResultCodes.h"
#include "script/StringFallback.h"
#include "script/XmlDocument.h"

#include <tinyxml.h>
#include <cstring>

const TiXmlElement* findVariable(const TiXmlDocument* table, const char* name)
{
    // Elements only: the declaration node has an empty name and must not
    // answer a lookup of "".
    return xmlFindChild(table, name);
}

const char* variableValue(const TiXmlElement* variable)
{
    const char* text = xmlElementText(variable);
    return text ? text : "";
}

uint32_t storeVariable(TiXmlDocument* table, const char* name, const char* text, StoreMode mode)
{
    if (!table || !name) return rc::MissingArgument;
    if (mode == StoreMode::Set) {
        // Set replaces only the first element of the name; a null text leaves that element
        // unchanged and counts as success.
        if (TiXmlElement* existing = xmlFindChild(table, name))
            return text ? xmlSetElementText(existing, text) : rc::Ok;
    }
    // In Append mode, or in Set mode when no element has the name, a new element goes at the end.
    return xmlAppendElement(table, name, text);
}

const char* documentLanguageTag(int32_t languageIndex)
{
    // Only indices 0 and 2 have their own tags; every other index, such as 3 or a negative one,
    // reads the en_us texts.
    switch (languageIndex) {
    case 0:
        return "zh_cn";
    case 2:
        return "zh_tw";
    default:
        return "en_us";
    }
}

namespace {

// A failed store ends the harvest: a later success must not hide a lost variable.
uint32_t harvestFlat(const TiXmlElement* section, TiXmlDocument* table, StoreMode mode)
{
    for (const TiXmlElement* e = section->FirstChildElement(); e; e = e->NextSiblingElement())
        if (uint32_t result = storeVariable(table, xmlElementName(e), xmlElementText(e), mode)) return result;
    return rc::Ok;
}

uint32_t harvestLocalized(const TiXmlElement* section, TiXmlDocument* table, const char* tag, StoreMode mode)
{
    // Every child with the tag is stored. In Set mode the last child's text ends up in the
    // variable; in Append mode each child adds an element. An empty child may pass a null text.
    for (const TiXmlElement* key = section->FirstChildElement(); key; key = key->NextSiblingElement())
        for (const TiXmlElement* text = key->FirstChildElement(tag); text;
             text = text->NextSiblingElement(tag))
            if (uint32_t result = storeVariable(table, xmlElementName(key), xmlElementText(text), mode))
                return result;
    return rc::Ok;
}

} // namespace

uint32_t harvestVariables(const TiXmlDocument* document, TiXmlDocument* table, int32_t languageIndex,
                          StoreMode mode)
{
    if (!document || !table) return rc::MissingArgument;
    const TiXmlElement* config = xmlFindChild(document, "Config");
    if (!config) return rc::MissingArgument;

    const char* tag = documentLanguageTag(languageIndex);
    for (const TiXmlElement* section = config->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
        const char* name = xmlElementName(section);
        uint32_t result = rc::Ok;
        // Other section names, such as Action, are skipped.
        if (strcmp(name, "SetupInfo") == 0 || strcmp(name, "CustomInfo") == 0)
            result = harvestFlat(section, table, mode);
        else if (strcmp(name, "CustomString") == 0 || strcmp(name, "ActionDescString") == 0)
            result = harvestLocalized(section, table, tag, mode);
        if (result) return result;
    }
    // Fallbacks come last, so they never replace a text the harvest stored.
    return harvestFallbackTexts(config, table, tag, mode);
}
