#include "app/InstalledProduct.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "services/Registry.h"

#include <windows.h>
#include <cwchar>

namespace {
constexpr int KeyPathCapacity = 260;
constexpr uint32_t VersionCapacity = 128; // characters with the terminator
} // namespace

uint32_t readInstalledVersion(const wchar_t* productCode, ProductVersion* out)
{
    if (!productCode || !*productCode || !out) return rc::MissingArgument;
    // A cut ProductCode would name another product's record: refused instead.
    wchar_t keyPath[KeyPathCapacity];
    if (!formatWideText(keyPath, KeyPathCapacity,
                        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s", productCode))
        return rc::BufferTooSmall;

    RegLocation location;
    location.root = HKEY_LOCAL_MACHINE;
    location.subkey = keyPath;
    location.valueName = L"DisplayVersion";
    location.key64 = 0;
    // One character more than the limit: a stored terminator is not part of the text.
    wchar_t text[VersionCapacity + 1] = {};
    uint32_t count = VersionCapacity + 1;
    uint32_t result = ReadRegString(&location, text, &count);
    if (result != rc::Ok) return result;
    if (wcslen(text) >= VersionCapacity) return rc::BufferTooSmall;

    parseProductVersion(text, out);
    return rc::Ok;
}
