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
    return SetDlgItemTextA(window, IDC_INFO, text) ? 1 : 0;
}

void ShowDialogNow(HWND window)
{
    // What waits is painted at once; then a look at the queue, since Wine puts what a window
    // drew on the screen only when its thread looks there. For paint alone: nothing is taken
    // from the queue.
    RedrawWindow(window, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG pending;
    PeekMessageA(&pending, NULL, 0, 0, PM_NOREMOVE | PM_QS_PAINT);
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
