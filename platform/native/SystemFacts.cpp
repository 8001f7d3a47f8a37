// System facts of a native build: the parsers and the build tools ask them,
// and a build machine is no Windows system. Answers are those of a 32-bit
// English Windows without WOW64.
#include "platform/SystemFacts.h"
#include "platform/ResultCodes.h"

namespace {

constexpr uint32_t kFallbackIndex = 1;
constexpr uint32_t kFileNameTooLong = 206; // ERROR_FILENAME_EXCED_RANGE

} // namespace

bool is64BitSystem()
{
    return false;
}

void setWow64FsRedirection(int) {}

uint32_t systemLanguageIndex(uint32_t* index)
{
    if (!index) return rc::MissingArgument;
    *index = kFallbackIndex;
    return rc::Ok;
}

uint32_t windowsDirectory(wchar_t* out, uint32_t capacity)
{
    static const wchar_t kWindows[] = L"C:\\Windows";
    if (!out || capacity < sizeof kWindows / sizeof kWindows[0]) return kFileNameTooLong;
    for (uint32_t i = 0; i < sizeof kWindows / sizeof kWindows[0]; ++i) out[i] = kWindows[i];
    return rc::Ok;
}
