#pragma once
#include <cstdint>

// Removes `programPath` once this process has ended: marks it for deletion at
// the next restart and starts a hidden, suspended, idle-priority command shell
// (the system's cmd.exe) that deletes it, while this process runs at high
// priority. `folder`, when given, is removed after it (a folder that held
// only the program). `commandLine` (optional, 520 characters) receives the
// started command.
bool startDeleteAfterExit(const wchar_t* programPath, wchar_t* commandLine = nullptr,
                          const wchar_t* folder = nullptr);
