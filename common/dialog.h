// The small utilities that drive the setup dialog's controls: the wizard's pages and the
// installation stages that run inside the dialog use the same ones.
#pragma once
#include "platform/win32.h"

// Formats like wsprintfA into a 1024-byte buffer and shows the result in the Info line
// (control 1001). A text from the configuration or one already formatted goes in as "%s" with
// the text, so that a '%' in it is shown as it stands. 1 when the Info line took the text.
int SetInfoText(HWND window, const char* format, ...);

// Puts the dialog on the screen as it stands, for a stage that works on without a message loop:
// under Wine the shell's copy shows no progress window, and the page would keep its old look to
// the end of a long copy. The queue is looked at (so a message sent by another program may be
// handled here): call it where the page is complete, not in the middle of setting one up.
void ShowDialogNow(HWND window);

// EnableWindow on the control; a control the dialog lacks is passed over.
void EnableDlgControl(HWND window, int controlId, int enable);

// ShowWindow (SW_SHOW or SW_HIDE) on the control; a control the dialog lacks is passed over.
void ShowDlgControl(HWND window, int controlId, int showCommand);

// Gives the control the keyboard focus as the dialog manager does (WM_NEXTDLGCTL): a push button
// is then also drawn as the default one, the one Enter presses, and an edit's text is selected.
void FocusDlgControl(HWND window, int controlId);
