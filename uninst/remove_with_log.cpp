// Removing the installation with its log: what the game made beside it (AdditionalUninstallFiles),
// then what the log lists, newest first, each only below the folder the installation's records
// name for it and never through a link; the game's Start-menu folder when left empty; the
// records. This program's file, the log and the folders left empty go once it has ended, by a
// script.
#include "uninst/uninstaller.h"

#include <string.h>

#include "common/files.h"
#include "common/paths.h"
#include "common/removal.h"
#include "common/self_removal.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "install/shortcuts.h"
#include "uninst/uninstall_parts.h"

enum { kScriptFolders = 64 };  // more folders than a path of MAX_PATH bytes has

// The folders the removal script takes once this program's file is gone, those left empty.
static char ScriptFolders[kScriptFolders][MAX_PATH];
static int ScriptFolderCount;

// ---- the files the game makes

// Whether path is this program's file or its log: never removed by a pattern or a name of the
// list, they go last, by the script.
static int UninstallersOwn(const char* path)
{
    return lstrcmpiA(path, UninstallerPath) == 0 || lstrcmpiA(path, UninstallLog) == 0;
}

// The files a pattern in its last component matches in its folder (neither folders nor links).
static int RemoveMatches(const char* pattern)
{
    char folder[MAX_PATH], path[MAX_PATH];
    if (!CopyText(folder, sizeof folder, pattern) || !CutLastPathComponent(folder)) return 1;
    if (LinkOnTheWay(InstallRoot, folder)) return 1;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 1;
        NoteUndoFailure(pattern);
        return 0;
    }
    int removed = 1;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (!JoinPath(path, folder, found.cFileName)) removed = 0;
        else if (!UninstallersOwn(path) && !TakeBackFile(InstallRoot, path)) removed = 0;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return removed;
}

static int HasWildcard(const char* text) { return strchr(text, '*') != NULL || strchr(text, '?') != NULL; }

// A name of the list as a path below the installation folder, '/' read as '\' (it is never a
// trail byte). 0 for one that leads out of it, or holds a wildcard before its last component:
// the list takes a pattern in the file's name alone.
static int ListedPath(char* path, const char* listed)
{
    char relative[MAX_PATH];
    if (listed[0] == '\0' || !PathStaysBelow(listed) || !CopyText(relative, sizeof relative, listed)) return 0;
    for (char* p = relative; *p != '\0'; ++p)
        if (*p == '/') *p = '\\';
    const char* last = LastPathComponent(relative);
    for (const char* p = relative; p < last; ++p)
        if (*p == '*' || *p == '?') return 0;
    return JoinPath(path, InstallFolder, relative);
}

static int Depth(const char* path)
{
    int depth = 1;
    for (const char* p = path; *p != '\0'; p = CharNextA(p))
        if (*p == '\\') ++depth;
    return depth;
}

// AdditionalUninstallFiles, which the game makes as it runs: files (a * or ? in the last
// component matches the files of that folder), then folders, the deepest first, when left
// empty.
static int RemoveAdditionalFiles()
{
    int failures = 0, folderCount = 0;
    static char folders[kUninstallFileSlots][MAX_PATH];
    char path[MAX_PATH];
    for (int i = 0; i < SetupConfig.AdditionalUninstallFileCount && i < kUninstallFileSlots; ++i) {
        if (!ListedPath(path, SetupConfig.AdditionalUninstallFiles[i]) || UninstallersOwn(path)) continue;
        if (HasWildcard(LastPathComponent(path))) failures += !RemoveMatches(path);
        else if (FolderExists(path)) CopyText(folders[folderCount++], MAX_PATH, path);
        else failures += !TakeBackFile(InstallRoot, path);
    }
    // The deepest folder first: a folder holding another of the list is left empty by it.
    while (folderCount > 0) {
        int deepest = 0;
        for (int j = 1; j < folderCount; ++j)
            if (Depth(folders[j]) > Depth(folders[deepest])) deepest = j;
        failures += !TakeBackFolder(InstallRoot, folders[deepest]);
        CopyText(folders[deepest], MAX_PATH, folders[--folderCount]);
    }
    return failures;
}

// ---- the folders the script takes

static void AddScriptFolder(const char* path)
{
    if (ScriptFolderCount < kScriptFolders) CopyText(ScriptFolders[ScriptFolderCount++], MAX_PATH, path);
}

// A folder of the installation by its path below it ("" the installation folder itself).
static int InstallFolderPath(char* path, const char* relative)
{
    if (relative[0] == '\0') return CopyText(path, MAX_PATH, InstallFolder);
    return JoinPath(path, InstallFolder, relative);
}

// Cuts a path below the installation folder to its folder's ("A\B" to "A", "A" to "").
static void CutToFolder(char* relative)
{
    char* last = const_cast<char*>(LastPathComponent(relative));
    if (last == relative) relative[0] = '\0';
    else last[-1] = '\0';
}

// The uninstaller's own folder and those above it up to the installation folder that the log
// says the installation made, innermost first; then, when the installation folder itself was
// made, those above it that the game's names make (the company's), and those of the destination
// that the uninstall entry says installations into this folder made. Without the entry, only the
// folder that holds the installation folder, when the names make that one folder.
static void CollectScriptFolders()
{
    char relative[MAX_PATH], path[MAX_PATH];
    ScriptFolderCount = 0;
    CopyText(relative, sizeof relative, SetupConfig.UninstExe);
    do {
        CutToFolder(relative);
        if (LogMadeFolder(relative) && InstallFolderPath(path, relative)) AddScriptFolder(path);
    } while (relative[0] != '\0');
    if (!LogMadeFolder("")) return;  // a folder that stood before: those above it did too
    int levels = Anchored ? NamedFolderLevels() + DestinationFolders : NamedFolderLevels() == 1 ? 1 : 0;
    CopyText(path, sizeof path, InstallFolder);
    for (int level = 1; level <= levels && CutLastPathComponent(path); ++level) AddScriptFolder(path);
}

