// The two error boxes through which the program reports its failures: OK and the error icon,
// owned by SetupWindow (no owner while the dialog is not open).
#pragma once

// For faults of SETUP.INI found while loading it: caption "INSTCMMN".
int ShowConfigError(const char* text);
// For everything else: caption WindowCaption.
int ShowSetupError(const char* text);
