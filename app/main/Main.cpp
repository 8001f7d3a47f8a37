#include "ui/WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    restrictDllSearchToSystem();
    return runApplication(instance, showCommand);
}
