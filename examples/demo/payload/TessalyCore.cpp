// The demo product's COM-style component. Registration writes the class key
// a COM client would look up; unregistration takes exactly that key away.
#include "platform/Handles.h"
#include "platform/TextFunctions.h"

#include <windows.h>
#include <olectl.h>

namespace {

// Saved at attach so that DllRegisterServer registers this DLL's own path, not the path of the
// process that loaded it.
HMODULE g_module = nullptr;

const wchar_t kClassKey[] = L"CLSID\\{5D2C8E41-7A3B-4F96-B0E2-9C41D7A6E358}";
// The server key sits beneath the class key.
const wchar_t kServerKey[] = L"CLSID\\{5D2C8E41-7A3B-4F96-B0E2-9C41D7A6E358}\\InprocServer32";

LONG setString(HKEY key, const wchar_t* name, const wchar_t* value)
{
    // REG_SZ sizes are in bytes and include the terminating null; for example, 8 characters give
    // 18 bytes.
    DWORD bytes = static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
}

LONG writeKey(const wchar_t* path, const wchar_t* defaultValue, const wchar_t* threading)
{
    UniqueRegKey key;
    // The key is created if absent, or else opened, with only the right to set values;
    // UniqueRegKey owns the handle.
    LONG status =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = setString(key.get(), nullptr, defaultValue);
    // ThreadingModel is written only when given, so the class key gets none.
    if (status == ERROR_SUCCESS && threading) status = setString(key.get(), L"ThreadingModel", threading);
    return status;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT __stdcall DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
    // A length of 0 means failure, and MAX_PATH means the path was cut off; both refuse to
    // register.
    if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
    if (writeKey(kClassKey, L"Tessaly Core", nullptr) != ERROR_SUCCESS) return SELFREG_E_CLASS;
    if (writeKey(kServerKey, path, L"Apartment") != ERROR_SUCCESS) return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" HRESULT __stdcall DllUnregisterServer()
{
    // The subkey goes first because RegDeleteKeyW cannot remove a key that still has subkeys; its
    // own result is not checked.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, kServerKey);
    LONG status = RegDeleteKeyW(HKEY_CLASSES_ROOT, kClassKey);
    // A class key that is already gone counts as success, so unregistering twice still answers
    // S_OK.
    return (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    return S_OK;
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID, REFIID, void** out)
{
    if (out) *out = nullptr;
    // No class object is ever served; the out pointer is cleared before refusing.
    return CLASS_E_CLASSNOTAVAILABLE;
}
