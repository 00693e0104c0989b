#include "install/installation.h"

#include <string.h>

#include "archive/update_stage.h"
#include "common/dialog.h"
#include "common/disk_space.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/game_explorer.h"
#include "install/install_log.h"
#include "install/registry_records.h"
#include "install/shortcuts.h"
#include "res/resource.h"

// The message a failing stage leaves for the rollback to show as its last step.
static char PendingMessage[kTextSize];

void ResetInstallationState() { PendingMessage[0] = '\0'; }

static void SetPendingMessage(const char* text) { CopyText(PendingMessage, sizeof PendingMessage, text); }

// ---- destination checks

static int DriveLetterPresent(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    return (GetLogicalDrives() >> (letter - 'A')) & 1;
}

const char InvalidPathText[] = "指定されたパスが無効です。";
static const char kInvalidDriveText[] = "指定されたドライブが無効です。";

// The message that refuses the destination, or NULL when it will do. A drive whose free space
// cannot be read at all (no medium in it, for one) cannot take the game either: it is refused
// as an invalid drive, while the page is still open, instead of failing in the copy. So is a
// CD-ROM drive: the disc's own drive can pass the free-space check (a type of several discs may
// have no size to check), and a writable medium in it is no place for a game either.
static const char* DestinationProblem()
{
    char installDir[MAX_PATH];
    // Byte by byte: ':' is never a trail byte, so the backslash after it is a character.
    if (DestinationBase[0] == '\0' || DestinationBase[1] != ':' || DestinationBase[2] != '\\' ||
        !BuildInstallDir(installDir))
        return InvalidPathText;
    if (!DriveLetterPresent(DestinationBase[0])) return kInvalidDriveText;
    const char drive[4] = {DestinationBase[0], ':', '\\', '\0'};
    if (GetDriveTypeA(drive) == DRIVE_CDROM) return kInvalidDriveText;
    const char root[3] = {DestinationBase[0], ':', '\0'};
    unsigned long long available = 0, total = 0;
    if (!QueryDiskFreeSpace(root, &available, &total, NULL)) return kInvalidDriveText;
    if (available < SetupConfig.InstallSize[InstallType]) return "ディスク容量が足りません";
    return NULL;
}

// Takes the edit's text as DestinationBase and checks it. A text that does not fit a path buffer
// is refused whole (DestinationBase left empty) rather than cut to a folder nobody typed.
static const char* ReadDestination(HWND dialog)
{
    char text[kTextSize];
    text[0] = '\0';
    GetDlgItemTextA(dialog, IDC_DESTINATION, text, sizeof text);
    if (!CopyText(DestinationBase, sizeof DestinationBase, text)) {
        DestinationBase[0] = '\0';
        return InvalidPathText;
    }
    return DestinationProblem();
}

// ---- the copy loop

// Notes the folders on the way to the installation folder that are not there yet, outermost
// first: those above it by their level (1 is the company folder), then the folder itself.
static int LogMissingInstallFolders(const char* installDir)
{
    char path[MAX_PATH];
    CopyText(path, sizeof path, installDir);
    int missing = 0;
    while (!FolderExists(path)) {
        ++missing;
        if (!CutLastPathComponent(path)) break;
    }
    for (int level = missing - 1; level >= 1; --level)
        if (!LogOuterFolderMade(level)) return 0;
    return missing == 0 || LogFolderMade(installDir);
}

// The installation folder made before the first item, so that a folder item always goes inside
// it by its own name (the shell would make a missing destination the copy of the folder
// itself). What of it this run made goes into the log: the cleanup after an interruption takes
// back only that. 0 when there is no such folder afterwards: the first item then counts as not
// copied.
static int PrepareInstallDir(HWND dialog)
{
    char installDir[MAX_PATH];
    if (!BuildInstallDir(installDir) || !SetLogFolder(kLogInstallDir, installDir, DestinationBase) ||
        !LogMissingInstallFolders(installDir))
        return 0;
    if (!FolderExists(installDir)) CreateDirectoryChain(dialog, installDir);
    return FolderExists(installDir);
}

// What waiting for an item's disc came to.
enum DiscWait { kDiscInDrive, kDiscGivenUp, kDiscCheckFileTooLong };

// Waits for the disc that holds an item: in the drive once its check file is found (or the disc
// has none), given up when the user cancels the prompt.
static DiscWait WaitForDisc(int disc)
{
    const char* checkFile = SetupConfig.DiskCheckFile[disc];
    if (checkFile[0] == '\0') return kDiscInDrive;
    char path[MAX_PATH];
    if (!CopyText(path, sizeof path, SourceRoot) || !AppendPath(path, checkFile)) return kDiscCheckFileTooLong;
    while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        char text[kTextSize];
        FormatDiscPrompt(text, sizeof text, disc);
        if (MessageBoxA(SetupWindow, text, WindowCaption, MB_OKCANCEL) != IDOK) return kDiscGivenUp;
    }
    return kDiscInDrive;
}

void FormatDiscPrompt(char* text, size_t size, int disc)
{
    FormatText(text, size, "「%s」ディスク %i を入れて下さい", SetupConfig.GameTitle, disc);
}

