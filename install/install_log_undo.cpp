// Taking back what the installation log holds, newest first.
#include <string.h>

#include "archive/fa_archive.h"
#include "common/paths.h"
#include "common/text.h"
#include "install/game_explorer.h"
#include "install/install_log_entries.h"
#include "install/registry_records.h"

void NoteUndoFailure(const char* path)
{
    if (LogUndoFailedPath[0] == '\0') CopyText(LogUndoFailedPath, MAX_PATH, path);
}

static int Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The entry's path: its folder joined with its text ("" is the folder itself).
static int EntryPath(char* path, LogFolder folder, const LogEntry* entry)
{
    const char* base = LogFolderPath(folder);
    if (base[0] == '\0' || !CopyText(path, MAX_PATH, base)) return 0;
    return EntryText(entry)[0] == '\0' || AppendPath(path, EntryText(entry));
}

static void ClearReadOnly(const char* path, DWORD attributes)
{
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

int TakeBackFile(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (Gone(GetLastError())) return 1;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return 1;
    }
    ClearReadOnly(path, attributes);
    if (DeleteFileA(path) || Gone(GetLastError())) return 1;
    NoteUndoFailure(path);
    return 0;
}

int TakeBackFolder(const char* path)
{
    if (RemoveDirectoryA(path)) return 1;
    DWORD error = GetLastError();
    if (Gone(error) || error == ERROR_DIR_NOT_EMPTY || error == ERROR_DIRECTORY) return 1;
    NoteUndoFailure(path);
    return 0;
}

// The folder level levels above the installation folder; 0 when the path has not that many
// folders above a drive's root.
static int OuterFolderPath(char* path, int level)
{
    if (!CopyText(path, MAX_PATH, LogFolderPath(kLogInstallDir)) || level < 1) return 0;
    for (int i = 0; i < level; ++i)
        if (!CutLastPathComponent(path)) return 0;
    return 1;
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

// A registration this run made is removed; one that is gone already counts as taken back.
static int RemoveRegistration(const LogEntry* entry)
{
    GUID guid;
    memcpy(&guid, EntryData(entry), sizeof guid);
    HRESULT result = UnregisterGame(guid);
    return SUCCEEDED(result) || result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// An entry whose folder is not named is left alone: the uninstaller names none for what
// another installation holds now.
static int PathEntry(const LogEntry* entry, LogFolder folder, int (*remove)(const char*))
{
    char path[MAX_PATH];
    if (LogFolderPath(folder)[0] == '\0') return 1;
    if (!EntryPath(path, folder, entry)) return 0;
    return remove(path);
}

static int InstallFolderKind(BYTE kind)
{
    return kind == kLogFolderMade || kind == kLogFileMade || kind == kLogFileOverwritten || kind == kLogOuterFolderMade;
}

static int InPart(BYTE kind, LogUndo part)
{
    if (part == kUndoUninstall) return kind != kLogRegistryKeyMade && kind != kLogRegistryValue;
    return InstallFolderKind(kind) == (part == kUndoInstallFolder);
}

// Takes one entry back; what was overwritten stays in a rollback (its earlier bytes are gone),
// except the play-task link, whose earlier bytes the log keeps. The uninstaller removes it all.
static int UndoEntry(const LogEntry* entry, LogUndo part)
{
    int uninstall = part == kUndoUninstall;
    char path[MAX_PATH];
    switch (entry->kind) {
    case kLogFolderMade: return PathEntry(entry, kLogInstallDir, TakeBackFolder);
    case kLogFileMade: return PathEntry(entry, kLogInstallDir, TakeBackFile);
    case kLogFileOverwritten: return !uninstall || PathEntry(entry, kLogInstallDir, TakeBackFile);
    case kLogOuterFolderMade:
        return !OuterFolderPath(path, static_cast<int>(entry->type)) || TakeBackFolder(path);
    case kLogStartMenuFolderMade: return PathEntry(entry, kLogStartMenu, TakeBackFolder);
    case kLogShortcutMade: return PathEntry(entry, kLogStartMenu, TakeBackFile);
    case kLogShortcutOverwritten: return !uninstall || PathEntry(entry, kLogStartMenu, TakeBackFile);
    case kLogGameRegistered: return RemoveRegistration(entry);
    case kLogPlayTaskFolderMade: return PathEntry(entry, kLogLocalAppData, TakeBackFolder);
    case kLogPlayTaskLinkMade: return PathEntry(entry, kLogLocalAppData, TakeBackFile);
    case kLogPlayTaskLinkOverwritten:
        if (uninstall) return PathEntry(entry, kLogLocalAppData, TakeBackFile);
        return LogFolderPath(kLogLocalAppData)[0] == '\0' ||
               (EntryPath(path, kLogLocalAppData, entry) && PutBackLink(path, EntryData(entry), entry->dataSize));
    case kLogRegistryKeyMade: return DeleteKeyIfEmpty(EntryRoot(entry), EntryText(entry));
    case kLogRegistryValue: return RestoreValue(entry);
    default: return 1;
    }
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
        if (entry->kind == kLogDone) continue;
        if (!InPart(entry->kind, part)) {
            ++left;
            continue;
        }
        if (!UndoEntry(entry, part)) ++failures;
        entry->kind = kLogDone;
    }
    if (left == 0) {
        LogEntryCount = 0;
        LogTextUsed = 0;
    }
    return failures;
}