// ---- the log's folders

// A play-task link of another registration (one the lookup found for the title) is this
// installation's own when it starts the game this installation put in its folder: the
// installation wrote it over, and it would lead nowhere once the game is gone.
static int StartsInstalledGame(const char* link)
{
    char target[MAX_PATH], game[MAX_PATH];
    return ShellLinkTarget(link, target) && JoinPath(game, InstallFolder, SetupConfig.GameExe) &&
           lstrcmpiA(target, game) == 0;
}

// Names the folders of the log's entries, each with the folder links are looked for below. Those
// outside the installation folder only with the records' word for them: without it the
// Start-menu folder and the play tasks are another installation's, or none.
static int NameLogFolders()
{
    char folder[MAX_PATH];
    SetLogFolder(kLogInstallDir, InstallFolder, InstallRoot);
    if (!Anchored) return 1;
    TrustRegistrations(Registrations, RegistrationCount, StartsInstalledGame);
    if (SHGetSpecialFolderPathA(NULL, folder, CSIDL_LOCAL_APPDATA, FALSE)) SetLogFolder(kLogLocalAppData, folder, folder);
    if (!BuildStartMenuFolder(folder)) {
        NoteUndoFailure("スタートメニュー");
        return 0;
    }
    SetLogFolder(kLogStartMenu, folder, ProgramsFolder);
    return 1;
}

// ---- what is left

// Whether folder holds nothing but the entry name (and other, when given).
static int HoldsOnly(const char* folder, const char* name, const char* other)
{
    char pattern[MAX_PATH];
    if (!JoinPath(pattern, folder, "*")) return 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return 1;
    int only = 1;
    do {
        if (IsDotEntry(found.cFileName) || lstrcmpiA(found.cFileName, name) == 0) continue;
        if (other == NULL || lstrcmpiA(found.cFileName, other) != 0) only = 0;
    } while (only && FindNextFileA(find, &found));
    FindClose(find);
    return only;
}

// Whether the installation folder holds nothing but the way to this program: each folder on the
// way holds only the next, the last this program and its log.
static int OnlyTheUninstallerLeft()
{
    char folder[MAX_PATH], way[MAX_PATH];
    if (!CopyText(folder, sizeof folder, InstallFolder) || !CopyText(way, sizeof way, SetupConfig.UninstExe)) return 0;
    for (char* step = way;;) {
        char* next = NULL;
        for (char* p = step; *p != '\0'; p = CharNextA(p))
            if (*p == '\\') {
                *p = '\0';
                next = p + 1;
                break;
            }
        if (next == NULL) return HoldsOnly(folder, step, LastPathComponent(UninstallLog));
        if (!HoldsOnly(folder, step, NULL) || !AppendPath(folder, step)) return 0;
        step = next;
    }
}

// This program's file cannot go while it runs: the script deletes it once it has ended, then the
// log (kept until then, so that a run that fails before this point can be made again), then
// the folders left empty.
static int RemoveSelfOnceEnded()
{
    const char* folders[kScriptFolders];
    for (int i = 0; i < ScriptFolderCount; ++i) folders[i] = ScriptFolders[i];
    const char* const files[] = {UninstallLog};
    return StartOwnRemovalScript(UninstallerPath, "DELUNI.BAT", files, 1, folders, ScriptFolderCount);
}

// The last box: done, with the folders that stay because something made after the installation
// (or a link) is in them.
static void ReportUninstalled(const char* startMenu)
{
    char kept[kTextSize] = "";
    if (!OnlyTheUninstallerLeft()) NameKeptFolder(kept, InstallFolder);
    NameKeptFolder(kept, startMenu);
    if (kept[0] == '\0')
        Say("「%s」のアンインストールが完了しました。", "", MB_OK);
    else
        Say("「%s」のアンインストールが完了しました。\r\n"
            "インストールの後に作られたファイルがあるため、次のフォルダは残しました。\r\n%s",
            kept, MB_OK);
}

int RemoveWithLog()
{
    char logName[MAX_PATH], startMenu[MAX_PATH] = "";
    int failures = NameLogFolders() ? 0 : 1;
    ForgetLoggedFile(SetupConfig.UninstExe);
    if (InstallLogPathFor(logName, SetupConfig.UninstExe)) ForgetLoggedFile(logName);
    CollectScriptFolders();
    failures += RemoveAdditionalFiles();
    failures += UndoInstallLog(kUndoUninstall);
    if (failures == 0) failures += RemoveEmptyStartMenuFolder(startMenu);
    if (failures == 0) failures += RemoveRecords();
    if (failures > 0) return ReportPartlyRemoved();
    // All that is left of the installation is this program and its log: the player can take them
    // away with the folder.
    if (!RemoveSelfOnceEnded()) {
        Say("「%s」のアンインストールが完了しましたが、アンインストーラを削除できませんでした。\r\n"
            "次のフォルダを削除して下さい。\r\n%s",
            InstallFolder, MB_OK | MB_ICONERROR);
        return kPartlyRemoved;
    }
    ReportUninstalled(startMenu);
    return kUninstalled;
}
