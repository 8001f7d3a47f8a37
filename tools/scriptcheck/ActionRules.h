#pragma once
#include "tools/scriptcheck/CheckFinding.h"

#include <functional>
#include <string>
#include <vector>

// Reads one attribute of an action element as the action sees it (after
// macro expansion): false when the attribute is absent.
using AttributeLookup = std::function<bool(const char* name, std::string& value)>;

// True when `kind` is one of the element names the engine's factory knows.
bool isKnownActionKind(const std::string& kind);
// Every kind name, in registration order.
std::vector<std::string> knownActionKinds();

// Adds a finding for every attribute the action's parse or execute would
// refuse (absent or empty where required, values outside the accepted set,
// booleans that are not true or false), warnings for values that are
// accepted but do nothing, and for every written attribute (`written`, the
// element's attribute names) the kind does not know.
void checkActionAttributes(const std::string& kind, const AttributeLookup& lookup,
                           const std::vector<std::string>& written, int line, CheckFindings& out);
