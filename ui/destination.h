// The destination page's folder: its default, the folder browser behind 参照, and the preview of
// the installation folder below it.
#pragma once
#include "platform/win32.h"

// The default destination, as GetDefaultDestination found it.
extern char DefaultDestination[MAX_PATH];

// DefaultDestination: the Program Files folder the registry names, else "Program Files" in the
// root of the Windows drive; the drive root when that folder does not exist.
void GetDefaultDestination();

// The 参照 button (the dialog takes it on the destination page only): the shell's folder browser;
// a folder picked becomes the edit's text. Cancelling it changes nothing.
void BrowseForDestination(HWND window);

// Frees an id list of the shell through the shell's allocator; nothing when there is none.
void FreeShellIdList(LPITEMIDLIST idList);

// The Info2 line below the edit: the edit's folder with CompanyName and GameDir, as the
// installation will make it.
void ShowInstallDirPreview(HWND window);
