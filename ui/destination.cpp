/*
 * Works out the default folder, lets the shell's browser replace it and rebuilds the preview.
 * DefaultDestination holds only the default; a browsed or typed folder lives in the edit alone,
 * and the preview reads it from there. Setting the edit's text raises EN_CHANGE, through which the
 * dialog refreshes the preview.
 */
#include "ui/destination.h"

#include <string.h>

#include "common/paths.h"
#include "common/registry.h"
#include "common/state.h"
#include "common/text.h"
#include "config/setup_config.h"
#include "res/resource.h"

char DefaultDestination[MAX_PATH];

// Reads HKLM's ProgramFilesDir into DefaultDestination; 1 when it holds a text.
static int ReadProgramFilesDir()
{
    return ReadRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                            DefaultDestination, sizeof DefaultDestination, kTextTypeOnly);
}

void GetDefaultDestination()
{
    int read = ReadProgramFilesDir();
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    char root[4] = {'C', ':', '\\', '\0'};
    // A length of 0 means failure, and one of the buffer's size or more means it was too small;
    // both keep C:\. "D:\WINDOWS" makes the root "D:\".
    if (length >= 2 && length < sizeof windows) {
        root[0] = windows[0];
        root[1] = windows[1];
    }
    if (!read) {
        CopyText(DefaultDestination, sizeof DefaultDestination, root);
        AppendPath(DefaultDestination, "Program Files");
    }
    // The registry's folder is tested too, and a plain file of that name also falls back to the
    // root, which is not tested itself.
    DWORD attributes = GetFileAttributesA(DefaultDestination);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        CopyText(DefaultDestination, sizeof DefaultDestination, root);
}

void FreeShellIdList(LPITEMIDLIST idList)
{
    IMalloc* allocator = NULL;
    if (FAILED(SHGetMalloc(&allocator)) || allocator == NULL) return;
    allocator->Free(idList);
    allocator->Release();
}

void BrowseForDestination(HWND window)
{
    char folder[MAX_PATH];
    folder[0] = '\0';
    BROWSEINFOA browse;
    memset(&browse, 0, sizeof browse);
    browse.hwndOwner = window;
    // The shell writes the display name here; the path overwrites it below.
    browse.pszDisplayName = folder;
    browse.lpszTitle = "インストール先を指定して下さい";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    LPITEMIDLIST picked = SHBrowseForFolderA(&browse);
    if (picked == NULL) return;
    // Only a folder with a path of the file system goes into the edit, never the display name.
    if (SHGetPathFromIDListA(picked, folder)) SetDlgItemTextA(window, IDC_DESTINATION, folder);
    FreeShellIdList(picked);
}

void ShowInstallDirPreview(HWND window)
{
    // Room for the edit's 259 characters and both names of 259 with their backslashes: every
    // preview fits.
    char preview[kTextSize];
    GetDlgItemTextA(window, IDC_DESTINATION, preview, MAX_PATH);
    AppendPathIn(preview, sizeof preview, SetupConfig.CompanyName);
    AppendPathIn(preview, sizeof preview, SetupConfig.GameDir);
    // No loop arises: the dialog answers EN_CHANGE of IDC_DESTINATION only.
    SetDlgItemTextA(window, IDC_INFO2, preview);
}
