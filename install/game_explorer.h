// Game Explorer: registering the installed game so that it is listed with a play task.
#pragma once
#include "platform/win32.h"

// 1 when the Game Explorer object can be created on this system, else 0.
int ProbeGameExplorer();
