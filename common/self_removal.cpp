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

// The script as it stands in its file, up to the lines for the files and folders: it deletes the
// program until it is gone, at most 180 times (kRemovalTries) with a wait of about a second
// between tries, then goes on whether or not the program went. The wait is two echoes of ping to
// the local host, a second apart: Windows has no other waiting command in every version, and
// Wine's cmd has no timeout. ping goes by its full path: the script runs with this program's
// rights, from the root of the current drive, where a bare name would find a program of that
// name first. {program} and {ping} stand for those paths.
static const char kRemovalLoop[] =
    "set DelsupTries=0\r\n"
    ":Loop\r\n"
    "del \"{program}\"\r\n"
    "if not exist \"{program}\" goto Done\r\n"
    "set /a DelsupTries+=1\r\n"
    "if %DelsupTries% geq 180 goto Done\r\n"
    "\"{ping}\" -n 2 127.0.0.1 >nul\r\n"
    "goto Loop\r\n"
    ":Done\r\n";
static_assert(kRemovalTries == 180, "the loop's count of tries is kRemovalTries");

struct ScriptText {
    char text[kScriptSize];
    size_t length;
    int ok;
};

// Appends bytes to the script; a path's every '%' doubled (escape), so that the command
// interpreter takes it as a plain character instead of expanding a variable from it. Shift-JIS
// trail bytes never equal '%', so the bytes can be looked at one by one.
static void Append(ScriptText* script, const char* text, size_t count, int escape)
{
    for (size_t i = 0; i < count && script->ok; ++i) {
        size_t needed = (escape && text[i] == '%') ? 2 : 1;
        if (script->length + needed >= kScriptSize) {
            script->ok = 0;
            break;
        }
        script->text[script->length++] = text[i];
        if (needed == 2) script->text[script->length++] = '%';
    }
    script->text[script->length] = '\0';
}

// The loop, its {program} and {ping} filled in.
static void AppendLoop(ScriptText* script, const char* program, const char* ping)
{
    static const char kProgram[] = "{program}", kPing[] = "{ping}";
    for (const char* p = kRemovalLoop; *p != '\0';) {
        if (strncmp(p, kProgram, sizeof kProgram - 1) == 0) {
            Append(script, program, strlen(program), 1);
            p += sizeof kProgram - 1;
        } else if (strncmp(p, kPing, sizeof kPing - 1) == 0) {
            Append(script, ping, strlen(ping), 1);
            p += sizeof kPing - 1;
        } else {
            Append(script, p++, 1, 0);
        }
    }
}

// A line of one command on a quoted path: del "path" or rd "path".
static void AppendCommand(ScriptText* script, const char* command, const char* path)
{
    Append(script, command, strlen(command), 0);
    Append(script, " \"", 2, 0);
    Append(script, path, strlen(path), 1);
    Append(script, "\"\r\n", 3, 0);
}

// The whole script: the loop, a del for each of the other files, an rd for each folder (it takes
// none that holds anything), and last a del of the script itself. 0 when it does not fit.
static int ComposeRemovalScript(ScriptText* script, const char* program, const char* const* files, int fileCount,
                                const char* const* folders, int folderCount, const char* batch, const char* ping)
{
    script->length = 0;
    script->ok = 1;
    AppendLoop(script, program, ping);
    for (int i = 0; i < fileCount; ++i) AppendCommand(script, "del", files[i]);
    for (int i = 0; i < folderCount; ++i) AppendCommand(script, "rd", folders[i]);
    AppendCommand(script, "del", batch);
    return script->ok;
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
    static ScriptText script;
    if (!ComposeRemovalScript(&script, program, files, fileCount, folders, folderCount, batch, ping)) {
        CloseHandle(file);
        DeleteFileA(batch);
        return 0;
    }
    if (!WriteScript(file, script.text, script.length)) return 0;
    return StartScript(batch);
}

int StartRemovalScript(const char* program, const char* scriptName, const char* const* files, int fileCount,
                       const char* const* folders, int folderCount)
{
    return StartRemoval(program, scriptName, 0, files, fileCount, folders, folderCount);
}

int StartOwnRemovalScript(const char* program, const char* scriptName, const char* const* files, int fileCount,
                          const char* const* folders, int folderCount)
{
    return StartRemoval(program, scriptName, 1, files, fileCount, folders, folderCount);
}
