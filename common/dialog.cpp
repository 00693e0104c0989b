#include "common/dialog.h"

#include <stdarg.h>

#include "common/state.h"
#include "common/text.h"
#include "res/resource.h"

int SetInfoText(HWND window, const char* format, ...)
{
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    FormatTextList(text, sizeof text, format, args);
    va_end(args);
    int shown = SetDlgItemTextA(window, IDC_INFO, text) ? 1 : 0;
    // The installation's stages run with no message loop (under Wine the shell's copy shows no
    // progress window), so the page would keep its old look to the end of a long copy: paint what
    // waits now, and look at the queue, since Wine puts what a window drew on the screen only
    // then. For paint alone: nothing is taken from the queue, and no message another program
    // sends is handled in the middle of a page's set-up.
    RedrawWindow(window, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG pending;
    PeekMessageA(&pending, NULL, 0, 0, PM_NOREMOVE | PM_QS_PAINT);
    return shown;
}

void EnableDlgControl(HWND window, int controlId, int enable)
{
    HWND control = GetDlgItem(window, controlId);
    if (control != NULL) EnableWindow(control, enable ? TRUE : FALSE);
}

void ShowDlgControl(HWND window, int controlId, int showCommand)
{
    HWND control = GetDlgItem(window, controlId);
    if (control != NULL) ShowWindow(control, showCommand);
}

void FocusDlgControl(HWND window, int controlId)
{
    // SetFocus alone leaves the default look where it was: Enter on a button focused so presses
    // the default button instead, even a disabled one (which then does nothing).
    HWND control = GetDlgItem(window, controlId);
    if (control != NULL) SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}
