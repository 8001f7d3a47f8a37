#pragma once
#include <filesystem>
#include <string>

// Runs a release pipeline's signing command on one file: every "{}" in
// `command` becomes the file's path, quoted for the shell. The command runs
// through the shell (sh on POSIX hosts, cmd on Windows) with its output
// captured. True when it ended with 0; `output` receives what it printed.
bool runSignCommand(const std::string& command, const std::filesystem::path& file, std::string* output);

// The command with its placeholders filled in, as it will be run.
std::string signCommandFor(const std::string& command, const std::filesystem::path& file);
