/*
 * Holds one setup script through its life. load reads the bytes, drops a byte-order mark, parses
 * the raw document, takes its encoding and builds two variable tables, filling the raw one from
 * the script. setBuiltinMacros writes the computed macros into both tables, and overrideVariable
 * queues values that win over all others. expand substitutes the raw table into the file bytes,
 * parses the result and fills the expanded table, which getString and findList read. Each load
 * begins with reset, so no part of an earlier script survives, queued overrides included.
 */
#include "script/SetupScript.h"

#include "platform/Buffers.h"
#include "platform/CodePages.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"
#include "script/BuiltinMacros.h"
#include "script/MacroExpansion.h"
#include "script/ScriptElement.h"
#include "script/ScriptEncoding.h"
#include "script/VariableTable.h"
#include "script/XmlDocument.h"

#include <tinyxml.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

int32_t currentLanguageIndex()
{
    // 1 is kept when the system query fails; elementLanguageTag reads 1 as "en_us".
    uint32_t index = 1;
    if (systemLanguageIndex(&index) != 0) return 1;
    return static_cast<int32_t>(index);
}

template <class T> void destroy(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

// Puts each built-in macro, converted to the script's code page, into both
// variable tables in set mode.
class TableMacroSink : public MacroSink {
public:
    TableMacroSink(TiXmlDocument* raw, TiXmlDocument* expanded, uint32_t codePage)
        : raw_(raw), expanded_(expanded), codePage_(codePage)
    {
    }

    bool store(const char* name, const wchar_t* value) override
    {
        std::string narrow;
        if (!toCodePage(value, narrow)) {
            unstoredName_ = name;
            unstoredValue_ = value;
            return false;
        }
        // Both tables get the value. If the raw store fails, the expanded one is not tried, and
        // unstoredName_ stays null because only a conversion failure is recorded.
        return storeVariable(raw_, name, narrow.c_str(), StoreMode::Set) == 0 &&
               storeVariable(expanded_, name, narrow.c_str(), StoreMode::Set) == 0;
    }

    // The macro whose value the code page could not hold, if that stopped the run.
    const char* unstoredName() const { return unstoredName_; }
    const TextValue& unstoredValue() const { return unstoredValue_; }

private:
    // A value the code page cannot hold exactly would name another folder.
    bool toCodePage(const wchar_t* value, std::string& out) const
    {
        // An empty value skips conversion and is stored as the empty string.
        if (!*value) return true;
        char* narrow = encodeTextExactly(value, codePage_);
        if (!narrow) return false;
        out = narrow;
        free(narrow);
        return true;
    }

    TiXmlDocument* raw_;
    TiXmlDocument* expanded_;
    uint32_t codePage_;
    const char* unstoredName_ = nullptr;
    TextValue unstoredValue_;
};

} // namespace

SetupScript::SetupScript() : languageIndex_(currentLanguageIndex()) {}

SetupScript::~SetupScript()
{
    reset();
}

void SetupScript::reset()
{
    freeBuffer(&fileBytes_);
    fileLength_ = 0;
    destroy(rawDocument_);
    destroy(expandedDocument_);
    destroy(rawVariables_);
    destroy(expandedVariables_);
    encodingId_ = -1;
    languageIndex_ = currentLanguageIndex();
    overrides_.clear();
}

uint32_t SetupScript::overrideVariable(const char* name, const wchar_t* value)
{
    // Needs a loaded script, since the value is converted with its code page. A value that code
    // page cannot hold exactly is refused with the same code as a missing argument.
    if (!name || !*name || !value || !*value || !rawVariables_) return rc::MissingArgument;
    char* narrow = encodeTextExactly(value, codePage());
    if (!narrow) return rc::MissingArgument;
    std::string text(narrow);
    free(narrow);
    // A repeated name replaces the earlier value in place: ("InstallDir", L"C:\A") followed by
    // ("InstallDir", L"D:\B") leaves one entry, D:\B. Entries are applied in first-insertion
    // order.
    for (auto& entry : overrides_)
        if (entry.first == name) {
            entry.second = text;
            return rc::Ok;
        }
    overrides_.emplace_back(name, text);
    return rc::Ok;
}

