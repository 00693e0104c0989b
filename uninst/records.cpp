// What the uninstaller removes with or without a log: the two records, the registrations the
// uninstall entry says the installation made (with their play tasks), and the game's Start-menu
// folder once it is empty.
#include <string.h>

#include "common/paths.h"
#include "common/text.h"
#include "install/game_explorer.h"
#include "install/play_task_folder.h"
#include "install/shortcuts.h"
#include "uninst/uninstall_parts.h"

int RemoveRecords()
{
    char where[kTextSize];
    if (RecordKey[0] != '\0' && !RemoveInstallRecord(RecordKey)) {
        FormatText(where, sizeof where, "HKEY_CURRENT_USER\\%s", RecordKey);
        NoteUndoFailure(where);
        return 1;
    }
    if (EntryKey[0] != '\0' && !RemoveUninstallEntry(EntryKey)) {
        FormatText(where, sizeof where, "HKEY_LOCAL_MACHINE\\%s", EntryKey);
        NoteUndoFailure(where);
        return 1;
    }
    return 0;
}

// A registration's play task: its link, then each folder on the way to it from the
// registration's folder, innermost first, the registration's own last (each only when empty).
static int RemovePlayTask(const char* localAppData, const GUID* guid)
{
    char folder[MAX_PATH], path[MAX_PATH];
    if (!BuildPlayTaskFolder(folder, localAppData, guid) || !JoinPath(path, folder, PlayTaskLink)) return 0;
    int failures = !TakeBackFile(localAppData, path);
    while (CutLastPathComponent(path) && AtOrBelow(path, folder)) failures += !TakeBackFolder(localAppData, path);
    return failures;
}

int RemoveRecordedRegistrations()
{
    char localAppData[MAX_PATH];
    int tasksFound = RegistrationCount > 0 && SHGetSpecialFolderPathA(NULL, localAppData, CSIDL_LOCAL_APPDATA, FALSE);
    int failures = 0;
    for (int i = 0; i < RegistrationCount; ++i) {
        HRESULT removed = UnregisterGame(Registrations[i]);
        if (FAILED(removed) && removed != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
            NoteUndoFailure("ゲームエクスプローラ");
            ++failures;
        }
        if (tasksFound) failures += RemovePlayTask(localAppData, &Registrations[i]);
    }
    return failures;
}

int RemoveEmptyStartMenuFolder(char* folder)
{
    folder[0] = '\0';
    if (!Anchored) return 0;
    if (!BuildStartMenuFolder(folder)) {
        folder[0] = '\0';
        NoteUndoFailure("スタートメニュー");
        return 1;
    }
    return !TakeBackFolder(ProgramsFolder, folder);
}
