#pragma once
#include <string>

// docs/script-reference.md, written from the script vocabulary tables
// (script/ScriptVocabulary.h). Plain C++: it builds natively on the build
// machine and in the Windows build alike.
std::string renderScriptReference();

// The "minimal complete script" the reference shows: English only, passes
// the checker without errors.
const char* minimalScript();

// The heading line that introduces a kind's section, a macro's row, ...;
// tests find the parts of the text by them.
std::string kindHeading(const char* kind);
