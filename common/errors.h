// The two error boxes through which the program reports its failures: OK and the error icon,
// owned by SetupWindow (no owner while the dialog is not open).
#pragma once

// For faults of SETUP.INI found while loading it: caption "INSTCMMN".
int ShowConfigError(const char* text);
// For everything else: caption WindowCaption.
int ShowSetupError(const char* text);

// What a fault of SETUP.INI is, told beside its box's text: the disc check words its report by
// this, and the texts stay the player's.
enum ConfigFault {
    kFaultMissingKey,   // a key that must be there is missing or empty
    kFaultNoItem,       // a list without the items it must have (its first; a shortcut's name)
    kFaultAboveLimit,   // a count above what the program holds
    kFaultBelowLeast,   // a count below its least (no installation type)
    kFaultMissingItem,  // an item of an installation type that is not on the disc
};

// A fault of SETUP.INI about key (FaultWatch, common/state.h, is the disc check's): shown in the
// player's box (ShowConfigError for the loader's,
// ShowSetupError for the item checks), and 0, the caller stops there; with FaultWatch set it
// goes there instead, and 1: the caller goes on where the rest can still be checked.
int ReportConfigFault(const char* key, int fault, const char* text);
int ReportSetupFault(const char* key, int fault, const char* text);
