// The installation page: Next on the destination page runs the installation on it, and the page
// shows what the run came to.
#pragma once
#include "platform/win32.h"

// Sets the page up, runs the installation (install/installation.h), and ends on what it came to:
// the destination refused, with its message in the Info line and Back to the destination page;
// the completion page; or, after a rollback, the end of the dialog with -1. A run that does not
// complete ends AutoMode: the player takes over.
void RunInstallPage(HWND dialog);

// The end of a successful installation: the completion text, "完了" on Next, only Next enabled.
void ShowCompletionPage(HWND dialog);
