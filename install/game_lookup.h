// The WMI lookup of the games Game Explorer lists, for a registration that AddGame refused
// because the title is registered already.
#pragma once
#include "platform/win32.h"

// Looks the registered games up in WMI; when one is named title (whole, case-sensitive), writes
// its instance GUID into guid (the last such game enumerated wins), else leaves guid alone.
// Writes diagnostic lines to the debugger output. WBEM_S_FALSE at the normal end.
HRESULT FindRegisteredGame(const char* title, GUID* guid);
