#pragma once
#include <cstddef>
#include <string>

// A text file's bytes as wide text, for files people write in an editor (a
// licence): UTF-16 with its byte-order mark in either order, UTF-8 with or
// without one, and otherwise the system's ANSI code page. Zero bytes (zero
// units) are left out.
enum class TextFileEncoding { Utf16LittleEndian, Utf16BigEndian, Utf8, Ansi };

// False for a text that cannot be read as any of these: UTF-16 of an odd
// length, or a UTF-8 mark before bytes that are no UTF-8.
bool decodeTextFile(const unsigned char* bytes, size_t length, std::wstring* text, TextFileEncoding* encoding);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const unsigned char* bytes, size_t length);
