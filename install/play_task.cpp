#include "install/play_task.h"

#include <string.h>

#include "common/files.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/install_log.h"
#include "install/play_task_folder.h"
#include "install/shortcuts.h"

// Notes in the log the folders of folder (a path ending in a backslash) below its first base
// bytes that are not there yet, outermost first: the ones CreateDirectoryChain is about to make.
// What lies past base is ASCII, so every backslash there is a separator. 0 when the log cannot
// take one: then none is made.
static int LogMissingFolders(const char* folder, size_t base)
{
    for (size_t i = base + 1; folder[i] != '\0'; ++i) {
        if (folder[i] != '\\') continue;
        char path[MAX_PATH];
        memcpy(path, folder, i);
        path[i] = '\0';
        if (!FolderExists(path) && !LogPlayTaskFolderMade(path)) return 0;
    }
    return 1;
}

// Notes the link at path in the log before it is written, with the bytes of one that stands
// there (that of an earlier installation of the game, whose registration the lookup found), so
// that a rollback can give them back. 0 when they cannot be kept: then it must not be
// overwritten.
static int LogEarlierLink(const char* path)
{
    static BYTE earlier[kLogSavedLinkSize];
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return LogPlayTaskLink(path, 0, NULL, 0);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD size = GetFileSize(file, NULL), read = 0;
    int kept = size != INVALID_FILE_SIZE && size <= kLogSavedLinkSize &&
               ReadFile(file, earlier, size, &read, NULL) && read == size;
    CloseHandle(file);
    return kept && LogPlayTaskLink(path, 1, earlier, size);
}

void CreatePlayTask(HWND dialog, const GUID* guid)
{
    char link[MAX_PATH], target[MAX_PATH], localAppData[MAX_PATH];
    if (!SHGetSpecialFolderPathA(dialog, localAppData, CSIDL_LOCAL_APPDATA, TRUE) ||
        !SetLogFolder(kLogLocalAppData, localAppData, localAppData))
        return;
    if (!BuildPlayTaskFolder(link, localAppData, guid) || !AppendPath(link, "PlayTasks\\0\\")) return;
    if (!LogMissingFolders(link, strlen(localAppData))) return;
    CreateDirectoryChain(dialog, link);
    if (!AppendPath(link, "Play.lnk") || !BuildInstallPath(target, SetupConfig.GameExe)) return;
    // A failed save may still have cut or replaced an earlier link: the log gives it back all the
    // same.
    if (LogEarlierLink(link)) CreateShellLink(link, "プレイ", target, NULL);
}
