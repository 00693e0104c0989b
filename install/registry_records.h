// The registry records of an installed game: the per-user install record under HKCU (read back
// at start-up to tell that the game is installed) and the uninstall entry under HKLM that lists
// the game among the installed programs.
#pragma once

// Writes the install record "Software\<CompanyName>\<GameDir>": InstMode, InstPath, DataPath and,
// when the game is registered with Game Explorer, GUIDGameExplorerInstall; then flushes it.
// 1 when everything was written, 0 at the first failure.
int WriteInstallRecord();

// Writes the uninstall entry "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<GameDir>":
// DisplayName and UninstallString (the uninstaller's path in double quotes); then flushes it.
// 1 when everything was written, 0 at the first failure.
int WriteUninstallRecord();

// The rollback's part: takes back what this run wrote. A key this run created is deleted (the
// install record's System subkey first); in a key that stood before, every value this run wrote
// gets its earlier data back, or is deleted when it was not there. Failures are not reported.
void DeleteRegistryRecords();

// The records' state as at start-up: nothing written by this run.
void ResetRegistryRecordState();
