#include "common/state.h"
#include "uninst/uninstaller.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int)
{
    ResetUninstallerState();
    ModuleInstance = instance;
    // Game Explorer's object is asked for as the setup program asks for it, in the apartment
    // that stays until the process ends.
    CoInitialize(NULL);
    return RunUninstaller(arguments != NULL ? arguments : "");
}
