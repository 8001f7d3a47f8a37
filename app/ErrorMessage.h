#pragma once

// A failure the user is told about: always in the log; in a message box only
// when someone is there to read it (not under /S or /QUIET, where a box would
// wait for a click that never comes).
void reportError(bool unattended, const wchar_t* text, const wchar_t* caption = L"Setup");
