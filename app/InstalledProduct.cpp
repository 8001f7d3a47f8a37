/*
 * Reads and writes a product's uninstall record under HKLM: its DisplayVersion, parsed into a
 * ProductVersion, and its InstallLocation. Every call builds the key path with recordKeyPath,
 * which refuses a product code that does not fit. rememberInstallLocation reads the version first,
 * so it writes only into a record that already exists. It skips the write when the stored folder
 * already matches, or when no folder is stored and none was chosen.
 */
#include "app/InstalledProduct.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "services/Registry.h"

#include <windows.h>
#include <cwchar>

namespace {
constexpr int KeyPathCapacity = 260;
constexpr uint32_t VersionCapacity = 128; // characters with the terminator

// A cut ProductCode would name another product's record: refused instead.
bool recordKeyPath(const wchar_t* productCode, wchar_t (&keyPath)[KeyPathCapacity])
{
    // The fixed prefix takes 52 of the 260 characters; the rest is left for the product code and
    // the terminator.
    return formatWideText(keyPath, KeyPathCapacity,
                          L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s", productCode) != 0;
}

constexpr wchar_t LocationValue[] = L"InstallLocation";

} // namespace

uint32_t readInstalledVersion(const wchar_t* productCode, ProductVersion* out)
{
    if (!productCode || !*productCode || !out) return rc::MissingArgument;
    wchar_t keyPath[KeyPathCapacity];
    if (!recordKeyPath(productCode, keyPath)) return rc::BufferTooSmall;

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
    // Text that fills 128 characters or more is refused: 127 characters pass, and 128 return
    // rc::BufferTooSmall.
    if (wcslen(text) >= VersionCapacity) return rc::BufferTooSmall;

    parseProductVersion(text, out);
    return rc::Ok;
}

bool readInstallLocation(const wchar_t* productCode, std::wstring* folder)
{
    if (!productCode || !*productCode || !folder) return false;
    wchar_t keyPath[KeyPathCapacity];
    if (!recordKeyPath(productCode, keyPath)) return false;
    RegLocation location;
    location.root = HKEY_LOCAL_MACHINE;
    location.subkey = keyPath;
    location.valueName = LocationValue;
    // One character more than MAX_PATH leaves room for a stored terminator, as in
    // readInstalledVersion; a read failure or an empty text counts as no location.
    wchar_t text[MAX_PATH + 1] = {};
    uint32_t count = MAX_PATH + 1;
    if (ReadRegString(&location, text, &count) != rc::Ok || !*text) return false;
    *folder = text;
    return true;
}

uint32_t rememberInstallLocation(const wchar_t* productCode, const wchar_t* folder, bool chosen)
{
    if (!productCode || !*productCode || !folder || !*folder) return rc::MissingArgument;
    ProductVersion installed;
    // No record, no place to remember the folder: the script writes none.
    uint32_t result = readInstalledVersion(productCode, &installed);
    if (result != rc::Ok) return result;
    std::wstring stored;
    const bool haveStored = readInstallLocation(productCode, &stored);
    // The compare ignores case, so a stored C:\App against c:\app writes nothing. With no stored
    // value, the folder is written only when chosen is true.
    if (haveStored ? compareWideTextNoCase(stored.c_str(), folder) == 0 : !chosen) return rc::Ok;
    wchar_t keyPath[KeyPathCapacity];
    if (!recordKeyPath(productCode, keyPath)) return rc::BufferTooSmall;
    RegLocation location;
    location.root = HKEY_LOCAL_MACHINE;
    location.subkey = keyPath;
    location.valueName = LocationValue;
    return WriteRegString(&location, folder);
}
