// SetupConfig: everything SETUP.INI says about the game, read once by LoadSetupConfig.
#pragma once
#include "platform/win32.h"

enum {
    kSlotSize = 260,        // one text or list item
    kSetupBmpSlots = 20,
    kInstallTypes = 3,
    kInstallFileSlots = 40,
    kShortcutSlots = 10,
    kDiscCount = 10,
    kUninstallFileSlots = 20,
    kListTextSize = 1024,   // a list key is read into this much text
};

struct SetupConfigRecord {
    char CompanyName[kSlotSize];
    char GameTitle[kSlotSize];
    char GameDir[kSlotSize];
    char GameExe[kSlotSize];
    char UninstExe[kSlotSize];
    char SetupBmp[kSetupBmpSlots][kSlotSize];
    int SetupBmpLast;
    int InstallSelects;
    char InstallTitle[kInstallTypes][kSlotSize];
    char InstallFiles[kInstallTypes][kInstallFileSlots][kSlotSize];
    int InstallFileDisc[kInstallTypes][kInstallFileSlots];
    int InstallMultiDisc[kInstallTypes];
    int Shortcuts;
    char Shortcut[kShortcutSlots][3][kSlotSize];  // target, name, icon
    char GameClass[kSlotSize];
    int DefaultSelect;
    unsigned long long InstallSize[kInstallTypes];
    char DiskCheckFile[kDiscCount][kSlotSize];
    char ExecApp[2][kSlotSize];                   // program, argument inside the game folder
    DWORD DirectXSetupFlags;
    char InstallDXMessage[1024];
    char SelectSetupMessage[1024];
    char AdditionalUninstallFiles[kUninstallFileSlots][kSlotSize];
    int AdditionalUninstallFileCount;
};

extern SetupConfigRecord SetupConfig;

// Reads SETUP.INI (SetupIniPath) into SetupConfig. 1 when complete; 0 after a ShowConfigError box.
int LoadSetupConfig();

// The configuration and the readers' switches as at start-up: nothing read yet, missing keys
// reported.
void ResetConfigState();
