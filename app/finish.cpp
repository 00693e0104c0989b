#include "app/finish.h"

#include <string.h>

#include "common/errors.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/self_removal.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/install_log.h"
#include "ui/dialog_bitmap.h"
#include "ui/setup_dialog.h"

int SelfRemoval;
int DirectXResult;

void ResetFinishState()
{
    SelfRemoval = 0;
    DirectXResult = 0;
}

void StartSelfRemoval(HINSTANCE module)
{
    char program[MAX_PATH], pif[MAX_PATH];
    if (!WindowsFilePath(pif, "DELSUP.PIF") || !ProgramPath(module, program)) return;
    const char* const files[] = {pif};
    StartRemovalScript(program, "DELSUP.BAT", files, 1, NULL, 0);
}

int RunAbortCleanup()
{
    ShowSetupError("インストールが中断されました");
    // What the installation log holds of the installation folder goes: the files and folders
    // this run made, then the folders on the way to it that it made, when they are left empty.
    // A folder that stood before keeps its files, and one holding another game stays.
    UndoInstallLog(kUndoInstallFolder);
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
