#pragma once
#include <cstdint>
#include <string>

// The licence file of the wizard's licence page, read into what the page
// shows: plain text for a read-only edit box, or the RTF stream a rich edit
// control takes.
struct LicenseText {
    bool rtf = false;
    std::wstring text;    // plain text, lines ending in CR LF
    std::string rtfBytes; // the file as it stands, when rtf
};

// A ".rtf" file must begin with "{\rtf"; any other file is text as
// decodeTextFile reads it (platform/TextFileDecoding.h). 0, the file's
// Win32 error, or ERROR_INVALID_DATA (a file that is neither, or larger
// than 8 MB).
uint32_t loadLicenseText(const wchar_t* path, LicenseText* out);
// The same for bytes already read; `rtf` says what the name promised.
uint32_t decodeLicenseText(const unsigned char* bytes, size_t length, bool rtf, LicenseText* out);
