#pragma once
#include <cstdint>

// The XML parser (TinyXML) and the element wrappers recurse once per nesting
// level, so a script nested deeper than any real one could exhaust the stack.
// Real scripts nest a handful of levels.
constexpr uint32_t kMaxXmlNesting = 256;

enum class XmlScan {
    Within,      // no element nests deeper than the bound
    TooDeep,     // some element does
    HiddenMarkup // a byte the parser would take as the start of a UTF-8 sequence hides "<" or a quote
};

// Scans the zero-terminated `text` the way the parser divides it (start tags,
// end tags, comments, CDATA sections, declarations and the unknown "<!...>"
// and "<?...>" forms, quoted attribute values, text), without building
// anything, and reports whether any element lies deeper than `maxDepth`.
// `deepest` (optional) receives the deepest level seen.
//
// The parser steps over a UTF-8 sequence as a whole, by its lead byte, unless
// the document declares a legacy encoding; a sequence that is cut short by
// "<" or a quote would make it divide the text otherwise than this scan. Such
// a text is malformed in its own encoding and reported as HiddenMarkup unless
// its first node is a declaration of a legacy encoding (GBK, ...). So is a
// byte-order mark or U+FFFE/U+FFFF inside such a text, which the parser skips
// as white space only once it reads UTF-8.
XmlScan scanXmlNesting(const char* text, uint32_t maxDepth, uint32_t* deepest = nullptr);
