// Start-menu shortcuts: the game's folder in the user's Programs folder, opened in Explorer,
// with a shell link (.lnk) or Internet shortcut (.url) for each Shortcut entry of SETUP.INI.
#pragma once
#include "platform/win32.h"

// The user's Start-menu Programs folder, as the shell records it for this user.
extern char ProgramsFolder[MAX_PATH];
// ProgramsFolder joined with GameDir (one level: CompanyName takes no part).
extern char StartMenuFolder[MAX_PATH];

// The Start-menu stage of the installation: 0 when the Programs folder cannot be had (nothing
// else done), otherwise 1, whatever became of the folder and the single shortcuts. The folder,
// when this run made it, and every shortcut it saved go into the installation log.
int CreateStartMenuEntries();

// Fills ProgramsFolder from the registry: 1, or 0 when it cannot be read whole.
int GetProgramsFolder();

// The game's Start-menu folder, ProgramsFolder (filled first) joined with GameDir, into folder
// (MAX_PATH bytes): the one the installation makes and the uninstaller takes away. 0 when the
// Programs folder cannot be had, the folder does not fit whole, or GameDir would lead out of
// the Programs folder ("..", a drive, a share).
int BuildStartMenuFolder(char* folder);

// Starts Explorer on folder and lets it go: 1, or 0 when it could not be started.
int OpenFolderWindow(const char* folder);

// Writes an Internet shortcut file (.url) holding url.
HRESULT CreateInternetShortcut(const char* linkPath, const char* url);

// Writes a shell link file (.lnk) to target with this description and, unless iconOrNull is
// null, that icon file (index 0).
HRESULT CreateShellLink(const char* linkPath, const char* description, const char* target,
                        const char* iconOrNull);

// The target a shell link file (.lnk) names, into target (MAX_PATH bytes); 0 with target empty
// when it cannot be read or names none.
int ShellLinkTarget(const char* linkPath, char* target);

// The stage's state as at start-up.
void ResetShortcutState();
