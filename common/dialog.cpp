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
