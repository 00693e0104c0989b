// Starting other programs: the installed game, the follow-up program, the self-removal script.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

// CreateProcessA with no application name, no handle inheritance, this program's environment,
// and startup information that sets only the show state. 1 with process filled in, else 0.
int StartProcess(char* commandLine, DWORD creationFlags, const char* directory, WORD show,
                 PROCESS_INFORMATION* process);

// Appends text to the command line in dst (capacity bytes) as one argument in double quotes, as
// the standard command-line rules read it back: backslashes right before the closing quote are
// doubled, so that "...\DOCS\" does not read as an escaped quote. 1, or 0 with dst unchanged
// when it does not fit. (A path holds no double quote of its own.)
int AppendQuotedArgument(char* dst, size_t capacity, const char* text);

// Starts a program shown, at normal priority, in this program's current folder, and lets it go:
// nothing waits for it. 1, or 0 when it could not be started.
int StartProgram(char* commandLine);
