#include "script/LaterReads.h"

#include "platform/TextValue.h"
#include "script/ScriptElement.h"
#include "services/SourceMoves.h"

#include <tinyxml.h>
#include <algorithm>
#include <cwchar>

namespace {

bool endsPath(wchar_t c)
{
    return wcschr(L"\"*?<>|", c) != nullptr;
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Whether `text` holds `upper` (upper-case ASCII), ignoring ASCII case.
bool holdsAscii(const char* text, const std::string& upper)
{
    for (; *text; ++text) {
        size_t i = 0;
        while (i < upper.size() && upperAscii(text[i]) == upper[i]) ++i;
        if (i == upper.size()) return true;
    }
    return false;
}

} // namespace

LaterReads::LaterReads(const ScriptElement* action, const wchar_t* workspace)
    : root_(comparablePath(workspace))
{
    while (!root_.empty() && root_.back() == L'\\') root_.pop_back();
    if (!action || root_.empty()) return;
    // The workspace's own name (ASCII, as the engine makes it) is in every
    // value that names the workspace, in any of the script's encodings: only
    // those values are worth converting.
    const std::wstring name = root_.substr(root_.find_last_of(L'\\') + 1);
    if (std::all_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x80; }))
        for (wchar_t c : name) rootName_ += char(c);
    const TiXmlElement* node = action->node();
    const uint32_t codePage = action->codePage();
    for (const TiXmlElement* later = node->NextSiblingElement(); later; later = later->NextSiblingElement())
        collect(later, codePage);
    // The other lists, beside this one below the script's root.
    const TiXmlNode* list = node->Parent();
    const TiXmlNode* root = list ? list->Parent() : nullptr;
    if (!root || !list->ToElement()) return;
    for (const TiXmlElement* other = root->FirstChildElement(list->Value()); other;
         other = other->NextSiblingElement(list->Value())) {
        if (other != list) collect(other, codePage);
    }
}

void LaterReads::collect(const TiXmlElement* element, uint32_t codePage)
{
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (!rootName_.empty() && !holdsAscii(a->Value(), rootName_)) continue;
        collectValue(comparablePath(TextValue(a->Value(), codePage).wide()));
    }
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        collect(child, codePage);
}

void LaterReads::collectValue(const std::wstring& value)
{
    for (size_t at = value.find(root_); at != std::wstring::npos; at = value.find(root_, at + 1)) {
        size_t start = at + root_.size();
        if (start < value.size() && value[start] != L'\\' && !endsPath(value[start]))
            continue; // a longer name that only begins like the root
        if (start < value.size() && value[start] == L'\\') ++start;
        size_t end = start;
        while (end < value.size() && !endsPath(value[end])) ++end;
        std::wstring reference = value.substr(start, end - start);
        while (!reference.empty() && (reference.back() == L'\\' || reference.back() == L' '))
            reference.pop_back();
        // The root itself, or a path that climbs back up: it may name anything.
        if (reference.empty() || reference.find(L"..") != std::wstring::npos) everything_ = true;
        references_.push_back(reference);
    }
}

bool LaterReads::reads(const std::wstring& below) const
{
    if (everything_) return true;
    for (const std::wstring& reference : references_) {
        // The file, or a folder above it.
        if (below.compare(0, reference.size(), reference) == 0 &&
            (below.size() == reference.size() || below[reference.size()] == L'\\'))
            return true;
        // The file's path and more: a command line's arguments, or a longer name.
        if (reference.compare(0, below.size(), below) == 0) return true;
    }
    return false;
}
