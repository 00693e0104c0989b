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

int ReportConfigFault(const char* key, int fault, const char* text)
{
    if (FaultWatch == NULL) return ShowConfigError(text), 0;
    FaultWatch(key, fault, text);
    return 1;
}

int ReportSetupFault(const char* key, int fault, const char* text)
{
    if (FaultWatch == NULL) return ShowSetupError(text), 0;
    FaultWatch(key, fault, text);
    return 1;
}
