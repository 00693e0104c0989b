// What every page of the setup dialog does with its buttons and the keyboard focus.
#pragma once
#include "platform/win32.h"

// The one rule for the focus as a page changes the controls. It goes where the page puts it
// (focus, 0 for none); otherwise a control about to be disabled or hidden gives it up first, to
// Next when Next stays enabled, else to Back: a disabled control leaves nobody with it, a hidden
// one would take keys unseen, and the dialog manager may hand it on to Cancel, where a Space
// would end the setup. The buttons that stay are enabled first, the focus moved, then the others
// disabled and the controls of hide hidden.
void ArrangeButtons(HWND window, int back, int next, int cancel, const int* hide, int hideCount, int focus);
// The destination page's own controls: the edit, 参照, the preview below them.
extern const int DestinationControls[3];
