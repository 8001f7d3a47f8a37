// The registry kinds: AddRegister writes one value, DelRegister deletes one
// value or a whole key tree, RunRegFile imports a .reg file with the system's
// registry editor.
#include "actions/ActionCreators.h"
#include "actions/RegistryActions.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"
#include "platform/TextFunctions.h"
#include "script/ActionHost.h"
#include "script/ActionKind.h"
#include "script/RegistryData.h"
#include "script/ScriptElement.h"
#include "services/ProcessServices.h"
#include "services/Registry.h"

#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

namespace {

// 0-9 for the digits, 10-35 for the letters of either case, -1 otherwise.
int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

// Root\SubKey\ValueName, both separators always present.
TextValue registryPath(const TextValue& root, const TextValue& subKey, const TextValue& valueName)
{
    TextValue path(root);
    path += L"\\";
    path += subKey;
    path += L"\\";
    path += valueName;
    return path;
}

// Redirection stays off for the thread while a registry action exists, so that
// paths to the native system directory reach it on a 64-bit system.
class RegistryAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    // Key64 picks the registry view; os the system width the action is for.
    void readView()
    {
        key64_ = element_->attributeBool("Key64", false);
        readOs();
    }

    bool key64_ = false;

private:
    Wow64RedirectionOff redirection_;
};

// Root, SubKey and the value's name address one value in the chosen view.
class RegistryValueAction : public RegistryAction {
public:
    using RegistryAction::RegistryAction;

protected:
    uint32_t readKey()
    {
        uint32_t result = readRequired("Root", root_);
        if (result == rc::Ok) result = readRequired("SubKey", subKey_);
        if (result == rc::Ok) readOptional("ValueName", valueName_);
        return result;
    }

    uint32_t location(RegLocation* out) const
    {
        HKEY root = nullptr;
        if (!RegistryRootKey(root_.wide(), &root)) return rc::MissingArgument;
        *out = RegLocation{root, subKey_.wide(), valueName_.wide(), key64_ ? 1 : 0};
        return rc::Ok;
    }

    void fillPath(TextValue& text) const
    {
        fillPlaceholder(text, L"$[path]", registryPath(root_, subKey_, valueName_));
    }

    TextValue root_, subKey_, valueName_;
};

class AddRegisterAction : public RegistryValueAction {
public:
    using RegistryValueAction::RegistryValueAction;

protected:
    const char* kindName() const override { return "AddRegister"; }

    uint32_t readAttributes() override
    {
        uint32_t result = readKey();
        if (result != rc::Ok) return result;
        readOptional("ValueType", valueType_);
        result = readRequired("ValueData", valueData_);
        if (result != rc::Ok) return result;
        readView();
        return rc::Ok;
    }

    void fillDescription(TextValue& text) const override { fillPath(text); }

    uint32_t run(InstallContext*) override
    {
        RegLocation target;
        if (uint32_t result = location(&target)) return result;
        const wchar_t* type = valueType_.wide();
        if (wcscmp(type, L"REG_SZ") == 0) return WriteRegString(&target, valueData_.wide());
        if (wcscmp(type, L"REG_DWORD") == 0)
            return WriteRegDword(&target, static_cast<uint32_t>(atoi(valueData_.ansi())));
        if (wcscmp(type, L"REG_BINARY") == 0) return writeBinary(target);
        DWORD rawType = REG_NONE;
        std::vector<uint8_t> bytes;
        if (uint32_t result = EncodeRegistryData(type, valueData_, &rawType, &bytes)) return result;
        return WriteRegValue(target.root, target.subkey, target.valueName, rawType, bytes.data(),
                             static_cast<uint32_t>(bytes.size()), target.key64);
    }

private:
    uint32_t writeBinary(const RegLocation& target) const
    {
        const char* digits = valueData_.ansi();
        uint32_t count = 0;
        uint32_t result = DecodeRegistryBinary(digits, nullptr, &count);
        if (result != rc::Ok) return result;
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count ? count : 1]);
        if (!bytes) return rc::OutOfMemory;
        result = DecodeRegistryBinary(digits, bytes.get(), &count);
        if (result != rc::Ok) return result;
        return WriteRegBinary(&target, bytes.get(), count);
    }

    TextValue valueType_, valueData_;
};

