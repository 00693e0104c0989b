// Finding the installation this program belongs to. Its bearings come from what the installation
// wrote with an administrator's rights: the uninstall entry whose UninstallString starts this very
// program, with the folder it was installed in (InstallLocation), the game's folder name (the
// key's), the publisher (its company folder) and the registrations it made. The log beside the
// program lies in the installation folder, which others than an administrator may be able to
// write: it is used only when it agrees with the entry, and what it lists is taken only below the
// folders the entry names. Without such an entry (it is gone, or names another installation of
// the game now) the installation folder is this program's own folder, and nothing outside it is
// touched.
#include <string.h>

#include "common/paths.h"
#include "common/registry.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "uninst/uninstall_parts.h"

char UninstallerPath[MAX_PATH];
char UninstallLog[MAX_PATH];
char InstallFolder[MAX_PATH];
char InstallRoot[MAX_PATH];
int HasLog;
int Anchored;
char RecordKey[kTextSize];
char EntryKey[kTextSize];
GUID Registrations[kRecordedRegistrations];
int RegistrationCount;
int DestinationFolders;

// What the entry says, kept apart from the log's names until the two are compared.
static char EntryGameDir[kSlotSize], EntryCompany[kSlotSize], EntryTitle[kSlotSize];

void ResetFoundInstallation()
{
    UninstallerPath[0] = UninstallLog[0] = InstallFolder[0] = InstallRoot[0] = '\0';
    HasLog = Anchored = 0;
    RecordKey[0] = EntryKey[0] = '\0';
    RegistrationCount = DestinationFolders = 0;
    EntryGameDir[0] = EntryCompany[0] = EntryTitle[0] = '\0';
}

// Two paths name the same folder or file: in either letter case, with or without a final
// backslash.
static int SamePath(const char* a, const char* b)
{
    char left[MAX_PATH], right[MAX_PATH];
    if (!CopyText(left, sizeof left, a) || !CopyText(right, sizeof right, b) || !AppendPath(left, "") ||
        !AppendPath(right, ""))
        return 0;
    return lstrcmpiA(left, right) == 0;
}

// The program a command line starts: its first word, quoted or not.
static int CommandProgram(const char* command, char* program)
{
    const char* start = command;
    while (*start == ' ') ++start;
    const char* end = NULL;
    if (*start == '"') end = strchr(++start, '"');
    if (end == NULL) end = start + strlen(start);
    size_t length = static_cast<size_t>(end - start);
    if (length >= MAX_PATH) return 0;
    memcpy(program, start, length);
    program[length] = '\0';
    return 1;
}

// Tries each subkey of root's key parent, by its full name and its own, until take accepts one:
// 1 then.
static int AnySubkey(HKEY root, const char* parent, int (*take)(const char* key, const char* name))
{
    HKEY keys;
    if (RegOpenKeyExA(root, parent, 0, KEY_READ, &keys) != ERROR_SUCCESS) return 0;
    char name[MAX_PATH], key[kTextSize];
    int taken = 0;
    for (DWORD i = 0; !taken; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(keys, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        taken = FormatText(key, sizeof key, "%s\\%s", parent, name) && take(key, name);
    }
    RegCloseKey(keys);
    return taken;
}

// ---- the uninstall entry

static int EntryStartsThisProgram(HKEY key)
{
    char command[kTextSize], program[MAX_PATH];
    return ReadKeyText(key, "UninstallString", command, sizeof command, kAnyType) && CommandProgram(command, program) &&
           SamePath(program, UninstallerPath);
}

// Takes the entry of that key (below HKLM) and game folder name when it starts this program from
// below the folder it names.
static int TakeEntry(const char* keyName, const char* gameDir)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    char folder[MAX_PATH];
    int taken = EntryStartsThisProgram(key) && ReadKeyText(key, "InstallLocation", folder, sizeof folder, kAnyType) &&
                folder[0] != '\0' && AtOrBelow(UninstallerPath, folder) && !SamePath(UninstallerPath, folder) &&
                CopyText(EntryGameDir, kSlotSize, gameDir);
    if (taken) {
        CopyText(InstallFolder, sizeof InstallFolder, folder);
        CopyText(EntryKey, sizeof EntryKey, keyName);
        ReadKeyText(key, "Publisher", EntryCompany, sizeof EntryCompany, kAnyType);
        ReadKeyText(key, "DisplayName", EntryTitle, sizeof EntryTitle, kAnyType);
        RegistrationCount = ReadRecordedRegistrations(key, Registrations);
        DestinationFolders = ReadDestinationFoldersMade(key);
    }
    RegCloseKey(key);
    return taken;
}

