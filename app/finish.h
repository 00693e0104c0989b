// Everything after the dialog, and the common exit through which every run ends.
#pragma once
#include "platform/win32.h"

// /d: the program deletes itself once it has ended (the command line sets it).
extern int SelfRemoval;
// Result of the DirectX setup, 0 until it ran; 1 asks for the restart question at exit.
extern int DirectXResult;

// The end's values as at start-up: no DirectX result.
void ResetFinishState();

// The end of a run whose dialog did not finish (Cancel, a dialog that could not start, an
// installation rolled back): "インストールが中断されました", the files and folders the
// installation log holds of the installation folder taken back, the common exit with 0.
int RunAbortCleanup();

// The end of a finished installation: the DirectX setup when the user ticked it, the follow-up
// program, the common exit with 1.
int RunFinishingActions();

// DirectXSetupA of dsetup.dll with these arguments; -11 when the library or its entry point
// cannot be found.
int RunDirectXSetup(HWND window, char* rootPath, DWORD flags);

// Releases the dialog bitmap, starts self-removal when /d was given, asks for a restart when the
// DirectX setup wanted one (exit code 1 only), and returns exitCode.
int CommonExit(int exitCode);

// Writes DELSUP.BAT into the Windows folder and starts it hidden; it deletes the running program
// once it has ended (trying for about three minutes), then DELSUP.PIF and itself. Reports nothing.
void StartSelfRemoval(HINSTANCE module);
