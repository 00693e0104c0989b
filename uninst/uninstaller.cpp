#include "uninst/uninstaller.h"

#include <string.h>

#include "builtin_title.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/self_removal.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/game_explorer.h"
#include "install/install_log.h"
#include "install/install_state.h"
#include "install/registry_records.h"
#include "install/shortcuts.h"

enum { kScriptFolders = 64 };  // more folders than a path of MAX_PATH bytes has

// What this program found of the installation it belongs to.
static char UninstallerPath[MAX_PATH];  // its own file
static char UninstallLog[MAX_PATH];     // the installation log beside it
static char InstallFolder[MAX_PATH];    // the installation folder
static int HasLog;                      // the log was read whole and names this program
static char RecordKey[kTextSize];       // the per-user record below HKCU naming InstallFolder, or ""
static char EntryKey[kTextSize];        // the uninstall entry below HKLM naming this program, or ""
static int OtherInstallation;           // the game's records name another installation
// The folders the removal script takes once this program's file is gone, those left empty.
static char ScriptFolders[kScriptFolders][MAX_PATH];
static int ScriptFolderCount;

void ResetUninstallerState()
{
    InitProcessState();
    ResetConfigState();
    ResetInstallState();
    UninstallerPath[0] = UninstallLog[0] = InstallFolder[0] = '\0';
    HasLog = 0;
    RecordKey[0] = EntryKey[0] = '\0';
    OtherInstallation = 0;
    ScriptFolderCount = 0;
}

// ---- boxes: none at all with /a

static const char* Title() { return SetupConfig.GameTitle[0] != '\0' ? SetupConfig.GameTitle : BUILTIN_TITLE_TEXT; }

// A box of the uninstaller, its text formatted with the title and detail; 0 with /a. Task-modal:
// this program has no window of its own to disable, but Wine activates a plain box while setting
// it up, before it is the foreground window, and so draws its caption inactive for good; a
// task-modal one it makes the foreground window first.
static int Say(const char* format, const char* detail, UINT style)
{
    if (AutoMode) return 0;
    FormatText(WindowCaption, sizeof WindowCaption, "%s アンインストール", Title());
    char text[kTextSize];
    FormatText(text, sizeof text, format, Title(), detail);
    return MessageBoxA(NULL, text, WindowCaption, style | MB_TASKMODAL);
}

// Only "/a" is known; blanks, tabs and quotes between the words are passed over.
static int ParseArguments(const char* arguments)
{
    for (const char* p = arguments; *p != '\0';) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '"') {
            ++p;
        } else if (c == '/' && (p[1] == 'a' || p[1] == 'A') &&
                   (p[2] == '\0' || p[2] == ' ' || p[2] == '\t' || p[2] == '"')) {
            AutoMode = 1;
            p += 2;
        } else {
            return 0;
        }
    }
    return 1;
}

// ---- the records

static int ReadText(HKEY root, const char* key, const char* name, char* value, DWORD size)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    memset(value, 0, size);
    // RegQueryValueExA adds no terminator to a text stored without one: the last byte stays out
    // of its reach.
    DWORD length = size - 1, type = 0;
    LONG result = RegQueryValueExA(handle, name, NULL, &type, reinterpret_cast<BYTE*>(value), &length);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

// Two paths name the same folder or file: in either letter case, with or without a final
// backslash.
static int SamePath(const char* a, const char* b)
{
    char left[MAX_PATH], right[MAX_PATH];
    if (!CopyText(left, sizeof left, a) || !CopyText(right, sizeof right, b) || !AppendPath(left, "") ||
        !AppendPath(right, ""))
        return 0;
    return lstrcmpiA(left, right) == 0;
}

// The program a command line starts: its first word, quoted or not.
static int CommandProgram(const char* command, char* program)
{
    const char* start = command;
    while (*start == ' ') ++start;
    const char* end = NULL;
    if (*start == '"') end = strchr(++start, '"');
    if (end == NULL) end = start + strlen(start);
    size_t length = static_cast<size_t>(end - start);
    if (length >= MAX_PATH) return 0;
    memcpy(program, start, length);
    program[length] = '\0';
    return 1;
}

