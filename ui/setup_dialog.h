// The SETUP dialog: one modal dialog whose pages (welcome, installation type, destination,
// installation) are sets of its controls shown and hidden. Next on the destination page runs
// the installation inside the dialog.
#pragma once
#include "platform/win32.h"

// The page counter: the page on screen. Next runs the action of the page after it; Back takes 2
// off first and so runs the action of the page before it.
extern int WizardPage;
enum WizardPageNumber { kWelcomePage = 0, kTypePage = 1, kDestinationPage = 2, kInstallPage = 3 };
// Non-zero while a Next or Back action runs: Next, Back and Cancel do nothing meanwhile.
extern int BusyFlag;
// The DirectX box: 0 unticked, -1 (every bit set) ticked.
extern int DirectXChosen;

// The pseudo-random generator that picks the dialog bitmap: a linear congruential generator whose
// numbers run from 0 to 32767. Start-up seeds it with the millisecond time.
void SeedRandom(unsigned seed);
int NextRandom();

// The dialog's values as at start-up (the page, the choices, the generator, the bitmap, the
// default destination).
void ResetDialogState();

// The radio button of each installation type.
extern const int SelectButtonIds[3];

// Runs the dialog without owner. 0 when the user ended a finished installation with 完了 (or
// AutoMode did); -1 after Cancel, a splash bitmap that cannot be shown, an installation rolled
// back, or a dialog that could not be opened.
INT_PTR RunSetupDialog();

// The dialog procedure. 1 only for WM_SETCURSOR while an action runs (the wait cursor).
INT_PTR CALLBACK SetupDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The welcome page. 0 when the splash bitmap could not be shown: the dialog has been ended.
int InitSetupDialog(HWND window);
void ShowSelectionPage(HWND window);
void ShowDestinationPage(HWND window);
