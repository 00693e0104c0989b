// The mark that the sample programs leave for the tests: one line holding the program's whole
// command line, appended to a text file next to the program. A test reads it to see that the
// program ran, which copy of it ran, and with what arguments.
#pragma once
#include <windows.h>

inline void LeaveMark(const char* fileName)
{
    char path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    char* slash = path;
    for (char* p = path; *p != '\0'; p = CharNextA(p))
        if (*p == '\\') slash = p + 1;
    lstrcpynA(slash, fileName, static_cast<int>(sizeof path - (slash - path)));

    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, NULL, FILE_END);
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(lstrlenA(line)), &written, NULL);
    WriteFile(file, "\r\n", 2, &written, NULL);
    CloseHandle(file);
}
