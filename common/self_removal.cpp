#include "common/self_removal.h"

#include <string.h>

#include "common/paths.h"
#include "common/process.h"
#include "common/text.h"

enum {
    kScriptSize = 8192,  // the paths, each at most doubled by escaping, and the commands
    // The script's tries to delete the program, about a second apart: the program cannot go
    // while it runs, and it may still wait for an answer to a last question; one on a medium it
    // cannot be deleted from (a read-only file, a disc) is given up after that.
    kRemovalTries = 180,
};

// Appends text to a batch script, doubling every '%' so that the command interpreter takes
// it as a plain character instead of expanding a variable from it (a path may hold '%').
// Shift-JIS trail bytes never equal '%', so the bytes can be looked at one by one.
static int AppendScriptText(char* script, size_t* length, const char* text, bool escape)
{
    for (const char* p = text; *p != '\0'; ++p) {
        size_t needed = (escape && *p == '%') ? 2 : 1;
        if (*length + needed >= kScriptSize) return 0;
        script[(*length)++] = *p;
        if (needed == 2) script[(*length)++] = '%';
    }
    script[*length] = '\0';
    return 1;
}

// One command on a quoted path: del "path" or rd "path".
static int AppendCommand(char* script, size_t* length, const char* command, const char* path)
{
    return AppendScriptText(script, length, command, false) && AppendScriptText(script, length, " \"", false) &&
           AppendScriptText(script, length, path, true) && AppendScriptText(script, length, "\"\r\n", false);
}

// The script: delete the program until it is gone, at most kRemovalTries times with a wait of
// about a second between tries, then the other files and the folders, then the script itself,
// whether or not the program went. The wait is two echoes of ping to the local host, a second
// apart: Windows has no other waiting command in every version, and Wine's cmd has no timeout.
// ping goes by its full path: the script runs with this program's rights, from the root of the
// current drive, where a bare name would find a program of that name first.
static int ComposeRemovalScript(char* script, size_t* length, const char* program, const char* const* files,
                                int fileCount, const char* const* folders, int folderCount, const char* batch,
                                const char* ping)
{
    char tries[64];
    FormatText(tries, sizeof tries, "if %%DelsupTries%% geq %i goto Done\r\n", kRemovalTries);
    *length = 0;
    if (!AppendScriptText(script, length, "set DelsupTries=0\r\n:Loop\r\n", false) ||
        !AppendCommand(script, length, "del", program) ||
        !AppendScriptText(script, length, "if not exist \"", false) || !AppendScriptText(script, length, program, true) ||
        !AppendScriptText(script, length, "\" goto Done\r\nset /a DelsupTries+=1\r\n", false) ||
        !AppendScriptText(script, length, tries, false) || !AppendScriptText(script, length, "\"", false) ||
        !AppendScriptText(script, length, ping, true) ||
        !AppendScriptText(script, length, "\" -n 2 127.0.0.1 >nul\r\ngoto Loop\r\n:Done\r\n", false))
        return 0;
    for (int i = 0; i < fileCount; ++i)
        if (!AppendCommand(script, length, "del", files[i])) return 0;
    for (int i = 0; i < folderCount; ++i)
        if (!AppendCommand(script, length, "rd", folders[i])) return 0;
    return AppendCommand(script, length, "del", batch);
}

int WindowsFilePath(char* path, const char* name)
{
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    return AppendPath(path, name);
}

// The system folder with name appended; 0 when it cannot be had whole.
static int SystemFilePath(char* path, const char* name)
{
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    return AppendPath(path, name);
}

int ProgramPath(HINSTANCE module, char* path)
{
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    path[length] = '\0';
    return 1;
}

static int WriteScript(const char* batch, const char* text, size_t length)
{
    HANDLE file = CreateFileA(batch, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, static_cast<DWORD>(length), &written, NULL);
    CloseHandle(file);
    return ok && written == length;
}

// Starts the script hidden and suspended, at idle priority, while this process takes the
// processor for itself: the script's loop then runs only once the program has ended.
static int StartScript(const char* batch)
{
    char commandLine[MAX_PATH + 2];
    FormatText(commandLine, sizeof commandLine, "\"%s\"", batch);
    PROCESS_INFORMATION process;
    if (!StartProcess(commandLine, CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, "\\", SW_HIDE, &process)) return 0;
    SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    CloseHandle(process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return 1;
}

int StartSelfRemoval(const char* program, const char* scriptName, const char* const* files, int fileCount,
                     const char* const* folders, int folderCount)
{
    char batch[MAX_PATH], ping[MAX_PATH];
    if (!WindowsFilePath(batch, scriptName) || !SystemFilePath(ping, "ping.exe")) return 0;
    static char script[kScriptSize];
    size_t length;
    if (!ComposeRemovalScript(script, &length, program, files, fileCount, folders, folderCount, batch, ping)) return 0;
    if (!WriteScript(batch, script, length)) return 0;
    return StartScript(batch);
}
