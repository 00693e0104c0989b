// The installation run behind the destination page's Next: the destination checks, the copy of
// the chosen type's items from one or more discs, the later stages in their order, and the
// rollback of a failed installation.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

// The run's values as at start-up.
void ResetInstallationState();

// Runs the whole installation in the setup dialog. It ends in one of three ways: the
// destination is refused (its message in the Info line, the page left open for Back); the
// completion page; or the rollback, which shows the pending message last and ends the dialog
// with -1. Every failure clears AutoMode.
void RunInstallation(HWND dialog);

// One shell copy of an item to destination (both lists ending in two NULs). A directory item
// goes into destination, an existing folder, by its own name. Returns 0 copied (the read-only
// attribute of destination cleared: the copied file, or the folder a directory item went into,
// whose files the run clears from its log), 1 failed, 2 cancelled by the user; 1 and 2 clear
// AutoMode.
int CopyInstallItem(HWND owner, const char* source, const char* destination, int directoryItem);

// The texts of the run's boxes, into text (size bytes): the prompt for a disc of the set ("「%s」
// ディスク %i を入れて下さい" with the game title), and the copy failure of an item of a type.
void FormatDiscPrompt(char* text, size_t size, int disc);
void FormatCopyFailure(char* text, size_t size, int type, const char* item);

// The Info line of a destination the run refuses as no path: one without drive and backslash, or
// one that CompanyName and GameDir would lead out of.
extern const char InvalidPathText[];
