// Every fault of a whole installation run: a two-disc sample with shortcuts, Game Explorer and an
// update package, whose fallible platform calls fail one at a time. Each row must end as the
// installation's failure table says (every box it shows, AutoMode, the dialog's result), change
// nothing that was there before the run, and, rolled back, leave nothing the run made but what
// is meant to stay; the fixture then checks that nothing is left open.
#include <map>

#include "app/finish.h"
#include "archive/fa_archive.h"
#include "archive_file.h"
#include "builtin_title.h"
#include "common/files.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "install/game_explorer.h"
#include "install/installation.h"
#include "install_page.h"
#include "machine_fixture.h"
#include "res/resource.h"

namespace {

const char kRecordKey[] = "Software\\Sanposoft\\HoshikageSanpomichi";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HoshikageSanpomichi";
const char kOtherUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other";
const GUID kWmiGuid = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};

// Everything a test can see of the machine's files (host paths below the machine's folder) and
// registry (HKCU and HKLM), with contents.
using Snapshot = std::map<std::string, std::string>;

void SnapshotKeys(HKEY root, const std::string& name, Snapshot& out)
{
    for (const winsim::RegistryKeyContents& key : winsim::RegistryTree(root)) {
        out[name + "\\" + key.path] = "(key)";
        for (const auto& value : key.values)
            out[name + "\\" + key.path + "|" + value.name] =
                std::to_string(value.type) + ":" + std::string(value.bytes.begin(), value.bytes.end());
    }
}

Snapshot TakeSnapshot()
{
    Snapshot out;
    for (const auto& entry : fs::recursive_directory_iterator(winsim::HostRoot()))
        out[entry.path().string()] = entry.is_directory() ? "(folder)" : winsim::ReadHostFile(entry.path());
    SnapshotKeys(HKEY_CURRENT_USER, "HKCU", out);
    SnapshotKeys(HKEY_LOCAL_MACHINE, "HKLM", out);
    return out;
}

enum Outcome { kCompleted, kRolledBack, kRefused };

struct FaultRow {
    const char* name;
    const char* function;
    int nth;        // from the start of the run
    int count;
    Outcome outcome;
    bool prompt;          // the prompt for disc 2 comes (the user puts it in and presses OK)
    const char* lastBox;  // the box after it, UTF-8 (refused: the Info line); nullptr: none
    bool addGameFails = false;  // AddGame fails (writing a GUID, as Wine's does): WMI is asked
    const char* also = nullptr;  // a second call that fails, at its first call
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

const char kCopyFailed[] = u8"SETUP.INI : InstallFiles0 : \"%s\" のコピーに失敗しました";
const char kShortcutsFailed[] = u8"ショートカットの登録に失敗しました";
const char kInstallRecordFailed[] = u8"レジストリに対するインストール情報の書き込みに失敗しました";
const char kUninstallRecordFailed[] = u8"レジストリに対するアンインストール情報の書き込みに失敗しました";
const char kLogFailed[] = u8"アンインストール情報ファイルの書き込みに失敗しました";
const char kGameExplorerSkipped[] = u8"ゲームエクスプローラへの登録に失敗したので処理をスキップします";

std::string CopyFailed(const char* item)
{
    std::string text = kCopyFailed;
    return text.replace(text.find("%s"), 2, item);
}

// COM and WMI calls fail with an HRESULT, the others with a Win32 error.
DWORD ErrorFor(const std::string& function)
{
    bool com = function.find("::") != std::string::npos || function.rfind("Co", 0) == 0 || function.rfind("Sys", 0) == 0;
    return com ? static_cast<DWORD>(E_FAIL) : ERROR_ACCESS_DENIED;
}

class InstallationFaultTest : public MachineTest, public ::testing::WithParamInterface<FaultRow> {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        if (!HasDialogTemplate()) GTEST_SKIP() << "no setup.res: the MinGW resource compiler is missing";
        fs::path disc1 = Folder("disc1"), disc2 = Folder("disc2");
        WriteFile(disc1 / "DISC1.ID", "1");
        WriteFile(disc1 / "HOSHI.EXE", std::string(1000, 'h'));
        WriteFile(disc1 / "UNINST.EXE", "uninst");
        WriteFile(disc1 / "setup.dll", "gdf");
        WriteFile(disc1 / "DATA" / "SCENE01.DAT", "scene");
        WriteFile(disc2 / "DISC2.ID", "2");
        WriteFile(disc2 / "DATA2" / "X.DAT", "x");
        WriteFile(disc1 / "SETUP.INI",
                  SetupIni({"InstallFiles0=DATA,HOSHI.EXE,UNINST.EXE,setup.dll,1:DATA2\\X.DAT",
                            "InstallSize0=5000", "DiskCheckFile0=DISC1.ID", "DiskCheckFile1=DISC2.ID",
                            "Shortcuts=2", "Shortcut0=HOSHI.EXE," BUILTIN_TITLE_TEXT ",HOSHI.EXE",
                            "Shortcut1=http://www.sanposoft.example/,Sanposoft ホームページ"}));
        winsim::AddDrive('Q', DRIVE_CDROM, disc1);
        disc2_ = disc2;
        CopyText(SourceRoot, sizeof SourceRoot, "Q:\\");
        CopyText(SetupIniPath, sizeof SetupIniPath, "Q:\\SETUP.INI");
        CopyText(WindowCaption, sizeof WindowCaption, "SETUP");
        ASSERT_EQ(LoadSetupConfig(), 1);

