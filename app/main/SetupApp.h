#pragma once
#include "ui/WinApp.h"

// The program's application object: start-up in InitInstance, which always
// answers FALSE so the program ends when it returns.
class SetupApp : public WinApp {
public:
    BOOL InitInstance() override;
};
