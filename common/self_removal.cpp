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
    kOwnScriptNames = 99,  // DELUNI.BAT, DELUNI2.BAT ... DELUNI99.BAT: 8.3 names all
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

// Makes the script file batch: a file of that name replaced, or (fresh) only where none stands.
static HANDLE CreateScript(const char* batch, int fresh)
{
    return CreateFileA(batch, GENERIC_WRITE, 0, NULL, fresh ? CREATE_NEW : CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
}

// The script of its own for a run of which others may go on at the same time: scriptName, or
// the same with 2, 3, ... 99 after its base name (DELUNI2.BAT), the first that no file of the
// Windows folder has. Each is made only where none stands, so two runs at once never take one
// name, nor does a run take the script of another that is still going.
static HANDLE CreateOwnScript(char* batch, const char* scriptName)
{
    char base[MAX_PATH], name[MAX_PATH];
    CopyText(base, sizeof base, scriptName);
    char* dot = strrchr(base, '.');
    const char* extension = dot != NULL ? scriptName + (dot - base) : "";
    if (dot != NULL) *dot = '\0';
    for (int n = 1; n <= kOwnScriptNames; ++n) {
        if (n == 1) CopyText(name, sizeof name, scriptName);
        else FormatText(name, sizeof name, "%s%i%s", base, n, extension);
        if (!WindowsFilePath(batch, name)) return INVALID_HANDLE_VALUE;
        HANDLE file = CreateScript(batch, 1);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

static int WriteScript(HANDLE file, const char* text, size_t length)
{
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, static_cast<DWORD>(length), &written, NULL);
    CloseHandle(file);
    return ok && written == length;
}

// Starts the script suspended, at idle priority, while this process takes the processor for
// itself: the script's loop then runs only once the program has ended. Without a console
// window: a program with no console of its own (a GUI program) would otherwise give the script
// the standard handles it was started with, under Wine the terminal that started it, where
// every command echoes and every failed del complains, and with it the terminal's session, so
// that closing the terminal ends the script halfway. With CREATE_NO_WINDOW it runs in a console
// of its own that nobody sees, which Wine starts in a session of its own.
static int StartScript(const char* batch)
{
    char commandLine[MAX_PATH + 2];
    FormatText(commandLine, sizeof commandLine, "\"%s\"", batch);
    PROCESS_INFORMATION process;
    if (!StartProcess(commandLine, CREATE_SUSPENDED | IDLE_PRIORITY_CLASS | CREATE_NO_WINDOW, "\\", SW_HIDE,
                      &process))
        return 0;
    SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    CloseHandle(process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return 1;
}

static int StartRemoval(const char* program, const char* scriptName, int ownScript, const char* const* files,
                        int fileCount, const char* const* folders, int folderCount)
{
    char batch[MAX_PATH], ping[MAX_PATH];
    if (!SystemFilePath(ping, "ping.exe")) return 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (ownScript) file = CreateOwnScript(batch, scriptName);
    else if (WindowsFilePath(batch, scriptName)) file = CreateScript(batch, 0);
    if (file == INVALID_HANDLE_VALUE) return 0;
    static char script[kScriptSize];
    size_t length;
    if (!ComposeRemovalScript(script, &length, program, files, fileCount, folders, folderCount, batch, ping)) {
        CloseHandle(file);
        DeleteFileA(batch);
        return 0;
    }
    if (!WriteScript(file, script, length)) return 0;
    return StartScript(batch);
}

int StartSelfRemoval(const char* program, const char* scriptName, const char* const* files, int fileCount,
                     const char* const* folders, int folderCount)
{
    return StartRemoval(program, scriptName, 0, files, fileCount, folders, folderCount);
}

int StartOwnSelfRemoval(const char* program, const char* scriptName, const char* const* files, int fileCount,
                        const char* const* folders, int folderCount)
{
    return StartRemoval(program, scriptName, 1, files, fileCount, folders, folderCount);
}
