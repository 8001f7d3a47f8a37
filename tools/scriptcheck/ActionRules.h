#pragma once
#include "tools/scriptcheck/CheckFinding.h"

#include <functional>
#include <string>

// Reads one attribute of an action element as the action sees it (after
// macro expansion): false when the attribute is absent.
using AttributeLookup = std::function<bool(const char* name, std::string& value)>;

// True when `kind` is one of the element names the engine's factory knows.
bool isKnownActionKind(const std::string& kind);

// Adds a finding for every attribute the action's parse or execute would
// refuse (absent or empty where required, values outside the accepted set),
// and warnings for values that are accepted but do nothing.
void checkActionAttributes(const std::string& kind, const AttributeLookup& lookup, int line,
                           CheckFindings& out);
