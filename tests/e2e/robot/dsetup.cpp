// A stand-in for the DirectX setup library, dsetup.dll, for the end-to-end cases: placed beside
// setup.exe, its DirectXSetupA answers the number that dsetup.txt beside it holds (0 when there
// is none) and appends the arguments it got to dsetup.log there.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HMODULE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

// path: the file name beside this library; 0 when it does not fit.
static int Beside(char* path, const char* name)
{
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    char* slash = strrchr(path, '\\');
    if (slash == NULL || (size_t)(slash + 1 - path) + strlen(name) + 1 > MAX_PATH) return 0;
    strcpy(slash + 1, name);
    return 1;
}

extern "C" __declspec(dllexport) INT WINAPI DirectXSetupA(HWND window, LPSTR rootPath, DWORD flags)
{
    char path[MAX_PATH];
    int result = 0;
    if (Beside(path, "dsetup.txt")) {
        FILE* answer = fopen(path, "rb");
        if (answer != NULL) {
            char text[32] = {0};
            fread(text, 1, sizeof text - 1, answer);
            fclose(answer);
            result = atoi(text);
        }
    }
    if (Beside(path, "dsetup.log")) {
        FILE* log = fopen(path, "ab");
        if (log != NULL) {
            fprintf(log, "DirectXSetupA window=%s root=\"%s\" flags=0x%08lX\r\n", window ? "set" : "none",
                    rootPath ? rootPath : "(null)", (unsigned long)flags);
            fclose(log);
        }
    }
    return result;
}
