// Process-wide state of the setup program: one instance of each, living for the whole process.
// Subsystems keep their own state beside their procedures (SetupConfig, SilentMissingKeys, the
// update archive) and reset it themselves; this is what several of them share.
#pragma once
#include "platform/win32.h"

enum { kTextSize = 1024 };  // message and caption buffers; wsprintfA never writes more

extern HINSTANCE ModuleInstance;
extern char BuiltinTitle[32];
extern char SourceRoot[MAX_PATH];
extern char SetupIniPath[MAX_PATH];
extern char WindowCaption[kTextSize];
extern int AutoMode;
extern int SelfRemoval;

extern HWND SetupWindow;
extern HBITMAP SetupBitmap;
// The page on screen. Next runs the action of the page after it; Back takes 2 off first and so
// runs the action of the page before it.
extern int WizardPage;
enum WizardPageNumber { kWelcomePage = 0, kTypePage = 1, kDestinationPage = 2, kInstallPage = 3 };
extern int BusyFlag;
extern int InstallType;
extern int DirectXChosen;
extern char DestinationBase[MAX_PATH];
extern char DefaultDestination[MAX_PATH];
extern char LocalAppDataPath[MAX_PATH];

// 1 when this run created InstallDir (it did not exist when the copying began): only then may
// the cleanup after an interrupted installation delete it.
extern int InstallDirCreated;
// 1 when this run created the company folder (DestinationBase\CompanyName) on the way to
// InstallDir: the cleanup may then remove it too, if it is left empty.
extern int CompanyDirCreated;

extern int GameExplorerAvailable;
extern GUID GameInstanceGuid;

// Result of the DirectX setup; 1 asks for the restart question at exit.
extern int DirectXResult;

// Puts the shared process-wide values (and the helpers' own, such as the looked-up free-space
// call) back to their start-up values. ResetProgramState (app/) calls it with every layer's
// reset.
void InitProcessState();

// The pseudo-random generator that picks the dialog bitmap: a linear congruential generator whose
// numbers run from 0 to 32767.
void SeedRandom(unsigned seed);
int NextRandom();