        // What stands before the run: another game of the company, its record, uninstall entry
        // and shortcut.
        CreateDirectoryChain(NULL, "C:\\Program Files\\Sanposoft\\Other");
        WriteFile(winsim::HostPathOf("C:\\Program Files\\Sanposoft\\Other\\SAVE.DAT"), "saved");
        winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other", "InstPath", "C:\\Other");
        winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kOtherUninstallKey, "DisplayName", "Other");
        winsim::SetRegistryString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
        CreateDirectoryChain(NULL, (std::string(kPrograms) + "\\Other").c_str());
        WriteFile(winsim::HostPathOf(std::string(kPrograms) + "\\Other\\Other.url"), "[InternetShortcut]\r\n");

        // Game Explorer, whose WMI lists the game by its title; a package with one update file.
        winsim::InstallGameExplorer();
        GameExplorerAvailable = 1;
        winsim::SetWmiGames({{std::string(u8"" BUILTIN_TITLE_TEXT), std::string("{11223344-5566-7788-99AA-BBCCDDEEFF00}"), 2u}});
        std::string ini = "[UPDATE]\r\nUpdateFile00=DATA\\PATCH.DAT\r\n";
        winsim::AddResource("UPDATE", 102,
                            fa2::WriteArchive({{"UPDATE.INI", std::vector<uint8_t>(ini.begin(), ini.end()), 0},
                                               {"PATCH.DAT", {'p', 'a', 't', 'c', 'h'}, 0}},
                                              {}));
    }
    void TearDown() override
    {
        BeforeRun = nullptr;
        MachineTest::TearDown();
    }

    // Next on the install page; with the prompt for disc 2 the user puts it in and presses OK,
    // and OK to the box that follows. Then 完了 once the run has completed, or Cancel on a page
    // that stayed open; a rolled-back run ends the dialog itself.
    INT_PTR Run(Outcome outcome, bool prompt, bool box) const
    {
        fs::path disc2 = disc2_;
        std::vector<winsim::UserStep> steps = {winsim::Click(IDOK)};
        if (prompt) {
            steps.push_back(winsim::Look([disc2](HWND) { winsim::SetDriveMedia('Q', disc2); }));
            steps.push_back(winsim::Answer(IDOK));
        }
        if (box) steps.push_back(winsim::Answer(IDOK));
        if (outcome == kCompleted) steps.push_back(winsim::Click(IDOK));
        if (outcome == kRefused) steps.push_back(winsim::Click(IDCANCEL));
        winsim::ScriptUser(steps);
        return DialogBoxParamA(NULL, MAKEINTRESOURCEA(101), NULL, InstallPageProc,
                               reinterpret_cast<LPARAM>("C:\\Program Files"));
    }

    fs::path disc2_;
};

