#include "install/play_task.h"

#include <string.h>

#include "archive/fa_archive.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/shortcuts.h"

enum {
    kGuidTextLength = 38,    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    kPlayTaskFolders = 6,    // Microsoft\Windows\GameExplorer\{GUID}\PlayTasks\0
    kEarlierLinkSize = 4096, // an earlier link up to this size can be given back
};

// What this run's play task changed, so that a rollback can take exactly that away: the link
// (written where none stood, or over an earlier one whose bytes are kept), and the folders made
// on the way to it, outermost first.
static char PlayTaskLink[MAX_PATH];
static int PlayTaskLinkWritten;
static int EarlierLinkKept;
static BYTE EarlierLink[kEarlierLinkSize];
static DWORD EarlierLinkSize;
static char CreatedPlayTaskFolders[kPlayTaskFolders][MAX_PATH];
static int CreatedPlayTaskFolderCount;

void ResetPlayTaskState()
{
    PlayTaskLink[0] = '\0';
    PlayTaskLinkWritten = 0;
    EarlierLinkKept = 0;
    EarlierLinkSize = 0;
    CreatedPlayTaskFolderCount = 0;
}

static int FolderExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folders of folder (a path ending in a backslash) below its first base bytes that are not
// there yet: the ones CreateDirectoryChain is about to make. What lies past base is ASCII, so
// every backslash there is a separator.
static int MissingFolders(const char* folder, size_t base, char missing[kPlayTaskFolders][MAX_PATH])
{
    int count = 0;
    for (size_t i = base + 1; folder[i] != '\0'; ++i) {
        if (folder[i] != '\\') continue;
        char path[MAX_PATH];
        memcpy(path, folder, i);
        path[i] = '\0';
        if (FolderExists(path) || count >= kPlayTaskFolders) continue;
        CopyText(missing[count++], MAX_PATH, path);
    }
    return count;
}

// Makes the play task's folder with all its parents, noting those this run made.
static void CreatePlayTaskFolder(HWND dialog, const char* folder, size_t base)
{
    char missing[kPlayTaskFolders][MAX_PATH];
    int count = MissingFolders(folder, base, missing);
    CreateDirectoryChain(dialog, folder);
    CreatedPlayTaskFolderCount = 0;
    for (int i = 0; i < count; ++i)
        if (FolderExists(missing[i])) CopyText(CreatedPlayTaskFolders[CreatedPlayTaskFolderCount++], MAX_PATH, missing[i]);
}

// Keeps the bytes of the link that stands at path (that of an earlier installation of the game,
// whose registration the lookup found), so that a rollback can give them back. 1 when there is
// none or it was kept whole; 0 when it cannot be kept, and then it must not be overwritten.
static int KeepEarlierLink(const char* path)
{
    EarlierLinkKept = 0;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 1;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD size = GetFileSize(file, NULL), read = 0;
    int kept = size != INVALID_FILE_SIZE && size <= kEarlierLinkSize &&
               ReadFile(file, EarlierLink, size, &read, NULL) && read == size;
    CloseHandle(file);
    if (!kept) return 0;
    EarlierLinkSize = size;
    EarlierLinkKept = 1;
    return 1;
}

void CreatePlayTask(HWND dialog, const GUID* guid)
{
    char link[MAX_PATH], target[MAX_PATH], guidText[kGuidTextLength + 1];
    WCHAR wideGuid[kGuidTextLength + 1];
    ResetPlayTaskState();
    if (!SHGetSpecialFolderPathA(dialog, link, CSIDL_LOCAL_APPDATA, TRUE)) return;
    size_t base = strlen(link);
    if (StringFromGUID2(*guid, wideGuid, kGuidTextLength + 1) == 0) return;
    for (int i = 0; i <= kGuidTextLength; ++i) guidText[i] = static_cast<char>(wideGuid[i] & 0xFF);
    if (!AppendPath(link, "Microsoft\\Windows\\GameExplorer") || !AppendPath(link, guidText) ||
        !AppendPath(link, "PlayTasks\\0\\"))
        return;
    CreatePlayTaskFolder(dialog, link, base);
    if (!AppendPath(link, "Play.lnk") || !BuildInstallPath(target, SetupConfig.GameExe)) return;
    if (!KeepEarlierLink(link)) return;
    CopyText(PlayTaskLink, sizeof PlayTaskLink, link);
    // A failed save may still have cut or replaced an earlier link: it is given back all the same.
    PlayTaskLinkWritten = SUCCEEDED(CreateShellLink(link, "プレイ", target, NULL)) || EarlierLinkKept;
}

void RemovePlayTask()
{
    if (PlayTaskLinkWritten) {
        if (EarlierLinkKept) WriteFileWithTime(PlayTaskLink, EarlierLink, EarlierLinkSize, NULL);
        else DeleteFileA(PlayTaskLink);
    }
    // Innermost first. RemoveDirectoryA takes no folder that holds anything, so a folder into
    // which someone else put a file meanwhile stays, and so do the ones above it.
    for (int i = CreatedPlayTaskFolderCount - 1; i >= 0; --i) RemoveDirectoryA(CreatedPlayTaskFolders[i]);
    ResetPlayTaskState();
}
