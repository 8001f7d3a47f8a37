#pragma once
#include <string>

// What "/?" offers: /REPAIR and /UPGRADE only where the script has their lists.
struct UsageModes {
    bool repair = false;
    bool upgrade = false;
};

// The modes of this program, from the list names the builder records beside
// the package; none of the optional ones when there is no record.
UsageModes usageModesOfThisProgram();

// The text of "/?" and "/HELP": the switches and the exit codes, one switch
// per entry with its meaning indented below it (no tab stops to line up).
std::wstring usageText(const UsageModes& modes);
