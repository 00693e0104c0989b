/*
 * Appends one entry for each thing a run makes to LogEntries, with its strings and saved data in
 * LogText, and answers questions about what was noted. A path note goes through BelowFolder, which
 * cuts it relative to a folder, and then AddEntry, which checks for room; SetLogFolder therefore
 * has to name the folder before paths in it are noted. kLogKinds ties each kind to its tag, its
 * folder and what the setup and the uninstaller do to undo it. Entries stay in the order they were
 * added, which an undo that works newest first depends on.
 */
#include "install/install_log.h"

#include <string.h>

#include "common/files.h"
#include "common/guid_text.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/setup_config.h"
#include "install/install_log_entries.h"
#include "install/play_task_folder.h"

// Of the 32768 entries, files of the copy can use 32512: the next one would need 32512 + 1 + 256
// and is refused. The last 256, and 192 KB of text, are open just to notes made without the
// reserve.
enum {
    kReservedEntries = 256,          // kept free of the copy's files for the later stages' notes
    kReservedText = 192 * 1024,
};

enum { kTrustedRegistrations = 16 };

// One past the last real folder, so it must not be used to index LogFolders.
const BYTE kNoFolder = kLogFolders;

// The folders above the installation folder the uninstaller leaves to its removal script, which
// takes those the installation's uninstall entry counts (a log's word is not enough there).
static const LogKindRow kLogKinds[] = {
    // kind, tag, folder, the setup's undo, the uninstaller's undo, form, what it names
    {kLogFolderMade, "Folder", kLogInstallDir, kActionRemoveFolder, kActionRemoveFolder, kFormPathOrFolder, 'd'},
    {kLogFileMade, "File", kLogInstallDir, kActionRemoveFile, kActionRemoveFile, kFormPath, 'f'},
    {kLogFileOverwritten, "OverwrittenFile", kLogInstallDir, kActionKeep, kActionRemoveFile, kFormPath, 'f'},
    {kLogOuterFolderMade, "OuterFolder", kLogInstallDir, kActionRemoveOuterFolder, kActionKeep, kFormLevel, 'l'},
    {kLogStartMenuFolderMade, "StartMenuFolder", kLogStartMenu, kActionRemoveFolder, kActionRemoveFolder, kFormFolder, 'd'},
    {kLogShortcutMade, "Shortcut", kLogStartMenu, kActionRemoveFile, kActionRemoveFile, kFormPath, 'f'},
    {kLogShortcutOverwritten, "OverwrittenShortcut", kLogStartMenu, kActionKeep, kActionRemoveFile, kFormPath, 'f'},
    {kLogGameRegistered, "Game", kNoFolder, kActionRemoveRegistration, kActionRemoveRegistration, kFormGuid, 'g'},
    {kLogPlayTaskFolderMade, "PlayTaskFolder", kLogLocalAppData, kActionRemoveFolder, kActionRemoveFolder, kFormPlayTask, 'd'},
    {kLogPlayTaskLinkMade, "PlayTaskLink", kLogLocalAppData, kActionRemoveFile, kActionRemoveFile, kFormPlayTask, 'f'},
    {kLogPlayTaskLinkOverwritten, "OverwrittenPlayTaskLink", kLogLocalAppData, kActionPutBackLink, kActionRemoveFile,
     kFormPlayTask, 'f'},
    {kLogRegistryKeyMade, "", kNoFolder, kActionDeleteKey, kActionKeep, kFormNone, 'r'},
    {kLogRegistryValue, "", kNoFolder, kActionRestoreValue, kActionKeep, kFormNone, 'r'},
};

// NULL for a kind without a row, such as kLogDone, which ForgetLoggedFile gives to dropped
// entries; callers have to test for it.
const LogKindRow* KindRow(BYTE kind)
{
    for (const LogKindRow& row : kLogKinds)
        if (row.kind == kind) return &row;
    return NULL;
}

