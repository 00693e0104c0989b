#include "app/finish.h"

#include <string.h>

#include "app/startup.h"
#include "common/errors.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/installation.h"
#include "ui/dialog_bitmap.h"
#include "ui/setup_dialog.h"

int DirectXResult;

void ResetFinishState() { DirectXResult = 0; }

enum {
    kScriptSize = 4096,  // five paths, each at most doubled by escaping, and the commands
    // The script's tries to delete the program, about a second apart: the program cannot go
    // while it runs, and it may still wait for an answer to the restart question; one on a
    // medium it cannot be deleted from (a read-only file, a disc) is given up after that.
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

// The script: delete the program until it is gone, at most kRemovalTries times with a wait of
// about a second between tries, then DELSUP.PIF, then the script itself, whether or not the
// program went. The wait is two echoes of ping to the local host, a second apart: Windows has no
// other waiting command in every version, and Wine's cmd has no timeout. ping goes by its full
// path: the script runs with this program's rights, from the root of the current drive, where
// a bare name would find a program of that name first.
static int ComposeRemovalScript(char* script, size_t* length, const char* program, const char* pif,
                                const char* batch, const char* ping)
{
    char tries[64];
    FormatText(tries, sizeof tries, "if %%DelsupTries%% geq %i goto Done\r\n", kRemovalTries);
    *length = 0;
    return AppendScriptText(script, length, "set DelsupTries=0\r\n:Loop\r\ndel \"", false) &&
           AppendScriptText(script, length, program, true) &&
           AppendScriptText(script, length, "\"\r\nif not exist \"", false) &&
           AppendScriptText(script, length, program, true) &&
           AppendScriptText(script, length, "\" goto Done\r\nset /a DelsupTries+=1\r\n", false) &&
           AppendScriptText(script, length, tries, false) && AppendScriptText(script, length, "\"", false) &&
           AppendScriptText(script, length, ping, true) &&
           AppendScriptText(script, length, "\" -n 2 127.0.0.1 >nul\r\ngoto Loop\r\n:Done\r\ndel \"", false) &&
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

// The system folder with name appended; 0 when it cannot be had whole.
static int SystemFilePath(char* path, const char* name)
{
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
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
    char batch[MAX_PATH], pif[MAX_PATH], program[MAX_PATH], ping[MAX_PATH];
    if (!WindowsFilePath(batch, "DELSUP.BAT") || !WindowsFilePath(pif, "DELSUP.PIF")) return;
    if (!SystemFilePath(ping, "ping.exe") || !ProgramPath(module, program)) return;

    char script[kScriptSize];
    size_t length;
    if (!ComposeRemovalScript(script, &length, program, pif, batch, ping)) return;
    if (!WriteScript(batch, script, length)) return;
    StartScript(batch);
}

// The installation folder goes for good (no recycle bin), silently, with whatever is in it. Only
// a folder this run created: one that stood before holds an earlier installation or the user's
// own files, and an empty DestinationBase names no folder this run chose. The company folder
// this run made on the way to it goes as well, but only empty: RemoveDirectoryA takes no folder
// that holds anything, such as what the deletion could not take or another game of the company
// installed while this setup was open.
static void DeleteCreatedFolders()
{
    char installDir[MAX_PATH], companyDir[MAX_PATH];
    if (!InstallDirCreated || DestinationBase[0] == '\0' || !BuildInstallDir(installDir)) return;
    SHFILEOPSTRUCTA operation;
    memset(&operation, 0, sizeof operation);
    operation.hwnd = NULL;
    operation.wFunc = FO_DELETE;
    operation.pFrom = installDir;  // BuildInstallDir ends it with two NULs: a list of one
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationA(&operation);
    if (CompanyDirCreated && BuildCompanyDir(companyDir)) RemoveDirectoryA(companyDir);
}

int RunAbortCleanup()
{
    ShowSetupError("インストールが中断されました");
    DeleteCreatedFolders();
    return CommonExit(0);
}

int RunDirectXSetup(HWND window, char* rootPath, DWORD flags)
{
    HMODULE library = LoadLibraryA("dsetup.dll");
    if (library == NULL) return -11;
    int result = -11;
    FARPROC entry = GetProcAddress(library, "DirectXSetupA");
    // Through a plain function pointer type: a direct cast between unrelated function types
    // draws a warning.
    if (entry != NULL) result = reinterpret_cast<LPDIRECTXSETUP>(reinterpret_cast<void (*)()>(entry))(window, rootPath, flags);
    FreeLibrary(library);
    return result;
}

struct DirectXOutcome {
    int result;
    const char* message;
};

static const DirectXOutcome kDirectXOutcomes[] = {
    {1, "DirectX のセットアップが成功しました。再起動して下さい。"},
    {0, "DirectX のセットアップが成功しました。"},
    {-1, "DirectX はこのバージョンの Windows をサポートしていません。"},
    {-2, "必要なソースファイルのうちのいずれかが見つかりませんでした。"},
    {-5, "ファイルのバージョンを検証できなかったか、誤りでした。"},
    {-6, "セットアッププログラムによるインストール中にディスク領域が足りなくなりました。"},
    {-7, "必要な .inf ファイルが見つかりませんでした。"},
    {-8, "セットアッププログラムが作業ディレクトリが見つかりませんでした。"},
    {-9, "内部エラーが発生しました。"},
    {-11, "サポートされていないバージョンの OS です。"},
};

// The box for a result of the table: success without icon, failure with the error icon. Other
// results show nothing.
static void ReportDirectXResult(int result)
{
    for (const DirectXOutcome& outcome : kDirectXOutcomes) {
        if (outcome.result != result) continue;
        char text[kTextSize];
        FormatText(text, sizeof text, "%s%s", result >= 0 ? "DirectX Setup Succeeded : " : "DirectX Setup Failed : ",
                   outcome.message);
        MessageBoxA(NULL, text, WindowCaption, result >= 0 ? MB_OK : MB_OK | MB_ICONERROR);
        return;
    }
}

// The redistributable's folder: "directx" beside the running program, not on the disc.
static int DirectXFolder(char* folder)
{
    char program[MAX_PATH];
    char* name = NULL;
    if (!ProgramPath(ModuleInstance, program)) return 0;
    DWORD length = GetFullPathNameA(program, MAX_PATH, folder, &name);
    if (length == 0 || length >= MAX_PATH || name == NULL) return 0;
    *name = '\0';  // the name's start: after the last backslash, however the folder is spelt
    return AppendPath(folder, "directx");
}

static void RunDirectXStep()
{
    char folder[MAX_PATH];
    // A program path too long to name the folder leaves DirectX alone; nothing else could run.
    if (!DirectXFolder(folder)) return;
    DirectXResult = RunDirectXSetup(NULL, folder, SetupConfig.DirectXSetupFlags);
    ReportDirectXResult(DirectXResult);
}

// The follow-up program, given the full path of its argument inside the game folder, quoted so
// that it reads back whole even when it ends in a backslash (a folder). A path or command line
// that does not fit is not started rather than started cut.
static void StartFollowUpProgram()
{
    if (SetupConfig.ExecApp[0][0] == '\0') return;
    char argument[MAX_PATH];
    if (!BuildInstallPath(argument, SetupConfig.ExecApp[1])) return;
    char commandLine[kTextSize];
    if (!FormatText(commandLine, sizeof commandLine, "%s ", SetupConfig.ExecApp[0]) ||
        !AppendQuotedArgument(commandLine, sizeof commandLine, argument))
        return;
    StartProgram(commandLine);
}

int RunFinishingActions()
{
    if (DirectXChosen) RunDirectXStep();
    StartFollowUpProgram();
    return CommonExit(1);
}

// Windows NT restarts only for a process whose token has the shutdown privilege enabled; it is
// held but off by default. The request that follows reports nothing either way.
static void EnableShutdownPrivilege()
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES privileges;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, NULL, NULL);
    CloseHandle(token);
}

int CommonExit(int exitCode)
{
    if (SetupBitmap != NULL) {
        DeleteObject(SetupBitmap);
        SetupBitmap = NULL;
    }
    if (SelfRemoval) StartSelfRemoval(ModuleInstance);
    if (exitCode == 1 && DirectXResult == 1 &&
        MessageBoxA(NULL, "Windows を再起動しますか？", WindowCaption, MB_YESNO) == IDYES) {
        EnableShutdownPrivilege();
        ExitWindowsEx(EWX_REBOOT, 0);
    }
    return exitCode;
}
