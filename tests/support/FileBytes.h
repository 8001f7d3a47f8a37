#pragma once
// Whole-file reads and writes of raw bytes for the package tests.
#include "platform/Handles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

inline bool readFileBytes(const std::wstring& path, std::vector<unsigned char>* out)
{
    UniqueStdFile f(_wfopen(path.c_str(), L"rb"));
    if (!f) return false;
    out->clear();
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f.get())) > 0) out->insert(out->end(), chunk, chunk + n);
    return true;
}

// False when the file cannot be created or not every byte is written.
inline bool writeFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes)
{
    UniqueStdFile f(_wfopen(path.c_str(), L"wb"));
    if (!f) return false;
    return bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

} // namespace testsupport
