#pragma once

// A failure the user is told about: always in the log; in a message box only
// when someone is there to read it (not under /S or /QUIET, where a box would
// wait for a click that never comes).
void reportError(bool unattended, const wchar_t* text, const wchar_t* caption = L"Setup");

// Shows reportError's box in place of a box of its own: a run whose window is
// up shows it from there.
class ErrorPresenter {
public:
    virtual ~ErrorPresenter() = default;
    virtual void presentError(const wchar_t* text, const wchar_t* caption) = 0;
};

// Installs the presenter for the boxes to come (null: boxes of their own);
// answers the one it replaces.
ErrorPresenter* setErrorPresenter(ErrorPresenter* presenter);