const std::string kPrompt = u8"SETUP|「" BUILTIN_TITLE_TEXT "」ディスク 1 を入れて下さい";

TEST_F(InstallationFaultTest, WithoutAFaultTheRunCompletes)
{
    AutoMode = 1;
    EXPECT_EQ(Run(kCompleted, true, false), 0);
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kPrompt});
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf("C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\DATA\\PATCH.DAT")), "patch");
}

const std::string kCopyDATA = CopyFailed("DATA"), kCopyHOSHI = CopyFailed("HOSHI.EXE"),
                  kCopyUNINST = CopyFailed("UNINST.EXE"), kCopySetup = CopyFailed("setup.dll"),
                  kCopyX = CopyFailed("DATA2\\X.DAT");
const FaultRow kFaults[] = {
    // Destination checks: the page stays open.
    {"LogicalDrives", "GetLogicalDrives", 1, 1, kRefused, false, u8"指定されたドライブが無効です。"},
    {"FreeSpaceExFormTheClusterCountsAnswer", "GetDiskFreeSpaceExA", 1, 1, kCompleted, true, nullptr},
    {"FreeSpaceBothForms", "GetDiskFreeSpaceExA", 1, 1, kRefused, false, u8"指定されたドライブが無効です。", false,
     "GetDiskFreeSpaceA"},
    // The installation folder, made before the first item (a folder).
    {"InstallationFolder", "CreateDirectoryA", 1, 3, kRolledBack, false, kCopyDATA.c_str()},
    // Each shell copy, and the prompt for disc 2.
    {"CopyOfDATA", "SHFileOperationA", 1, 1, kRolledBack, false, kCopyDATA.c_str()},
    {"CopyOfHOSHI", "SHFileOperationA", 2, 1, kRolledBack, false, kCopyHOSHI.c_str()},
    {"CopyOfUNINST", "SHFileOperationA", 3, 1, kRolledBack, false, kCopyUNINST.c_str()},
    {"CopyOfTheGameDefinition", "SHFileOperationA", 4, 1, kRolledBack, false, kCopySetup.c_str()},
    {"CopyFromDisc2", "SHFileOperationA", 5, 1, kRolledBack, true, kCopyX.c_str()},
    {"PromptForDisc2", "MessageBoxA", 1, 1, kRolledBack, false, nullptr},
    // The Programs folder.
    {"ProgramsKey", "RegOpenKeyExA", 1, 1, kRolledBack, true, kShortcutsFailed},
    {"ProgramsValue", "RegQueryValueExA", 1, 1, kRolledBack, true, kShortcutsFailed},
    // Shortcuts and the play task: COM objects and their Save fail silently.
    {"FirstShortcutObject", "CoCreateInstance", 1, 1, kCompleted, true, nullptr},
    {"SecondShortcutObject", "CoCreateInstance", 2, 1, kCompleted, true, nullptr},
    {"PlayTaskObject", "CoCreateInstance", 4, 1, kCompleted, true, nullptr},
    {"FirstShortcutSave", "IPersistFile::Save", 1, 1, kCompleted, true, nullptr},
    {"SecondShortcutSave", "IPersistFile::Save", 2, 1, kCompleted, true, nullptr},
    {"PlayTaskSave", "IPersistFile::Save", 3, 1, kCompleted, true, nullptr},
    // Game Explorer: registration or lookup failing never fails the installation.
    {"GameExplorerAndTheLocator", "CoCreateInstance", 3, 2, kCompleted, true, kGameExplorerSkipped},
    {"GameExplorerFoundThroughWmi", "CoCreateInstance", 3, 1, kCompleted, true, nullptr},
    {"AddGame", "IGameExplorer::AddGame", 1, 1, kCompleted, true, nullptr},
    {"WmiConnection", "IWbemLocator::ConnectServer", 1, 1, kCompleted, true, kGameExplorerSkipped, true},
    {"WmiProxyBlanket", "CoSetProxyBlanket", 1, 1, kCompleted, true, kGameExplorerSkipped, true},
    {"WmiQuery", "IWbemServices::ExecQuery", 1, 1, kCompleted, true, kGameExplorerSkipped, true},
    {"WmiFirstGame", "IEnumWbemClassObject::Next", 1, 1, kCompleted, true, kGameExplorerSkipped, true},
    {"WmiGameProperty", "IWbemClassObject::Get", 1, 1, kCompleted, true, kGameExplorerSkipped, true},
    {"AddGamesPathFoundThroughWmi", "SysAllocString", 1, 1, kCompleted, true, nullptr},
    {"WmisFirstString", "SysAllocString", 3, 1, kCompleted, true, kGameExplorerSkipped, true},
    // The uninstall entry: its create, values (DisplayName, UninstallString, DisplayIcon,
    // Publisher, InstallLocation, EstimatedSize, NoModify, NoRepair, QuietUninstallString, the
    // registrations) and flush.
    {"UninstallKey", "RegCreateKeyExA", 1, 1, kRolledBack, true, kUninstallRecordFailed},
    {"DisplayName", "RegSetValueExA", 1, 1, kRolledBack, true, kUninstallRecordFailed},
    {"UninstallString", "RegSetValueExA", 2, 1, kRolledBack, true, kUninstallRecordFailed},
    {"DisplayIcon", "RegSetValueExA", 3, 1, kRolledBack, true, kUninstallRecordFailed},
    {"EstimatedSize", "RegSetValueExA", 6, 1, kRolledBack, true, kUninstallRecordFailed},
    {"QuietUninstallString", "RegSetValueExA", 9, 1, kRolledBack, true, kUninstallRecordFailed},
    {"Registrations", "RegSetValueExA", 10, 1, kRolledBack, true, kUninstallRecordFailed},
    {"UninstallFlush", "RegFlushKey", 1, 1, kRolledBack, true, kUninstallRecordFailed},
    // The update: the resource, the temporary folder, UPDATE.INI there and its copy in the
    // installation folder, the update file under a temporary name and its move into place.
    {"UpdateResource", "FindResourceA", 1, 1, kRolledBack, true, u8"UPDATE.FA2 not found"},
    {"UpdateResourceLoad", "LoadResource", 1, 1, kRolledBack, true, u8"UPDATE.FA2 not found"},
    {"TemporaryFolder", "GetTempPathA", 1, 1, kRolledBack, true, u8"UPDATE.INI not found at UPDATE.FA2"},
    {"UpdateIniWrite", "WriteFile", 1, 1, kRolledBack, true, u8"UPDATE.INI not found at UPDATE.FA2"},
    {"UpdateIniCopysName", "GetTempFileNameA", 1, 1, kRolledBack, true, u8"UPDATE.INI not found at UPDATE.FA2"},
    {"UpdateIniCopyWrite", "WriteFile", 2, 1, kRolledBack, true, u8"UPDATE.INI not found at UPDATE.FA2"},
    {"UpdateFilesTemporaryName", "GetTempFileNameA", 2, 1, kRolledBack, true, u8"ファイルの書き込みに失敗しました"},
    {"UpdateFileWrite", "WriteFile", 3, 1, kRolledBack, true, u8"ファイルの書き込みに失敗しました"},
    {"UpdateFileMove", "MoveFileExA", 1, 1, kRolledBack, true, u8"ファイルの書き込みに失敗しました"},
    // The installation log beside the uninstaller.
    {"InstallationLogWrite", "WriteFile", 4, 1, kRolledBack, true, kLogFailed},
    // The install record, last: its create, each value and the flush.
    {"InstallRecordKey", "RegCreateKeyExA", 2, 1, kRolledBack, true, kInstallRecordFailed},
    {"InstMode", "RegSetValueExA", 11, 1, kRolledBack, true, kInstallRecordFailed},
    {"InstPath", "RegSetValueExA", 12, 1, kRolledBack, true, kInstallRecordFailed},
    {"DataPath", "RegSetValueExA", 13, 1, kRolledBack, true, kInstallRecordFailed},
    {"GameExplorerGuid", "RegSetValueExA", 14, 1, kRolledBack, true, kInstallRecordFailed},
    {"InstallRecordFlush", "RegFlushKey", 2, 1, kRolledBack, true, kInstallRecordFailed},
    // A registration found through WMI (AddGame refused) is an earlier installation's: a
    // rollback leaves it registered.
    {"UninstallKeyAfterARegistrationFoundThroughWmi", "RegCreateKeyExA", 1, 1, kRolledBack, true,
     kUninstallRecordFailed, true},
};

