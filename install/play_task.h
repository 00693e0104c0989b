// The play task of a registered game: the link "Play.lnk" to the game, described "プレイ", in
// Microsoft\Windows\GameExplorer\{GUID}\PlayTasks\0 below the local application data.
#pragma once
#include "platform/win32.h"

// Creates the play task of the game registered as guid, noting in the installation log what
// this run changes: the folders made on the way, the link itself, and the bytes of a link that
// stood there before, which a rollback gives back. Without the folder (or with paths that do not
// fit whole) there is no play task.
void CreatePlayTask(HWND dialog, const GUID* guid);