const LogKindRow* TagRow(const char* tag)
{
    for (const LogKindRow& row : kLogKinds)
        if (row.tag[0] != '\0' && strcmp(row.tag, tag) == 0) return &row;
    return NULL;
}

LogEntry LogEntries[kLogEntries];
int LogEntryCount;
char LogText[kLogTextSize];
DWORD LogTextUsed;
static char LogFolders[kLogFolders][MAX_PATH];
static char LogFolderRoots[kLogFolders][MAX_PATH];
static GUID TrustedRegistrations[kTrustedRegistrations];
static int TrustedRegistrationCount;
static int (*OwnPlayTaskLink)(const char* path);

char LogUndoFailedPath[MAX_PATH];

// For entries and text just the counts go back to zero. The old contents stay in the arrays, which
// is why AddEntry clears an entry before filling it: fields its kind does not set must read as 0.
void ResetInstallLog()
{
    LogEntryCount = 0;
    LogTextUsed = 0;
    for (int i = 0; i < kLogFolders; ++i) LogFolders[i][0] = LogFolderRoots[i][0] = '\0';
    TrustedRegistrationCount = 0;
    OwnPlayTaskLink = NULL;
    LogUndoFailedPath[0] = '\0';
}

int SetLogFolder(LogFolder folder, const char* path, const char* root)
{
    if (AtOrBelow(path, root) && CopyText(LogFolders[folder], MAX_PATH, path) &&
        CopyText(LogFolderRoots[folder], MAX_PATH, root))
        return 1;
    // The second copy can fail after the first has succeeded, so a failure empties both: a folder
    // is never left with a path but no root.
    LogFolders[folder][0] = LogFolderRoots[folder][0] = '\0';
    return 0;
}

const char* LogFolderPath(LogFolder folder) { return LogFolders[folder]; }

const char* LogFolderRoot(LogFolder folder) { return LogFolderRoots[folder]; }

// Replaces the earlier list and copies the GUIDs, so the caller's array need not outlive the call;
// ownLink is kept as a pointer and called later. At most 16 GUIDs are kept, the first ones given.
void TrustRegistrations(const GUID* guids, int count, int (*ownLink)(const char* path))
{
    OwnPlayTaskLink = ownLink;
    TrustedRegistrationCount = 0;
    for (int i = 0; i < count && i < kTrustedRegistrations; ++i) TrustedRegistrations[TrustedRegistrationCount++] = guids[i];
}

int RegistrationTrusted(const GUID* guid)
{
    for (int i = 0; i < TrustedRegistrationCount; ++i)
        if (BytesEqual(&TrustedRegistrations[i], guid, sizeof *guid)) return 1;
    return 0;
}

// path is relative to the local application data. The three parent folders match just as
// themselves, in either letter case, so that another folder inside them does not pass on their
// account. Anything deeper has to lie at or below the folder named by the GUID of a listed
// registration; with an empty list, only the parents give 1.
int PlayTaskPathTrusted(const char* path)
{
    if (lstrcmpiA(path, "Microsoft") == 0 || lstrcmpiA(path, "Microsoft\\Windows") == 0 ||
        lstrcmpiA(path, GameExplorerFolder) == 0)
        return 1;
    char folder[MAX_PATH];
    for (int i = 0; i < TrustedRegistrationCount; ++i) {
        char text[kGuidTextLength + 1];
        if (GuidText(text, sizeof text, &TrustedRegistrations[i]) &&
            FormatText(folder, sizeof folder, "%s\\%s", GameExplorerFolder, text) && AtOrBelow(path, folder))
            return 1;
    }
    return 0;
}

int PlayTaskLinkOwn(const char* path) { return OwnPlayTaskLink != NULL && OwnPlayTaskLink(path); }

// ---- adding entries

static int HasRoom(int entries, size_t text, int reserved)
{
    int spareEntries = reserved ? kReservedEntries : 0;
    size_t spareText = reserved ? kReservedText : 0;
    return LogEntryCount + entries + spareEntries <= kLogEntries &&
           LogTextUsed + text + spareText <= static_cast<size_t>(kLogTextSize);
}

