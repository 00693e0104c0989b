#include "config/setup_config.h"

#include "common/errors.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"

#include <limits.h>
#include <string.h>

SetupConfigRecord SetupConfig;

void ResetConfigState()
{
    SetupIniPath[0] = '\0';
    SilentMissingKeys = 0;
    ListDiscNumber = 0;
    KeyReadWatch = NULL;
    memset(&SetupConfig, 0, sizeof SetupConfig);
}

// DirectXSetupA flags: the run time, display drivers, sound drivers.
static const DWORD kDxCore = 0x00010000;
static const DWORD kDxDisplayDrivers = 0x00000008;
static const DWORD kDxSoundDrivers = 0x00000010;

// The load stops at the first fault, with the player's box. Under the publisher's disc check
// (FaultWatch) it goes on with the next key instead, so that one run reports every fault; the
// file still counts as rejected. Step gives 1 while the load goes on.
static int LoadComplete;

static int Step(int done)
{
    if (done) return 1;
    LoadComplete = 0;
    return FaultWatch != NULL;
}

// A fault of the key's value: its box, and 0 for Step.
static int Reject(const char* key, int fault, const char* text)
{
    ReportConfigFault(key, fault, text);
    return 0;
}

static int RejectKey(const char* key, int fault)
{
    char text[kTextSize];
    FormatText(text, sizeof text, "SETUP.INI : %s エラー", key);
    return Reject(key, fault, text);
}

static int LoadNames()
{
    static const struct {
        const char* key;
        char* field;
    } kNames[] = {{"CompanyName", SetupConfig.CompanyName}, {"GameTitle", SetupConfig.GameTitle},
                  {"GameDir", SetupConfig.GameDir},         {"GameExe", SetupConfig.GameExe},
                  {"UninstExe", SetupConfig.UninstExe}};
    for (const auto& name : kNames)
        if (!Step(ReadSetupString(name.key, name.field, kSlotSize))) return 0;
    return 1;
}

static int LoadSetupBmps()
{
    char list[kListTextSize];
    if (!ReadSetupString("SetupBmp", list, sizeof list)) return 0;
    const char* cursor = list;
    SetupConfig.SetupBmpLast = kSetupBmpSlots - 1;
    for (int n = 0; n < kSetupBmpSlots; ++n) {
        if (NextListItem(SetupConfig.SetupBmp[n], kSlotSize, &cursor)) continue;
        if (n == 0) return Reject("SetupBmp", kFaultNoItem, "SETUP.INI : SetupBmps エラー");
        SetupConfig.SetupBmp[n][0] = '\0';
        SetupConfig.SetupBmpLast = n - 1;
        break;
    }
    return 1;
}

static int LoadInstallFiles(int t)
{
    char key[32], list[kListTextSize];
    FormatText(key, sizeof key, "InstallFiles%i", t);
    if (!ReadSetupString(key, list, sizeof list)) return 0;
    SetupConfig.InstallMultiDisc[t] = 0;
    ListDiscNumber = 0;
    const char* cursor = list;
    for (int j = 0; j < kInstallFileSlots; ++j) {
        if (!NextListItem(SetupConfig.InstallFiles[t][j], kSlotSize, &cursor)) {
            if (j == 0) return RejectKey(key, kFaultNoItem);
            SetupConfig.InstallFiles[t][j][0] = '\0';
            break;
        }
        SetupConfig.InstallFileDisc[t][j] = ListDiscNumber;
        if (ListDiscNumber != 0) SetupConfig.InstallMultiDisc[t] = 1;
    }
    return 1;
}

static int LoadInstallType(int t)
{
    char key[32];
    FormatText(key, sizeof key, "InstallTitle%i", t);
    return Step(ReadSetupString(key, SetupConfig.InstallTitle[t], kSlotSize)) && Step(LoadInstallFiles(t));
}

static int LoadShortcut(int s)
{
    char key[32], list[kSlotSize];
    FormatText(key, sizeof key, "Shortcut%i", s);
    if (!ReadSetupString(key, list, sizeof list)) return 0;
    const char* cursor = list;
    char (*entry)[kSlotSize] = SetupConfig.Shortcut[s];
    if (!NextListItem(entry[0], kSlotSize, &cursor) || !NextListItem(entry[1], kSlotSize, &cursor))
        return RejectKey(key, kFaultNoItem);
    if (!NextListItem(entry[2], kSlotSize, &cursor)) entry[2][0] = '\0';
    return 1;
}

