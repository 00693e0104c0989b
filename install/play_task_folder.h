// Where Game Explorer keeps a registration's play task: below the local application data, in
// Microsoft\Windows\GameExplorer\{GUID}\PlayTasks\0\Play.lnk. The installation makes it, its log
// names it, the uninstaller removes it.
#pragma once
#include "platform/win32.h"

// Game Explorer's folder of play tasks below the local application data, one folder for each
// registration below it.
extern const char GameExplorerFolder[];
// The play task's link below its registration's folder.
extern const char PlayTaskLink[];

// The folder of the registration guid's play task: base (the local application data) joined with
// GameExplorerFolder and the braced GUID. 0 when it does not fit.
int BuildPlayTaskFolder(char* folder, const char* base, const GUID* guid);
