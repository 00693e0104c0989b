// The uninstaller's parts and what they share: finding the installation (find_installation.cpp),
// removing it with its log (remove_with_log.cpp) or without one (remove_without_log.cpp), and
// the boxes (uninstaller.cpp). Nothing outside uninst/ includes it.
#pragma once
#include "common/state.h"
#include "config/setup_config.h"
#include "install/install_log.h"
#include "install/registry_records.h"

// ---- what the uninstaller found of the installation it belongs to

extern char UninstallerPath[MAX_PATH];  // its own file
extern char UninstallLog[MAX_PATH];     // the installation log beside it
extern char InstallFolder[MAX_PATH];    // the installation folder
// The folder below which the installation folder was made (the destination the player chose),
// from which links are looked for: what lies below it is the installation's.
extern char InstallRoot[MAX_PATH];
extern int HasLog;  // the log was read whole and is this installation's
// The uninstall entry naming this program was found: the installation's record, which only an
// administrator can write. Only then does the uninstaller touch anything outside the installation
// folder (the Start-menu folder, Game Explorer, the folders above the installation folder).
extern int Anchored;
extern char RecordKey[kTextSize];  // the per-user record below HKCU naming InstallFolder, or ""
extern char EntryKey[kTextSize];   // the uninstall entry below HKLM naming this program, or ""
extern GUID Registrations[kRecordedRegistrations];  // those the entry says the installation made
extern int RegistrationCount;
extern int DestinationFolders;  // the destination's folders the entry says the installation made

// Finds the installation from this program's own path (UninstallerPath): its uninstall entry,
// its log, its records. kLogLoaded with a log of this installation; kLogUnreadable when the log is
// there but cannot be read now; kLogMissing or kLogRefused without one.
LogLoad FindInstallation();
// What was found, as at start-up.
void ResetFoundInstallation();

// ---- removing

int RemoveWithLog();
int RemoveWithoutLog();

// What both ways share: the records last, and only when everything else is gone (until then the
// Programs list still offers the uninstaller, which can finish the job); 1 when one could not go.
int RemoveRecords();
// The registrations the entry names, with their play tasks; the failures.
int RemoveRecordedRegistrations();
// The game's Start-menu folder, when an installation's removal left it empty (only with the
// entry: it is the game's by its name); into folder (MAX_PATH bytes) its path, "" for none. The
// failures.
int RemoveEmptyStartMenuFolder(char* folder);

// ---- the boxes: none at all with /a

// A box of the uninstaller, its text formatted with the title and detail; 0 with /a.
int Say(const char* format, const char* detail, UINT style);
// The box of a run that could not remove everything: the first thing that stayed.
int ReportPartlyRemoved();
// Adds a line naming a folder that stays (when it is there) to a box's detail text (kTextSize).
void NameKeptFolder(char* detail, const char* folder);