// A count above its limit is refused with overText, one below least with the key's error; the
// disc check goes on with as many as the dialog and the lists can hold, or with none.
static int LoadCount(const char* key, int* count, int least, int limit, const char* overText)
{
    if (!ReadSetupInt(key, count)) return Step(0);
    if (*count > limit) {
        if (!Step(Reject(key, kFaultAboveLimit, overText))) return 0;
        *count = limit;
    } else if (*count < least) {
        if (!Step(RejectKey(key, kFaultBelowLeast))) return 0;
        *count = 0;
    }
    return 1;
}

// The keys that must be present; every missing one has been reported by its reader.
static int LoadMandatoryKeys()
{
    if (!LoadNames() || !Step(LoadSetupBmps())) return 0;

    // No type to install: the run would copy nothing and still record a game that is not there.
    if (!LoadCount("InstallSelects", &SetupConfig.InstallSelects, 1, kInstallTypes,
                   "SETUP.INI : InstallSelect オーバー"))
        return 0;
    for (int t = 0; t < SetupConfig.InstallSelects; ++t)
        if (!LoadInstallType(t)) return 0;

    if (!LoadCount("Shortcuts", &SetupConfig.Shortcuts, INT_MIN, kShortcutSlots, "SETUP.INI : Shortcuts オーバー"))
        return 0;
    for (int s = 0; s < SetupConfig.Shortcuts; ++s)
        if (!Step(LoadShortcut(s))) return 0;
    return 1;
}

static int LoadExecApp()
{
    char list[kSlotSize];
    if (!ReadSetupString("ExecApp", list, sizeof list)) {
        SetupConfig.ExecApp[0][0] = '\0';
        return 1;
    }
    const char* cursor = list;
    if (!NextListItem(SetupConfig.ExecApp[0], kSlotSize, &cursor) ||
        !NextListItem(SetupConfig.ExecApp[1], kSlotSize, &cursor))
        return RejectKey("ExecApp", kFaultNoItem);
    return 1;
}

static void LoadDirectXOffer()
{
    int bits;
    SetupConfig.DirectXSetupFlags = 0;
    if (!ReadSetupInt("InstallDirectX", &bits)) return;
    SetupConfig.DirectXSetupFlags = kDxCore;
    if (bits & 1) SetupConfig.DirectXSetupFlags |= kDxDisplayDrivers;
    if (bits & 2) SetupConfig.DirectXSetupFlags |= kDxSoundDrivers;
}

static void LoadTextWithDefault(const char* key, char* field, int size, const char* fallback)
{
    if (!ReadSetupString(key, field, size)) CopyText(field, size, fallback);
}

static void LoadAdditionalUninstallFiles()
{
    char list[kListTextSize];
    SetupConfig.AdditionalUninstallFileCount = 0;
    if (!ReadSetupString("AdditionalUninstallFiles", list, sizeof list)) return;
    const char* cursor = list;
    while (SetupConfig.AdditionalUninstallFileCount < kUninstallFileSlots &&
           NextListItem(SetupConfig.AdditionalUninstallFiles[SetupConfig.AdditionalUninstallFileCount],
                        kSlotSize, &cursor))
        ++SetupConfig.AdditionalUninstallFileCount;
}

// The optional keys, read silently with their defaults.
static int LoadOptionalKeys()
{
    char key[32];
    LoadTextWithDefault("GameClass", SetupConfig.GameClass, kSlotSize, SetupConfig.GameTitle);
    if (!ReadSetupInt("DefaultSelect", &SetupConfig.DefaultSelect)) SetupConfig.DefaultSelect = 0;
    for (int t = 0; t < SetupConfig.InstallSelects; ++t) {
        FormatText(key, sizeof key, "InstallSize%i", t);
        if (!ReadSetupUInt64(key, &SetupConfig.InstallSize[t])) SetupConfig.InstallSize[t] = 0;
    }
    for (int n = 0; n < kDiscCount; ++n) {
        FormatText(key, sizeof key, "DiskCheckFile%i", n);
        ReadSetupString(key, SetupConfig.DiskCheckFile[n], kSlotSize);
    }
    if (!Step(LoadExecApp())) return 0;
    LoadDirectXOffer();
    LoadTextWithDefault("InstallDXMessage", SetupConfig.InstallDXMessage,
                        sizeof SetupConfig.InstallDXMessage, "ＤｉｒｅｃｔＸをインストールする");
    LoadTextWithDefault("SelectSetupMessage", SetupConfig.SelectSetupMessage,
                        sizeof SetupConfig.SelectSetupMessage, "インストール方法を選択して下さい");
    LoadAdditionalUninstallFiles();
    return 1;
}

int LoadSetupConfig()
{
    LoadComplete = 1;
    if (!LoadMandatoryKeys()) return 0;
    SilentMissingKeys = 1;
    return LoadOptionalKeys() && LoadComplete;
}
