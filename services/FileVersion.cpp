/*
 * Reads the FileVersion string from a file's version resource and parses it into a ProductVersion.
 * ReadFileVersion loads the version functions at run time, reads the whole resource block, picks
 * the language and code page with firstTranslation, then queries the StringFileInfo entry for that
 * pair. Each failure returns a non-zero code, and `out` is written only on success.
 */
#include "platform/ProductVersion.h"
#include "platform/ResultCodes.h"
#include "platform/SystemLibrary.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"

#include <windows.h>
#include <memory>
#include <new>

namespace {

constexpr int kQueryCapacity = 256;
constexpr WORD kFallbackLanguage = 0x0409;
constexpr WORD kFallbackCodePage = 0x04B0;

// Language and code page of the first translation; the US-English Unicode
// pair when the resource has no translation table.
uint32_t firstTranslation(decltype(&VerQueryValueW) query, const void* block, WORD* language, WORD* codePage)
{
    void* data = nullptr;
    UINT length = 0;
    // At least four bytes are needed so that both WORDs of the first pair can be read.
    if (query(block, L"\\VarFileInfo\\Translation", &data, &length) && length >= 4 && data) {
        const WORD* pair = static_cast<const WORD*>(data);
        *language = pair[0];
        *codePage = pair[1];
        return 0;
    }
    uint32_t error = GetLastError();
    // Only a missing translation table falls back to the default pair; any other query failure is
    // passed up.
    if (error != ERROR_RESOURCE_TYPE_NOT_FOUND) return error;
    *language = kFallbackLanguage;
    *codePage = kFallbackCodePage;
    return 0;
}

} // namespace

uint32_t ReadFileVersion(const wchar_t* path, ProductVersion* out)
{
    if (!path || !path[0] || !out) return rc::MissingArgument;
    const auto infoSize = SYSTEM_FUNCTION(version, GetFileVersionInfoSizeW);
    const auto info = SYSTEM_FUNCTION(version, GetFileVersionInfoW);
    const auto queryValue = SYSTEM_FUNCTION(version, VerQueryValueW);
    if (!infoSize || !info || !queryValue) return GetLastError();
    DWORD size = infoSize(path, nullptr);
    if (size == 0) return GetLastError();
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
    if (!block) return rc::OutOfMemory;
    if (!info(path, 0, size, block.get())) return GetLastError();

    WORD language = 0, codePage = 0;
    if (uint32_t error = firstTranslation(queryValue, block.get(), &language, &codePage)) return error;

    wchar_t query[kQueryCapacity];
    // For example, language 0x0409 and code page 0x04B0 give
    // "\StringFileInfo\040904b0\FileVersion".
    formatWideText(query, kQueryCapacity, L"\\StringFileInfo\\%04x%04x\\FileVersion", language, codePage);
    void* text = nullptr;
    UINT length = 0;
    if (!queryValue(block.get(), query, &text, &length)) {
        uint32_t error = GetLastError();
        // A failed query that sets no error is still reported as a missing resource, never as
        // success.
        return error ? error : ERROR_RESOURCE_TYPE_NOT_FOUND;
    }
    // An empty FileVersion is no four-part version; never success with no version.
    if (length == 0 || !text) return rc::MalformedData;

    ProductVersion version;
    if (parseVersion(static_cast<const wchar_t*>(text), &version) != 0) return rc::MalformedData;
    *out = version;
    return 0;
}