// What a record says of this installation: nothing (no such value to read), that it is this
// one's, or that it is another's.
enum Naming { kNamesNothing, kNamesThis, kNamesAnother };

static Naming RecordNaming(const char* key)
{
    char path[MAX_PATH];
    if (!ReadText(HKEY_CURRENT_USER, key, "InstPath", path, sizeof path)) return kNamesNothing;
    return SamePath(path, InstallFolder) ? kNamesThis : kNamesAnother;
}

static Naming EntryNaming(const char* key)
{
    char command[kTextSize], program[MAX_PATH];
    if (!ReadText(HKEY_LOCAL_MACHINE, key, "UninstallString", command, sizeof command)) return kNamesNothing;
    return CommandProgram(command, program) && SamePath(program, UninstallerPath) ? kNamesThis : kNamesAnother;
}

// The records of the game the log names: this installation's when they name it, another's when
// they name something else (then they stay, and so does what they share by name with this one).
static void FindRecordsOfLog()
{
    char key[kTextSize];
    Naming naming = BuildInstallRecordKey(key, sizeof key) ? RecordNaming(key) : kNamesNothing;
    if (naming == kNamesThis) CopyText(RecordKey, sizeof RecordKey, key);
    if (naming == kNamesAnother) OtherInstallation = 1;
    naming = BuildUninstallKey(key, sizeof key) ? EntryNaming(key) : kNamesNothing;
    if (naming == kNamesThis) CopyText(EntryKey, sizeof EntryKey, key);
    if (naming == kNamesAnother) OtherInstallation = 1;
}

// The log beside this program, when it says that this program is its uninstaller: a log in a
// folder that was copied or moved names another place, and is not this installation's. kLogLoaded
// when it is this program's, kLogUnreadable when it is there but cannot be read now, else none.
static LogLoad FindThroughLog()
{
    char named[MAX_PATH];
    if (!InstallLogPathFor(UninstallLog, UninstallerPath)) return kLogMissing;
    LogLoad loaded = LoadInstallLog(UninstallLog);
    if (loaded != kLogLoaded) return loaded;
    if (!BuildInstallPath(named, SetupConfig.UninstExe) || lstrcmpiA(named, UninstallerPath) != 0 ||
        !BuildInstallDir(InstallFolder)) {
        ResetInstallLog();
        ResetConfigState();
        InstallFolder[0] = '\0';
        return kLogRefused;
    }
    FindRecordsOfLog();
    return kLogLoaded;
}

// Without a log: the uninstall entry whose UninstallString names this program. Its key's name is
// the game's folder name, and its DisplayName the title.
static void ScanUninstallEntries()
{
    HKEY keys;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKeys, 0, KEY_READ, &keys) != ERROR_SUCCESS) return;
    char name[MAX_PATH], key[kTextSize];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(keys, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        if (!FormatText(key, sizeof key, "%s\\%s", UninstallKeys, name) || EntryNaming(key) != kNamesThis) continue;
        CopyText(EntryKey, sizeof EntryKey, key);
        CopyText(SetupConfig.GameDir, kSlotSize, name);
        ReadText(HKEY_LOCAL_MACHINE, key, "DisplayName", SetupConfig.GameTitle, kSlotSize);
        break;
    }
    RegCloseKey(keys);
}

// One company's keys below HKCU\Software: the game whose InstPath names this folder.
static int ScanCompany(const char* company)
{
    char companyKey[kTextSize], name[MAX_PATH], key[kTextSize];
    if (!FormatText(companyKey, sizeof companyKey, "Software\\%s", company)) return 0;
    HKEY games;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, companyKey, 0, KEY_READ, &games) != ERROR_SUCCESS) return 0;
    int found = 0;
    for (DWORD i = 0; !found; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(games, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        if (!FormatText(key, sizeof key, "%s\\%s", companyKey, name) || RecordNaming(key) != kNamesThis) continue;
        CopyText(RecordKey, sizeof RecordKey, key);
        CopyText(SetupConfig.CompanyName, kSlotSize, company);
        if (SetupConfig.GameDir[0] == '\0') CopyText(SetupConfig.GameDir, kSlotSize, name);
        found = 1;
    }
    RegCloseKey(games);
    return found;
}

