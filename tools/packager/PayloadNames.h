#pragma once
#include <filesystem>
#include <string>

// Windows cannot create some names that other file systems hold: a trailing
// dot or space (stripped, so the file would be found under another name),
// the device names CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 with or without
// an extension, and the characters < > : " / \ | ? * and control characters.
// Such a payload file would make the installation fail on the target, so the
// package is refused when it is built.

// Empty when Windows can hold `name` (one path component, UTF-8), else why not.
std::string windowsNameProblem(const std::string& name);

// False, with the file's path and the reason in `error`, for a name of the
// payload that Windows cannot hold.
bool checkPayloadName(const std::filesystem::path& path, std::string* error);
