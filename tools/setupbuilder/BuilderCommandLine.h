#pragma once
#include "tools/setupbuilder/SetupBuilder.h"

#include <string>
#include <vector>

// The builder's command line:
//   setupbuilder [options] <product folder> -o <setup.exe>
//   setupbuilder [--codepage N] <product folder> <engine setup.exe> <output.exe>   (the older form)
// Arguments are UTF-8 on every host.
struct BuilderCommand {
    enum Action { Build, Help, Version, Usage } action = Build;
    bool archive = false; // the product folder names a ready archive
    bool engineGiven = false;
    SetupBuildRequest request;
    std::string problem; // for Usage: what is wrong
};

BuilderCommand parseBuilderCommand(const std::vector<std::string>& arguments);

extern const char kBuilderHelp[];
extern const char kBuilderVersion[];

namespace builderexit {
constexpr int Ok = 0;
constexpr int Usage = 1;
constexpr int Failed = 2;
} // namespace builderexit

// Runs a parsed command: the engine defaults to setup.exe in `builderFolder`.
// Prints to stdout/stderr and returns the exit code.
int runBuilderCommand(BuilderCommand command, const std::filesystem::path& builderFolder);
