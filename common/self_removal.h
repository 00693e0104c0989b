// Removing a program's own file once it has ended: the setup program's self-removal (/d), and the
// uninstaller's, which takes the folders it leaves empty with it.
#pragma once
#include "platform/win32.h"

// Writes the script scriptName into the Windows folder (replacing a file of that name) and starts
// it without a window or console anyone sees, to run once this program has ended, whether or not
// what started this program (a terminal) is still there: it deletes program until it is gone
// (trying for some three minutes), then each of files, then removes each of folders in the order
// given when it is left empty (rd takes no folder that holds anything), and last itself. Reports
// nothing; 1 when the script was started, else 0.
int StartRemovalScript(const char* program, const char* scriptName, const char* const* files, int fileCount,
                       const char* const* folders, int folderCount);

// The same with a script of this run's own, for a program of which several may run at once:
// named scriptName (DELUNI.BAT) or, where a file of that name stands (another run's script),
// with a number after its base name (DELUNI2.BAT ... DELUNI99.BAT), the first free one.
int StartOwnRemovalScript(const char* program, const char* scriptName, const char* const* files, int fileCount,
                          const char* const* folders, int folderCount);

// The Windows folder, where the scripts go, with name appended into path (MAX_PATH bytes); 0
// when it cannot be had whole.
int WindowsFilePath(char* path, const char* name);

// The full path of the running program into path (MAX_PATH bytes); 0 when it cannot be had
// whole. A cut name would make the script delete some other file.
int ProgramPath(HINSTANCE module, char* path);
