// Without a log of the installation there is no telling which files it made: they all stay, and
// so do the shortcuts in the game's Start-menu folder (the player may have put their own there).
// What goes is what the installation's records name: the registrations its entry says it made,
// with their play tasks, and the records themselves. The last box names the folders left for the
// player to delete.
#include "uninst/uninstaller.h"

#include "common/text.h"
#include "uninst/uninstall_parts.h"

int RemoveWithoutLog()
{
    char startMenu[MAX_PATH];
    int failures = RemoveRecordedRegistrations() + RemoveEmptyStartMenuFolder(startMenu);
    if (failures == 0) failures += RemoveRecords();
    if (failures > 0) return ReportPartlyRemoved();
    char kept[kTextSize] = "";
    NameKeptFolder(kept, InstallFolder);
    NameKeptFolder(kept, startMenu);
    Say("「%s」の登録を削除しました。\r\nインストールしたファイルの記録が見つからないため、ファイルは削除していません。\r\n"
        "次のフォルダを削除して下さい。\r\n%s",
        kept, MB_OK);
    return kFilesLeft;
}
