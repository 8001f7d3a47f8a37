#include "platform/ProductVersion.h"

namespace {

constexpr uint32_t kPartMask = 0xFFFF;
constexpr uint32_t kLongMax = 0x7FFFFFFF;
constexpr int kDots = 3;

// Decimal digits read the way wcstol reads them: a value beyond LONG_MAX
// saturates there, which keeps 65535 as its low 16 bits.
struct PartReader {
    uint32_t value = 0;
    void addDigit(wchar_t c)
    {
        uint64_t next = uint64_t(value) * 10 + uint32_t(c - L'0');
        value = next > kLongMax ? kLongMax : uint32_t(next);
    }
    uint32_t take()
    {
        uint32_t part = value & kPartMask;
        value = 0;
        return part;
    }
};

// Spaces are dropped and "," counts as "." on the fly, so no copy of the text
// is needed: "first", "last" and "adjacent" refer to the cleaned text.
int parseParts(const wchar_t* text, ProductVersion* out, int minimumDots)
{
    if (out) *out = ProductVersion{};
    if (!text || !out) return -1;

    uint32_t parts[kDots + 1] = {};
    PartReader reader;
    int dots = 0;
    bool seenAny = false;
    bool lastWasDot = false;
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t c = *p == L',' ? L'.' : *p;
        if (c == L' ') continue;
        if (c >= L'0' && c <= L'9') {
            reader.addDigit(c);
            lastWasDot = false;
        } else if (c == L'.') {
            if (!seenAny || lastWasDot || dots == kDots) return -1;
            parts[dots++] = reader.take();
            lastWasDot = true;
        } else {
            return -1;
        }
        seenAny = true;
    }
    if (!seenAny || dots < minimumDots || lastWasDot) return -1;
    parts[dots] = reader.take();

    out->major = parts[0];
    out->minor = parts[1];
    out->build = parts[2];
    out->revision = parts[3];
    return 0;
}

} // namespace

int parseVersion(const wchar_t* text, ProductVersion* out)
{
    return parseParts(text, out, kDots);
}

int parseProductVersion(const wchar_t* text, ProductVersion* out)
{
    return parseParts(text, out, 0);
}

uint64_t packVersion(const ProductVersion& v)
{
    return (uint64_t(v.major & kPartMask) << 48) | (uint64_t(v.minor & kPartMask) << 32) |
           (uint64_t(v.build & kPartMask) << 16) | uint64_t(v.revision & kPartMask);
}

int compareVersions(const ProductVersion& a, const ProductVersion& b)
{
    uint64_t pa = packVersion(a);
    uint64_t pb = packVersion(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}
