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

int AppendQuotedArgument(char* dst, size_t capacity, const char* text)
{
    size_t length = lstrlenA(dst), textLength = lstrlenA(text);
    // The backslashes that end text, characters of their own (a trail byte 0x5C is none).
    size_t trailing = 0;
    // Any other character sets the count back to 0, so "C:\A\B\" gives 1, not 3.
    for (const char* p = text; *p != '\0'; p = CharNextA(p)) trailing = *p == '\\' ? trailing + 1 : 0;
    // The 3 covers the two quotes and the NUL.
    if (length + textLength + trailing + 3 > capacity) return 0;
    char* out = dst + length;
    *out++ = '"';
    for (size_t i = 0; i < textLength; ++i) *out++ = text[i];
    for (size_t i = 0; i < trailing; ++i) *out++ = '\\';
    *out++ = '"';
    *out = '\0';
    return 1;
}

int StartProgram(char* commandLine)
{
    PROCESS_INFORMATION process;
    if (!StartProcess(commandLine, NORMAL_PRIORITY_CLASS, NULL, SW_SHOW, &process)) return 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}
