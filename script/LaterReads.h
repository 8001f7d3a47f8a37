#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ScriptElement;
class TiXmlElement;

// What the script may still read from the workspace after an action: every
// attribute of the actions that follow it in its list, and of every action of
// the other lists (which may run after it), any level deep. A value names a
// workspace path wherever it holds the workspace root; the path runs from
// there to the first character no path holds (a quote, "*", "?", "<", ">",
// "|") and so may carry a command line's arguments. Guessing wide is safe: a
// file named that way is copied, not moved.
class LaterReads {
public:
    // `workspace`: the root, ending with a backslash.
    LaterReads(const ScriptElement* action, const wchar_t* workspace);

    // True when a later reference names the file or a folder above it, or
    // starts with the file's path. `below` is the file's comparable path
    // below the root (services/SourceMoves.h).
    bool reads(const std::wstring& below) const;

private:
    void collect(const TiXmlElement* element, uint32_t codePage);
    void collectValue(const std::wstring& value);

    std::wstring root_;    // comparable, without the final separator
    std::string rootName_; // its last part when that is ASCII, else empty
    std::vector<std::wstring> references_;
    bool everything_ = false;
};
