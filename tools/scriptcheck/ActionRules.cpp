/*
 * Checks one action element of a setup script against its kind's rule table and records errors and
 * warnings at the element's line. checkActionAttributes is the entry point. It first warns about
 * written attribute names the table lacks and keeps them as hints for missing required ones. It
 * then applies each attribute's need and value kind, and finally runs a kind-specific check for
 * KillProcess, AddRegister, DelRegister or SetAppTaskScheduler. Values come through the caller's
 * AttributeLookup, so every check sees them after macro expansion.
 */
#include "tools/scriptcheck/ActionRules.h"

#include "script/RegistryData.h"
#include "script/ScriptVocabulary.h"
#include "tools/scriptcheck/NearMatch.h"

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Entries without a name are skipped; the result is the suggestion list for misspelt attributes.
std::vector<std::string> attributeNames(const KindRule& rule)
{
    std::vector<std::string> names;
    for (const AttributeRule& attribute : rule.attributes)
        if (attribute.name) names.push_back(attribute.name);
    return names;
}

// Splits a bar-separated list: "a|b|c" gives three pieces and "a||b" keeps an empty middle piece.
// A trailing bar adds no piece, and a null or empty list gives an empty vector.
std::vector<std::string> splitChoices(const char* choices)
{
    std::vector<std::string> out;
    std::string list = choices ? choices : "";
    for (size_t start = 0; start < list.size();) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        out.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}

// "A, B or C"
std::string alternatives(const std::vector<std::string>& choices)
{
    std::string text;
    for (size_t i = 0; i < choices.size(); ++i) {
        // The last pair is joined with "or" and the others with commas; a single choice stands
        // alone, and no choices give an empty string.
        if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
        text += choices[i];
    }
    return text;
}

// Present and not empty; reports the engine's refusal otherwise. `unknown`
// names an attribute the kind does not know that was probably meant.
bool requireValue(const std::string& kind, const char* name, const AttributeLookup& lookup, int line,
                  CheckFindings& out, const std::vector<std::string>& unknown, std::string* value = nullptr)
{
    std::string text;
    // When the attribute is missing, a written unknown attribute for which nearestName picks this
    // required name is offered as what was meant; with several such attributes, the last one wins.
    if (!lookup(name, text)) {
        std::string meant;
        for (const std::string& given : unknown)
            if (nearestName(given, {name}) == name) meant = given;
        addError(out, line,
                 kind + ": required attribute " + name + " is missing" +
                     (meant.empty() ? std::string() : " (the element has " + meant + ")"));
        return false;
    }
    if (text.empty()) {
        addError(out, line, kind + ": attribute " + name + " is empty");
        return false;
    }
    // value is set only on success, so callers must not read it after a false return.
    if (value) *value = text;
    return true;
}

std::string lowerCase(const std::string& text)
{
    std::string low;
    for (char c : text) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low;
}

bool isBooleanText(const std::string& text)
{
    // Case-insensitive: "TRUE" and "False" pass, and an empty value does not.
    return lowerCase(text) == "true" || lowerCase(text) == "false";
}

bool isTrueText(const std::string& text)
{
    return lowerCase(text) == "true";
}

// What the engine's "%d" or atoi makes of it: a number only when a digit
// comes first (after blanks and a sign).
bool isNumberText(const std::string& text)
{
    // Example: " -12" passes, while "12 ", "+", "1.5" and "" do not, because everything after the
    // first digit must be a digit too.
    size_t at = text.find_first_not_of(" \t");
    if (at != std::string::npos && (text[at] == '+' || text[at] == '-')) ++at;
    return at < text.size() && text[at] >= '0' && text[at] <= '9' &&
           text.find_first_not_of("0123456789", at) == std::string::npos;
}

