#include "package/BranchFilter.h"

namespace {

uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

size_t convert(unsigned char* data, size_t size, uint64_t position, bool encoding)
{
    size_t i = 0;
    while (i + 5 <= size) {
        if ((data[i] & 0xFE) != 0xE8) {
            ++i;
            continue;
        }
        // After an E8/E9 the next four bytes are never taken as an opcode,
        // converted or not: no later conversion can then change the top byte
        // looked at here, and the decoder, meeting the bytes after i still
        // encoded, decides exactly as the encoder did.
        unsigned char top = data[i + 4];
        if (top != 0x00 && top != 0xFF) {
            i += 5;
            continue;
        }
        // 32-bit arithmetic on purpose: files above 4 GB wrap the same way on both sides.
        uint32_t at = uint32_t(position + i + 5);
        uint32_t value = readU32(data + i + 1);
        value = encoding ? value + at : value - at;
        // Keep 25 bits, sign-extended: the top byte is 00 or FF again.
        value = (value & 0x01FFFFFFu) | (0u - (value & 0x01000000u));
        data[i + 1] = static_cast<unsigned char>(value);
        data[i + 2] = static_cast<unsigned char>(value >> 8);
        data[i + 3] = static_cast<unsigned char>(value >> 16);
        data[i + 4] = static_cast<unsigned char>(value >> 24);
        i += 5;
    }
    return i;
}

} // namespace

size_t encodeBranches(unsigned char* data, size_t size, uint64_t position)
{
    return convert(data, size, position, true);
}

size_t decodeBranches(unsigned char* data, size_t size, uint64_t position)
{
    return convert(data, size, position, false);
}

bool looksLikeProgram(const unsigned char* head, size_t size)
{
    if (size < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
    uint32_t pe = readU32(head + 0x3C);
    return pe <= size - 4 && head[pe] == 'P' && head[pe + 1] == 'E' && head[pe + 2] == 0 && head[pe + 3] == 0;
}