uint32_t SetupScript::applyOverrides(TiXmlDocument* table) const
{
    for (const auto& entry : overrides_)
        if (uint32_t result = storeVariable(table, entry.first.c_str(), entry.second.c_str(), StoreMode::Set))
            return result;
    return rc::Ok;
}

uint32_t SetupScript::codePage() const
{
    return encodingCodePage(encodingId_);
}

uint32_t SetupScript::load(const char* ansiPath)
{
    reset();
    if (!ansiPath || !*ansiPath) return rc::MissingArgument;
    uint32_t result = readWholeFile(ansiPath, &fileBytes_, &fileLength_);
    if (result) return result;
    return parseFileBytes();
}

uint32_t SetupScript::load(const wchar_t* path)
{
    reset();
    if (!path || !*path) return rc::MissingArgument;
    uint32_t result = readWholeFile(path, &fileBytes_, &fileLength_);
    if (result) return result;
    return parseFileBytes();
}

uint32_t SetupScript::loadBytes(const void* bytes, uint32_t length)
{
    reset();
    if (!bytes) return rc::MissingArgument;
    void* copy = nullptr;
    // One byte more than the data: this is the byte parseFileBytes moves along with the text when
    // it drops a mark.
    if (allocBuffer(&copy, nullptr, size_t(length) + 1) != rc::Ok) return rc::OutOfMemory;
    memcpy(copy, bytes, length);
    fileBytes_ = static_cast<unsigned char*>(copy);
    fileLength_ = length;
    return parseFileBytes();
}

uint32_t SetupScript::parseFileBytes()
{
    // A byte-order mark is dropped; the rest is parsed as it stands.
    uint32_t mark = 0;
    if (fileLength_ >= 3 && memcmp(fileBytes_, "\xEF\xBB\xBF", 3) == 0)
        mark = 3;
    else if (fileLength_ >= 2 && memcmp(fileBytes_, "\xFE\xFF", 2) == 0)
        mark = 2;
    if (mark) {
        // Example: a 10-byte file with the 3-byte UTF-8 mark moves 8 bytes (7 of text plus the
        // zero), and fileLength_ becomes 7.
        memmove(fileBytes_, fileBytes_ + mark, fileLength_ - mark + 1); // with the added zero
        fileLength_ -= mark;
    }

    uint32_t result = xmlParse(reinterpret_cast<const char*>(fileBytes_), fileLength_, &rawDocument_);
    if (result) return result;
    result = xmlEncodingId(rawDocument_, &encodingId_);
    if (result) return result;
    // Both tables are created in the script's encoding before any variable is stored; the expanded
    // one stays empty until expand.
    result = xmlCreateTable(encodingId_, &rawVariables_);
    if (result) return result;
    result = xmlCreateTable(encodingId_, &expandedVariables_);
    if (result) return result;
    // Built-in macros are stored later in set mode and would replace script values of the same
    // name harvested here, which is why expand harvests again.
    return harvestVariables(rawDocument_, rawVariables_, languageIndex_, StoreMode::Append);
}

uint32_t SetupScript::setBuiltinMacros(const char* sourceRoot)
{
    return setBuiltinMacrosFrom(sourceRoot, windowsMacroSystem());
}

uint32_t SetupScript::setBuiltinMacros(const wchar_t* sourceRoot)
{
    return setBuiltinMacrosFrom(sourceRoot, windowsMacroSystem());
}

uint32_t SetupScript::setBuiltinMacrosFrom(const char* sourceRoot, MacroSystem& system)
{
    // A missing or empty root, or an ANSI root that converts to nothing, stores nothing and
    // returns 0.
    if (!sourceRoot || !*sourceRoot) return 0;
    TextValue root(sourceRoot, kAnsiCodePage);
    return root.empty() ? 0 : setBuiltinMacrosFrom(root.wide(), system);
}

