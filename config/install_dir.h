// InstallDir: the installation folder, DestinationBase, CompanyName and GameDir joined. It is
// never stored: every stage builds it afresh from the destination the run read.
#pragma once
#include <stddef.h>

// Builds the company folder, DestinationBase and CompanyName joined (InstallDir's parent), into
// path (MAX_PATH bytes); 1, or 0 when it does not fit whole or CompanyName would lead out of
// DestinationBase (PathStaysBelow).
int BuildCompanyDir(char* path);

// Builds InstallDir into path (MAX_PATH bytes), ending in two NULs. 1, or 0 when it does not
// fit whole (a cut folder would put the game somewhere else) or CompanyName or GameDir would lead
// out of the folder above it.
int BuildInstallDir(char* path);

// How many folders above InstallDir the game's names make below DestinationBase: CompanyName's
// and GameDir's but its last (0 with an empty CompanyName and a GameDir of one folder). They
// are the game's and its publisher's, which an uninstall takes when it leaves them empty.
int NamedFolderLevels();

// InstallDir joined with a path relative to it (a file of the game); 0 when it does not fit.
// Whether relative stays inside InstallDir is the caller's to check where it writes there.
int BuildInstallPath(char* path, const char* relative);

// The name of the game's per-user install record below HKEY_CURRENT_USER,
// "Software\CompanyName\GameDir", into key (size bytes): written by the installation, read
// back at start-up to find an installed game. 1, or 0 when it does not fit.
int BuildInstallRecordKey(char* key, size_t size);
