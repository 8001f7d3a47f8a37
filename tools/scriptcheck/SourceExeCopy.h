#pragma once
#include "tools/scriptcheck/CheckFinding.h"

#include <cstdint>
#include <string>

class ScriptElement;

// Packages above this size make a copy of the whole setup a poor uninstaller.
constexpr uint64_t kSourceExeCopyLimit = 4u << 20;

// Warns when a File action copies the running setup ($(srcexe)) into the
// product while the product folder's package is larger than
// kSourceExeCopyLimit: every installed copy then carries the whole payload,
// and every uninstall copies and unpacks it again. The warning names what to
// write instead (the slim uninstaller the setup builder makes).
void checkSourceExeCopy(const std::string& kind, ScriptElement* element, const std::wstring& productFolder,
                        int line, CheckFindings& out);

// Bytes of all files below the product folder's PackageFiles.
uint64_t packageFilesSize(const std::wstring& productFolder);
