#pragma once
// What the words of ScriptVocabulary.h mean to a script's author: the texts
// of the script reference (tools/scriptref) and of the checker's messages,
// keyed by the vocabulary's own names. Only the tools link them; setup.exe
// carries the names and rules alone.
#include "script/ScriptVocabulary.h"

#include <string>

struct AttributeText {
    const char* name; // null ends a kind's list
    const char* meaning;
};

struct PlaceholderRule {
    const char* text; // null ends the list
    const char* filledWith;
};

struct KindText {
    const char* name;
    const char* summary;
    AttributeText attributes[8];
    PlaceholderRule placeholders[4];
    const char* notes; // what describe appends after the placeholders, or null
    const char* example;
    const char* englishTemplate; // a description template that uses every placeholder
};

struct MacroText {
    const char* name;
    const char* on64Bit;
    const char* on32Bit;
};

struct ListText {
    const char* name;
    const char* runsWhen;
    const char* spellingNote; // null when the name is what one would guess
};

struct StringText {
    const char* key;
    const char* usedFor;
    const char* spellingNote; // null when the key is spelled as one would guess
    const char* whenMissing;  // what the engine does when no language has the text
};

struct ProductVariableText {
    const char* name;
    const char* meaning;
};

struct SetupOptionText {
    const char* name;
    const char* meaning;
    const char* example;
};

struct SectionText {
    const char* name;
    const char* content;
};

// The text of a word. A word without one gets empty texts, and
// vocabularyTextGaps names it.
const KindText& textOf(const KindRule& kind);
const char* meaningOf(const KindRule& kind, const AttributeRule& attribute);
const MacroText& textOf(const MacroRule& macro);
const ListText& textOf(const ListRule& list);
const StringText& textOf(const StringRule& string);
const ProductVariableText& textOf(const ProductVariableRule& variable);
const SetupOptionText& textOf(const SetupOptionRule& option);
const SectionText& textOf(const SectionRule& section);

// The words without a text and the texts of no word, one line each; empty
// when the two tables agree.
std::string vocabularyTextGaps();
