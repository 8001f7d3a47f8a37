/*
 * Counts, formats and renders the findings that the checks collect. Notes count neither as errors
 * nor as warnings, and formatFindings is the only step that puts findings in order.
 */
#include "tools/scriptcheck/CheckFinding.h"

#include "platform/TextFunctions.h"

#include <algorithm>

int countErrors(const CheckFindings& findings)
{
    return static_cast<int>(
        std::count_if(findings.begin(), findings.end(), [](const CheckFinding& f) { return f.error; }));
}

int countWarnings(const CheckFindings& findings)
{
    // A note has error false, so it must be excluded here explicitly, or it would count as a
    // warning.
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const CheckFinding& f) { return !f.error && !f.note; }));
}

std::string formatFindings(const char* path, const CheckFindings& findings)
{
    CheckFindings sorted = findings;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
    std::string text;
    for (const CheckFinding& finding : sorted) {
        // A null path gives lines that start with ":".
        text += path ? path : "";
        text += ":" + std::to_string(finding.line) + ": ";
        text += finding.error ? "error: " : finding.note ? "note: " : "warning: ";
        text += finding.message;
        text += "\n";
    }
    return text;
}

std::string hexCode(uint32_t code)
{
    char text[16];
    // Example: 5 gives "0x00000005"; its ten characters and the terminator fit the 16-byte buffer.
    formatText(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}
