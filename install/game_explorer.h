// Game Explorer: registering the installed game so that it is listed with a play task. Nothing
// here can make the installation fail. The WMI lookup of earlier registrations is
// install/game_lookup.h, the play task install/play_task.h.
#pragma once
#include "platform/win32.h"

// 1 when start-up's probe found Game Explorer: only then does the stage do any work.
extern int GameExplorerAvailable;
// The game's instance GUID, all zero for none: the one AddGame gave this run, or that of an
// earlier registration of the title found instead. The install record keeps it.
extern GUID GameInstanceGuid;
// 1 when this run's AddGame made that registration (and the log took it): the installation's own,
// which its uninstall entry records for the uninstaller.
extern int GameRegistrationMade;

// 1 when the GUID is all zero (no registration).
int GuidIsNull(const GUID* guid);

// 1 when the Game Explorer object can be created on this system, else 0.
int ProbeGameExplorer();

// Registers InstallDir (its game definition file "setup.dll") for the current user. The caller
// passes an all-zero GUID; on success it holds the instance GUID Game Explorer gave the game.
HRESULT RegisterGame(GUID* guid);

// Removes the registration with this instance GUID; E_INVALIDARG for the all-zero GUID.
HRESULT UnregisterGame(GUID guid);

// The Game Explorer stage of the installation: registers the game (or finds its earlier
// registration) into GameInstanceGuid and creates its play task. A registration this run's
// AddGame made, the play task's folders and its link go into the installation log, for the
// rollback and the uninstaller. Never fails the installation.
void RegisterWithGameExplorer(HWND dialog);
// The box it shows when the game could be neither registered nor found registered.
extern const char GameExplorerSkipText[];

// The stage's state as at start-up: Game Explorer not probed, no GUID, no registration made.
void ResetGameExplorerState();
