#include "common/errors.h"

#include "common/state.h"

int ShowConfigError(const char* text)
{
    return MessageBoxA(SetupWindow, text, "INSTCMMN", MB_OK | MB_ICONERROR);
}

int ShowSetupError(const char* text)
{
    return MessageBoxA(SetupWindow, text, WindowCaption, MB_OK | MB_ICONERROR);
}
