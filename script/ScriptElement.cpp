/*
 * Wraps a TinyXML element subtree in a tree of ScriptElement nodes that carry the script's
 * encoding and run language, so actions read names, attributes and localized texts converted with
 * the script's code page. build creates the whole tree at once, with each node owning its
 * children's array, and the destructor tears it down recursively. first and next walk the children
 * with a per-node cursor. attribute converts values, while attributeRaw, attributeInt and
 * attributeBool work on the undecoded bytes.
 */
#include "script/ScriptElement.h"

#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "script/ScriptEncoding.h"
#include "script/StringFallback.h"
#include "script/XmlDocument.h"

#include <tinyxml.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Language tag of the descriptions and other element-level texts; indexes
// that the script has no texts for (4 to 11) choose none.
const char* elementLanguageTag(int32_t languageIndex)
{
    // Example: 1 gives "en_us", 2 gives "zh_tw" and 6 gives null, while 0, 3, 12 or any negative
    // index falls to "zh_cn".
    switch (languageIndex) {
    case 1:
        return "en_us";
    case 2:
        return "zh_tw";
    default:
        if (languageIndex >= 4 && languageIndex <= 11) return nullptr;
        return "zh_cn";
    }
}

// The element's own text, else the text of the last child with the tag that
// yields one (searched the same way, to any depth).
const char* taggedText(const TiXmlElement* element, const char* tag)
{
    if (const char* text = xmlElementText(element)) return text;
    const char* found = nullptr;
    for (const TiXmlElement* child = element->FirstChildElement(tag); child;
         child = child->NextSiblingElement(tag)) {
        // Each matching child that yields text overwrites `found`, so with two "en_us" children
        // the later one wins.
        if (const char* text = taggedText(child, tag)) found = text;
    }
    return found;
}

} // namespace

ScriptElement::ScriptElement(const TiXmlElement* element, int32_t encodingId, int32_t languageIndex,
                             ScriptElement* parent)
    : element_(element), encodingId_(encodingId), languageIndex_(languageIndex), parent_(parent)
{
}

ScriptElement* ScriptElement::build(const TiXmlElement* element, int32_t encodingId, int32_t languageIndex,
                                    ScriptElement* parent)
{
    if (!element) return nullptr;
    auto* wrapper = new (std::nothrow) ScriptElement(element, encodingId, languageIndex, parent);
    if (!wrapper) return nullptr;

    // Children are counted first so the array is allocated once at its final size; being
    // value-initialized, its slots stay null until filled.
    uint32_t count = 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        ++count;
    if (count == 0) return wrapper;

    wrapper->children_ = new (std::nothrow) ScriptElement*[count]();
    if (!wrapper->children_) {
        delete wrapper;
        return nullptr;
    }
    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        ScriptElement* built = build(child, encodingId, languageIndex, wrapper);
        if (!built) {
            delete wrapper; // frees the children built so far
            return nullptr;
        }
        // childCount_ grows only after a child is built, so when a later child fails the
        // destructor deletes exactly the children that exist.
        wrapper->children_[wrapper->childCount_++] = built;
    }
    return wrapper;
}

ScriptElement::~ScriptElement()
{
    for (uint32_t i = 0; i < childCount_; ++i) delete children_[i];
    delete[] children_;
}

const char* ScriptElement::name() const
{
    return element_->Value();
}

uint32_t ScriptElement::codePage() const
{
    return encodingCodePage(encodingId_);
}

ScriptElement* ScriptElement::first()
{
    cursor_ = 0;
    return childCount_ ? children_[0] : nullptr;
}

ScriptElement* ScriptElement::next()
{
    // cursor_ starts at -1, so next without first returns child 0. With 3 children, first gives
    // [0], then next gives [1], [2] and then null with cursor_ parked at 3. Every further next
    // stays null until first resets the cursor.
    if (cursor_ + 1 >= static_cast<int32_t>(childCount_)) {
        cursor_ = static_cast<int32_t>(childCount_);
        return nullptr;
    }
    return children_[++cursor_];
}

ScriptElement* ScriptElement::findChild(const char* childName) const
{
    if (!childName) return nullptr;
    // The first child with the exact, case-sensitive name wins; later children of the same name
    // are never returned here.
    for (uint32_t i = 0; i < childCount_; ++i)
        if (strcmp(children_[i]->name(), childName) == 0) return children_[i];
    return nullptr;
}

uint32_t ScriptElement::attribute(const char* attributeName, TextValue& out) const
{
    if (!attributeName || !*attributeName) return rc::MissingArgument;
    const char* value = element_->Attribute(attributeName);
    if (!value) return rc::AttributeAbsent;
    out = TextValue(value, codePage());
    return rc::Ok;
}

int ScriptElement::attributeInt(const char* attributeName, int defaultValue) const
{
    const char* value = attributeRaw(attributeName, nullptr);
    if (!value) return defaultValue;
    // Leading blanks, a sign and decimal digits, as "%d" reads them; beyond
    // the int range the nearest int (a long is wider on native builds).
    char* end = nullptr;
    // Examples: "12abc" gives 12, "  -7" gives -7, and "abc" or "" gives defaultValue.
    const long number = strtol(value, &end, 10);
    if (end == value) return defaultValue;
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return int(number);
}

bool ScriptElement::attributeBool(const char* attributeName, bool defaultValue) const
{
    const char* value = attributeRaw(attributeName, nullptr);
    if (!value) return defaultValue;
    // "TRUE" and "True" are true; "1", "yes" and an empty value are false.
    return compareTextNoCase(value, "true") == 0;
}

const char* ScriptElement::attributeRaw(const char* attributeName, const char* defaultValue) const
{
    const char* value = attributeName ? element_->Attribute(attributeName) : nullptr;
    return value ? value : defaultValue;
}

uint32_t ScriptElement::localizedText(TextValue& out) const
{
    const char* text = xmlElementText(element_);
    // The element's own text comes first, and a tag is looked for only when there is none. Indexes
    // 4 to 11 skip both lookups, leaving text null unless the element has its own. Ok is returned
    // whatever was found.
    const char* tag = elementLanguageTag(languageIndex_);
    if (!text && tag) text = taggedText(element_, tag);
    if (!text && tag) text = fallbackText(element_, tag);
    out = TextValue(text, codePage());
    return rc::Ok;
}
