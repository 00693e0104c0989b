// The installation log's storage and its kinds of entry, shared by its notes (install_log.cpp),
// its undo (install_log_undo.cpp) and its file (install_log_file.cpp). Nothing else includes it.
#pragma once
#include "install/install_log.h"

// What one entry says was made.
enum LogKind {
    kLogDone = 0,                 // taken back already
    kLogFolderMade,               // a folder of the installation ("": the installation folder)
    kLogFileMade,                 // a file of the installation that was not there
    kLogFileOverwritten,          // ... that stood there before and was written over
    kLogOuterFolderMade,          // the folder `type` levels above the installation folder
    kLogStartMenuFolderMade,      // the game's Start-menu folder itself
    kLogShortcutMade,             // a shortcut in it
    kLogShortcutOverwritten,
    kLogGameRegistered,           // the Game Explorer registration this run's AddGame made
    kLogPlayTaskFolderMade,       // a folder of the play task, below the local application data
    kLogPlayTaskLinkMade,
    kLogPlayTaskLinkOverwritten,  // with the link's earlier bytes, which a rollback puts back
    kLogRegistryKeyMade,          // a key the run created
    kLogRegistryValue,            // a value the run wrote, with its earlier data
};

// How an undo takes an entry back.
enum LogAction {
    kActionKeep,                // it stays (what stood before and was written over keeps its place)
    kActionRemoveFile,
    kActionRemoveFolder,        // when empty
    kActionRemoveOuterFolder,   // the folder that many levels above the installation folder, when empty
    kActionPutBackLink,         // the play-task link gets its earlier bytes back
    kActionRemoveRegistration,
    kActionDeleteKey,           // when empty
    kActionRestoreValue,        // its earlier data back, or gone when there was none
};

// What an entry's text is in the log's file, and which texts the reader takes.
enum LogForm {
    kFormNone,          // not in the file: the registry's entries are the rollback's alone
    kFormPath,          // a path below the entry's folder
    kFormPathOrFolder,  // ... or "" for the folder itself
    kFormFolder,        // "" only: the folder itself
    kFormPlayTask,      // a path of the play task's folders (below Microsoft\Windows\GameExplorer)
    kFormLevel,         // a number of levels, 1 or more
    kFormGuid,          // the braced GUID of a registration
};

// One row for each kind: its tag in the log's file, the folder its path is below (kLogFolders for
// none), what the setup's undo (the rollback, the cleanup after an interruption) and what the
// uninstaller does with it, the form of its text, and what it names (entries naming the same
// thing in the same folder by the same text are one when logs are merged).
struct LogKindRow {
    BYTE kind;
    char tag[24];  // arrays, not pointers: a table of pointers is a relocation each
    BYTE folder;
    BYTE setupUndo;
    BYTE uninstallUndo;
    BYTE form;
    BYTE names;  // 'd' a folder, 'f' a file, 'l' a level, 'g' a registration, 'r' a registry entry
};

// The row of a kind; NULL for kLogDone.
const LogKindRow* KindRow(BYTE kind);
// The row of a tag of the log's file; NULL when no kind has it.
const LogKindRow* TagRow(const char* tag);

// One entry: its kind, and its text in LogText: a path relative to its folder, or for a
// registry entry the key, a NUL and the value's name; then, for kinds that keep them, the
// earlier bytes.
struct LogEntry {
    BYTE kind;
    BYTE root;        // registry entries: 0 HKEY_CURRENT_USER, 1 HKEY_LOCAL_MACHINE
    BYTE existed;     // registry values: there was an earlier value
    DWORD type;       // registry values: its type; outer folders: the level
    DWORD text;       // offset of the text in LogText
    DWORD textSize;   // bytes of text, its NULs included
    DWORD dataSize;   // earlier bytes after the text
    unsigned long long size;  // files: bytes written
};

extern LogEntry LogEntries[kLogEntries];
extern int LogEntryCount;
extern char LogText[kLogTextSize];
extern DWORD LogTextUsed;

// Appends an entry whose text is first and, unless null, second, each with its NUL, then the
// earlier bytes. reserved: the entry may not use the room kept for the later stages. NULL when
// there is no room.
LogEntry* AddEntry(BYTE kind, const char* first, const char* second, const BYTE* data, DWORD dataSize, int reserved);

inline const char* EntryText(const LogEntry* entry) { return LogText + entry->text; }
inline const BYTE* EntryData(const LogEntry* entry)
{
    return reinterpret_cast<const BYTE*>(LogText + entry->text + entry->textSize);
}
inline HKEY EntryRoot(const LogEntry* entry) { return entry->root ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Whether a play task's path (below the local application data) belongs to a registration the
// uninstaller may remove: one of the folders on the way to Game Explorer's own, or at or below
// the folder of a trusted registration. A rollback's own entries are all its own.
int PlayTaskPathTrusted(const char* path);
// Whether the registration is one the uninstaller may remove.
int RegistrationTrusted(const GUID* guid);
// Whether the play-task link at path (a full path) is one the installation wrote over for itself.
int PlayTaskLinkOwn(const char* path);
