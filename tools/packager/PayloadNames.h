#pragma once
#include <filesystem>
#include <string>

// Payload file names the installer could not create (package/PackageNames.h:
// a trailing dot or space, a device name such as CON or aux.txt, the
// characters < > : " / \ | ? *, control characters) make the package refused
// when it is built, naming the file, instead of failing on the target.

// Empty when Windows can hold `name` (one path component, UTF-8), else why not.
std::string windowsNameProblem(const std::string& name);

// False, with the file's path and the reason in `error`, for a name of the
// payload that Windows cannot hold.
bool checkPayloadName(const std::filesystem::path& path, std::string* error);
