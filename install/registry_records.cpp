#include "install/registry_records.h"

#include <string.h>

#include "common/files.h"
#include "common/paths.h"
#include "common/registry.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/game_explorer.h"
#include "install/install_log.h"

const char UninstallKeys[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char RegistrationsValue[] = "GameExplorerInstances";
const char DestinationFoldersValue[] = "DestinationFoldersMade";

const char InstModeValue[] = "InstMode";
const char InstPathValue[] = "InstPath";
const char DataPathValue[] = "DataPath";
const char GameGuidValue[] = "GUIDGameExplorerInstall";

// The values of the install record, the only ones the uninstaller takes out of its key, in the
// order it does: InstPath, which names the installation, last.
static const char* const kInstallRecordValues[] = {GameGuidValue, DataPathValue, InstModeValue, InstPathValue};

int BuildUninstallKey(char* key, size_t size)
{
    return FormatText(key, size, "%s\\%s", UninstallKeys, SetupConfig.GameDir);
}

static int KeyExists(HKEY root, const char* key)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    RegCloseKey(handle);
    return 1;
}

// Notes the keys on the way to key that are not there yet, outermost first: RegCreateKeyExA makes
// every one of them but tells only whether it made the last. A key name is ASCII below the
// company's and the game's names, and a trail byte 0x5C splits nothing: the walk goes by
// characters.
static int LogMissingKeys(HKEY root, const char* key)
{
    char prefix[kTextSize];
    if (!CopyText(prefix, sizeof prefix, key)) return 0;
    for (char* p = prefix;; p = CharNextA(p)) {
        if (*p != '\\' && *p != '\0') continue;
        char ending = *p;
        *p = '\0';
        int logged = KeyExists(root, prefix) || LogRegistryKeyMade(root, prefix);
        *p = ending;
        if (!logged) return 0;
        if (ending == '\0') return 1;
    }
}

static int OpenRecordKey(HKEY root, const char* key, HKEY* handle)
{
    if (!LogMissingKeys(root, key)) return 0;
    return RegCreateKeyExA(root, key, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, handle, NULL) ==
           ERROR_SUCCESS;
}

// Notes the value's earlier data in the log before this run writes over it. A value too large for
// the log to keep is not overwritten: the write fails rather than lose what the rollback could not
// give back.
static int SetValue(HKEY root, const char* keyName, HKEY key, const char* name, DWORD type, const void* data,
                    DWORD size)
{
    BYTE earlier[kLogSavedValueSize];
    DWORD earlierType = 0, earlierSize = sizeof earlier;
    LONG found = RegQueryValueExA(key, name, NULL, &earlierType, earlier, &earlierSize);
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return 0;
    if (!LogRegistryValue(root, keyName, name, found == ERROR_SUCCESS, earlierType, earlier, earlierSize)) return 0;
    return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Takes a value out of the key, its earlier data noted in the log first so that a rollback puts it
// back; nothing to do when there is none.
static int RemoveValue(HKEY root, const char* keyName, HKEY key, const char* name)
{
    BYTE earlier[kLogSavedValueSize];
    DWORD earlierType = 0, earlierSize = sizeof earlier;
    LONG found = RegQueryValueExA(key, name, NULL, &earlierType, earlier, &earlierSize);
    if (found == ERROR_FILE_NOT_FOUND) return 1;
    if (found != ERROR_SUCCESS || !LogRegistryValue(root, keyName, name, 1, earlierType, earlier, earlierSize)) return 0;
    return RegDeleteValueA(key, name) == ERROR_SUCCESS;
}

// A text value with its terminating NUL stored.
static int SetText(HKEY root, const char* keyName, HKEY key, const char* name, const char* text)
{
    return SetValue(root, keyName, key, name, REG_SZ, text, static_cast<DWORD>(lstrlenA(text) + 1));
}

static int SetNumber(HKEY root, const char* keyName, HKEY key, const char* name, DWORD number)
{
    BYTE bytes[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                     static_cast<BYTE>(number >> 24)};
    return SetValue(root, keyName, key, name, REG_DWORD, bytes, sizeof bytes);
}

// InstMode, InstPath, DataPath and the Game Explorer GUID, in this order.
static int WriteInstallValues(const char* keyName, HKEY key)
{
    HKEY root = HKEY_CURRENT_USER;
    DWORD type = static_cast<DWORD>(InstallType);
    BYTE mode[4] = {static_cast<BYTE>(type), static_cast<BYTE>(type >> 8), static_cast<BYTE>(type >> 16),
                    static_cast<BYTE>(type >> 24)};
    char path[MAX_PATH];
    if (!SetValue(root, keyName, key, InstModeValue, REG_BINARY, mode, sizeof mode) || !BuildInstallDir(path) ||
        !SetText(root, keyName, key, InstPathValue, path))
        return 0;
    // The data folder is the local application-data folder, or else InstallDir, always with a
    // final backslash.
    if (LocalAppDataPath[0] != '\0' && !CopyText(path, MAX_PATH, LocalAppDataPath)) return 0;
    if (!AppendPath(path, "") || !SetText(root, keyName, key, DataPathValue, path)) return 0;
    if (!GuidIsNull(&GameInstanceGuid) && !SetValue(root, keyName, key, GameGuidValue, REG_BINARY,
                                                    &GameInstanceGuid, sizeof GameInstanceGuid))
        return 0;
    return RegFlushKey(key) == ERROR_SUCCESS;
}

int WriteInstallRecord()
{
    char keyName[kTextSize];
    HKEY key;
    if (!BuildInstallRecordKey(keyName, sizeof keyName) || !OpenRecordKey(HKEY_CURRENT_USER, keyName, &key)) return 0;
    int written = WriteInstallValues(keyName, key);
    RegCloseKey(key);
    return written;
}

// What the Programs list shows beside the name, in KB of what the run wrote.
static DWORD EstimatedSizeInKb()
{
    unsigned long long kb = (LoggedFileBytes() + 1023) / 1024;
    return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kb);
}

