#pragma once
#include "script/SetupScript.h"

#include <cstddef>
#include <string>

// The script text with a CustomInfo section of stand-in values for the
// built-in macros put right after the opening Config tag, on the same line,
// so that line numbers stay as they are and the script's own definitions
// still win. Empty when the text has no opening Config tag.
std::string withStandInMacros(const char* text, size_t length);

// Loads and expands `text` through the engine's SetupScript (via a temporary
// file, which is removed again). 0, or the first failing code.
uint32_t loadAndExpand(SetupScript& script, const std::string& text, uint32_t* failedStep);

enum ExpandStep : uint32_t { StepWrite = 1, StepLoad = 2, StepExpand = 3 };
