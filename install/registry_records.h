// The registry records of an installed game: the per-user install record under HKCU (read back
// at start-up to tell that the game is installed) and the uninstall entry under HKLM that lists
// the game among the installed programs. What the installation writes goes into the
// installation log, with every value's earlier data, so that its rollback takes back exactly that.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

// The install record's values, by name: the installation type, the installation folder (start-up
// and the uninstaller read it back to know the installation), the data folder, the Game Explorer
// GUID.
extern const char InstModeValue[];
extern const char InstPathValue[];
extern const char DataPathValue[];
extern const char GameGuidValue[];

// Writes the install record "Software\<CompanyName>\<GameDir>": InstMode, InstPath, DataPath and,
// when the game is registered with Game Explorer, GUIDGameExplorerInstall; then flushes it.
// 1 when everything was written, 0 at the first failure.
int WriteInstallRecord();

// Writes the uninstall entry "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<GameDir>":
// DisplayName and UninstallString (the uninstaller's path in double quotes), then what the
// Programs list shows: DisplayIcon, Publisher, InstallLocation, EstimatedSize (KB of the files
// the log holds), NoModify, NoRepair and QuietUninstallString (UninstallString and " /a"); last
// the Game Explorer registrations the installation made (RegistrationsValue) and the count of the
// destination's folders it made (DestinationFoldersValue), each taken out when there are none.
// Then flushes it.
// 1 when everything was written, 0 at the first failure.
int WriteUninstallRecord();

// The uninstall entry is the installation's own record, which only an administrator can write:
// the uninstaller takes its bearings from it. Its value RegistrationsValue (REG_BINARY, 16 bytes
// a GUID; no value for no registration) lists the Game Explorer registrations that
// installations into its folder made with their own AddGame: this run's, after those of an
// earlier installation into the same folder (an entry that named the same uninstaller).
extern const char RegistrationsValue[];
enum { kRecordedRegistrations = 16 };
// Its value DestinationFoldersValue (REG_DWORD; no value for none) counts the folders of the
// destination those installations made on the way to it, above the company's and the game's own
// folders: the uninstaller takes them when it leaves them empty.
extern const char DestinationFoldersValue[];
int ReadDestinationFoldersMade(HKEY key);
// The registrations the entry's open key lists, into guids (kRecordedRegistrations of them); their
// count, 0 when there is no such value or it is not a list of GUIDs.
int ReadRecordedRegistrations(HKEY key, GUID* guids);

// The key below HKLM that holds the uninstall entries, one subkey each.
extern const char UninstallKeys[];
// The uninstall entry's key name below HKLM (UninstallKeys and GameDir), into key (size bytes);
// 0 when it does not fit.
int BuildUninstallKey(char* key, size_t size);

// Deletes the key when it holds neither values nor subkeys. 1 when it is gone or kept because it
// holds something, 0 when it could not be read or deleted.
int DeleteKeyIfEmpty(HKEY root, const char* key);

// The uninstaller's part: the install record's values go from the key (below HKCU), then the key
// and the company's key above it when they are left empty (what the game keeps there itself,
// such as its System subkey, stays). 1 when done, or nothing was there; 0 when something could
// not be removed.
int RemoveInstallRecord(const char* key);

// The uninstaller's part: the uninstall entry (a key below HKLM) goes. 1 when gone, 0 when it
// could not be deleted.
int RemoveUninstallEntry(const char* key);
