// Game Explorer: registering the installed game so that it is listed with a play task. Nothing
// here can make the installation fail.
#pragma once
#include "platform/win32.h"

// 1 when the Game Explorer object can be created on this system, else 0.
int ProbeGameExplorer();

// Registers InstallDir (its game definition file "setup.dll") for the current user. The caller
// passes an all-zero GUID; on success it holds the instance GUID Game Explorer gave the game.
HRESULT RegisterGame(GUID* guid);

// Looks the registered games up in WMI; when one is named title (whole, case-sensitive), writes
// its instance GUID into guid (the last such game enumerated wins), else leaves guid alone.
// Writes diagnostic lines to the debugger output. WBEM_S_FALSE at the normal end.
HRESULT FindRegisteredGame(const char* title, GUID* guid);

// Removes the registration with this instance GUID; E_INVALIDARG for the all-zero GUID.
HRESULT UnregisterGame(GUID guid);

// The Game Explorer stage of the installation: registers the game (or finds its earlier
// registration) into GameInstanceGuid and creates its play task. Never fails the installation.
void RegisterWithGameExplorer(HWND dialog);
// The box it shows when the game could be neither registered nor found registered.
extern const char GameExplorerSkipText[];

// The rollback's part after the registration is removed: deletes the play task's link when this
// run created it, then the folders made for it, those left empty. A link that stood before and
// was overwritten stays, and so does every folder that stood before.
void RemovePlayTask();

// The stage's state as at start-up.
void ResetGameExplorerState();
