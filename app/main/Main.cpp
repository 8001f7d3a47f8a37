/*
 * Entry point: restrictLibrarySearchToSystem runs before anything else, then runApplication's
 * result becomes the exit code.
 */
#include "platform/SystemLibrary.h"
#include "ui/WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    restrictLibrarySearchToSystem();
    return runApplication(instance, showCommand);
}
