// UNINST.EXE, the sample game's uninstaller as far as the tests need it: it removes nothing,
// shows nothing, appends its command line to UNINST.TXT beside itself and ends with 0.
#include <windows.h>

#include "mark.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    LeaveMark("UNINST.TXT");
    return 0;
}