class DelRegisterAction : public RegistryValueAction {
public:
    using RegistryValueAction::RegistryValueAction;

protected:
    const char* kindName() const override { return "DelRegister"; }

    uint32_t readAttributes() override
    {
        uint32_t result = readKey();
        if (result == rc::Ok) readView();
        onlyIfEmpty_ = element_->attributeBool("OnlyIfEmpty", false);
        return result;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPath(text);
        text += key64_ ? L" m_b64Key=true" : L" m_b64Key=false";
    }

    uint32_t run(InstallContext*) override
    {
        RegLocation target;
        if (uint32_t result = location(&target)) return result;
        if (onlyIfEmpty_) return deleteIfEmptyAtListEnd(target);
        if (!valueName_.empty()) return DeleteRegValue(&target);
        return DeleteRegKeyTree(&target);
    }

private:
    // A key that products of one vendor share goes with the last of them:
    // once the rest of the list has removed this product's keys, it is
    // deleted if nothing is left in it. A key that is missing or still holds
    // something is no failure.
    uint32_t deleteIfEmptyAtListEnd(const RegLocation& target) const
    {
        const HKEY root = target.root;
        const std::wstring subkey = subKey_.wide();
        const int key64 = target.key64;
        // The log shows 145 for a key that was kept and 2 for one already gone.
        auto work = [root, subkey, key64]() -> uint32_t {
            return DeleteRegKeyIfEmpty(root, subkey.c_str(), key64);
        };
        ActionHost* host = actionHost();
        if (!host) { // outside a run: at once
            const uint32_t result = work();
            return result == ERROR_DIR_NOT_EMPTY || result == ERROR_FILE_NOT_FOUND ? rc::Ok : result;
        }
        TextValue what(L"DelRegister OnlyIfEmpty ");
        what += registryPath(root_, subKey_, TextValue());
        host->atListEnd(what, work);
        return rc::Ok;
    }

    bool onlyIfEmpty_ = false;
};

class RunRegFileAction : public RegistryAction {
public:
    using RegistryAction::RegistryAction;

protected:
    const char* kindName() const override { return "RunRegFile"; }

    uint32_t readAttributes() override
    {
        uint32_t result = readRequired("Src", src_);
        if (result != rc::Ok) return result;
        readView();
        return rc::Ok;
    }

    void fillDescription(TextValue& text) const override { fillPlaceholder(text, L"$[src]", src_); }

    uint32_t run(InstallContext*) override
    {
        // One width only: "os64" acts on a 64-bit system, anything else on a 32-bit one.
        if (asksForOs64() != is64BitSystem()) return rc::Ok;

        wchar_t editor[MAX_PATH];
        wchar_t parameters[MAX_PATH];
        uint32_t result = RegistryEditorCommand(is64BitSystem(), key64_, src_.wide(), editor, MAX_PATH,
                                                parameters, MAX_PATH);
        if (result != rc::Ok) return result;
        return StartProgramByPath(editor, parameters, true, INFINITE);
    }

private:
    TextValue src_;
};

template <class Action> ScriptAction* createAction(ScriptElement* element)
{
    return new (std::nothrow) Action(element);
}

} // namespace