// The value checks every attribute of the table gets.
void checkValue(const std::string& kind, const AttributeRule& rule, const std::string& value, int line,
                CheckFindings& out)
{
    const std::string name = rule.name;
    switch (rule.value) {
    case AttributeValue::Boolean:
        // An empty Boolean is reported too; the message says what the engine makes of such a
        // value.
        if (!isBooleanText(value))
            addError(out, line,
                     kind + ": " + name + "=" + quoted(value) +
                         " is not a boolean (true or false); the engine reads it as false");
        return;
    case AttributeValue::Integer:
        // Integer allows an empty value; only non-empty text has to look like a number.
        if (!value.empty() && !isNumberText(value))
            addError(out, line, kind + ": " + name + "=" + quoted(value) + " is not a decimal number");
        return;
    case AttributeValue::Choice: {
        if (value.empty()) return;
        std::vector<std::string> choices = splitChoices(rule.choices);
        // Choices match exactly, case included.
        for (const std::string& choice : choices)
            if (value == choice) return;
        std::string listed = " (" + alternatives(choices) + ", exact case)";
        // Wording and severity depend on the attribute. Root and ValueType give errors. os, Type
        // and any rule with otherValues text give warnings that append that text. Every other
        // attribute gives an error.
        if (name == "Root")
            addError(out, line,
                     kind + ": unknown root key " + quoted(value) + " (" + alternatives(choices) +
                         ", in capitals)");
        else if (name == "ValueType")
            addError(out, line,
                     kind + ": unknown value type " + quoted(value) + " (" + alternatives(choices) +
                         ", in capitals)");
        else if (name == "os")
            addWarning(out, line,
                       kind + ": os " + quoted(value) + " " + rule.otherValues +
                           " (only \"os64\", exact case)");
        else if (name == "Type")
            addWarning(out, line, kind + ": Type " + quoted(value) + " " + rule.otherValues + listed);
        else if (rule.otherValues)
            addWarning(out, line, kind + ": " + name + " " + quoted(value) + " " + rule.otherValues + listed);
        else
            addError(out, line, kind + ": " + name + " " + quoted(value) + " is refused" + listed);
        return;
    }
    case AttributeValue::Flags: {
        if (value.empty()) return;
        std::vector<std::string> flags = splitChoices(rule.choices);
        // A flag counts when it occurs anywhere in the value as a substring, so any value that
        // contains one flag name passes.
        for (const std::string& flag : flags)
            if (value.find(flag) != std::string::npos) return;
        addWarning(out, line,
                   kind + ": " + name + " " + quoted(value) + " names neither " + flags[0] + " nor " +
                       flags[1] + ": no certificate of that kind is removed");
        return;
    }
    case AttributeValue::Text:
    case AttributeValue::Path:
        return;
    }
}

// Letters through Z count too, so the result can reach 35; callers that need hex digits check them
// with isHexNumber first.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

// "0x2CEC": the C prefix of a hexadecimal number, with at least one digit.
bool isHexNumber(const std::string& data)
{
    // Example: "0x2CEC" passes; "0x", "2CEC" and "0x2G" do not.
    if (data.size() < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X')) return false;
    for (size_t i = 2; i < data.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(data[i]))) return false;
    return true;
}

// The decimal form of a hexadecimal number, or a hint when it is too large.
std::string decimalOf(const std::string& hex, uint64_t largest)
{
    uint64_t value = 0;
    for (size_t i = 2; i < hex.size(); ++i) {
        const uint64_t digit = uint64_t(hexDigitValue(hex[i]));
        // The overflow test runs before each step: value*16 + digit stays within largest only
        // while value is at most (largest - digit)/16. "0x2CEC" gives 11500, while "0x100000000"
        // against 0xFFFFFFFF fails at its last digit, since 0x10000000 exceeds 0x0FFFFFFF.
        if (value > (largest - digit) / 16)
            return "a decimal number no larger than " + std::to_string(largest);
        value = value * 16 + digit;
    }
    return "the decimal " + quoted(std::to_string(value));
}

