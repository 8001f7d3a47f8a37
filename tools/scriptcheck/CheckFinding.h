#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One problem found in a setup script, at a 1-based line (0 when the
// problem concerns the whole file).
struct CheckFinding {
    int line = 0;
    bool error = true;
    std::string message; // UTF-8
    bool note = false;   // neither error nor warning: what the check left out, and why
};

using CheckFindings = std::vector<CheckFinding>;

inline void addError(CheckFindings& out, int line, std::string message)
{
    out.push_back({line, true, std::move(message)});
}

inline void addWarning(CheckFindings& out, int line, std::string message)
{
    out.push_back({line, false, std::move(message)});
}

inline void addNote(CheckFindings& out, int line, std::string message)
{
    out.push_back({line, false, std::move(message), true});
}

int countErrors(const CheckFindings& findings);
int countWarnings(const CheckFindings& findings);
// "path:line: error: message" lines, in line order.
std::string formatFindings(const char* path, const CheckFindings& findings);
// A result code as the reports show it: "0x" and eight hex digits.
std::string hexCode(uint32_t code);
