#pragma once
#include "platform/ProductVersion.h"
#include "platform/RefCounted.h"
#include "platform/TextValue.h"
#include <cstdint>

enum SetupMode : int32_t {
    ModeUndecided = -1,
    Install = 0,
    Repair = 1,
    Upgrade = 2,
    UninstallLauncher = 3,
    Uninstall = 4,
};

// The run's facts, handed to every action's describe and execute.
class InstallContext : public RefCounted {
public:
    int32_t mode = 0;
    int32_t silent = 0;
    TextValue productCode;
    TextValue productName;
    TextValue publisher;
    ProductVersion version;
    TextValue installDir;
    TextValue workspace; // ends with a backslash
};
