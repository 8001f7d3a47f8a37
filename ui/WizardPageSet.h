#pragma once
#include "app/LicenseText.h"
#include "app/WizardOptions.h"
#include "platform/Handles.h"
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

class DialogScaler;
class SetupController;

// The install wizard's optional pages before the run (welcome, licence,
// folder) with Back / Next / Install / Cancel between them, and the launch
// box of the result page. A script without the elements has no pages here:
// the dialog is today's single welcome page.
class WizardPageSet {
public:
    enum Page { Welcome, License, Folder };

    // Reads the script's options; false when there is nothing beyond the
    // welcome page. Call after the welcome texts are set.
    bool setUp(HWND dialog, SetupController& controller);
    bool active() const { return pages_.size() > 1; }

    // Places the buttons of a wizard with pages (after each layout) and
    // keeps the rich edit on the licence box's place.
    void placeButtons(HWND dialog, const DialogScaler& scaler, UINT dpi) const;

    // A command of a page control; true when handled.
    bool onCommand(HWND dialog, int id, int code);
    // Before the run starts: the folder chosen goes to the controller. False
    // when the run must not start (the page says why).
    bool beforeStart(HWND dialog, SetupController& controller);
    // The run starts: the page controls go.
    void hidePages(HWND dialog);

    // The result page of a successful interactive install: the launch box.
    void showLaunchBox(HWND dialog, SetupController& controller);
    // Finish: starts the program when the box is checked; logged either way.
    void launchIfChecked(HWND dialog, SetupController& controller);

private:
    void show(HWND dialog, size_t index);
    void refreshFolder(HWND dialog);
    void refreshLicense(HWND dialog);
    void setForwardButton(HWND dialog, bool enabled);
    bool lastPage() const { return current_ + 1 == pages_.size(); }
    bool loadLicense(HWND dialog);
    std::wstring folderText(HWND dialog) const;

    WizardOptions options_;
    std::vector<Page> pages_;
    size_t current_ = 0;
    bool accepted_ = false;
    bool folderUsable_ = true;
    uint64_t needed_ = 0;
    bool launchOffered_ = false;
    std::wstring requiredLabel_, availableLabel_, spaceShort_, unusable_;
    UniqueModule richEditLibrary_;
    HWND richEdit_ = nullptr; // a child of the dialog: goes with it
};
