#pragma once
#include <cstdint>

// Removes `programPath` once this process has ended: marks it for deletion at
// the next restart and starts a hidden, suspended, idle-priority command shell
// (COMSPEC) that deletes it, while this process runs at high priority.
// `commandLine` (optional, 520 characters) receives the started command.
bool startDeleteAfterExit(const wchar_t* programPath, wchar_t* commandLine = nullptr);
