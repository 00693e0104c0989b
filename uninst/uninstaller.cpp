// The uninstaller's run: its command line, its boxes, and the order of its parts.
#include "uninst/uninstaller.h"

#include <string.h>

#include "builtin_title.h"
#include "common/self_removal.h"
#include "common/state.h"
#include "common/text.h"
#include "install/install_state.h"
#include "uninst/uninstall_parts.h"

void ResetUninstallerState()
{
    InitProcessState();
    ResetConfigState();
    ResetInstallState();
    ResetFoundInstallation();
}

// ---- boxes: none at all with /a

static const char* Title() { return SetupConfig.GameTitle[0] != '\0' ? SetupConfig.GameTitle : BUILTIN_TITLE_TEXT; }

// Task-modal: this program has no window of its own to disable, but Wine activates a plain box
// while setting it up, before it is the foreground window, and so draws its caption inactive for
// good; a task-modal one it makes the foreground window first.
int Say(const char* format, const char* detail, UINT style)
{
    if (AutoMode) return 0;
    FormatText(WindowCaption, sizeof WindowCaption, "%s アンインストール", Title());
    char text[kTextSize];
    FormatText(text, sizeof text, format, Title(), detail);
    return MessageBoxA(NULL, text, WindowCaption, style | MB_TASKMODAL);
}

int ReportPartlyRemoved()
{
    Say("「%s」の一部を削除できませんでした。\r\n%s\r\nもう一度アンインストールして下さい。", LogUndoFailedPath,
        MB_OK | MB_ICONERROR);
    return kPartlyRemoved;
}

void NameKeptFolder(char* detail, const char* folder)
{
    if (folder[0] == '\0' || GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) return;
    size_t length = strlen(detail);
    FormatText(detail + length, kTextSize - length, length == 0 ? "%s" : "\r\n%s", folder);
}

// ---- the command line

// The words of the command line: "/a" (in either letter case) alone is known, each word standing
// by itself between blanks, tabs or quotes. Anything else is refused whole, /a or not: a command
// line that says something the program does not know is not obeyed in part.
static int ParseArguments(const char* arguments)
{
    int quiet = 0;
    for (const char* p = arguments; *p != '\0';) {
        if (*p == ' ' || *p == '\t' || *p == '"') {
            ++p;
            continue;
        }
        const char* end = p;
        while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '"') end = CharNextA(end);
        if (end - p != 2 || p[0] != '/' || (p[1] != 'a' && p[1] != 'A')) return 0;
        quiet = 1;
        p = end;
    }
    AutoMode = quiet;
    return 1;
}

// ---- the run

int RunUninstaller(const char* arguments)
{
    if (!ParseArguments(arguments)) {
        Say("コマンドラインオプションエラー", "", MB_OK | MB_ICONERROR);
        return kNothingRemoved;
    }
    if (!ProgramPath(ModuleInstance, UninstallerPath)) return kNothingRemoved;
    LogLoad found = FindInstallation();
    if (found == kLogUnreadable) {
        Say("「%s」のアンインストール情報を読めませんでした。\r\n%s\r\nもう一度アンインストールして下さい。", UninstallLog,
            MB_OK | MB_ICONERROR);
        return kPartlyRemoved;
    }
    if (!HasLog && !Anchored && RecordKey[0] == '\0') {
        Say("アンインストールする「%s」が見つかりませんでした。", "", MB_OK | MB_ICONERROR);
        return kNothingRemoved;
    }
    // As start-up finds the game: its window class and title.
    if (HasLog && FindWindowA(SetupConfig.GameClass, SetupConfig.GameTitle) != NULL) {
        Say("「%s」が起動しています。\r\nゲームを終了してから、もう一度アンインストールして下さい。", "",
            MB_OK | MB_ICONERROR);
        return kNothingRemoved;
    }
    if (!AutoMode && Say("「%s」をアンインストールします。よろしいですか？", "", MB_YESNO) != IDYES)
        return kNothingRemoved;
    return HasLog ? RemoveWithLog() : RemoveWithoutLog();
}
