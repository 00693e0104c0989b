#include "common/state.h"

#include "common/disk_space.h"
#include "common/removal.h"
#include "common/text.h"

HINSTANCE ModuleInstance;
char SourceRoot[MAX_PATH];
char WindowCaption[kTextSize];
HWND SetupWindow;
int AutoMode;
int InstallType;
char DestinationBase[MAX_PATH];
char LocalAppDataPath[MAX_PATH];
void (*FaultWatch)(const char* key, int fault, const char* text);

void InitProcessState()
{
    ModuleInstance = NULL;
    SourceRoot[0] = '\0';
    CopyText(WindowCaption, sizeof WindowCaption, "SETUP");
    SetupWindow = NULL;
    AutoMode = 0;
    InstallType = 0;
    DestinationBase[0] = '\0';
    LocalAppDataPath[0] = '\0';
    ForgetDiskFreeSpaceEntry();
    ForgetRemovalEntries();
    FaultWatch = NULL;
}
