/*
 * Switches a page's buttons and hides its controls in an order that keeps the keyboard focus off a
 * control about to go.
 */
#include "ui/page_controls.h"

#include "common/dialog.h"
#include "res/resource.h"

const int DestinationControls[3] = {IDC_DESTINATION, IDC_BROWSE, IDC_INFO2};

static int Among(int id, const int* ids, int count)
{
    // With a count of 0, ids is never read and may be NULL.
    for (int i = 0; i < count; ++i)
        if (ids[i] == id) return 1;
    return 0;
}

// The control of the dialog that has the keyboard focus; 0 for none.
static int FocusedControl(HWND window)
{
    HWND focused = GetFocus();
    if (focused == NULL) return 0;
    int id = GetDlgCtrlID(focused);
    // Ids are unique only within one dialog, so the window itself is compared: a focused control
    // elsewhere with the same id counts as none.
    return GetDlgItem(window, id) == focused ? id : 0;
}

void ArrangeButtons(HWND window, int back, int next, int cancel, const int* hide, int hideCount, int focus)
{
    const int buttons[3] = {IDC_BACK, IDOK, IDCANCEL};
    const int enabled[3] = {back, next, cancel};
    for (int i = 0; i < 3; ++i)
        if (enabled[i]) EnableDlgControl(window, buttons[i], 1);
    int focused = FocusedControl(window);
    int leaving = Among(focused, hide, hideCount);
    for (int i = 0; i < 3; ++i) leaving = leaving || (focused == buttons[i] && !enabled[i]);
    // Focus on Back, with back 0 and next 1, moves to IDOK; with both 0 it is not moved.
    if (focus == 0 && leaving) focus = next ? IDOK : back ? IDC_BACK : 0;
    if (focus != 0) FocusDlgControl(window, focus);
    for (int i = 0; i < 3; ++i)
        if (!enabled[i]) EnableDlgControl(window, buttons[i], 0);
    for (int i = 0; i < hideCount; ++i) ShowDlgControl(window, hide[i], SW_HIDE);
}
