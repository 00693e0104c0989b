// Process-wide state that several layers of the program share: one instance of each, living for
// the whole process. A value that one layer alone uses (with the layers above it) lives beside
// that layer's procedures and is reset by that layer: SetupIniPath and SetupConfig in config/,
// the update archive in archive/, the Game Explorer registration and the folders the run made in
// install/, the dialog's own values in ui/, the title, /d and the DirectX result in app/.
#pragma once
#include "platform/win32.h"

enum { kTextSize = 1024 };  // message and caption buffers; wsprintfA never writes more

// The program's module: the dialog template and the update package are its resources.
extern HINSTANCE ModuleInstance;
// The root of the drive holding the disc ("Q:\"): every source path starts there.
extern char SourceRoot[MAX_PATH];
// Caption of the dialog and of every error box; "SETUP" until the configuration is loaded.
extern char WindowCaption[kTextSize];
// The setup dialog while it is open (owner of the error boxes), else null.
extern HWND SetupWindow;
// /a: the dialog presses Next by itself; every failure of the installation clears it.
extern int AutoMode;
// The installation type chosen on the type page: an index into SetupConfig's type lists.
extern int InstallType;
// The folder the installation goes below (InstallDir is it joined with CompanyName and GameDir).
extern char DestinationBase[MAX_PATH];
// The user's local application-data folder, empty when it cannot be had.
extern char LocalAppDataPath[MAX_PATH];

// The publisher's disc check (setupcheck) takes the faults of SETUP.INI itself, to report every
// one of them at once: while FaultWatch is set, a fault goes there with the key it is about, its
// kind (ConfigFault, common/errors.h) and the text of the box the player would see, and no box is
// shown. setup.exe leaves it null.
extern void (*FaultWatch)(const char* key, int fault, const char* text);

// Puts the shared process-wide values (and the helpers' own, such as the looked-up free-space
// call) back to their start-up values. ResetProgramState (app/) calls it with every layer's
// reset.
void InitProcessState();
