#pragma once
#include "tools/scriptcheck/CheckFinding.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Checks a setup script the way the engine will meet it: the text is loaded
// and expanded by the engine's own script code (built-in macros get stand-in
// folder values), and every list, action, template and string the engine
// and its dialog look up is checked. Findings carry the script's line numbers.
class ScriptChecker {
public:
    // 0, or the Win32 error of a file that cannot be read (nothing checked).
    uint32_t checkFile(const wchar_t* path, CheckFindings& out);
    // The script text as it would be stored in SetupScript.xml.
    void checkText(const char* text, size_t length, CheckFindings& out);

    // The product folder (holding PackageFiles) the script will be packed
    // with: files the actions take from the package must be in it. Empty:
    // not checked.
    void setProductFolder(const std::wstring& folder) { productFolder_ = folder; }
    // No product folder is known: the findings say so, with `reason`.
    void skipPackageCheck(const std::string& reason) { packageCheckSkipped_ = reason; }

private:
    std::wstring productFolder_;
    std::string packageCheckSkipped_;
};

// The IDS_ keys the wizard and the list runs look up (the keys of
// kStringRules, script/ScriptVocabulary.h, for tests that build scripts).
extern const char* const kRequiredStringKeys[18];
// The three languages a key needs.
extern const char* const kScriptLanguages[3];
