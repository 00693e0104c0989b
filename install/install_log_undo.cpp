// Taking back what the installation log holds, newest first.
#include <string.h>

#include "archive/fa_archive.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/removal.h"
#include "common/text.h"
#include "install/game_explorer.h"
#include "install/install_log_entries.h"
#include "install/registry_records.h"

void NoteUndoFailure(const char* path)
{
    if (LogUndoFailedPath[0] == '\0') CopyText(LogUndoFailedPath, MAX_PATH, path);
}

int TakeBackFile(const char* root, const char* path)
{
    if (RemoveFileBelow(root, path)) return 1;
    NoteUndoFailure(path);
    return 0;
}

int TakeBackFolder(const char* root, const char* path)
{
    if (RemoveFolderBelow(root, path)) return 1;
    NoteUndoFailure(path);
    return 0;
}

// The entry's path: its folder joined with its text ("" is the folder itself).
static int EntryPath(char* path, LogFolder folder, const LogEntry* entry)
{
    const char* base = LogFolderPath(folder);
    if (base[0] == '\0' || !CopyText(path, MAX_PATH, base)) return 0;
    return EntryText(entry)[0] == '\0' || AppendPath(path, EntryText(entry));
}

// The folder level levels above the installation folder, and the one above it, from which it is
// looked at; 0 when the path has not that many folders above a drive's root.
static int OuterFolderPath(char* path, char* parent, int level)
{
    if (!CopyText(path, MAX_PATH, LogFolderPath(kLogInstallDir)) || level < 1) return 0;
    for (int i = 0; i < level; ++i)
        if (!CutLastPathComponent(path)) return 0;
    return CopyText(parent, MAX_PATH, path) && CutToHoldingFolder(parent);
}

static int PutBackLink(const char* path, const BYTE* bytes, DWORD size)
{
    if (WriteFileWithTime(path, bytes, size, NULL)) return 1;
    NoteUndoFailure(path);
    return 0;
}

// A value this run wrote gets its earlier data back, or goes when there was none.
static int RestoreValue(const LogEntry* entry)
{
    const char* key = EntryText(entry);
    const char* name = key + strlen(key) + 1;
    HKEY handle;
    LONG opened = RegOpenKeyExA(EntryRoot(entry), key, 0, KEY_SET_VALUE, &handle);
    if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
    LONG result = entry->existed
                      ? RegSetValueExA(handle, name, 0, entry->type, EntryData(entry), entry->dataSize)
                      : RegDeleteValueA(handle, name);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS || (!entry->existed && result == ERROR_FILE_NOT_FOUND);
}

static void EntryGuid(const LogEntry* entry, GUID* guid) { memcpy(guid, EntryData(entry), sizeof *guid); }

// A registration this run made is removed; one that is gone already counts as taken back.
static int RemoveRegistration(const LogEntry* entry)
{
    GUID guid;
    EntryGuid(entry, &guid);
    HRESULT result = UnregisterGame(guid);
    return SUCCEEDED(result) || result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// The uninstaller takes back what lies outside its installation's own folders only when the
// installation's record vouches for it: a registration, and a play task, of those it made; or a
// play-task link of another registration that it wrote over to start its own game.
static int UninstallerMay(const LogEntry* entry)
{
    if (entry->kind == kLogGameRegistered) {
        GUID guid;
        EntryGuid(entry, &guid);
        return RegistrationTrusted(&guid);
    }
    if (KindRow(entry->kind)->folder != kLogLocalAppData || PlayTaskPathTrusted(EntryText(entry))) return 1;
    char path[MAX_PATH];
    return entry->kind != kLogPlayTaskFolderMade && EntryPath(path, kLogLocalAppData, entry) && PlayTaskLinkOwn(path);
}

// Carries out one action on an entry. An entry whose folder is not named is left alone: the
// uninstaller names none for what another installation holds now.
static int CarryOut(BYTE action, const LogEntry* entry, LogFolder folder)
{
    char path[MAX_PATH], parent[MAX_PATH];
    int named = folder >= kLogFolders || LogFolderPath(folder)[0] != '\0';
    if (action == kActionKeep || !named) return 1;
    int located = folder >= kLogFolders || EntryPath(path, folder, entry);
    switch (action) {
    case kActionRemoveFile: return located && TakeBackFile(LogFolderRoot(folder), path);
    case kActionRemoveFolder: return located && TakeBackFolder(LogFolderRoot(folder), path);
    case kActionRemoveOuterFolder:
        return !OuterFolderPath(path, parent, static_cast<int>(entry->type)) || TakeBackFolder(parent, path);
    case kActionPutBackLink: return located && PutBackLink(path, EntryData(entry), entry->dataSize);
    case kActionRemoveRegistration: return RemoveRegistration(entry);
    case kActionDeleteKey: return DeleteKeyIfEmpty(EntryRoot(entry), EntryText(entry));
    case kActionRestoreValue: return RestoreValue(entry);
    default: return 1;
    }
}

// Whether an undo takes the entry: the rollback what lies outside the installation folder, the
// cleanup what lies in it, the uninstaller everything its file lists.
static int InPart(const LogKindRow* row, LogUndo part)
{
    if (part == kUndoUninstall) return row->tag[0] != '\0';
    return (row->folder == kLogInstallDir) == (part == kUndoInstallFolder);
}

void ClearLoggedReadOnly(int from)
{
    char path[MAX_PATH];
    for (int i = from; i < LogEntryCount; ++i) {
        const LogEntry* entry = &LogEntries[i];
        if ((entry->kind == kLogFileMade || entry->kind == kLogFileOverwritten) && EntryPath(path, kLogInstallDir, entry))
            ClearReadOnly(path, GetFileAttributesA(path));
    }
}

int UndoInstallLog(LogUndo part)
{
    int failures = 0, left = 0;
    for (int i = LogEntryCount - 1; i >= 0; --i) {
        LogEntry* entry = &LogEntries[i];
        const LogKindRow* row = KindRow(entry->kind);
        if (row == NULL) continue;
        if (!InPart(row, part)) {
            ++left;
            continue;
        }
        int uninstall = part == kUndoUninstall;
        if (!uninstall || UninstallerMay(entry))
            failures += !CarryOut(uninstall ? row->uninstallUndo : row->setupUndo, entry, static_cast<LogFolder>(row->folder));
        entry->kind = kLogDone;
    }
    if (left == 0) {
        LogEntryCount = 0;
        LogTextUsed = 0;
    }
    return failures;
}
