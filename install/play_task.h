// The play task of a registered game: the link "Play.lnk" to the game, described "プレイ", in
// Microsoft\Windows\GameExplorer\{GUID}\PlayTasks\0 below the local application data.
#pragma once
#include "platform/win32.h"

// Creates the play task of the game registered as guid, noting for a rollback what this run
// changed: the folders made on the way, the link itself, and the bytes of a link that stood there
// before. Without the folder (or with paths that do not fit whole) there is no play task.
void CreatePlayTask(HWND dialog, const GUID* guid);

// Undoes CreatePlayTask: a link that stood before gets its bytes and time back, a link this run
// wrote where none stood goes, and so do the folders made for it, those left empty.
void RemovePlayTask();

// Nothing noted, as at start-up.
void ResetPlayTaskState();
