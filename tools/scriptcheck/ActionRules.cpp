#include "tools/scriptcheck/ActionRules.h"

#include "actions/ActionCreators.h"

#include <cstdlib>
#include <cstring>

namespace {

struct KindRule {
    const char* kind;
    const char* required[4];          // absent or empty: the action refuses to parse
    const char* nonEmptyIfPresent[3]; // optional, but refused when empty
    bool readsOs;
};

const KindRule kRules[] = {
    {"KillProcess", {}, {}, false},
    {"StartProcess", {"Src"}, {}, false},
    {"File", {"Dest", "Src"}, {}, true},
    {"DelFile", {"Src"}, {}, true},
    {"DelDir", {"Src"}, {}, false},
    {"CreateShortcut", {"RootPath", "Name", "Src"}, {}, false},
    {"AddRegister", {"Root", "SubKey", "ValueData"}, {}, true},
    {"RunRegFile", {"Src"}, {}, true},
    {"DelRegister", {"Root", "SubKey"}, {}, true},
    {"AddTrustedSite", {"Url"}, {}, false},
    {"DelTrustedSite", {"Url"}, {}, false},
    {"RegCertFile", {"Src"}, {"StoreName"}, false},
    {"UnRegCert", {"StoreName", "CertType", "KeySpec"}, {}, false},
    {"SetAppTaskScheduler", {"Name", "Type"}, {"Param", "AppPath", "Interval"}, false},
};

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

const KindRule* findRule(const std::string& kind)
{
    for (const KindRule& rule : kRules)
        if (kind == rule.kind) return &rule;
    return nullptr;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Present and not empty; reports the engine's refusal otherwise.
bool requireValue(const std::string& kind, const char* name, const AttributeLookup& lookup, int line,
                  CheckFindings& out, std::string* value = nullptr)
{
    std::string text;
    if (!lookup(name, text)) {
        addError(out, line, kind + ": required attribute " + name + " is missing");
        return false;
    }
    if (text.empty()) {
        addError(out, line, kind + ": attribute " + name + " is empty");
        return false;
    }
    if (value) *value = text;
    return true;
}

void checkRoot(const std::string& kind, const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string root;
    if (!lookup("Root", root) || root.empty()) return; // reported as a required attribute
    for (const char* name : kRootNames)
        if (root == name) return;
    addError(out, line,
             kind + ": unknown root key " + quoted(root) +
                 " (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS or "
                 "HKEY_CURRENT_CONFIG, in capitals)");
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

void checkRegisterValue(const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string type;
    if (!lookup("ValueType", type)) {
        addError(out, line, "AddRegister: attribute ValueType is missing (REG_SZ, REG_DWORD or REG_BINARY)");
        return;
    }
    std::string data;
    bool hasData = lookup("ValueData", data) && !data.empty();
    if (type == "REG_SZ") return;
    if (type == "REG_DWORD") {
        size_t digits = data.find_first_not_of(" \t+-");
        if (hasData && (digits == std::string::npos || data[digits] < '0' || data[digits] > '9'))
            addWarning(out, line,
                       "AddRegister: REG_DWORD data " + quoted(data) +
                           " is not a decimal number and is written as 0");
        else if (hasData && data.find_first_of("xX", digits) != std::string::npos)
            addWarning(out, line,
                       "AddRegister: REG_DWORD data " + quoted(data) +
                           " is read as a decimal number up to the first other character");
        return;
    }
    if (type == "REG_BINARY") {
        if (!hasData) return;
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
        return;
    }
    addError(out, line,
             "AddRegister: unknown value type " + quoted(type) +
                 " (REG_SZ, REG_DWORD or REG_BINARY, in capitals)");
}

void checkKillProcess(const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string name;
    if (lookup("Name", name)) {
        if (name.empty()) addError(out, line, "KillProcess: attribute Name is empty");
        return;
    }
    std::string pid;
    if (!lookup("Pid", pid) || std::atoi(pid.c_str()) == 0)
        addError(out, line, "KillProcess: needs a Name or a non-zero Pid");
}

void checkTask(const AttributeLookup& lookup, int line, CheckFindings& out)
{
    std::string type;
    if (!lookup("Type", type) || type.empty()) return;
    if (type == "Create") {
        requireValue("SetAppTaskScheduler", "AppPath", lookup, line, out);
        std::string interval;
        if (requireValue("SetAppTaskScheduler", "Interval", lookup, line, out, &interval) &&
            std::atoi(interval.c_str()) == 0)
            addWarning(out, line,
                       "SetAppTaskScheduler: Interval " + quoted(interval) + " is 0: no task is created");
        return;
    }
    if (type != "Delete" && type != "Run" && type != "End")
        addWarning(out, line,
                   "SetAppTaskScheduler: Type " + quoted(type) +
                       " is carried out as Create (Create, Delete, Run or End, exact case)");
}

void checkMask(const char* attribute, const char* flag1, const char* flag2, const AttributeLookup& lookup,
               int line, CheckFindings& out)
{
    std::string value;
    if (!lookup(attribute, value) || value.empty()) return;
    if (value.find(flag1) == std::string::npos && value.find(flag2) == std::string::npos)
        addWarning(out, line,
                   std::string("UnRegCert: ") + attribute + " " + quoted(value) + " names neither " + flag1 +
                       " nor " + flag2 + ": no certificate of that kind is removed");
}

} // namespace

bool isKnownActionKind(const std::string& kind)
{
    for (const BuiltinKind& builtin : kBuiltinKinds)
        if (kind == builtin.name) return true;
    return false;
}

void checkActionAttributes(const std::string& kind, const AttributeLookup& lookup, int line,
                           CheckFindings& out)
{
    const KindRule* rule = findRule(kind);
    if (!rule) return;
    for (const char* name : rule->required)
        if (name) requireValue(kind, name, lookup, line, out);
    for (const char* name : rule->nonEmptyIfPresent) {
        std::string value;
        if (name && lookup(name, value) && value.empty())
            addError(out, line, kind + ": attribute " + name + " is empty");
    }
    std::string os;
    if (rule->readsOs && lookup("os", os) && !os.empty() && os != "os64")
        addWarning(out, line, kind + ": os " + quoted(os) + " has no effect (only \"os64\", exact case)");

    if (kind == "KillProcess")
        checkKillProcess(lookup, line, out);
    else if (kind == "AddRegister") {
        checkRoot(kind, lookup, line, out);
        checkRegisterValue(lookup, line, out);
    } else if (kind == "DelRegister")
        checkRoot(kind, lookup, line, out);
    else if (kind == "SetAppTaskScheduler")
        checkTask(lookup, line, out);
    else if (kind == "UnRegCert") {
        checkMask("CertType", "RSA", "SM2", lookup, line, out);
        checkMask("KeySpec", "KEYEXCHANGE", "SIGNATURE", lookup, line, out);
    }
}
