#include "common/process.h"

#include <string.h>

int StartProcess(char* commandLine, DWORD creationFlags, const char* directory, WORD show,
                 PROCESS_INFORMATION* process)
{
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    return CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, creationFlags, NULL, directory,
                          &startup, process) ? 1 : 0;
}

void StartProgram(char* commandLine)
{
    PROCESS_INFORMATION process;
    if (!StartProcess(commandLine, NORMAL_PRIORITY_CLASS, NULL, SW_SHOW, &process)) return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