bool RegistryRootKey(const wchar_t* name, HKEY* root)
{
    static const struct {
        const wchar_t* name;
        HKEY key;
    } roots[] = {
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {L"HKEY_USERS", HKEY_USERS},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    if (!name || !root) return false;
    for (const auto& entry : roots) {
        if (wcscmp(name, entry.name) == 0) {
            *root = entry.key;
            return true;
        }
    }
    return false;
}

uint32_t DecodeRegistryBinary(const char* digits, uint8_t* bytes, uint32_t* count)
{
    if (!digits || !count) return rc::MissingArgument;
    size_t length = strlen(digits);
    if (length % 2 != 0) return rc::MissingArgument;
    for (size_t i = 0; i < length; ++i)
        if (digitValue(digits[i]) < 0) return rc::MissingArgument;

    uint32_t needed = static_cast<uint32_t>(length / 2);
    uint32_t capacity = *count;
    *count = needed;
    if (!bytes) return rc::Ok;
    if (capacity < needed) return rc::BufferTooSmall;
    for (size_t i = 0; i < length; i += 2)
        bytes[i / 2] = static_cast<uint8_t>((digitValue(digits[i]) * 16 + digitValue(digits[i + 1])) & 0xFF);
    return rc::Ok;
}

namespace {

void appendText(std::vector<uint8_t>* bytes, const wchar_t* text, size_t length)
{
    // Whole UTF-16 units with the terminating zero, as Windows stores strings.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(text);
    bytes->insert(bytes->end(), first, first + (length + 1) * sizeof(wchar_t));
}

} // namespace

uint32_t EncodeRegistryData(const wchar_t* type, const TextValue& data, DWORD* valueType,
                            std::vector<uint8_t>* bytes)
{
    if (!type || !valueType || !bytes) return rc::MissingArgument;
    bytes->clear();
    if (wcscmp(type, L"REG_EXPAND_SZ") == 0) {
        *valueType = REG_EXPAND_SZ;
        appendText(bytes, data.wide(), wcslen(data.wide()));
        return rc::Ok;
    }
    if (wcscmp(type, L"REG_MULTI_SZ") == 0) {
        *valueType = REG_MULTI_SZ;
        for (const std::string& part : splitMultiString(data.coded())) {
            if (part.empty()) return rc::MissingArgument; // it would end the list there
            const TextValue text(part.c_str(), CP_UTF8);
            appendText(bytes, text.wide(), wcslen(text.wide()));
        }
        const wchar_t end = 0;
        appendText(bytes, &end, 0);
        return rc::Ok;
    }
    if (wcscmp(type, L"REG_QWORD") == 0) {
        uint64_t number = 0;
        if (!parseRegistryQword(data.ansi(), &number)) return rc::MissingArgument;
        *valueType = REG_QWORD;
        for (int i = 0; i < 8; ++i) bytes->push_back(static_cast<uint8_t>(number >> (8 * i)));
        return rc::Ok;
    }
    return rc::MissingArgument;
}

uint32_t RegistryEditorCommand(bool system64, bool key64, const wchar_t* source, wchar_t* editor,
                               size_t editorCapacity, wchar_t* parameters, size_t parametersCapacity)
{
    if (!source || !*source || !editor || !parameters) return rc::MissingArgument;
    wchar_t windows[MAX_PATH];
    if (uint32_t result = windowsDirectory(windows, MAX_PATH)) return result;
    // With redirection off, the Windows directory's regedit is the native one.
    const wchar_t* tool = system64 && !key64 ? L"%s\\SysWOW64\\regedit.exe" : L"%s\\regedit.exe";
    if (!formatWideText(editor, static_cast<int>(editorCapacity), tool, windows))
        return ERROR_FILENAME_EXCED_RANGE;

    // A path with blanks is quoted, or the editor would read it as several
    // files; a source the script quoted itself is passed on as it stands.
    bool quote = wcschr(source, L' ') && source[0] != L'"';
    if (!formatWideText(parameters, static_cast<int>(parametersCapacity), quote ? L" /s \"%s\"" : L" /s %s",
                        source))
        return ERROR_FILENAME_EXCED_RANGE;
    return rc::Ok;
}

ScriptAction* createAddRegisterAction(ScriptElement* element)
{
    return createAction<AddRegisterAction>(element);
}
ScriptAction* createRunRegFileAction(ScriptElement* element)
{
    return createAction<RunRegFileAction>(element);
}
ScriptAction* createDelRegisterAction(ScriptElement* element)
{
    return createAction<DelRegisterAction>(element);
}