void checkRegisterData(const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string type;
    // Without ValueType there is no type to check the data against; an absent or empty ValueData
    // is left alone as well.
    if (!lookup("ValueType", type)) return;
    std::string data;
    bool hasData = lookup("ValueData", data) && !data.empty();
    // Unexpanded (the expansion failed and is reported): nothing to judge.
    if (!hasData || data.find("$(") != std::string::npos) return;
    if (type == "REG_DWORD") {
        // digits marks the first character that is no blank or sign. The cases below go from worst
        // to mildest: a hex number, then a start that is no digit, then a digit start followed
        // somewhere by x or X, as in "12x4".
        size_t digits = data.find_first_not_of(" \t+-");
        if (isHexNumber(data))
            addError(out, line,
                     "AddRegister: REG_DWORD data " + quoted(data) +
                         " is written as 0: the engine reads decimal numbers only; write " +
                         decimalOf(data, 0xFFFFFFFFull) + " instead");
        else if (digits == std::string::npos || data[digits] < '0' || data[digits] > '9')
            addWarning(out, line,
                       "AddRegister: REG_DWORD data " + quoted(data) +
                           " is not a decimal number and is written as 0");
        else if (data.find_first_of("xX", digits) != std::string::npos)
            addWarning(out, line,
                       "AddRegister: REG_DWORD data " + quoted(data) +
                           " is read as a decimal number up to the first other character");
    } else if (type == "REG_QWORD") {
        uint64_t number = 0;
        // parseRegistryQword decides acceptance; a hex value also gets its decimal form, checked
        // against the UINT64_MAX bound.
        if (!parseRegistryQword(data.c_str(), &number))
            addError(out, line,
                     "AddRegister: REG_QWORD data " + quoted(data) +
                         " is not a decimal number of digits only (at most 18446744073709551615): the value "
                         "is not written" +
                         (isHexNumber(data) ? "; write " + decimalOf(data, UINT64_MAX) + " instead" : ""));
    } else if (type == "REG_MULTI_SZ") {
        // At most one error per value: the loop stops at the first empty piece.
        for (const std::string& part : splitMultiString(data)) {
            if (part.empty()) {
                addError(out, line,
                         "AddRegister: REG_MULTI_SZ data " + quoted(data) + " holds an empty string (a " +
                             kMultiStringSeparator +
                             " at the start, the end or twice): the value is not written");
                break;
            }
        }
    } else if ((type == "REG_SZ" || type == "REG_EXPAND_SZ") &&
               data.find(kMultiStringSeparator) != std::string::npos) {
        // Only a warning, because these types do not split on the separator.
        addWarning(out, line,
                   "AddRegister: " + type + " data " + quoted(data) + " holds " + kMultiStringSeparator +
                       ", which only REG_MULTI_SZ reads as a separator");
    } else if (type == "REG_BINARY") {
        // Two characters make one byte, so an odd count is refused before the characters are
        // examined; "ABC" stops here.
        if (data.size() % 2 != 0) {
            addError(out, line,
                     "AddRegister: REG_BINARY data " + quoted(data) + " has an odd number of digits");
            return;
        }
        for (char c : data) {
            if (hexDigitValue(c) < 0) {
                addError(out, line,
                         "AddRegister: REG_BINARY data " + quoted(data) +
                             " holds a character that is no digit");
                return;
            }
        }
    }
}

void checkDelRegister(const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string onlyIfEmpty, valueName;
    // OnlyIfEmpty is compared case-insensitively, and an empty ValueName gives no warning.
    if (lookup("OnlyIfEmpty", onlyIfEmpty) && isTrueText(onlyIfEmpty) && lookup("ValueName", valueName) &&
        !valueName.empty())
        addWarning(out, line,
                   "DelRegister: OnlyIfEmpty=\"true\" deletes the key when it is empty; ValueName " +
                       quoted(valueName) + " is not read");
}

void checkKillProcess(const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string name;
    if (lookup("Name", name)) return; // an empty one is reported with the table's rules
    std::string pid;
    // atoi turns text without leading digits into 0, so a Pid like "abc" counts as zero, just like
    // "0".
    if (!lookup("Pid", pid) || std::atoi(pid.c_str()) == 0)
        addError(out, line, "KillProcess: needs a Name or a non-zero Pid");
}

