#pragma once
#include "platform/RefCounted.h"
#include "platform/TextValue.h"
#include <cstdint>

class TiXmlElement;

// Read-only view of one element of the expanded script, built for a whole
// subtree at once. Destroying a wrapper destroys its children.
class ScriptElement : public RefCounted {
public:
    // Builds the wrapper of `element` and, recursively, of all its child elements.
    static ScriptElement* build(const TiXmlElement* element, int32_t encodingId, int32_t languageIndex,
                                ScriptElement* parent = nullptr);
    ~ScriptElement() override;

    const char* name() const;
    uint32_t count() const { return childCount_; }
    ScriptElement* first();
    ScriptElement* next();
    ScriptElement* findChild(const char* name) const;
    ScriptElement* parent() const { return parent_; }

    uint32_t attribute(const char* name, TextValue& out) const;
    int attributeInt(const char* name, int defaultValue) const;
    bool attributeBool(const char* name, bool defaultValue) const;
    const char* attributeRaw(const char* name, const char* defaultValue) const;
    uint32_t localizedText(TextValue& out) const;

    int32_t encodingId() const { return encodingId_; }
    int32_t languageIndex() const { return languageIndex_; }
    uint32_t codePage() const; // code page of the script's encoding
    // The element in the document, whose neighbours lie beyond this wrapper's tree.
    const TiXmlElement* node() const { return element_; }

private:
    ScriptElement(const TiXmlElement* element, int32_t encodingId, int32_t languageIndex,
                  ScriptElement* parent);

    const TiXmlElement* element_;
    int32_t encodingId_;
    int32_t languageIndex_;
    ScriptElement* parent_;
    ScriptElement** children_ = nullptr;
    uint32_t childCount_ = 0;
    int32_t cursor_ = -1;
};
