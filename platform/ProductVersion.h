#pragma once
#include <cstdint>

// Four 16-bit version parts (held in u32 fields): major, minor, build, revision.
struct ProductVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    uint32_t revision = 0;
};

// "6.2.5.6" (spaces removed, "," read as "."): 0, or -1 with all parts 0.
int parseVersion(const wchar_t* text, ProductVersion* out);
// A product's version as packagers write it: one to four parts ("2.4.1",
// "7"), the missing ones 0; otherwise read as parseVersion reads. File
// versions keep the four-part form.
int parseProductVersion(const wchar_t* text, ProductVersion* out);
// -1, 0 or 1 comparing the packed 64-bit forms.
int compareVersions(const ProductVersion& a, const ProductVersion& b);
uint64_t packVersion(const ProductVersion& v);
