#include "app/reset.h"
#include "app/startup.h"
#include "common/state.h"
#include "ui/setup_dialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int)
{
    ResetProgramState();
    ModuleInstance = instance;
    // COM stays initialised until the process ends; the result does not matter here, since
    // every COM user initialises again around its own work.
    CoInitialize(NULL);
    SeedRandom(timeGetTime());
    return RunSetup(arguments != NULL ? arguments : "");
}
