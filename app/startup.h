// Start-up: the command line, finding the disc, and the checks that decide whether to install.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

// The only title this program accepts: a disc's SETUP.INI must carry it as GameTitle.
extern char BuiltinTitle[32];

// Start-up's values as at start: the built-in title, no /d.
void ResetStartupState();

// The whole run from the parsed argument text to the process exit code (1 or 0).
int RunSetup(const char* arguments);

// Reads /a and /d; 1 when the text is valid, 0 after its error box.
int ParseCommandLine(const char* arguments);

// Scans A: to Z: for the CD-ROM drive whose SETUP.INI carries BuiltinTitle; asks for the disc
// and scans again while the user answers OK. 1 with SourceRoot and SetupIniPath set, 0 on Cancel.
int FindSetupMedium();
// The text of its prompt, into text (size bytes): insert the disc of BuiltinTitle.
void FormatMediumPrompt(char* text, size_t size);

// Starts the game recorded as installed for this user. 1 when the record was found and a start
// attempted, 0 when there is no record or its game program is not there (a stale record).
int LaunchInstalledGame();
