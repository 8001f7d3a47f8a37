#pragma once
#include "platform/ProductVersion.h"
#include <cstdint>
#include <string>

// The installed product's DisplayVersion under
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<ProductCode>, read
// in the 32-bit view. 0 (a text that is not a version gives 0.0.0.0), the
// registry's error (2: no record), 0xE0600007 for a missing argument, or
// 0xE0600005 for a text of 128 characters or more or a ProductCode too long
// for the key path.
uint32_t readInstalledVersion(const wchar_t* productCode, ProductVersion* out);

// The folder an earlier installation of the product went to: the record's
// InstallLocation (32-bit view), which both a later setup and the
// uninstaller take in place of the script's InstallDir. False when the
// record or the value is missing or empty.
bool readInstallLocation(const wchar_t* productCode, std::wstring* folder);

// After a successful install: keeps the record's InstallLocation on the
// folder used, where the record exists and the value is missing or differs.
// A run into the script's own folder adds nothing to a record without the
// value, so scripts that never choose a folder leave records as before.
// 0, or the registry's error.
uint32_t rememberInstallLocation(const wchar_t* productCode, const wchar_t* folder, bool chosen);
