#pragma once
#include "platform/RefCounted.h"
#include "platform/TextValue.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TiXmlDocument;
class ScriptElement;
class MacroSystem;

// The setup script: the file as read, the raw and the expanded document, and
// the two variable tables (raw and expanded values) with the strings of the
// run language.
class SetupScript : public RefCounted {
public:
    static constexpr uint32_t kMaxConfigChildren = 128;

    SetupScript();
    ~SetupScript() override;

    // Fourth virtual slot: the built-in macros with the package root (ANSI path).
    // A boolean: 1 when all built-in macros were stored, else 0.
    virtual uint32_t setBuiltinMacros(const char* sourceRoot);
    // The same with the root as a wide path, which any folder name can spell.
    uint32_t setBuiltinMacros(const wchar_t* sourceRoot);
    // The same with the system facts taken from `system` (tests).
    uint32_t setBuiltinMacrosFrom(const char* sourceRoot, MacroSystem& system);
    uint32_t setBuiltinMacrosFrom(const wchar_t* sourceRoot, MacroSystem& system);
    // After setBuiltinMacros gave 0 because a value cannot be written in the
    // script's code page: that macro's name and value; else none and empty.
    const char* unstoredMacro() const { return unstoredMacro_; }
    const TextValue& unstoredMacroValue() const { return unstoredValue_; }

    // The script file by an ANSI or a wide path, or its bytes from memory.
    uint32_t load(const char* ansiPath);
    uint32_t load(const wchar_t* path);
    uint32_t loadBytes(const void* bytes, uint32_t length);
    void reset();
    uint32_t expand();
    // A value that replaces the script's own for every later expand, before
    // the script's variables are expanded (the install folder the user or
    // the command line chose). 0, or 0xE0600007 when the value cannot be
    // written in the script's encoding. Cleared by load and reset.
    uint32_t overrideVariable(const char* name, const wchar_t* value);
    uint32_t getString(const char* key, TextValue& out) const;
    // New tree of the first "Config" child matching both (either may be null); caller deletes.
    // None when "Config" has more than kMaxConfigChildren child elements.
    ScriptElement* findList(const char* elementName, const char* nameValue) const;

    int32_t encodingId() const { return encodingId_; }
    int32_t languageIndex() const { return languageIndex_; }
    // Tests: load and reset take the index from the system again, so set it after load.
    void setLanguageIndex(int32_t index) { languageIndex_ = index; }
    uint32_t codePage() const;

private:
    uint32_t parseFileBytes();

    unsigned char* fileBytes_ = nullptr;
    uint32_t fileLength_ = 0;
    TiXmlDocument* rawDocument_ = nullptr;
    TiXmlDocument* expandedDocument_ = nullptr;
    TiXmlDocument* rawVariables_ = nullptr;
    TiXmlDocument* expandedVariables_ = nullptr;
    int32_t encodingId_ = -1;
    int32_t languageIndex_ = 1;
    const char* unstoredMacro_ = nullptr;
    TextValue unstoredValue_;
    std::vector<std::pair<std::string, std::string>> overrides_; // name, value in the script's code page
    uint32_t applyOverrides(TiXmlDocument* table) const;
};