void FormatCopyFailure(char* text, size_t size, int type, const char* item)
{
    FormatText(text, size, "SETUP.INI : InstallFiles%i : \"%s\" のコピーに失敗しました", type, item);
}

// The item could not be copied: 0, with its message pending for the rollback.
static int CopyFailed(const char* item)
{
    char text[kTextSize];
    FormatCopyFailure(text, sizeof text, InstallType, item);
    SetPendingMessage(text);
    return 0;
}

// The log could not take an item's files: too many of them for the run to take back, or a path
// that does not fit, which the copy could not write either.
static int LogFailed(const char* item)
{
    if (LogHasRoomForCopy()) return CopyFailed(item);
    char text[kTextSize];
    FormatText(text, sizeof text, "SETUP.INI : InstallFiles%i : \"%s\" のファイルが多すぎます", InstallType, item);
    SetPendingMessage(text);
    return 0;
}

static int LogItemFiles(const char* source, const char* destination, int directoryItem);

static int CopyInstallItem(HWND owner, const char* source, const char* destination, int directoryItem);

// Copies one item once its disc is in the drive: only then do its attributes tell a file from
// a folder (a source that is not there yet reads as a folder). 1 copied, 0 for the rollback
// (the pending message set for a failure, none for a cancel). An item that would lead out of
// the disc and InstallDir ("..", a drive, a share) fails as a copy that cannot be made.
static int InstallItem(HWND dialog, int item)
{
    const char* name = SetupConfig.InstallFiles[InstallType][item];
    char source[MAX_PATH], destination[MAX_PATH];
    int pathsFit = PathStaysBelow(name) && CopyText(source, sizeof source, SourceRoot) && AppendPath(source, name) &&
                   BuildInstallDir(destination);
    SetInfoText(dialog, "%s をコピーしています", name);
    if (!pathsFit) return CopyFailed(name);
    DiscWait wait = WaitForDisc(SetupConfig.InstallFileDisc[InstallType][item]);
    if (wait == kDiscGivenUp) return 0;
    if (wait == kDiscCheckFileTooLong) return CopyFailed(name);
    int directoryItem = (GetFileAttributesA(source) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!directoryItem && !AppendPath(destination, name)) return CopyFailed(name);
    int itemFiles = LogEntriesNoted();
    if (!LogItemFiles(source, destination, directoryItem)) return LogFailed(name);
    ShowDialogNow(dialog);  // its copy line, for as long as the copy takes
    int result = CopyInstallItem(dialog, source, destination, directoryItem);
    if (result == kCopyFailed) return CopyFailed(name);
    if (result == kCopyCancelled) return 0;
    // A disc's files are read-only, and so are their copies: those of a folder item too, which
    // the log names (and no other file the destination may hold).
    ClearLoggedReadOnly(itemFiles);
    return 1;
}

static int CopyInstallFiles(HWND dialog)
{
    if (!PrepareInstallDir(dialog)) return CopyFailed(SetupConfig.InstallFiles[InstallType][0]);
    for (int item = 0; item < kInstallFileSlots; ++item) {
        if (SetupConfig.InstallFiles[InstallType][item][0] == '\0') break;
        if (!InstallItem(dialog, item)) return 0;
    }
    return 1;
}

// ---- what a copy will make

static unsigned long long FoundSize(const WIN32_FIND_DATAA* found)
{
    return (static_cast<unsigned long long>(found->nFileSizeHigh) << 32) | found->nFileSizeLow;
}

// A folder item is copied into an existing destination under the folder's own name (the last
// component of source, without a final backslash): into copy, the destination's folder of that
// name. 0 when it does not fit.
static int FolderItemCopy(char* copy, const char* source, const char* destination)
{
    char folderName[MAX_PATH];
    CopyText(folderName, sizeof folderName, LastPathComponent(source));
    size_t length = strlen(folderName);
    if (length > 0 && folderName[length - 1] == '\\' && CharBoundary(folderName, length - 1) == length - 1)
        folderName[length - 1] = '\0';
    return JoinPath(copy, destination, folderName);
}

static int LogFolderUnlessThere(const char* path) { return FolderExists(path) || LogCopiedFolder(path); }

// Notes every folder and file below the source folder from as its copy below to will be: made,
// or there already (a file the copy writes over). 0 when the log has no room, a path does not
// fit, or the folder cannot be read (the copy could not know it either).
static int LogTree(const char* from, const char* to)
{
    char pattern[MAX_PATH];
    if (!JoinPath(pattern, from, "*")) return 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    int logged = 1;
    do {
        if (IsDotEntry(found.cFileName)) continue;
        char source[MAX_PATH], copy[MAX_PATH];
        if (!JoinPath(source, from, found.cFileName) || !JoinPath(copy, to, found.cFileName)) logged = 0;
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            logged = LogFolderUnlessThere(copy) && LogTree(source, copy);
        else
            logged = LogCopiedFile(copy, GetFileAttributesA(copy) != INVALID_FILE_ATTRIBUTES, FoundSize(&found));
    } while (logged && FindNextFileA(find, &found));
    FindClose(find);
    return logged;
}

