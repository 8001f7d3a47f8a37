#pragma once
#include <cstdint>

// The XML parser and the element wrappers recurse once per nesting level, so
// a script nested deeper than any real one could exhaust the stack. Real
// scripts nest a handful of levels.
constexpr uint32_t kMaxXmlNesting = 256;

// Whether no element of the zero-terminated `text` lies deeper than
// `maxDepth` levels. A light scan that needs no parse: start tags open a
// level, end tags close one, empty-element tags, comments, CDATA sections,
// processing instructions and declarations are skipped. On text that is no
// well-formed XML the answer only bounds what a parser could build.
bool xmlNestingWithin(const char* text, uint32_t maxDepth);
