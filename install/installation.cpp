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
#include "install/registry_records.h"
#include "install/shortcuts.h"
#include "res/resource.h"

int InstallDirCreated;
int CompanyDirCreated;

// The message a failing stage leaves for the rollback to show as its last step.
static char PendingMessage[kTextSize];

void ResetInstallationState()
{
    InstallDirCreated = 0;
    CompanyDirCreated = 0;
    PendingMessage[0] = '\0';
}

static void SetPendingMessage(const char* text) { CopyText(PendingMessage, sizeof PendingMessage, text); }

// ---- page set-up and destination checks

static void ShowCursorOf(LPCSTR cursor) { SetCursor(LoadCursorA(NULL, cursor)); }

// The focus goes to Back first: Next is about to be disabled and the edit hidden, and either
// would leave it nowhere or let the dialog hand it to Cancel, where a Space after a refused
// destination would abort the installation. From Back, Enter or Space leads to the destination
// page and its edit; the edit itself is hidden here and would take keys unseen.
static void SetUpInstallPage(HWND dialog)
{
    SetInfoText(dialog, "%s", "インストール先のディスク容量をチェックしています");
    EnableDlgControl(dialog, IDC_BACK, 1);
    FocusDlgControl(dialog, IDC_BACK);
    EnableDlgControl(dialog, IDOK, 0);
    EnableDlgControl(dialog, IDCANCEL, 1);
    ShowDlgControl(dialog, IDC_DESTINATION, SW_HIDE);
    ShowDlgControl(dialog, IDC_BROWSE, SW_HIDE);
    ShowDlgControl(dialog, IDC_INFO2, SW_HIDE);
    ShowCursorOf(IDC_WAIT);
}

static int DriveLetterPresent(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    return (GetLogicalDrives() >> (letter - 'A')) & 1;
}

const char InvalidPathText[] = "指定されたパスが無効です。";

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
    if (!DriveLetterPresent(DestinationBase[0])) return "指定されたドライブが無効です。";
    const char drive[4] = {DestinationBase[0], ':', '\\', '\0'};
    if (GetDriveTypeA(drive) == DRIVE_CDROM) return "指定されたドライブが無効です。";
    const char root[3] = {DestinationBase[0], ':', '\0'};
    unsigned long long available = 0, total = 0;
    if (!QueryDiskFreeSpace(root, &available, &total, NULL)) return "指定されたドライブが無効です。";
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

// The installation folder made before the first item, so that a folder item always goes inside
// it by its own name (the shell would make a missing destination the copy of the folder
// itself). Whether it was there, and whether the company folder above it was, decides what the
// cleanup after an interruption may delete. 0 when there is no such folder afterwards: the
// first item then counts as not copied.
static int PrepareInstallDir(HWND dialog)
{
    char companyDir[MAX_PATH], installDir[MAX_PATH];
    if (!BuildCompanyDir(companyDir) || !BuildInstallDir(installDir)) return 0;
    CompanyDirCreated = GetFileAttributesA(companyDir) == INVALID_FILE_ATTRIBUTES;
    InstallDirCreated = GetFileAttributesA(installDir) == INVALID_FILE_ATTRIBUTES;
    if (InstallDirCreated) CreateDirectoryChain(dialog, installDir);
    DWORD attributes = GetFileAttributesA(installDir);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Waits for the disc that holds an item: 1 when its check file is found (or the disc has
// none), 0 when the user gave up, or the check file's path does not fit (-1).
static int WaitForDisc(int disc)
{
    const char* checkFile = SetupConfig.DiskCheckFile[disc];
    if (checkFile[0] == '\0') return 1;
    char path[MAX_PATH];
    if (!CopyText(path, sizeof path, SourceRoot) || !AppendPath(path, checkFile)) return -1;
    while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        char text[kTextSize];
        FormatDiscPrompt(text, sizeof text, disc);
        if (MessageBoxA(SetupWindow, text, WindowCaption, MB_OKCANCEL) != IDOK) return 0;
    }
    return 1;
}

void FormatDiscPrompt(char* text, size_t size, int disc)
{
    FormatText(text, size, "「%s」ディスク %i を入れて下さい", SetupConfig.GameTitle, disc);
}

void FormatCopyFailure(char* text, size_t size, int type, const char* item)
{
    FormatText(text, size, "SETUP.INI : InstallFiles%i : \"%s\" のコピーに失敗しました", type, item);
}

static void SetCopyFailure(const char* item)
{
    char text[kTextSize];
    FormatCopyFailure(text, sizeof text, InstallType, item);
    SetPendingMessage(text);
}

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
    int disc = pathsFit ? WaitForDisc(SetupConfig.InstallFileDisc[InstallType][item]) : -1;
    if (disc == 0) return 0;
    int directoryItem = 1;
    if (disc > 0 && !(GetFileAttributesA(source) & FILE_ATTRIBUTE_DIRECTORY)) {
        directoryItem = 0;
        if (!AppendPath(destination, name)) disc = -1;
    }
    if (disc < 0) {
        AutoMode = 0;
        SetCopyFailure(name);
        return 0;
    }
    ShowDialogNow(dialog);  // its copy line, for as long as the copy takes
    int result = CopyInstallItem(dialog, source, destination, directoryItem);
    if (result == 1) SetCopyFailure(name);
    return result == 0;
}

