#pragma once
#include <string>

class SetupController;

// What the script's optional SetupInfo variables ask of an interactive
// install: the folder page, the licence page, the launch box. All empty or
// false for a script without them (the single welcome page).
struct WizardOptions {
    bool folderChoice = false;    // InstallDirChoice
    std::wstring licenseFile;     // LicenseFile, expanded
    std::wstring launchProgram;   // LaunchProgram, expanded with the chosen folder
    std::wstring launchArguments; // LaunchArguments
    bool launchChecked = true;    // LaunchChecked
    bool anyPage() const { return folderChoice || !licenseFile.empty(); }
};

WizardOptions readWizardOptions(SetupController& controller);

// An unattended install takes the licence as accepted and starts nothing:
// both go to the log.
void logUnattendedOptions(SetupController& controller, const wchar_t* switchName);