// Without a log: the per-user record whose InstPath names this program's folder.
static void ScanInstallRecords()
{
    HKEY software;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software) != ERROR_SUCCESS) return;
    char company[MAX_PATH];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof company;
        if (RegEnumKeyExA(software, i, company, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        if (ScanCompany(company)) break;
    }
    RegCloseKey(software);
}

static void FindByScanning()
{
    // The installation folder is this program's own.
    if (!CopyText(InstallFolder, sizeof InstallFolder, UninstallerPath) || !CutLastPathComponent(InstallFolder))
        InstallFolder[0] = '\0';
    ScanUninstallEntries();
    if (InstallFolder[0] != '\0') ScanInstallRecords();
}

// ---- removing

static int HasWildcard(const char* name) { return strchr(name, '*') != NULL || strchr(name, '?') != NULL; }

// The files a wildcard pattern matches in its folder.
static int RemoveMatches(const char* pattern)
{
    char folder[MAX_PATH], path[MAX_PATH];
    if (!CopyText(folder, sizeof folder, pattern) || !CutLastPathComponent(folder)) return 1;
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
        if (IsDotEntry(found.cFileName) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!JoinPath(path, folder, found.cFileName) || !TakeBackFile(path)) removed = 0;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return removed;
}

static int Depth(const char* path)
{
    int depth = 1;
    for (const char* p = path; *p != '\0'; p = CharNextA(p))
        if (*p == '\\' || *p == '/') ++depth;
    return depth;
}

// AdditionalUninstallFiles, which the game makes as it runs: files (a * or ? in the last
// component matches the files of that folder), then folders, the deepest first, when left
// empty. An entry that would leave the installation folder is passed over.
static int RemoveAdditionalFiles()
{
    int failures = 0, folders[kUninstallFileSlots], folderCount = 0;
    char path[MAX_PATH];
    for (int i = 0; i < SetupConfig.AdditionalUninstallFileCount && i < kUninstallFileSlots; ++i) {
        const char* entry = SetupConfig.AdditionalUninstallFiles[i];
        if (entry[0] == '\0' || !PathStaysBelow(entry) || !JoinPath(path, InstallFolder, entry)) continue;
        if (HasWildcard(LastPathComponent(path))) failures += !RemoveMatches(path);
        else if (FolderExists(path)) folders[folderCount++] = i;
        else failures += !TakeBackFile(path);
    }
    // The deepest folder first: a folder holding another of the list is left empty by it.
    while (folderCount > 0) {
        int deepest = 0;
        for (int j = 1; j < folderCount; ++j)
            if (Depth(SetupConfig.AdditionalUninstallFiles[folders[j]]) > Depth(SetupConfig.AdditionalUninstallFiles[folders[deepest]]))
                deepest = j;
        if (JoinPath(path, InstallFolder, SetupConfig.AdditionalUninstallFiles[folders[deepest]]))
            failures += !TakeBackFolder(path);
        folders[deepest] = folders[--folderCount];
    }
    return failures;
}

// The folders the script removes after this program's file, those the log says the run made:
// the uninstaller's own folder and those above it up to the installation folder, innermost
// first, then the folders above that (the company folder first).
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
    CopyText(path, sizeof path, InstallFolder);
    for (int level = 1; level <= LogOuterFoldersMade() && CutLastPathComponent(path); ++level) AddScriptFolder(path);
}

// Names the folders of the log's entries. The game's Start-menu folder is shared by name with
// any other installation of the game: when the records name another one, its shortcuts are that
// one's now, and stay.
static int NameLogFolders()
{
    char folder[MAX_PATH];
    SetLogFolder(kLogInstallDir, InstallFolder);
    if (SHGetSpecialFolderPathA(NULL, folder, CSIDL_LOCAL_APPDATA, FALSE)) SetLogFolder(kLogLocalAppData, folder);
    if (OtherInstallation) return 1;
    if (!BuildStartMenuFolder(folder)) {
        NoteUndoFailure("スタートメニュー");
        return 0;
    }
    SetLogFolder(kLogStartMenu, folder);
    return 1;
}

