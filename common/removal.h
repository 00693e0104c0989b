// Removing a file or an empty folder that lies below a folder the caller trusts, never through a
// link. The rollback, the cleanup after an interruption and the uninstaller remove with these:
// a link (a reparse point: a junction, a symbolic link) planted below the trusted folder, on the
// way or in the place of what was made, is neither entered nor removed, and neither is anything
// else than what the caller asks for (a folder where a file was made). What stays for such a
// reason is no failure: the folder that holds it stays as well, for the caller to name.
#pragma once
#include "platform/win32.h"

// Removes the file at path, read-only or not. path is root, or below it: root's own components
// are the caller's (the player chose them, and they may be links); every component after root is
// looked at. 1 when the file is gone (or was not there), or stays for a reason that is no failure
// (a link, a folder); 0 when it is there still for another one.
int RemoveFileBelow(const char* root, const char* path);

// Removes the folder at path when it is empty, as RemoveFileBelow removes a file; a folder that
// holds something stays (1).
int RemoveFolderBelow(const char* root, const char* path);

// 1 when a component of path after root is a reparse point (root itself is the caller's).
int LinkOnTheWay(const char* root, const char* path);

// The calls that decide from a handle are Windows Vista's and are looked up once; the cache is
// forgotten with the process state.
void ForgetRemovalEntries();