uint32_t SetupScript::setBuiltinMacrosFrom(const wchar_t* sourceRoot, MacroSystem& system)
{
    unstoredMacro_ = nullptr;
    unstoredValue_.clear();
    if (!sourceRoot || !*sourceRoot || !rawVariables_ || !expandedVariables_) return 0;
    TableMacroSink sink(rawVariables_, expandedVariables_, codePage());
    // A nonzero result from the computation gives 1 with no unstored macro recorded. Otherwise the
    // sink's record, if any, is kept for callers and 0 is returned.
    if (computeBuiltinMacros(system, sourceRoot, languageIndex_, sink)) return 1;
    unstoredMacro_ = sink.unstoredName();
    unstoredValue_ = sink.unstoredValue();
    return 0;
}

uint32_t SetupScript::expand()
{
    // Dropped first, so a failing expand leaves no expanded document, though expandedVariables_
    // keeps what earlier runs stored.
    destroy(expandedDocument_);
    if (!fileBytes_ || !rawDocument_ || !rawVariables_ || !expandedVariables_) return rc::MalformedData;

    // Values the script defines replace built-in macros of the same name.
    uint32_t result = harvestVariables(rawDocument_, rawVariables_, languageIndex_, StoreMode::Set);
    if (!result) result = applyOverrides(rawVariables_);
    if (result) return result;

    std::unique_ptr<char[]> text;
    // Expansion reads the file bytes, minus any mark, using the raw table's values. An override of
    // InstallDir set to D:\B therefore makes $(InstallDir) D:\B even when the script defines it
    // otherwise.
    result = expandMacroText(reinterpret_cast<const char*>(fileBytes_), fileLength_, rawVariables_, text);
    if (result) return result;

    TiXmlDocument* parsed = nullptr;
    result = xmlParse(text.get(), static_cast<uint32_t>(strlen(text.get())), &parsed);
    if (result) return result;
    std::unique_ptr<TiXmlDocument> document(parsed);
    int32_t encodingId = -1;
    // The expanded text must still yield an encoding id; that id is only checked, and encodingId_
    // from load stays in use.
    result = xmlEncodingId(document.get(), &encodingId);
    if (result) return result;
    expandedDocument_ = document.release();
    result = harvestVariables(expandedDocument_, expandedVariables_, languageIndex_, StoreMode::Set);
    return result ? result : applyOverrides(expandedVariables_);
}

uint32_t SetupScript::getString(const char* key, TextValue& out) const
{
    if (!key) return rc::MissingArgument;
    const TiXmlElement* variable = findVariable(expandedVariables_, key);
    if (!variable) return rc::NotFound;
    // Values come from the expanded table, so they are texts after macro substitution, converted
    // with the script's code page.
    out = TextValue(variableValue(variable), codePage());
    return rc::Ok;
}

ScriptElement* SetupScript::findList(const char* elementName, const char* nameValue) const
{
    if (!expandedDocument_) return nullptr;
    const TiXmlElement* config = xmlFindChild(expandedDocument_, "Config");
    const TiXmlElement* children[kMaxConfigChildren];
    uint32_t count = 0;
    // Gives null as a whole when Config is missing or its children cannot be listed into the fixed
    // array.
    if (!config || xmlChildElements(config, children, kMaxConfigChildren, &count) != 0) return nullptr;

    for (uint32_t i = 0; i < count; ++i) {
        const TiXmlElement* child = children[i];
        // A null elementName matches any child. A null nameValue skips the name test; when one is
        // given, a child without a name attribute is passed over.
        if (elementName && strcmp(xmlElementName(child), elementName) != 0) continue;
        if (nameValue) {
            const char* value = nullptr;
            if (xmlAttribute(child, "name", &value) != 0 || strcmp(value, nameValue) != 0) continue;
        }
        // The first match is wrapped into a newly built tree on every call, with no parent.
        return ScriptElement::build(child, encodingId_, languageIndex_);
    }
    return nullptr;
}
