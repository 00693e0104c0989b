// The installation run behind the destination page's Next: the destination checks, the copy of
// the chosen type's items from one or more discs, the later stages in their order, and the
// rollback of a failed installation.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

// The run's values as at start-up.
void ResetInstallationState();

// What a run came to.
enum InstallOutcome {
    kDestinationRefused,  // the destination will not do: nothing was made
    kInstallRolledBack,   // a stage failed: what the run registered is taken back, its message shown
    kInstallCompleted,
};

// Runs the whole installation in the setup dialog, its stages in order: the destination checks,
// the copy, the Start-menu entries, Game Explorer, the uninstall entry, the update, the log
// beside the uninstaller, the install record. It reports on the dialog's Info line as it goes;
// for a refused destination, refusal is the text to show there.
InstallOutcome RunInstallation(HWND dialog, const char** refusal);

// What one shell copy of an item came to.
enum CopyResult { kCopied = 0, kCopyFailed = 1, kCopyCancelled = 2 };

// The texts of the run's boxes, into text (size bytes): the prompt for a disc of the set ("「%s」
// ディスク %i を入れて下さい" with the game title), and the copy failure of an item of a type.
void FormatDiscPrompt(char* text, size_t size, int disc);
void FormatCopyFailure(char* text, size_t size, int type, const char* item);

// The Info line of a destination the run refuses as no path: one without drive and backslash, or
// one that CompanyName and GameDir would lead out of.
extern const char InvalidPathText[];
