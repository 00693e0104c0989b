// The update stage of the installation run: the update package carried as resource "UPDATE"/102
// (an FA2 archive) writes UPDATE.INI to the temporary folder and the files it lists into the
// installation folder. The list is read from a second copy of UPDATE.INI written into the
// installation folder under a temporary name (the one in the temporary folder is any program's
// to change), deleted once read.
#pragma once
#include "platform/win32.h"

enum { kUpdateFileSlots = 16 };  // UpdateFile00 to UpdateFile15

// The temporary folder's UPDATE.INI, as the last run of the stage wrote it.
extern char UpdateIniPath[MAX_PATH];

// Called with each update file's destination before the stage writes it; 0 stops the stage as a
// failed write would.
typedef int (*UpdateFileHook)(const char* destination);

// The files the package lists for InstallType: their paths below InstallDir, and where in each
// path the archive entry's name begins. ReadUpdateList fills them from list, an UPDATE.INI.
extern char UpdateList[kUpdateFileSlots][MAX_PATH];
extern int UpdateEntryName[kUpdateFileSlots];
extern int UpdateListCount;
void ReadUpdateList(const char* list);

// 1 when the OverwriteOnly of list (an UPDATE.INI) is on: only files already installed are
// replaced.
int ReadOverwriteOnly(const char* list);

// The stage's box for a listed file it cannot write; for a program without its package, one
// whose package cannot be read, and a package without UPDATE.INI (or no room to write it).
extern const char UpdateWriteFailureText[];
extern const char UpdateMissingText[];
extern const char UpdateUnreadableText[];
extern const char UpdateNoIniText[];

// 1 when every listed file was written (or skipped under OverwriteOnly); 0 after the stage has
// shown its failure message. The files written before a failure stay. beforeWrite (may be null)
// hears of each file before it is written: the installation notes it in its log.
int ApplyUpdatePackage(UpdateFileHook beforeWrite = NULL);

// The stage's state as at start-up.
void ResetUpdateState();
