#include "common/state.h"

#include <string.h>

#include "builtin_title.h"
#include "common/disk_space.h"
#include "common/errors.h"
#include "common/text.h"

static_assert(sizeof(BUILTIN_TITLE_TEXT) <= 32, "the built-in title holds at most 31 bytes");

HINSTANCE ModuleInstance;
char BuiltinTitle[32];
char SourceRoot[MAX_PATH];
char SetupIniPath[MAX_PATH];
char WindowCaption[kTextSize];
int AutoMode;
int SelfRemoval;

HWND SetupWindow;
HBITMAP SetupBitmap;
int WizardPage;
int BusyFlag;
int InstallType;
int DirectXChosen;
char DestinationBase[MAX_PATH];
char DefaultDestination[MAX_PATH];
char LocalAppDataPath[MAX_PATH];

int InstallDirCreated;
int CompanyDirCreated;

int GameExplorerAvailable;
GUID GameInstanceGuid;
int DirectXResult;

static unsigned RandomState;

void SeedRandom(unsigned seed) { RandomState = seed; }

int NextRandom()
{
    RandomState = RandomState * 214013u + 2531011u;
    return static_cast<int>((RandomState >> 16) & 0x7FFF);
}

void InitProcessState()
{
    ModuleInstance = NULL;
    memset(BuiltinTitle, 0, sizeof BuiltinTitle);
    CopyText(BuiltinTitle, sizeof BuiltinTitle, BUILTIN_TITLE_TEXT);
    SourceRoot[0] = '\0';
    SetupIniPath[0] = '\0';
    CopyText(WindowCaption, sizeof WindowCaption, "SETUP");
    AutoMode = 0;
    SelfRemoval = 0;

    SetupWindow = NULL;
    SetupBitmap = NULL;
    WizardPage = 0;
    BusyFlag = 0;
    InstallType = 0;
    DirectXChosen = 0;
    DestinationBase[0] = '\0';
    DefaultDestination[0] = '\0';
    LocalAppDataPath[0] = '\0';

    InstallDirCreated = 0;
    CompanyDirCreated = 0;

    GameExplorerAvailable = 0;
    memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
    DirectXResult = 0;
    RandomState = 0;
    ForgetDiskFreeSpaceEntry();
    FaultWatch = NULL;
}