// Asks for MAX_PATH bytes, the longest path with its terminator. If a note of a shorter path
// failed for want of room, this larger request fails as well, so the answer fits the failure it
// explains.
int LogHasRoomForCopy() { return HasRoom(1, MAX_PATH, 1); }

// Copies the strings and the data into LogText back to back, so the caller's buffers are not kept.
// For first "A\B", second "Path" and 3 bytes of data, textSize is 4 + 5 = 9, the data starts 9
// bytes after entry->text, and LogTextUsed grows by 12. NULL, with the log unchanged, when there
// is no room.
LogEntry* AddEntry(BYTE kind, const char* first, const char* second, const BYTE* data, DWORD dataSize, int reserved)
{
    size_t firstSize = strlen(first) + 1;
    size_t secondSize = second != NULL ? strlen(second) + 1 : 0;
    if (!HasRoom(1, firstSize + secondSize + dataSize, reserved)) return NULL;
    LogEntry* entry = &LogEntries[LogEntryCount++];
    memset(entry, 0, sizeof *entry);
    entry->kind = kind;
    entry->text = LogTextUsed;
    entry->textSize = static_cast<DWORD>(firstSize + secondSize);
    entry->dataSize = dataSize;
    memcpy(LogText + LogTextUsed, first, firstSize);
    if (second != NULL) memcpy(LogText + LogTextUsed + firstSize, second, secondSize);
    if (dataSize > 0) memcpy(LogText + LogTextUsed + entry->textSize, data, dataSize);
    LogTextUsed += static_cast<DWORD>(entry->textSize + dataSize);
    return entry;
}

// The part of path below the folder, or NULL when path is not that folder or below it.
static const char* BelowFolder(LogFolder folder, const char* path)
{
    const char* base = LogFolders[folder];
    if (!AtOrBelow(path, base)) return NULL;
    const char* rest = path + strlen(base);
    // For base "C:\Games" and path "C:\Games\bin" the rest is "\bin" and loses its backslash; for
    // base "C:\" it already starts at the name. The folder itself gives an empty text.
    if (!EndsInBackslash(base) && *rest == '\\') ++rest;
    return rest;
}

static int AddPathEntry(BYTE kind, LogFolder folder, const char* path, int reserved, LogEntry** added)
{
    const char* relative = BelowFolder(folder, path);
    if (relative == NULL) return 0;
    LogEntry* entry = AddEntry(kind, relative, NULL, NULL, 0, reserved);
    if (added != NULL) *added = entry;
    return entry != NULL;
}

int LogCopiedFolder(const char* path) { return AddPathEntry(kLogFolderMade, kLogInstallDir, path, 1, NULL); }

int LogFolderMade(const char* path) { return AddPathEntry(kLogFolderMade, kLogInstallDir, path, 0, NULL); }

// The folder is told by its level alone, kept in type; the path stays empty.
int LogOuterFolderMade(int level)
{
    LogEntry* entry = AddEntry(kLogOuterFolderMade, "", NULL, NULL, 0, 0);
    if (entry == NULL) return 0;
    entry->type = static_cast<DWORD>(level);
    return 1;
}

int LogCopiedFile(const char* path, int existed, unsigned long long size)
{
    LogEntry* entry = NULL;
    if (!AddPathEntry(existed ? kLogFileOverwritten : kLogFileMade, kLogInstallDir, path, 1, &entry)) return 0;
    entry->size = size;
    return 1;
}

// Unlike LogCopiedFile it may use the reserve, and the entry's size stays 0, so LoggedFileBytes
// adds nothing for it.
int LogWrittenFile(const char* path, int existed)
{
    return AddPathEntry(existed ? kLogFileOverwritten : kLogFileMade, kLogInstallDir, path, 0, NULL);
}