int ReadRecordedRegistrations(HKEY key, GUID* guids)
{
    DWORD size = kRecordedRegistrations * sizeof(GUID), type = 0;
    if (RegQueryValueExA(key, RegistrationsValue, NULL, &type, reinterpret_cast<BYTE*>(guids), &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size % sizeof(GUID) != 0)
        return 0;
    return static_cast<int>(size / sizeof(GUID));
}

// The registrations of this installation: an earlier installation's into the same folder, as
// the entry it left says (before this run writes over it), and this run's own. A list that would
// grow past its room keeps its newest.
static int ListRegistrations(HKEY key, int earlierOwn, GUID* guids)
{
    int count = earlierOwn ? ReadRecordedRegistrations(key, guids) : 0;
    if (!GameRegistrationMade) return count;
    for (int i = 0; i < count; ++i)
        if (BytesEqual(&guids[i], &GameInstanceGuid, sizeof(GUID))) return count;
    if (count == kRecordedRegistrations) {
        memmove(guids, guids + 1, (kRecordedRegistrations - 1) * sizeof(GUID));
        --count;
    }
    guids[count] = GameInstanceGuid;
    return count + 1;
}

int ReadDestinationFoldersMade(HKEY key)
{
    DWORD folders = 0, size = sizeof folders, type = 0;
    if (RegQueryValueExA(key, DestinationFoldersValue, NULL, &type, reinterpret_cast<BYTE*>(&folders), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof folders || folders > 64)
        return 0;
    return static_cast<int>(folders);
}

// The folders of the destination that installations into this folder made (above the company's
// and the game's own): this run's, or an earlier installation's into the same folder when it made
// more.
static int DestinationFoldersMade(HKEY key, int earlierOwn)
{
    int made = LogOuterFoldersMade() - NamedFolderLevels();
    int earlier = earlierOwn ? ReadDestinationFoldersMade(key) : 0;
    return made > earlier ? made : earlier;
}

// DisplayName, and UninstallString in double quotes: Windows runs the value as a command line,
// where an unquoted "C:\Program Files\..." would start "C:\Program.exe" if there is one. Then what
// the Programs list shows and package tools read: the game's program as icon, the publisher,
// the folder, the size, no change or repair offered, and the command that removes the game
// without a question.
static int WriteUninstallValues(const char* keyName, HKEY key)
{
    char uninstaller[MAX_PATH], command[MAX_PATH + 2], quiet[MAX_PATH + 5], icon[MAX_PATH], folder[MAX_PATH];
    if (!BuildInstallPath(uninstaller, SetupConfig.UninstExe) || !BuildInstallPath(icon, SetupConfig.GameExe) ||
        !BuildInstallDir(folder) || !FormatText(command, sizeof command, "\"%s\"", uninstaller) ||
        !FormatText(quiet, sizeof quiet, "%s /a", command))
        return 0;
    // A text, or else a number (REG_DWORD).
    struct EntryValue {
        const char* name;
        const char* text;
        DWORD number;
    };
    const EntryValue values[] = {
        {"DisplayName", SetupConfig.GameTitle, 0},   {"UninstallString", command, 0},
        {"DisplayIcon", icon, 0},                    {"Publisher", SetupConfig.CompanyName, 0},
        {"InstallLocation", folder, 0},              {"EstimatedSize", NULL, EstimatedSizeInKb()},
        {"NoModify", NULL, 1},                       {"NoRepair", NULL, 1},
        {"QuietUninstallString", quiet, 0},
    };
    // What an earlier installation into the same folder recorded (its entry named this
    // uninstaller) is this installation's too; read before this run writes over it.
    char earlier[kTextSize];
    int earlierOwn = ReadKeyText(key, "UninstallString", earlier, sizeof earlier, kAnyType) && lstrcmpiA(earlier, command) == 0;
    GUID registrations[kRecordedRegistrations];
    int registrationCount = ListRegistrations(key, earlierOwn, registrations);
    int destinationFolders = DestinationFoldersMade(key, earlierOwn);
    for (const EntryValue& value : values) {
        int written = value.text != NULL ? SetText(HKEY_LOCAL_MACHINE, keyName, key, value.name, value.text)
                                         : SetNumber(HKEY_LOCAL_MACHINE, keyName, key, value.name, value.number);
        if (!written) return 0;
    }
    // Without a registration there is no list, and the list an entry of another installation left
    // goes: it must not lend its registrations to this one. So with the destination's folders.
    int listed = registrationCount > 0
                     ? SetValue(HKEY_LOCAL_MACHINE, keyName, key, RegistrationsValue, REG_BINARY, registrations,
                                static_cast<DWORD>(registrationCount * sizeof(GUID)))
                     : RemoveValue(HKEY_LOCAL_MACHINE, keyName, key, RegistrationsValue);
    int counted = destinationFolders > 0
                      ? SetNumber(HKEY_LOCAL_MACHINE, keyName, key, DestinationFoldersValue, static_cast<DWORD>(destinationFolders))
                      : RemoveValue(HKEY_LOCAL_MACHINE, keyName, key, DestinationFoldersValue);
    return listed && counted && RegFlushKey(key) == ERROR_SUCCESS;
}

int WriteUninstallRecord()
{
    char keyName[kTextSize];
    HKEY key;
    if (!BuildUninstallKey(keyName, sizeof keyName) || !OpenRecordKey(HKEY_LOCAL_MACHINE, keyName, &key)) return 0;
    int written = WriteUninstallValues(keyName, key);
    RegCloseKey(key);
    return written;
}

// Cuts a key name to its parent's; 0 when it has none.
static int CutKeyName(char* key)
{
    char* last = NULL;
    for (char* p = key; *p != '\0'; p = CharNextA(p))
        if (*p == '\\') last = p;
    if (last == NULL) return 0;
    *last = '\0';
    return 1;
}

int DeleteKeyIfEmpty(HKEY root, const char* key)
{
    HKEY handle;
    LONG opened = RegOpenKeyExA(root, key, 0, KEY_READ, &handle);
    if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
    char name[256];
    DWORD size = sizeof name;
    int empty = RegEnumKeyExA(handle, 0, name, &size, NULL, NULL, NULL, NULL) == ERROR_NO_MORE_ITEMS;
    size = sizeof name;
    empty = empty && RegEnumValueA(handle, 0, name, &size, NULL, NULL, NULL, NULL) == ERROR_NO_MORE_ITEMS;
    RegCloseKey(handle);
    if (!empty) return 1;
    LONG deleted = RegDeleteKeyA(root, key);
    RegFlushKey(root);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

int RemoveInstallRecord(const char* keyName)
{
    char company[kTextSize];
    if (!CopyText(company, sizeof company, keyName) || !CutKeyName(company)) return 0;
    HKEY key;
    LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_SET_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return 1;
    if (opened != ERROR_SUCCESS) return 0;
    // Up to the first that cannot go: the record then still names the installation, and a second
    // run of the uninstaller knows it for its own.
    int removed = 1;
    for (const char* name : kInstallRecordValues) {
        if (!removed) break;
        LONG result = RegDeleteValueA(key, name);
        removed = result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    RegCloseKey(key);
    return removed && DeleteKeyIfEmpty(HKEY_CURRENT_USER, keyName) && DeleteKeyIfEmpty(HKEY_CURRENT_USER, company);
}

int RemoveUninstallEntry(const char* keyName)
{
    LONG deleted = RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyName);
    RegFlushKey(HKEY_LOCAL_MACHINE);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}