static int CopyInstallFiles(HWND dialog)
{
    if (!PrepareInstallDir(dialog)) {
        AutoMode = 0;
        SetCopyFailure(SetupConfig.InstallFiles[InstallType][0]);
        return 0;
    }
    for (int item = 0; item < kInstallFileSlots; ++item) {
        if (SetupConfig.InstallFiles[InstallType][item][0] == '\0') break;
        if (!InstallItem(dialog, item)) return 0;
    }
    return 1;
}

// ---- read-only copies of a folder item's files

static void ClearReadOnly(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

static int JoinPath(char* path, const char* folder, const char* name)
{
    return CopyText(path, MAX_PATH, folder) && AppendPath(path, name);
}

// Walks the source folder from and clears read-only on the copy in to of each of its files:
// the files this copy wrote, and no others that the destination may hold.
static void ClearReadOnlyTree(const char* from, const char* to)
{
    char pattern[MAX_PATH];
    if (!JoinPath(pattern, from, "*")) return;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
        char source[MAX_PATH], copy[MAX_PATH];
        if (!JoinPath(source, from, found.cFileName) || !JoinPath(copy, to, found.cFileName)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ClearReadOnlyTree(source, copy);
        else
            ClearReadOnly(copy);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

// A disc's files are read-only, and so are their copies. The shell copies a folder into an
// existing destination under the folder's own name (the last component of source).
static void ClearCopiedReadOnly(const char* source, const char* destination)
{
    const char* name = source;
    for (const char* p = source; *p != '\0'; p = CharNextA(p))
        if (*p == '\\' && p[1] != '\0') name = p + 1;
    char folderName[MAX_PATH], copy[MAX_PATH];
    CopyText(folderName, sizeof folderName, name);
    size_t length = strlen(folderName);
    if (length > 0 && folderName[length - 1] == '\\' && CharBoundary(folderName, length - 1) == length - 1)
        folderName[length - 1] = '\0';
    if (!JoinPath(copy, destination, folderName)) return;
    ClearReadOnlyTree(source, copy);
}

// ---- the later stages and the rollback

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
    if (!ApplyUpdatePackage()) return 0;
    if (!WriteInstallRecord()) {
        SetPendingMessage("レジストリに対するインストール情報の書き込みに失敗しました");
        return 0;
    }
    return 1;
}

// Undoes what the run registered (the copied files go with the caller's cleanup): the Game
// Explorer entry this run made with its play task, the shortcuts and the records, then shows
// the pending message, the last box of a failed installation. The play task's link points at
// the game that the cleanup deletes.
static void RollBackInstallation(HWND dialog)
{
    UndoGameExplorerStage();
    RemoveStartMenuEntries();
    DeleteRegistryRecords();
    AutoMode = 0;
    if (PendingMessage[0] != '\0') ShowSetupError(PendingMessage);
    EndDialog(dialog, -1);
}

int CopyInstallItem(HWND owner, const char* source, const char* destination, int directoryItem)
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
    if (operation.fAnyOperationsAborted) {
        AutoMode = 0;
        return 2;
    }
    if (result != 0) {
        AutoMode = 0;
        return 1;
    }
    if (directoryItem) ClearCopiedReadOnly(source, destination);
    SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    return 0;
}

void RunInstallation(HWND dialog)
{
    PendingMessage[0] = '\0';
    SetUpInstallPage(dialog);
    if (const char* problem = ReadDestination(dialog)) {
        SetInfoText(dialog, "%s", problem);
        ShowCursorOf(IDC_ARROW);
        AutoMode = 0;
        return;
    }
    if (!CopyInstallFiles(dialog) || !RunLaterStages(dialog)) {
        RollBackInstallation(dialog);
        return;
    }
    ShowCompletionPage(dialog);
}
