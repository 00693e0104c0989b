// The installation log: one record of everything an installation run made, in the order it made
// it, so that exactly that can be taken back, newest first. The rollback of a failed run and the
// cleanup after an interrupted one undo it in memory; a finished run leaves it as a text file
// beside the uninstaller, which reads it back and removes what it lists.
//
// Paths are kept relative to the folder they belong to: the installation folder, the game's
// Start-menu folder, the local application-data folder (the play task). Each program names those
// folders for itself (SetLogFolder): the setup as it makes them, the uninstaller from what the
// installation wrote where only an administrator writes (its uninstall entry), never from the
// log's own file, which lies in the installation folder. An entry of the file names a path below
// its folder, or nothing; and no undo removes through a link (common/removal.h).
#pragma once
#include "platform/win32.h"

// The folders the log's paths are relative to.
enum LogFolder {
    kLogInstallDir,    // InstallDir
    kLogStartMenu,     // StartMenuFolder
    kLogLocalAppData,  // the user's local application data (below it: the play task)
    kLogFolders,
};

// Which entries an undo takes back.
enum LogUndo {
    kUndoRegistrations,  // the rollback: everything outside the installation folder
    kUndoInstallFolder,  // the cleanup after an interruption: the installation folder's files
    kUndoUninstall,      // the uninstaller: every file and folder, overwritten ones too
};

enum {
    kLogEntries = 32768,           // files, folders, shortcuts, keys and values of one run
    kLogTextSize = 2 * 1024 * 1024,  // their paths and the earlier data of values and links
    kLogSavedValueSize = 1024,     // an earlier registry value up to this size can be given back
    kLogSavedLinkSize = 4096,      // an earlier play-task link up to this size can be put back
};

// An empty log; no folders named.
void ResetInstallLog();

// Names the folder a kind of entry is relative to: the run names them as it comes to them, the
// uninstaller from what the installation recorded. root is the folder from which an undo looks
// for links on the way (what the player chose: the destination, the Programs folder, the local
// application data); path is root or below it. Entries of a folder left unnamed (empty) are left
// alone by an undo. 1, or 0 when the folder does not fit a path buffer or path is not below root.
int SetLogFolder(LogFolder folder, const char* path, const char* root);
const char* LogFolderPath(LogFolder folder);
const char* LogFolderRoot(LogFolder folder);

// The registrations the uninstaller may remove, with their play tasks: those its installation
// recorded as made by it. Until it names them, it removes none; a rollback takes back its own.
// ownLink, unless null, tells a play-task link of another registration that the installation
// wrote over for itself (it starts the installation's game): that link may go too.
void TrustRegistrations(const GUID* guids, int count, int (*ownLink)(const char* path));

// The notes. Each takes full paths below the folder of its kind and returns 1, or 0 when the log
// has no room for it or the path is not below that folder: the caller then leaves the thing
// unmade, since nothing could take it back. Files of the copy may fill the log only up to a
// reserve that keeps room for the later stages' notes.
int LogCopiedFolder(const char* path);
int LogCopiedFile(const char* path, int existed, unsigned long long size);
int LogFolderMade(const char* path);
int LogOuterFolderMade(int level);
int LogWrittenFile(const char* path, int existed);
int LogStartMenuFolderMade();
int LogShortcut(const char* path, int existed);
int LogGameRegistered(const GUID* guid);
int LogPlayTaskFolderMade(const char* path);
int LogPlayTaskLink(const char* path, int existed, const BYTE* earlier, DWORD size);
int LogRegistryKeyMade(HKEY root, const char* key);
int LogRegistryValue(HKEY root, const char* key, const char* name, int existed, DWORD type,
                     const BYTE* earlier, DWORD size);

// Whether one more file of the copy fits: when a note of the copy failed, tells "too many files"
// from a path that would not do.
int LogHasRoomForCopy();

// How many entries the log holds: the mark from which ClearLoggedReadOnly takes the files of an
// item's copy.
int LogEntriesNoted();
// Clears read-only on every file the log notes from that mark on (a disc's files are read-only,
// and so are their copies).
void ClearLoggedReadOnly(int from);

// The bytes of every file the log says this run wrote (for the Programs list's estimate).
unsigned long long LoggedFileBytes();

// Takes back, newest first, the entries of that part, and drops them from the log: files go
// (read-only or not), folders only when empty, keys only when empty, values get their earlier
// data back, a registration is removed, an overwritten play-task link gets its earlier bytes
// back. The uninstaller's undo leaves the installation folder itself and the folders above it
// to the script that removes the uninstaller. Returns the number of things that could not be
// taken back (a file or folder still there for another reason than holding something).
int UndoInstallLog(LogUndo part);

// What the last undo could not take back: the first such path.
extern char LogUndoFailedPath[MAX_PATH];
// Keeps path as LogUndoFailedPath unless an earlier failure is there.
void NoteUndoFailure(const char* path);

// How the undo removes a file and a folder below root (common/removal.h), for what the
// uninstaller removes beside the log: a file goes, read-only or not; one already gone counts as
// removed, and a folder or a link standing where the file was is not the file that was written,
// and stays. A folder goes only when empty. 0 when the thing is still there for another reason
// (noted as the failed path).
int TakeBackFile(const char* root, const char* path);
int TakeBackFolder(const char* root, const char* path);

// Drops the file entries of a file below kLogInstallDir (by its path below it, in either letter
// case) from the log, so that no undo touches it: the uninstaller's own file and the log's,
// which go last.
void ForgetLoggedFile(const char* relative);

// Whether the log says this run made the folder below kLogInstallDir ("" the installation folder
// itself), and how many levels above it it made (0: none).
int LogMadeFolder(const char* relative);
int LogOuterFoldersMade();

// The log's file: the uninstaller's path with its extension replaced by ".LOG" (or ".LOG"
// appended), into path (MAX_PATH bytes). 1, or 0 when it does not fit.
int InstallLogPathFor(char* path, const char* uninstaller);

// Writes the log to its file: a version line, the game's names from SetupConfig and the
// destination base, AdditionalUninstallFiles, then one line for each entry that the uninstaller
// uses, and a last line with their count. A log of an earlier installation of the game into the
// same folder that stands there (the same names, whole) gives its entries first: what that
// installation made is the game's too, and goes with the uninstall (the rollback of this run
// takes back its own). The file is written beside under a temporary name and then moved into
// place, so that a run that fails halfway leaves the earlier one. 1 when in place, written whole
// and flushed to the disk, else 0.
int SaveInstallLog(const char* path);

// What reading a log file came to.
enum LogLoad {
    kLogLoaded = 1,
    kLogRefused = 0,      // it does not parse: refused whole
    kLogMissing = -1,     // there is none
    kLogUnreadable = -2,  // it is there but could not be opened or read
};

// Reads a log file into the log (empty first) and the names into SetupConfig and
// DestinationBase. A file that does not parse is refused whole, and the log is left empty and
// every name as it was.
LogLoad LoadInstallLog(const char* path);
