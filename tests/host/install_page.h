// The install page alone, for the tests of the installation run: a dialog from setup.res that
// opens with a destination in its edit; Next runs the installation, and Next on the completion
// page ends the dialog with 0. Pass the destination text as DialogBoxParamA's parameter.
#pragma once
#include <functional>

#include "platform/win32.h"

// Runs in the dialog right before the installation page runs (a test's faults or disc changes).
extern std::function<void()> BeforeRun;

INT_PTR CALLBACK InstallPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
