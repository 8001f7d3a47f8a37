#pragma once
#include "tools/setupbuilder/ResourceTree.h"

#include <cstddef>
#include <cstdint>

// Little-endian fields of PE headers and resource data, read and written in
// place (set) or at the end (append). Callers have checked the bounds.
namespace byteorder {

inline uint32_t getU16(const ResourceBytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8);
}

inline uint32_t getU32(const ResourceBytes& bytes, size_t at)
{
    return getU16(bytes, at) | (getU16(bytes, at + 2) << 16);
}

inline void setU16(ResourceBytes& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

inline void setU32(ResourceBytes& bytes, size_t at, uint32_t value)
{
    setU16(bytes, at, value & 0xffff);
    setU16(bytes, at + 2, value >> 16);
}

inline void appendU16(ResourceBytes& out, uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void appendU32(ResourceBytes& out, uint32_t value)
{
    appendU16(out, value & 0xffff);
    appendU16(out, value >> 16);
}

} // namespace byteorder
