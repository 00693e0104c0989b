#include "config/install_dir.h"

#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/setup_config.h"

// A CompanyName or GameDir that would lead out of the folder below it ("..", a drive, a share)
// names no folder of this installation: the destination check refuses it while the page is open,
// and nothing that builds on InstallDir (the copy, the records, the cleanup) ever reaches it.
int BuildCompanyDir(char* path)
{
    if (PathStaysBelow(SetupConfig.CompanyName) && CopyText(path, MAX_PATH, DestinationBase) &&
        AppendPath(path, SetupConfig.CompanyName))
        return 1;
    path[0] = '\0';
    return 0;
}

int BuildInstallDir(char* path)
{
    if (BuildCompanyDir(path) && PathStaysBelow(SetupConfig.GameDir) && AppendPath(path, SetupConfig.GameDir)) return 1;
    path[0] = '\0';
    return 0;
}

int BuildInstallRecordKey(char* key, size_t size)
{
    return FormatText(key, size, "Software\\%s\\%s", SetupConfig.CompanyName, SetupConfig.GameDir);
}

int BuildInstallPath(char* path, const char* relative)
{
    if (BuildInstallDir(path) && AppendPath(path, relative)) return 1;
    path[0] = '\0';
    return 0;
}

// The folders a relative path names: its components that are not empty ('\\' and '/' both
// separate; a trail byte 0x5C separates nothing).
static int Folders(const char* path)
{
    int folders = 0, inName = 0;
    for (const char* p = path; *p != '\0'; p = CharNextA(p)) {
        int separator = *p == '\\' || *p == '/';
        if (!separator && !inName) ++folders;
        inName = !separator;
    }
    return folders;
}

int NamedFolderLevels()
{
    int game = Folders(SetupConfig.GameDir);
    return Folders(SetupConfig.CompanyName) + (game > 0 ? game - 1 : 0);
}
