/*
 * Runs the installation page by itself: opening records the dialog in SetupWindow, and a click on
 * IDOK starts the installation or ends the dialog, depending on the button's caption.
 */
#include "install_page.h"

#include <cstring>

#include "common/state.h"
#include "ui/install_page.h"
#include "res/resource.h"

std::function<void()> BeforeRun;

INT_PTR CALLBACK InstallPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetupWindow = dialog;
        SetDlgItemTextA(dialog, IDC_DESTINATION, reinterpret_cast<const char*>(lParam));
        return FALSE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, -1);
    if (LOWORD(wParam) == IDOK) {
        char caption[16];
        GetDlgItemTextA(dialog, IDOK, caption, sizeof caption);
        // The button's caption is the state here: a completed run leaves 完了 on it, so the next
        // click closes instead of installing again.
        if (strcmp(caption, "完了") == 0) {
            EndDialog(dialog, 0);
        } else {
            if (BeforeRun) BeforeRun();
            RunInstallPage(dialog);
        }
    }
    return TRUE;
}
