/*
 * Reads the script's optional wizard variables through the controller's string lookup into a
 * WizardOptions, and logs what an unattended install does with the licence and the launch program
 * instead of showing them.
 */
#include "app/WizardOptions.h"
#include "app/SetupController.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"

namespace {

bool flag(SetupController& controller, const char* name, bool absent)
{
    TextValue value;
    // A missing or empty variable gives the caller's default; any other value is true only when it
    // reads "true" in any letter case, so "yes" or "1" give false.
    if (!controller.lookupString(name, value) || value.empty()) return absent;
    return compareWideTextNoCase(value.wide(), L"true") == 0;
}

std::wstring text(SetupController& controller, const char* name)
{
    TextValue value;
    return controller.lookupString(name, value) ? std::wstring(value.wide()) : std::wstring();
}

} // namespace

WizardOptions readWizardOptions(SetupController& controller)
{
    WizardOptions options;
    options.folderChoice = flag(controller, "InstallDirChoice", false);
    options.licenseFile = text(controller, "LicenseFile");
    options.launchProgram = text(controller, "LaunchProgram");
    options.launchArguments = text(controller, "LaunchArguments");
    // LaunchChecked alone defaults to true when the script leaves it out.
    options.launchChecked = flag(controller, "LaunchChecked", true);
    return options;
}

void logUnattendedOptions(SetupController& controller, const wchar_t* switchName)
{
    const WizardOptions options = readWizardOptions(controller);
    if (!options.licenseFile.empty())
        logLine(L"Licence %ls accepted by %ls", options.licenseFile.c_str(), switchName);
    if (!options.launchProgram.empty())
        logLine(L"%ls is not started: %ls starts no program", options.launchProgram.c_str(), switchName);
}