// What a rolled-back run may leave that was not there before, by name, with the reason.
struct MeantToStay {
    const char* path;
    const char* why;
};
const MeantToStay kMeantToStay[] = {
    {"C:\\WINDOWS\\TEMP\\UPDATE.INI", "the update stage leaves its copy of UPDATE.INI in the temporary folder"},
    {"C:\\Users\\User\\AppData\\Local",
     "the user's local application data folder, which the shell makes when the play task asks for it"},
};

TEST_P(InstallationFaultTest, EndsAsItsRowSays)
{
    const FaultRow& row = GetParam();
    if (row.addGameFails)
        winsim::FailCall(winsim::Fault("IGameExplorer::AddGame", static_cast<DWORD>(E_FAIL)).Writing(GUID{0x0BAD, 0, 0, {0}}));
    Snapshot before = TakeSnapshot();
    AutoMode = 1;
    int callsBefore = 0;
    BeforeRun = [&] {
        callsBefore = winsim::CallCount(row.function);
        winsim::FailCall(row.function, row.nth, ErrorFor(row.function), row.count);
        if (row.also != nullptr) winsim::FailCall(row.also, 1, ERROR_NOT_READY);
    };
    bool box = row.lastBox != nullptr && row.outcome != kRefused;
    INT_PTR result = Run(row.outcome, row.prompt, box);
    BeforeRun = nullptr;
    ASSERT_GE(winsim::CallCount(row.function), callsBefore + row.nth) << "the call was never made";
    EXPECT_EQ(winsim::UserStepsLeft(), 0u) << "the user did not get to the end of the row's script";

    // The end: result, AutoMode, every box.
    EXPECT_EQ(result, row.outcome == kCompleted ? 0 : -1);
    EXPECT_EQ(AutoMode, row.outcome == kCompleted ? 1 : 0);
    std::vector<std::string> boxes;
    if (row.prompt) boxes.push_back(kPrompt);
    if (box) boxes.push_back(std::string("SETUP|") + row.lastBox);
    EXPECT_EQ(BoxTexts(), boxes);
    if (row.outcome == kRefused) {
        EXPECT_EQ(winsim::ToUtf8(winsim::Control(winsim::Dialogs().back().window, IDC_INFO).text), row.lastBox);
        EXPECT_TRUE(winsim::ShellOperations().empty());
    }

    // Records: all there after a completion, none after a rollback.
    bool completed = row.outcome == kCompleted;
    EXPECT_EQ(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey), completed);
    EXPECT_EQ(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), completed);
    // A registration this run made is taken back by a rollback.
    int added = 0, removed = 0;
    for (const winsim::GameExplorerCall& call : winsim::GameExplorerCalls()) {
        if (call.method == "AddGame" && SUCCEEDED(call.result)) ++added;
        if (call.method == "RemoveGame") ++removed;
    }
    EXPECT_EQ(removed, completed ? 0 : added);

    // A run that did not complete ends the program through its abort cleanup, which takes the
    // folders this run made. Nothing that stood before the run is gone or changed ...
    if (!completed) {
        winsim::ScriptUser({winsim::Answer(IDOK)});
        RunAbortCleanup();
    }
    Snapshot after = TakeSnapshot();
    for (const auto& [what, content] : before) {
        auto now = after.find(what);
        if (now == after.end()) ADD_FAILURE() << what << " is gone";
        else EXPECT_EQ(now->second, content) << what << " changed";
    }
    // ... and nothing the run made is left after a rollback, but what is meant to stay.
    if (completed) return;
    for (const auto& [what, content] : after) {
        if (before.count(what)) continue;
        bool meant = false;
        for (const MeantToStay& stays : kMeantToStay) meant = meant || what == winsim::HostPathOf(stays.path).string();
        if (!meant) ADD_FAILURE() << what << " was left by the rolled-back run";
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, InstallationFaultTest, ::testing::ValuesIn(kFaults), RowName());

}  // namespace