void checkTaskInterval(const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string type, interval;
    // Only the exact Type "Create" is checked.
    if (!lookup("Type", type) || type != "Create") return;
    // isNumberText comes first, so text like "abc", which atoi also reads as 0, gets no warning
    // here; "0", "+0" and "000" do.
    if (lookup("Interval", interval) && !interval.empty() && isNumberText(interval) &&
        std::atoi(interval.c_str()) == 0)
        addWarning(out, line,
                   "SetAppTaskScheduler: Interval " + quoted(interval) + " is 0: no task is created");
}

} // namespace

bool isKnownActionKind(const std::string& kind)
{
    // An unknown kind makes findKindRule return null.
    return findKindRule(kind.c_str()) != nullptr;
}

std::vector<std::string> knownActionKinds()
{
    std::vector<std::string> names;
    // Every entry of kKindRules, in table order.
    for (const KindRule& rule : kKindRules) names.push_back(rule.name);
    return names;
}

void checkActionAttributes(const std::string& kind, const AttributeLookup& lookup,
                           const std::vector<std::string>& written, int line, CheckFindings& out)
{
    const KindRule* rule = findKindRule(kind.c_str());
    // An unknown kind produces no findings here.
    if (!rule) return;

    std::vector<std::string> known = attributeNames(*rule);
    std::vector<std::string> unknown;
    // Each written name the table lacks gets a warning with didYouMean's suggestion from the known
    // names, and is kept for requireValue's hints.
    for (const std::string& name : written) {
        if (findAttributeRule(*rule, name.c_str())) continue;
        unknown.push_back(name);
        addWarning(out, line, kind + ": unknown attribute " + name + " is ignored" + didYouMean(name, known));
    }

    std::string type;
    // An exact-case "Create" turns RequiredForCreate attributes into required ones.
    const bool creates = lookup("Type", type) && type == "Create";
    for (const AttributeRule& attribute : rule->attributes) {
        if (!attribute.name) break;
        std::string value;
        // present tells whether the attribute exists at all; value may still be empty.
        const bool present = lookup(attribute.name, value);
        switch (attribute.need) {
        case AttributeNeed::Required:
            // continue skips checkValue, so an attribute already reported as absent or empty gets
            // no second finding.
            if (!requireValue(kind, attribute.name, lookup, line, out, unknown)) continue;
            break;
        case AttributeNeed::RequiredForCreate:
            if (creates) {
                if (!requireValue(kind, attribute.name, lookup, line, out, unknown)) continue;
            } else if (present && value.empty()) {
                addError(out, line, kind + ": attribute " + attribute.name + " is empty");
                continue;
            }
            break;
        case AttributeNeed::NotEmptyIfPresent:
            if (present && value.empty()) {
                addError(out, line, kind + ": attribute " + attribute.name + " is empty");
                continue;
            }
            break;
        case AttributeNeed::RequiredToRun:
            // Only absence is reported here; a present but empty value goes on to checkValue. The
            // message lists the choices when the rule has any.
            if (!present) {
                std::vector<std::string> choices = splitChoices(attribute.choices);
                addError(out, line,
                         kind + ": attribute " + attribute.name + " is missing" +
                             (choices.empty() ? std::string() : " (" + alternatives(choices) + ")"));
                continue;
            }
            break;
        case AttributeNeed::Optional:
            break;
        }
        if (present) checkValue(kind, attribute, value, line, out);
    }

    // Kind-specific checks run even when the table checks above have already reported errors.
    if (kind == "KillProcess")
        checkKillProcess(lookup, line, out);
    else if (kind == "AddRegister")
        checkRegisterData(lookup, line, out);
    else if (kind == "DelRegister")
        checkDelRegister(lookup, line, out);
    else if (kind == "SetAppTaskScheduler")
        checkTaskInterval(lookup, line, out);
}
