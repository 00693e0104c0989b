// Starting other programs: the installed game, the follow-up program, the self-removal script.
#pragma once
#include "platform/win32.h"

// CreateProcessA with no application name, no handle inheritance, this program's environment,
// and startup information that sets only the show state. 1 with process filled in, else 0.
int StartProcess(char* commandLine, DWORD creationFlags, const char* directory, WORD show,
                 PROCESS_INFORMATION* process);

// Starts a program shown, at normal priority, in this program's current folder, and lets it go: nothing
// waits for it and a failed start is not reported.
void StartProgram(char* commandLine);
