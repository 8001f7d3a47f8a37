#pragma once
#include <cstdint>
#include <memory>

class TiXmlDocument;

// Passes of one expansion at most. Each pass resolves one more level of
// references that values bring in, so this bounds the nesting depth; a
// reference cycle that keeps its length (a variable that refers to itself)
// ends with 0xE0600003 when the bound is reached instead of running forever.
constexpr uint32_t kMaxExpansionPasses = 32;
// A macro name is copied into a buffer of this size: at most 127 bytes.
constexpr uint32_t kMacroNameCapacity = 128;

// `text` with <, >, ", ' and every & that does not begin one of the five
// predefined entities escaped; newly allocated (free with free()), none for
// a missing input or when memory runs out.
char* xmlEscape(const char* text);

// Replaces every $(name) in the zero-terminated `text` (of `length` bytes)
// by the escaped value of the variable `name` of `variables`, pass after pass
// until a pass finds no reference. The two working buffers hold twice
// `length` bytes each. 0 with the result in `expanded`; 0xE0600003 for a
// "$(" without ")", a name that is no variable, or a cycle that reaches
// kMaxExpansionPasses; 0xE0600005 when a pass does not fit its buffer;
// 0xE0600002 when memory runs out.
uint32_t expandMacroText(const char* text, uint32_t length, const TiXmlDocument* variables,
                         std::unique_ptr<char[]>& expanded);