int LogStartMenuFolderMade() { return AddEntry(kLogStartMenuFolderMade, "", NULL, NULL, 0, 0) != NULL; }

int LogShortcut(const char* path, int existed)
{
    return AddPathEntry(existed ? kLogShortcutOverwritten : kLogShortcutMade, kLogStartMenu, path, 0, NULL);
}

int LogGameRegistered(const GUID* guid)
{
    return AddEntry(kLogGameRegistered, "", NULL, reinterpret_cast<const BYTE*>(guid), sizeof *guid, 0) != NULL;
}

int LogPlayTaskFolderMade(const char* path)
{
    return AddPathEntry(kLogPlayTaskFolderMade, kLogLocalAppData, path, 0, NULL);
}

int LogPlayTaskLink(const char* path, int existed, const BYTE* earlier, DWORD size)
{
    const char* relative = BelowFolder(kLogLocalAppData, path);
    // An earlier link too long to keep is refused, since the setup's undo has to put its bytes
    // back.
    if (relative == NULL || (existed && size > kLogSavedLinkSize)) return 0;
    if (!existed) return AddEntry(kLogPlayTaskLinkMade, relative, NULL, NULL, 0, 0) != NULL;
    return AddEntry(kLogPlayTaskLinkOverwritten, relative, NULL, earlier, size, 0) != NULL;
}

static BYTE RootIndex(HKEY root) { return root == HKEY_LOCAL_MACHINE ? 1 : 0; }

int LogRegistryKeyMade(HKEY root, const char* key)
{
    LogEntry* entry = AddEntry(kLogRegistryKeyMade, key, NULL, NULL, 0, 0);
    if (entry == NULL) return 0;
    entry->root = RootIndex(root);
    return 1;
}

int LogRegistryValue(HKEY root, const char* key, const char* name, int existed, DWORD type,
                     const BYTE* earlier, DWORD size)
{
    if (existed && size > kLogSavedValueSize) return 0;
    LogEntry* entry = AddEntry(kLogRegistryValue, key, name, earlier, existed ? size : 0, 0);
    if (entry == NULL) return 0;
    entry->root = RootIndex(root);
    // Tells a value that was absent from one that held no data: both have a dataSize of 0.
    entry->existed = existed ? 1 : 0;
    entry->type = type;
    return 1;
}

int LogEntriesNoted() { return LogEntryCount; }

unsigned long long LoggedFileBytes()
{
    unsigned long long total = 0;
    for (int i = 0; i < LogEntryCount; ++i)
        if (LogEntries[i].kind == kLogFileMade || LogEntries[i].kind == kLogFileOverwritten) total += LogEntries[i].size;
    return total;
}

int LogMadeFolder(const char* relative)
{
    for (int i = 0; i < LogEntryCount; ++i)
        if (LogEntries[i].kind == kLogFolderMade && lstrcmpiA(EntryText(&LogEntries[i]), relative) == 0) return 1;
    return 0;
}

// The highest level noted, not the number of entries, so the order in which the levels were logged
// does not matter.
int LogOuterFoldersMade()
{
    int levels = 0;
    for (int i = 0; i < LogEntryCount; ++i)
        if (LogEntries[i].kind == kLogOuterFolderMade && static_cast<int>(LogEntries[i].type) > levels)
            levels = static_cast<int>(LogEntries[i].type);
    return levels;
}

// Entries are marked kLogDone instead of being taken out, so marks from LogEntriesNoted and the
// text offsets stay right. The loop goes on after a match, because the same file may have been
// noted more than once.
void ForgetLoggedFile(const char* relative)
{
    for (int i = 0; i < LogEntryCount; ++i) {
        LogEntry* entry = &LogEntries[i];
        if ((entry->kind == kLogFileMade || entry->kind == kLogFileOverwritten) &&
            lstrcmpiA(EntryText(entry), relative) == 0)
            entry->kind = kLogDone;
    }
}
