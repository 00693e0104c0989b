#include "app/startup.h"

#include <string.h>

#include "app/finish.h"
#include "builtin_title.h"
#include "common/errors.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/registry.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/game_explorer.h"
#include "install/registry_records.h"
#include "ui/install_sizes.h"
#include "ui/setup_dialog.h"

static_assert(sizeof(BUILTIN_TITLE_TEXT) <= 32, "the built-in title holds at most 31 bytes");

char BuiltinTitle[32];

void ResetStartupState()
{
    memset(BuiltinTitle, 0, sizeof BuiltinTitle);
    CopyText(BuiltinTitle, sizeof BuiltinTitle, BUILTIN_TITLE_TEXT);
}

// The system dialog class, as FindWindowA takes it: the atom 0x8002 ("#32770").
static const WORD kDialogClassAtom = 0x8002;

static int CommandLineError(const char* text)
{
    ShowSetupError(text);
    return 0;
}

int ParseCommandLine(const char* arguments)
{
    const char* p = arguments;
    for (;;) {
        char ch = *p;
        if (ch == '\0') return 1;
        if (ch == '\t' || ch == ' ' || ch == '"') {
            ++p;
            continue;
        }
        if (ch != '/') return CommandLineError("コマンドラインオプションエラー(1)");

        char option = p[1];
        if (option == 'a' || option == 'A') {
            AutoMode = 1;
            p += 2;
        } else if (option == 'd' || option == 'D') {
            if (p[2] != '"') return CommandLineError("コマンドラインオプションエラー(/d)");
            SelfRemoval = 1;
            // The quoted text is not used; a text without its closing quote is refused rather
            // than taken to run to the end of the command line.
            const char* close = strchr(p + 3, '"');
            if (close == NULL) return CommandLineError("コマンドラインオプションエラー(/d)");
            p = close + 1;
        } else {
            return CommandLineError("コマンドラインオプションエラー(2)");
        }
    }
}

// One pass over the drives A: to Z:; the lowest drive holding the right disc wins.
static int ScanDrives()
{
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[4] = {letter, ':', '\\', '\0'};
        CopyText(SourceRoot, sizeof SourceRoot, root);
        if (GetDriveTypeA(SourceRoot) != DRIVE_CDROM) continue;

        CopyText(SetupIniPath, sizeof SetupIniPath, SourceRoot);
        AppendPath(SetupIniPath, "SETUP.INI");
        if (GetFileAttributesA(SetupIniPath) == INVALID_FILE_ATTRIBUTES) continue;

        // Read straight through the profile API: a disc of another game is no error.
        char title[kTextSize];
        memset(title, 0, sizeof title);
        GetPrivateProfileStringA("SETUP", "GameTitle", "", title, sizeof title, SetupIniPath);
        if (title[0] == '\0' || lstrcmpA(title, BuiltinTitle) != 0) continue;
        return 1;
    }
    return 0;
}

void FormatMediumPrompt(char* text, size_t size)
{
    FormatText(text, size, "DVD-ROMドライブに「%s」ゲームディスクを入れて下さい", BuiltinTitle);
}

int FindSetupMedium()
{
    while (!ScanDrives()) {
        char text[kTextSize];
        FormatMediumPrompt(text, sizeof text);
        if (MessageBoxA(NULL, text, WindowCaption, MB_OKCANCEL) != IDOK) return 0;
    }
    return 1;
}

// Reads the InstPath value of the game's per-user record into path (MAX_PATH bytes): a text of
// up to 259 characters with its terminator fills the buffer exactly.
static int ReadInstallPath(char* path)
{
    char key[kTextSize];
    return BuildInstallRecordKey(key, sizeof key) &&
           ReadRegistryText(HKEY_CURRENT_USER, key, InstPathValue, path, MAX_PATH, kAnyType);
}

// A record whose game program is not there (the player deleted the folder, or the path and the
// executable do not fit a path buffer and so name no program that could exist) is stale: the
// game is not installed, and the wizard installs it anew.
int LaunchInstalledGame()
{
    char path[MAX_PATH];
    if (!ReadInstallPath(path) || !AppendPath(path, SetupConfig.GameExe)) return 0;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    char commandLine[MAX_PATH + 2];
    FormatText(commandLine, sizeof commandLine, "\"%s\"", path);
    StartProgram(commandLine);
    return 1;
}

static int BringToFront(HWND window)
{
    if (window == NULL) return 0;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return 1;
}

// The dialog's end code decides the end of the run. SetupWindow is cleared first: the boxes
// shown after the dialog have no owner.
static int RunWizard()
{
    INT_PTR result = RunSetupDialog();
    SetupWindow = NULL;
    return result != 0 ? RunAbortCleanup() : RunFinishingActions();
}

int RunSetup(const char* arguments)
{
    if (!ParseCommandLine(arguments) || !FindSetupMedium()) return CommonExit(0);
    if (!LoadSetupConfig()) return CommonExit(0);
    FormatText(WindowCaption, sizeof WindowCaption, "%s 修正セットアップ", SetupConfig.GameTitle);

    if (BringToFront(FindWindowA(MAKEINTATOM(kDialogClassAtom), WindowCaption))) return CommonExit(1);
    if (BringToFront(FindWindowA(SetupConfig.GameClass, SetupConfig.GameTitle))) return CommonExit(1);
    if (LaunchInstalledGame()) return CommonExit(1);
    if (!MeasureInstallSizes()) return CommonExit(0);

    memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
    GameExplorerAvailable = 0;
    if (ProbeGameExplorer() == 1) GameExplorerAvailable = 1;
    return RunWizard();
}
