#include "app/finish.h"

#include "common/paths.h"
#include "common/process.h"
#include "common/state.h"
#include "common/text.h"

enum { kScriptSize = 4096 };  // four paths, each at most doubled by escaping, and the commands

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

// The script: delete the program until it is gone, then DELSUP.PIF, then the script itself.
static int ComposeRemovalScript(char* script, size_t* length, const char* program,
                                const char* pif, const char* batch)
{
    *length = 0;
    return AppendScriptText(script, length, ":Loop\r\ndel \"", false) &&
           AppendScriptText(script, length, program, true) &&
           AppendScriptText(script, length, "\"\r\nif exist \"", false) &&
           AppendScriptText(script, length, program, true) &&
           AppendScriptText(script, length, "\" goto Loop\r\ndel \"", false) &&
           AppendScriptText(script, length, pif, true) &&
           AppendScriptText(script, length, "\"\r\ndel \"", false) &&
           AppendScriptText(script, length, batch, true) &&
           AppendScriptText(script, length, "\"\r\n", false);
}

// The Windows folder with name appended; 0 when it cannot be had whole.
static int WindowsFilePath(char* path, const char* name)
{
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    return AppendPath(path, name);
}

// The full path of the running program; 0 when it cannot be had whole. A cut name would make
// the script delete some other file.
static int ProgramPath(HINSTANCE module, char* path)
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
static void StartScript(const char* batch)
{
    char commandLine[MAX_PATH + 2];
    FormatText(commandLine, sizeof commandLine, "\"%s\"", batch);
    PROCESS_INFORMATION process;
    if (!StartProcess(commandLine, CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, "\\", SW_HIDE, &process))
        return;
    SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    CloseHandle(process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
}

void StartSelfRemoval(HINSTANCE module)
{
    char batch[MAX_PATH], pif[MAX_PATH], program[MAX_PATH];
    if (!WindowsFilePath(batch, "DELSUP.BAT") || !WindowsFilePath(pif, "DELSUP.PIF")) return;
    if (!ProgramPath(module, program)) return;

    char script[kScriptSize];
    size_t length;
    if (!ComposeRemovalScript(script, &length, program, pif, batch)) return;
    if (!WriteScript(batch, script, length)) return;
    StartScript(batch);
}

int CommonExit(int exitCode)
{
    if (SetupBitmap != NULL) {
        DeleteObject(SetupBitmap);
        SetupBitmap = NULL;
    }
    if (SelfRemoval) StartSelfRemoval(ModuleInstance);
    if (exitCode == 1 && DirectXResult == 1 &&
        MessageBoxA(NULL, "Windows を再起動しますか？", WindowCaption, MB_YESNO) == IDYES)
        ExitWindowsEx(EWX_REBOOT, 0);
    return exitCode;
}
