/*
 * Replays the engine's macro expansion on a script text. Each pass replaces every "$(name)" with
 * the XML-escaped value from xmlEscapeValue, and passes repeat until one finds no reference, meets
 * an unknown name or an unclosed reference, or the pass limit runs out. The longest text seen
 * along the way is recorded.
 */
#include "tools/scriptcheck/ExpansionSize.h"

#include <algorithm>
#include <cstring>

std::string xmlEscapeValue(const std::string& value)
{
    static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        // An ampersand that already begins one of the five entities is kept as it is, so "a&lt;b"
        // stays "a&lt;b" while "a&b" becomes "a&amp;b".
        case '&': {
            bool entity = false;
            for (const char* name : kEntities)
                entity = entity || value.compare(i, std::strlen(name), name) == 0;
            out += entity ? "&" : "&amp;";
            break;
        }
        default:
            out += c;
            break;
        }
    }
    return out;
}

ExpansionTrace traceExpansion(const std::string& text, const std::map<std::string, std::string>& values,
                              size_t maxPasses)
{
    ExpansionTrace trace;
    std::string current = text;
    trace.longestPass = current.size();
    for (size_t pass = 0; pass < maxPasses; ++pass) {
        std::string next;
        bool replaced = false;
        size_t at = 0;
        // Inserted values go into next and are not rescanned in this pass: if a holds "$(b)",
        // "$(a)" becomes "$(b)" now and b is resolved in the following pass.
        for (;;) {
            size_t open = current.find("$(", at);
            if (open == std::string::npos) break;
            size_t close = current.find(')', open + 2);
            if (close == std::string::npos) return trace;
            auto value = values.find(current.substr(open + 2, close - open - 2));
            if (value == values.end()) return trace;
            next.append(current, at, open - at);
            next += xmlEscapeValue(value->second);
            replaced = true;
            at = close + 1;
        }
        if (!replaced) {
            trace.complete = true;
            return trace;
        }
        next.append(current, at, std::string::npos);
        trace.longestPass = std::max(trace.longestPass, next.size());
        current.swap(next);
    }
    return trace;
}
