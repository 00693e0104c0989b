// Everything after the dialog, and the common exit through which every run ends.
#pragma once
#include "platform/win32.h"

// Releases the dialog bitmap, starts self-removal when /d was given, asks for a restart when the
// DirectX setup wanted one (exit code 1 only), and returns exitCode.
int CommonExit(int exitCode);

// Writes DELSUP.BAT into the Windows folder and starts it hidden; it deletes the running program
// once it has ended, then DELSUP.PIF and itself. Reports nothing.
void StartSelfRemoval(HINSTANCE module);
