// setupbuilder: makes a setup program from a product folder and the engine
// (see kBuilderHelp for the command line). The same program builds for
// Windows and natively for the build machine.
#include "tools/setupbuilder/BuilderCommandLine.h"

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(std::filesystem::path(argv[i]).u8string());
    std::vector<wchar_t> self(32768);
    DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    std::filesystem::path program(std::wstring(self.data(), length));
    return runBuilderCommand(parseBuilderCommand(arguments), program.parent_path());
}
#else
int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program = std::filesystem::absolute(argv[0]);
    return runBuilderCommand(parseBuilderCommand(arguments), program.parent_path());
}
#endif
