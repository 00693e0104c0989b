#include "install/registry_records.h"

#include <string.h>

#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/game_explorer.h"

enum {
    kRecordValues = 4,        // the most values one record writes
    kSavedValueSize = 1024,   // an earlier value up to this size can be given back
};

// A value as it stood before this run wrote over it.
struct SavedValue {
    const char* name;
    int existed;
    DWORD type;
    DWORD size;
    BYTE data[kSavedValueSize];
};

// One record's key and what this run did to it, for the rollback.
struct RecordChanges {
    HKEY root;
    char key[kTextSize];
    int opened;    // the key was created or opened by this run
    int created;   // ... and did not exist before
    int valueCount;
    SavedValue values[kRecordValues];
};

static RecordChanges InstallRecord;
static RecordChanges UninstallRecord;

void ResetRegistryRecordState()
{
    memset(&InstallRecord, 0, sizeof InstallRecord);
    memset(&UninstallRecord, 0, sizeof UninstallRecord);
}

// Creates or opens the record's key (name formatted into record->key) and notes whether it
// was there. 0 when the name does not fit or the key cannot be had.
static int OpenRecordKey(RecordChanges* record, HKEY root, HKEY* key)
{
    record->root = root;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, record->key, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, key,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    record->opened = 1;
    record->created = disposition == REG_CREATED_NEW_KEY;
    return 1;
}

// Keeps the value's earlier data before this run writes over it. A value too large to keep is
// not overwritten: the write fails rather than lose what the rollback could not give back.
static int SaveEarlierValue(RecordChanges* record, HKEY key, const char* name)
{
    if (record->valueCount >= kRecordValues) return 0;
    SavedValue* saved = &record->values[record->valueCount];
    saved->name = name;
    saved->existed = 0;
    if (!record->created) {
        saved->size = kSavedValueSize;
        LONG result = RegQueryValueExA(key, name, NULL, &saved->type, saved->data, &saved->size);
        if (result == ERROR_SUCCESS) saved->existed = 1;
        else if (result != ERROR_FILE_NOT_FOUND) return 0;
    }
    ++record->valueCount;
    return 1;
}

static int SetValue(RecordChanges* record, HKEY key, const char* name, DWORD type, const void* data, DWORD size)
{
    return SaveEarlierValue(record, key, name) &&
           RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// A text value with its terminating NUL stored.
static int SetText(RecordChanges* record, HKEY key, const char* name, const char* text)
{
    return SetValue(record, key, name, REG_SZ, text, static_cast<DWORD>(lstrlenA(text) + 1));
}

// InstMode, InstPath, DataPath and the Game Explorer GUID, in this order.
static int WriteInstallValues(HKEY key)
{
    RecordChanges* record = &InstallRecord;
    DWORD type = static_cast<DWORD>(InstallType);
    BYTE mode[4] = {static_cast<BYTE>(type), static_cast<BYTE>(type >> 8), static_cast<BYTE>(type >> 16),
                    static_cast<BYTE>(type >> 24)};
    char path[MAX_PATH];
    if (!SetValue(record, key, "InstMode", REG_BINARY, mode, sizeof mode) || !BuildInstallDir(path) ||
        !SetText(record, key, "InstPath", path))
        return 0;
    // The data folder is the local application-data folder, or else InstallDir, always with a
    // final backslash.
    if (LocalAppDataPath[0] != '\0' && !CopyText(path, MAX_PATH, LocalAppDataPath)) return 0;
    if (!AppendPath(path, "") || !SetText(record, key, "DataPath", path)) return 0;
    if (!GuidIsNull(&GameInstanceGuid) &&
        !SetValue(record, key, "GUIDGameExplorerInstall", REG_BINARY, &GameInstanceGuid, sizeof GameInstanceGuid))
        return 0;
    return RegFlushKey(key) == ERROR_SUCCESS;
}

int WriteInstallRecord()
{
    memset(&InstallRecord, 0, sizeof InstallRecord);
    HKEY key;
    if (!BuildInstallRecordKey(InstallRecord.key, sizeof InstallRecord.key) ||
        !OpenRecordKey(&InstallRecord, HKEY_CURRENT_USER, &key))
        return 0;
    int written = WriteInstallValues(key);
    RegCloseKey(key);
    return written;
}

// DisplayName, and UninstallString in double quotes: Windows runs the value as a command line,
// where an unquoted "C:\Program Files\..." would start "C:\Program.exe" if there is one.
static int WriteUninstallValues(HKEY key)
{
    RecordChanges* record = &UninstallRecord;
    char uninstaller[MAX_PATH], command[MAX_PATH + 2];
    return SetText(record, key, "DisplayName", SetupConfig.GameTitle) &&
           BuildInstallPath(uninstaller, SetupConfig.UninstExe) &&
           FormatText(command, sizeof command, "\"%s\"", uninstaller) &&
           SetText(record, key, "UninstallString", command) && RegFlushKey(key) == ERROR_SUCCESS;
}

int WriteUninstallRecord()
{
    memset(&UninstallRecord, 0, sizeof UninstallRecord);
    HKEY key;
    if (!FormatText(UninstallRecord.key, sizeof UninstallRecord.key,
                    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s", SetupConfig.GameDir) ||
        !OpenRecordKey(&UninstallRecord, HKEY_LOCAL_MACHINE, &key))
        return 0;
    int written = WriteUninstallValues(key);
    RegCloseKey(key);
    return written;
}

// Gives every value this run wrote into a key that stood before its earlier data back.
static void RestoreValues(const RecordChanges* record)
{
    HKEY key;
    if (RegOpenKeyExA(record->root, record->key, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    for (int i = record->valueCount - 1; i >= 0; --i) {
        const SavedValue* saved = &record->values[i];
        if (saved->existed) RegSetValueExA(key, saved->name, 0, saved->type, saved->data, saved->size);
        else RegDeleteValueA(key, saved->name);
    }
    RegCloseKey(key);
}

// A key this run created goes (RegDeleteKeyA removes one key only, so a subkey first).
static void UndoRecord(const RecordChanges* record, const char* subkey)
{
    if (!record->opened) return;
    if (!record->created) {
        RestoreValues(record);
    } else {
        char name[kTextSize];
        if (subkey != NULL && FormatText(name, sizeof name, "%s\\%s", record->key, subkey))
            RegDeleteKeyA(record->root, name);
        RegDeleteKeyA(record->root, record->key);
    }
    RegFlushKey(record->root);
}

void DeleteRegistryRecords()
{
    UndoRecord(&InstallRecord, "System");
    UndoRecord(&UninstallRecord, NULL);
    ResetRegistryRecordState();
}
