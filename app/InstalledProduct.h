#pragma once
#include "platform/ProductVersion.h"
#include <cstdint>

// The installed product's DisplayVersion under
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<ProductCode>, read
// in the 32-bit view. 0 (a text that is not a version gives 0.0.0.0), the
// registry's error (2: no record), 0xE0600007 for a missing argument, or
// 0xE0600005 for a text of 128 characters or more or a ProductCode too long
// for the key path.
uint32_t readInstalledVersion(const wchar_t* productCode, ProductVersion* out);
