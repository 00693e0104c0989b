// The installation log's storage, shared by its notes (install_log.cpp), its undo
// (install_log_undo.cpp) and its file (install_log_file.cpp). Nothing else includes it.
#pragma once
#include "install/install_log.h"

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