// The entry of the game the log names, else the first entry that starts this program.
static int FindUninstallEntry()
{
    char key[kTextSize];
    if (HasLog && BuildUninstallKey(key, sizeof key) && TakeEntry(key, SetupConfig.GameDir)) return 1;
    return AnySubkey(HKEY_LOCAL_MACHINE, UninstallKeys, TakeEntry);
}

// ---- the log

// Whether the log names the installation the entry records: the same folder, game and publisher,
// and this program as its uninstaller.
static int LogAgreesWithEntry()
{
    char folder[MAX_PATH], uninstaller[MAX_PATH];
    return BuildInstallDir(folder) && SamePath(folder, InstallFolder) &&
           lstrcmpiA(SetupConfig.GameDir, EntryGameDir) == 0 && lstrcmpiA(SetupConfig.CompanyName, EntryCompany) == 0 &&
           BuildInstallPath(uninstaller, SetupConfig.UninstExe) && SamePath(uninstaller, UninstallerPath);
}

// Without the entry, a log is taken only for the folder this program lies in: it must name this
// program as an uninstaller right in the installation folder.
static int LogNamesOwnFolder()
{
    char uninstaller[MAX_PATH];
    for (const char* p = SetupConfig.UninstExe; *p != '\0'; p = CharNextA(p))
        if (*p == '\\' || *p == '/') return 0;
    return BuildInstallPath(uninstaller, SetupConfig.UninstExe) && SamePath(uninstaller, UninstallerPath);
}

static void DropLog()
{
    ResetInstallLog();
    ResetConfigState();
    HasLog = 0;
}

// The folder the installation folder was made in: the log's destination, or the folder above.
static void NameInstallRoot()
{
    if (HasLog && Anchored && AtOrBelow(InstallFolder, DestinationBase) && !SamePath(InstallFolder, DestinationBase)) {
        CopyText(InstallRoot, sizeof InstallRoot, DestinationBase);
        return;
    }
    CopyText(InstallRoot, sizeof InstallRoot, InstallFolder);
    if (!CutToHoldingFolder(InstallRoot)) InstallRoot[0] = '\0';
}

// ---- the per-user record

static int RecordNamesThisFolder(const char* key)
{
    char path[MAX_PATH];
    return ReadRegistryText(HKEY_CURRENT_USER, key, InstPathValue, path, sizeof path, kAnyType) && SamePath(path, InstallFolder);
}

// A game's record below a company's key, when its InstPath names this folder.
static int TakeRecord(const char* key, const char*)
{
    return RecordNamesThisFolder(key) && CopyText(RecordKey, sizeof RecordKey, key);
}

// One company's key below HKCU\Software: the game whose record names this folder.
static int ScanCompany(const char* key, const char*) { return AnySubkey(HKEY_CURRENT_USER, key, TakeRecord); }

// The per-user record of the game the names give, else the first whose InstPath names this
// installation's folder.
static void FindRecord()
{
    char key[kTextSize];
    if (SetupConfig.GameDir[0] != '\0' && BuildInstallRecordKey(key, sizeof key) && TakeRecord(key, NULL)) return;
    AnySubkey(HKEY_CURRENT_USER, "Software", ScanCompany);
}

// Without a log to name it, the game is named as its entry names it.
static void TakeEntryNames()
{
    CopyText(SetupConfig.GameDir, kSlotSize, EntryGameDir);
    CopyText(SetupConfig.CompanyName, kSlotSize, EntryCompany);
    CopyText(SetupConfig.GameTitle, kSlotSize, EntryTitle);
}

LogLoad FindInstallation()
{
    if (!InstallLogPathFor(UninstallLog, UninstallerPath)) return kLogMissing;
    LogLoad loaded = LoadInstallLog(UninstallLog);
    if (loaded == kLogUnreadable) return loaded;
    HasLog = loaded == kLogLoaded;
    Anchored = FindUninstallEntry();
    if (HasLog && !(Anchored ? LogAgreesWithEntry() : LogNamesOwnFolder())) {
        DropLog();
        loaded = kLogRefused;
    }
    if (!Anchored) {
        CopyText(InstallFolder, sizeof InstallFolder, UninstallerPath);
        if (!CutToHoldingFolder(InstallFolder)) InstallFolder[0] = '\0';
    } else if (!HasLog) {
        TakeEntryNames();
    }
    NameInstallRoot();
    if (InstallFolder[0] != '\0') FindRecord();
    return loaded;
}
