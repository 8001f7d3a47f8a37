#pragma once
#include <cstddef>
#include <map>
#include <string>

// The engine expands a script pass after pass in two buffers of twice the
// file's size; a script whose expansion outgrows them cannot be used. This
// replays the passes (references replaced by their escaped raw values) and
// reports the longest text a pass produced.
struct ExpansionTrace {
    size_t longestPass = 0; // bytes, without the terminating zero
    bool complete = false;  // false: an unknown name, an unclosed "$(" or too many passes
};

ExpansionTrace traceExpansion(const std::string& text, const std::map<std::string, std::string>& values,
                              size_t maxPasses = 64);

// The escaping the engine applies to a value before it inserts it.
std::string xmlEscapeValue(const std::string& value);