// The records last, and only when everything else is gone: until then the Programs list still
// offers the uninstaller, which can finish the job.
static int RemoveRecords()
{
    char where[kTextSize];
    if (RecordKey[0] != '\0' && !RemoveInstallRecord(RecordKey)) {
        FormatText(where, sizeof where, "HKEY_CURRENT_USER\\%s", RecordKey);
        NoteUndoFailure(where);
        return 1;
    }
    if (EntryKey[0] != '\0' && !RemoveUninstallEntry(EntryKey)) {
        FormatText(where, sizeof where, "HKEY_LOCAL_MACHINE\\%s", EntryKey);
        NoteUndoFailure(where);
        return 1;
    }
    return 0;
}

// Whether folder holds nothing but the way to relative: a folder holding only the way on to it,
// and at the end the file itself and the log beside it.
static int HoldsOnlyTheWayTo(const char* folder, const char* relative, const char* logName)
{
    char first[MAX_PATH], pattern[MAX_PATH];
    CopyText(first, sizeof first, relative);
    const char* rest = "";
    for (char* p = first; *p != '\0'; p = CharNextA(p))
        if (*p == '\\') {
            *p = '\0';
            rest = relative + (p - first) + 1;
            break;
        }
    if (!JoinPath(pattern, folder, "*")) return 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return 1;
    int only = 1;
    do {
        if (IsDotEntry(found.cFileName) || lstrcmpiA(found.cFileName, first) == 0) continue;
        if (rest[0] != '\0' || lstrcmpiA(found.cFileName, logName) != 0) only = 0;
    } while (only && FindNextFileA(find, &found));
    FindClose(find);
    char inner[MAX_PATH];
    if (only && rest[0] != '\0' && JoinPath(inner, folder, first)) only = HoldsOnlyTheWayTo(inner, rest, logName);
    return only;
}

// This program's file cannot go while it runs: the script deletes it once it has ended, then the
// log (kept until then, so that a run that fails before this point can be made again), then
// the folders left empty.
static int StartRemovalScript()
{
    const char* folders[kScriptFolders];
    for (int i = 0; i < ScriptFolderCount; ++i) folders[i] = ScriptFolders[i];
    const char* const files[] = {UninstallLog};
    return StartOwnSelfRemoval(UninstallerPath, "DELUNI.BAT", files, 1, folders, ScriptFolderCount);
}

static int ReportPartlyRemoved()
{
    Say("「%s」の一部を削除できませんでした。\r\n%s\r\nもう一度アンインストールして下さい。", LogUndoFailedPath,
        MB_OK | MB_ICONERROR);
    return kPartlyRemoved;
}

// With the log: what the game made beside it, then what the log lists, newest first; the
// records. This program's file, the log and the folders left empty go once it has ended.
static int RemoveWithLog()
{
    int failures = NameLogFolders() ? 0 : 1;
    char logName[MAX_PATH];
    ForgetLoggedFile(SetupConfig.UninstExe);
    if (InstallLogPathFor(logName, SetupConfig.UninstExe)) ForgetLoggedFile(logName);
    CollectScriptFolders();
    failures += RemoveAdditionalFiles();
    failures += UndoInstallLog(kUndoUninstall);
    if (failures == 0) failures += RemoveRecords();
    if (failures > 0) return ReportPartlyRemoved();
    // All that is left of the installation is this program and its log: the player can take them
    // away with the folder.
    if (!StartRemovalScript()) {
        Say("「%s」のアンインストールが完了しましたが、アンインストーラを削除できませんでした。\r\n"
            "次のフォルダを削除して下さい。\r\n%s",
            InstallFolder, MB_OK | MB_ICONERROR);
        return kPartlyRemoved;
    }
    if (HoldsOnlyTheWayTo(InstallFolder, SetupConfig.UninstExe, LastPathComponent(UninstallLog)))
        Say("「%s」のアンインストールが完了しました。", "", MB_OK);
    else
        Say("「%s」のアンインストールが完了しました。\r\n"
            "インストールの後に作られたファイルがあるため、次のフォルダは残しました。\r\n%s",
            InstallFolder, MB_OK);
    return kUninstalled;
}

