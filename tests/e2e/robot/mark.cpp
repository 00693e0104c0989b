// A stand-in for an installed game: it leaves its mark, a line in RAN.TXT beside itself holding
// the command line it was started with, then a line for each argument as the C run time's
// standard rules read it back (the program's own name not counted), and ends. The end-to-end
// cases install it under the game's executable name to see that the setup program started the
// installed game, and as the follow-up program to see the argument it gets.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    char* slash = strrchr(path, '\\');
    if (slash == NULL || (size_t)(slash + 1 - path) + sizeof "RAN.TXT" > MAX_PATH) return 1;
    strcpy(slash + 1, "RAN.TXT");

    // Each start adds its line, so a case sees how many times the program was started.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    SetFilePointer(file, 0, NULL, FILE_END);
    const char* commandLine = GetCommandLineA();
    DWORD written;
    WriteFile(file, "started: ", 9, &written, NULL);
    WriteFile(file, commandLine, (DWORD)strlen(commandLine), &written, NULL);
    WriteFile(file, "\r\n", 2, &written, NULL);
    for (int i = 1; i < __argc; ++i) {
        char label[32];
        int length = snprintf(label, sizeof label, "argument %d: ", i);
        WriteFile(file, label, (DWORD)length, &written, NULL);
        WriteFile(file, __argv[i], (DWORD)strlen(__argv[i]), &written, NULL);
        WriteFile(file, "\r\n", 2, &written, NULL);
    }
    CloseHandle(file);
    return 0;
}
