#pragma once
// The words a setup script may use, as plain data: the action kinds with
// their attributes, the built-in macros, the action lists, the IDS_ strings
// and the languages. The script checker checks scripts against these tables,
// the reference generator (tools/scriptref) writes docs/script-reference.md
// from them, and tests hold the engine's own code to them (factory names,
// what each kind's parse accepts, the macros it stores, the strings and list
// names it looks up). Free of Win32 so that native build tools can use it.
// What each word means for a script's author is in VocabularyTexts.h, which
// only the tools link: setup.exe carries the names and rules alone.
#include <cstddef>

// When a kind's parse or execute insists on an attribute.
enum class AttributeNeed {
    Optional,          // may be absent or empty
    Required,          // absent or empty: the action refuses to parse
    NotEmptyIfPresent, // may be absent; written empty, the action refuses to parse
    RequiredToRun,     // parse accepts its absence, execute fails without it
    RequiredForCreate, // SetAppTaskScheduler: required when Type is exactly "Create"
};

// How the engine reads the value.
enum class AttributeValue {
    Text,    // taken as written
    Path,    // a file or folder path, taken as written
    Boolean, // "true" in any case is true; every other value is false
    Integer, // decimal, read up to the first other character
    Choice,  // one of `choices`, exact case (see `otherValues`)
    Flags,   // holds one or more of `choices` as substrings, exact case
};

struct AttributeRule {
    const char* name; // null ends a kind's list
    AttributeNeed need;
    AttributeValue value;
    const char* choices;      // "A|B|C" for Choice and Flags, else null
    const char* otherValues;  // Choice: what another value does; null: refused (the action fails)
    const char* defaultValue; // what an absent attribute means; null: nothing (empty)
};

enum class FailurePolicy {
    Stops,            // a failure stops the list (the run fails)
    Ignored,          // the wizard forgives every failure; the list goes on
    MissingIsIgnored, // error 2 (key or value does not exist) goes on, others stop
};

struct KindRule {
    const char* name;
    AttributeRule attributes[8];
    bool switchesRedirection; // WOW64 file-system redirection is off while the action exists
    FailurePolicy failure;
};

constexpr size_t kKindCount = 14;
// In the order the factory registers them.
extern const KindRule kKindRules[kKindCount];

struct MacroRule {
    const char* name;
};
constexpr size_t kMacroCount = 18;
// In the order the engine computes them.
extern const MacroRule kMacroRules[kMacroCount];

struct ListRule {
    const char* name;
    bool optional = false; // a script may leave it out; the mode it serves then fails
};
constexpr size_t kListCount = 6;
extern const ListRule kListRules[kListCount];

struct StringRule {
    const char* key;
    bool optional = false; // the engine has a text of its own: scripts need not define it
};
constexpr size_t kStringCount = 35;
extern const StringRule kStringRules[kStringCount];

// The language tags of the string sections, and the one a missing text
// falls back to.
constexpr size_t kLanguageCount = 3;
extern const char* const kLanguageTags[kLanguageCount];
extern const char* const kFallbackLanguage;
// The optional SetupInfo variable that declares the product's languages
// ("en_us", "zh_cn en_us"); only the checker reads it.
extern const char* const kLanguagesVariable;

// The SetupInfo variables the engine reads.
constexpr size_t kProductVariableCount = 5;
struct ProductVariableRule {
    const char* name;
};
extern const ProductVariableRule kProductVariables[kProductVariableCount];

// The optional SetupInfo variables: the wizard's pages and the launch box
// (a script without them gets the single welcome page), and rollback.
struct SetupOptionRule {
    const char* name;
    AttributeValue value;     // Boolean, Path or Text
    const char* defaultValue; // what an absent variable means
};
constexpr size_t kSetupOptionCount = 6;
extern const SetupOptionRule kSetupOptions[kSetupOptionCount];
const SetupOptionRule* findSetupOption(const char* name);

// Sections of Config.
struct SectionRule {
    const char* name;
};
constexpr size_t kSectionCount = 5;
extern const SectionRule kSectionRules[kSectionCount];

// Lookups; null when the name is not in the tables (exact case).
const KindRule* findKindRule(const char* name);
const AttributeRule* findAttributeRule(const KindRule& kind, const char* name);
const MacroRule* findMacroRule(const char* name);
const StringRule* findStringRule(const char* key);