// Without a log: the game's Start-menu folder, its shortcuts (.lnk and .url) and then the folder
// itself when left empty.
static int RemoveStartMenuFolder()
{
    char folder[MAX_PATH], pattern[MAX_PATH];
    if (SetupConfig.GameDir[0] == '\0' || !PathStaysBelow(SetupConfig.GameDir)) return 0;
    if (!BuildStartMenuFolder(folder)) {
        NoteUndoFailure("スタートメニュー");
        return 1;
    }
    static const char* const kShortcutFiles[] = {"*.lnk", "*.url"};
    int failures = 0;
    for (const char* files : kShortcutFiles)
        if (JoinPath(pattern, folder, files)) failures += !RemoveMatches(pattern);
    return failures + !TakeBackFolder(folder);
}

// Without a log: the registration the per-user record names, and its play task's link and folders.
static int RemoveRecordedRegistration()
{
    GUID guid;
    DWORD size = sizeof guid, type = 0;
    HKEY key;
    if (RecordKey[0] == '\0' || RegOpenKeyExA(HKEY_CURRENT_USER, RecordKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    LONG read = RegQueryValueExA(key, "GUIDGameExplorerInstall", NULL, &type, reinterpret_cast<BYTE*>(&guid), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_BINARY || size != sizeof guid) return 0;
    HRESULT removed = UnregisterGame(guid);
    int failures = FAILED(removed) && removed != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (failures) NoteUndoFailure("ゲームエクスプローラ");
    char folder[MAX_PATH], text[40], path[MAX_PATH];
    if (!SHGetSpecialFolderPathA(NULL, folder, CSIDL_LOCAL_APPDATA, FALSE) || !GuidText(text, sizeof text, &guid) ||
        !AppendPath(folder, "Microsoft\\Windows\\GameExplorer") || !AppendPath(folder, text))
        return failures;
    if (JoinPath(path, folder, "PlayTasks\\0\\Play.lnk")) failures += !TakeBackFile(path);
    static const char* const kPlayTaskFolders[] = {"PlayTasks\\0", "PlayTasks"};
    for (const char* inner : kPlayTaskFolders)
        if (JoinPath(path, folder, inner)) failures += !TakeBackFolder(path);
    return failures + !TakeBackFolder(folder);
}

static int RemoveWithoutLog()
{
    int failures = RemoveStartMenuFolder() + RemoveRecordedRegistration();
    if (failures == 0) failures += RemoveRecords();
    if (failures > 0) return ReportPartlyRemoved();
    Say("「%s」の登録を削除しました。\r\nインストールしたファイルの記録が見つからないため、ファイルは削除していません。\r\n"
        "次のフォルダを削除して下さい。\r\n%s",
        InstallFolder, MB_OK);
    return kFilesLeft;
}

int RunUninstaller(const char* arguments)
{
    if (!ParseArguments(arguments)) {
        Say("コマンドラインオプションエラー", "", MB_OK | MB_ICONERROR);
        return kNothingRemoved;
    }
    if (!ProgramPath(ModuleInstance, UninstallerPath)) return kNothingRemoved;
    LogLoad found = FindThroughLog();
    if (found == kLogUnreadable) {
        Say("「%s」のアンインストール情報を読めませんでした。\r\n%s\r\nもう一度アンインストールして下さい。", UninstallLog,
            MB_OK | MB_ICONERROR);
        return kPartlyRemoved;
    }
    HasLog = found == kLogLoaded;
    if (!HasLog) FindByScanning();
    if (!HasLog && RecordKey[0] == '\0' && EntryKey[0] == '\0') {
        Say("アンインストールする「%s」が見つかりませんでした。", "", MB_OK | MB_ICONERROR);
        return kNothingRemoved;
    }
    // As start-up finds the game: its window class and title.
    if (HasLog && FindWindowA(SetupConfig.GameClass, SetupConfig.GameTitle) != NULL) {
        Say("「%s」が起動しています。\r\nゲームを終了してから、もう一度アンインストールして下さい。", "",
            MB_OK | MB_ICONERROR);
        return kNothingRemoved;
    }
    if (!AutoMode && Say("「%s」をアンインストールします。よろしいですか？", "", MB_YESNO) != IDYES)
        return kNothingRemoved;
    return HasLog ? RemoveWithLog() : RemoveWithoutLog();
}