// The folders between the installation folder and a file item's copy that the shell will make.
static int LogFoldersOnTheWay(const char* copy)
{
    const char* installDir = LogFolderPath(kLogInstallDir);
    size_t base = strlen(installDir);
    const char* p = copy + base;
    if (*p == '\\') ++p;
    for (; *p != '\0'; p = CharNextA(p)) {
        if (*p != '\\') continue;
        char folder[MAX_PATH];
        size_t length = static_cast<size_t>(p - copy);
        memcpy(folder, copy, length);
        folder[length] = '\0';
        if (!LogFolderUnlessThere(folder)) return 0;
    }
    return 1;
}

// Looks at the destination of every file of an item before the shell copies it: the log then
// knows which files this run creates and which stood before and are written over.
static int LogItemFiles(const char* source, const char* destination, int directoryItem)
{
    if (directoryItem) {
        char copy[MAX_PATH];
        return FolderItemCopy(copy, source, destination) && LogFolderUnlessThere(copy) && LogTree(source, copy);
    }
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(source, &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    return LogFoldersOnTheWay(destination) &&
           LogCopiedFile(destination, GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES, FoundSize(&found));
}

// ---- the later stages and the rollback

// An update file goes into the log before the update stage writes it.
static int LogUpdateFile(const char* destination)
{
    return LogWrittenFile(destination, GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES);
}

// The log, once everything else is done, beside the uninstaller: that reads it back. The file
// itself is in the log too, so that a rollback after it takes it back. An uninstaller that
// would lie outside the installation folder is none of this run's: no file then.
static int SaveLogBesideUninstaller()
{
    if (!PathStaysBelow(SetupConfig.UninstExe)) return 1;
    char uninstaller[MAX_PATH], path[MAX_PATH];
    if (!BuildInstallPath(uninstaller, SetupConfig.UninstExe) || !InstallLogPathFor(path, uninstaller)) return 0;
    return LogWrittenFile(path, GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) && SaveInstallLog(path);
}


// The per-user install record comes last: it is what tells a later run that the game is
// installed (and makes it start the game instead of the wizard), so it is written only once
// everything else, the update too, is in place. A run that ends before it leaves none.
static int RunLaterStages(HWND dialog)
{
    SetInfoText(dialog, "%s", "スタートメニューにショートカットを登録中");
    ShowDialogNow(dialog);
    if (!CreateStartMenuEntries()) {
        SetPendingMessage("ショートカットの登録に失敗しました");
        return 0;
    }
    RegisterWithGameExplorer(dialog);
    if (!WriteUninstallRecord()) {
        SetPendingMessage("レジストリに対するアンインストール情報の書き込みに失敗しました");
        return 0;
    }
    if (!ApplyUpdatePackage(LogUpdateFile)) return 0;
    if (!SaveLogBesideUninstaller()) {
        SetPendingMessage("アンインストール情報ファイルの書き込みに失敗しました");
        return 0;
    }
    if (!WriteInstallRecord()) {
        SetPendingMessage("レジストリに対するインストール情報の書き込みに失敗しました");
        return 0;
    }
    return 1;
}

// Undoes what the run registered (the copied files go with the caller's cleanup): what the log
// holds outside the installation folder, newest first (the records, the Game Explorer entry this
// run made with its play task, the shortcuts); then shows the pending message, the last box of a
// failed installation. The play task's link points at the game that the cleanup deletes.
static void RollBackInstallation()
{
    UndoInstallLog(kUndoRegistrations);
    if (PendingMessage[0] != '\0') ShowSetupError(PendingMessage);
}

// One shell copy of an item to destination (both lists ending in two NULs). A directory item
// goes into destination, an existing folder, by its own name. Copied, the read-only attribute
// of destination is cleared: the copied file, or the folder a directory item went into, whose
// files the run clears from its log.
static int CopyInstallItem(HWND owner, const char* source, const char* destination, int directoryItem)
{
    SHFILEOPSTRUCTA operation;
    memset(&operation, 0, sizeof operation);
    operation.hwnd = owner;
    operation.wFunc = FO_COPY;
    operation.pFrom = source;
    operation.pTo = destination;
    // A failed file item gets the shell's own error window; a failed folder item none.
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | (directoryItem ? FOF_NOERRORUI : 0);
    int result = SHFileOperationA(&operation);
    if (operation.fAnyOperationsAborted) return kCopyCancelled;
    if (result != 0) return kCopyFailed;
    SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    return kCopied;
}

InstallOutcome RunInstallation(HWND dialog, const char** refusal)
{
    PendingMessage[0] = '\0';
    ResetInstallLog();
    SetInfoText(dialog, "%s", "インストール先のディスク容量をチェックしています");
    *refusal = ReadDestination(dialog);
    if (*refusal != NULL) return kDestinationRefused;
    if (!CopyInstallFiles(dialog) || !RunLaterStages(dialog)) {
        RollBackInstallation();
        return kInstallRolledBack;
    }
    return kInstallCompleted;
}
