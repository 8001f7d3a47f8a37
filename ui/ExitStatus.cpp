#include "ui/ExitStatus.h"
#include "platform/Handles.h"
#include <memory>
#include <new>

uint64_t RestartProbe::fingerprint()
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return 0;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
    if (!data) return size;
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr, data.get(), &size) !=
        ERROR_SUCCESS)
        return 0;
    // FNV-1a over the whole list, with its length mixed in.
    uint64_t hash = 1469598103934665603ull ^ size;
    for (DWORD i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

void RestartProbe::snapshot()
{
    before_ = fingerprint();
    taken_ = true;
}

bool RestartProbe::changed() const
{
    return taken_ && fingerprint() != before_;
}
