// Every fault of a whole installation run: a two-disc sample with shortcuts, Game Explorer and an
// update package, whose fallible platform calls fail one at a time. Each row must end as the
// installation's failure table says (its message shown last, AutoMode cleared, the dialog's
// result), leave no record of the game after a rollback, change nothing that was there before
// the run, and leave no file handle, registry key, COM object or COM string open.
#include <map>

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

const char kProgramsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kPrograms[] = "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
const char kRecordKey[] = "Software\\Sanposoft\\HoshikageSanpomichi";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HoshikageSanpomichi";
const GUID kWmiGuid = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};

// Everything a test can see of the machine's files (host paths below the machine's folder) and
// registry (HKCU and HKLM), with contents.
using Snapshot = std::map<std::string, std::string>;

void SnapshotKey(HKEY root, const std::string& name, const std::string& path, Snapshot& out)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out[name + "\\" + path] = "(key)";
    for (DWORD i = 0;; ++i) {
        char value[256];
        BYTE data[2048];
        DWORD valueSize = sizeof value, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(key, i, value, &valueSize, NULL, &type, data, &dataSize) != ERROR_SUCCESS) break;
        out[name + "\\" + path + "|" + value] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char subkey[256];
        DWORD size = sizeof subkey;
        if (RegEnumKeyExA(key, i, subkey, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        subkeys.push_back(subkey);
    }
    RegCloseKey(key);
    for (const std::string& subkey : subkeys) SnapshotKey(root, name, path.empty() ? subkey : path + "\\" + subkey, out);
}

Snapshot TakeSnapshot()
{
    Snapshot out;
    for (const auto& entry : fs::recursive_directory_iterator(winsim::HostRoot()))
        out[entry.path().string()] = entry.is_directory() ? "(folder)" : winsim::ReadHostFile(entry.path());
    SnapshotKey(HKEY_CURRENT_USER, "HKCU", "", out);
    SnapshotKey(HKEY_LOCAL_MACHINE, "HKLM", "", out);
    return out;
}

enum Outcome { kCompleted, kRolledBack, kRefused };

struct FaultRow {
    const char* function;
    int nth;        // from the start of the run
    int count;
    Outcome outcome;
    const char* lastBox;  // the text of the last box, UTF-8; nullptr: no box at all
    bool addGameFails = false;  // AddGame fails (writing a GUID, as Wine's does): WMI is asked
    const char* also = nullptr;  // a second call that fails, at its first call
};

const char kCopyFailed[] = u8"SETUP.INI : InstallFiles0 : \"%s\" のコピーに失敗しました";
const char kShortcutsFailed[] = u8"ショートカットの登録に失敗しました";
const char kInstallRecordFailed[] = u8"レジストリに対するインストール情報の書き込みに失敗しました";
const char kUninstallRecordFailed[] = u8"レジストリに対するアンインストール情報の書き込みに失敗しました";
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

class InstallationFaultTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        if (std::string(SETUP_RES_FILE).empty()) GTEST_SKIP() << "no setup.res: the MinGW resource compiler is missing";
        winsim::AddResourceFile(SETUP_RES_FILE);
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
        // The prompt for disc 2: the user puts it in and presses OK. Every other box: OK.
        winsim::OnMessageBox([disc2](const winsim::MessageBoxRecord& box) {
            if (winsim::ToUtf8(box.text).find(u8"を入れて下さい") != std::string::npos) winsim::SetDriveMedia('Q', disc2);
            return IDOK;
        });
        CopyText(SourceRoot, sizeof SourceRoot, "Q:\\");
        CopyText(SetupIniPath, sizeof SetupIniPath, "Q:\\SETUP.INI");
        CopyText(WindowCaption, sizeof WindowCaption, "SETUP");
        ASSERT_EQ(LoadSetupConfig(), 1);

        // What stands before the run: another game of the company, its record and shortcut.
        CreateDirectoryChain(NULL, "C:\\Program Files\\Sanposoft\\Other");
        WriteFile(winsim::HostPathOf("C:\\Program Files\\Sanposoft\\Other\\SAVE.DAT"), "saved");
        winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other", "InstPath", "C:\\Other");
        winsim::SetRegistryString(HKEY_CURRENT_USER, kProgramsKey, "Programs", kPrograms);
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
        if (CurrentArchive != NULL) GlobalFree(CurrentArchive);
        CurrentArchive = NULL;
        BeforeRun = nullptr;
    }

    static INT_PTR Run()
    {
        winsim::ScriptUser({winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDCANCEL)});
        return DialogBoxParamA(NULL, MAKEINTRESOURCEA(101), NULL, InstallPageProc,
                               reinterpret_cast<LPARAM>("C:\\Program Files"));
    }
};

TEST_F(InstallationFaultTest, WithoutAFaultTheRunCompletes)
{
    AutoMode = 1;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"SETUP|「" BUILTIN_TITLE_TEXT "」ディスク 1 を入れて下さい"});
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf("C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\DATA\\PATCH.DAT")), "patch");
}

TEST_F(InstallationFaultTest, EveryFaultEndsAsItsTableSays)
{
    const std::string copyDATA = CopyFailed("DATA"), copyHOSHI = CopyFailed("HOSHI.EXE"),
                      copyUNINST = CopyFailed("UNINST.EXE"), copySetup = CopyFailed("setup.dll"),
                      copyX = CopyFailed("DATA2\\X.DAT");
    const FaultRow rows[] = {
        // Destination checks: the page stays open.
        {"GetLogicalDrives", 1, 1, kRefused, u8"指定されたドライブが無効です。"},
        {"GetDiskFreeSpaceExA", 1, 1, kCompleted, nullptr},  // the cluster counts answer
        {"GetDiskFreeSpaceExA", 1, 1, kRefused, u8"指定されたドライブが無効です。", false, "GetDiskFreeSpaceA"},
        // The installation folder, made before the first item (a folder).
        {"CreateDirectoryA", 1, 3, kRolledBack, copyDATA.c_str()},
        // Each shell copy, and the prompt for disc 2.
        {"SHFileOperationA", 1, 1, kRolledBack, copyDATA.c_str()},
        {"SHFileOperationA", 2, 1, kRolledBack, copyHOSHI.c_str()},
        {"SHFileOperationA", 3, 1, kRolledBack, copyUNINST.c_str()},
        {"SHFileOperationA", 4, 1, kRolledBack, copySetup.c_str()},
        {"SHFileOperationA", 5, 1, kRolledBack, copyX.c_str()},
        {"MessageBoxA", 1, 1, kRolledBack, nullptr},
        // The Programs folder.
        {"RegOpenKeyExA", 1, 1, kRolledBack, kShortcutsFailed},
        {"RegQueryValueExA", 1, 1, kRolledBack, kShortcutsFailed},
        // Shortcuts and the play task: COM objects and their Save fail silently.
        {"CoCreateInstance", 1, 1, kCompleted, nullptr},
        {"CoCreateInstance", 2, 1, kCompleted, nullptr},
        {"CoCreateInstance", 4, 1, kCompleted, nullptr},
        {"IPersistFile::Save", 1, 1, kCompleted, nullptr},
        {"IPersistFile::Save", 2, 1, kCompleted, nullptr},
        {"IPersistFile::Save", 3, 1, kCompleted, nullptr},
        // Game Explorer: registration or lookup failing never fails the installation.
        {"CoCreateInstance", 3, 2, kCompleted, kGameExplorerSkipped},  // Game Explorer, then the locator
        {"CoCreateInstance", 3, 1, kCompleted, nullptr},  // found through WMI
        {"IGameExplorer::AddGame", 1, 1, kCompleted, nullptr},
        {"IWbemLocator::ConnectServer", 1, 1, kCompleted, kGameExplorerSkipped, true},
        {"CoSetProxyBlanket", 1, 1, kCompleted, kGameExplorerSkipped, true},
        {"IWbemServices::ExecQuery", 1, 1, kCompleted, kGameExplorerSkipped, true},
        {"IEnumWbemClassObject::Next", 1, 1, kCompleted, kGameExplorerSkipped, true},
        {"IWbemClassObject::Get", 1, 1, kCompleted, kGameExplorerSkipped, true},
        {"SysAllocString", 1, 1, kCompleted, nullptr},  // AddGame's path: found through WMI
        {"SysAllocString", 3, 1, kCompleted, kGameExplorerSkipped, true},  // WMI's first
        // The uninstall entry: its create, values and flush.
        {"RegCreateKeyExA", 1, 1, kRolledBack, kUninstallRecordFailed},
        {"RegSetValueExA", 1, 1, kRolledBack, kUninstallRecordFailed},
        {"RegSetValueExA", 2, 1, kRolledBack, kUninstallRecordFailed},
        {"RegFlushKey", 1, 1, kRolledBack, kUninstallRecordFailed},
        // The update: the resource, the temporary folder, UPDATE.INI there and its copy in the
        // installation folder, the update file under a temporary name and its move into place.
        {"FindResourceA", 1, 1, kRolledBack, u8"UPDATE.FA2 not found"},
        {"LoadResource", 1, 1, kRolledBack, u8"UPDATE.FA2 not found"},
        {"GetTempPathA", 1, 1, kRolledBack, u8"UPDATE.INI not found at UPDATE.FA2"},
        {"WriteFile", 1, 1, kRolledBack, u8"UPDATE.INI not found at UPDATE.FA2"},
        {"GetTempFileNameA", 1, 1, kRolledBack, u8"UPDATE.INI not found at UPDATE.FA2"},
        {"WriteFile", 2, 1, kRolledBack, u8"UPDATE.INI not found at UPDATE.FA2"},
        {"GetTempFileNameA", 2, 1, kRolledBack, u8"ファイルの書き込みに失敗しました"},
        {"WriteFile", 3, 1, kRolledBack, u8"ファイルの書き込みに失敗しました"},
        {"MoveFileExA", 1, 1, kRolledBack, u8"ファイルの書き込みに失敗しました"},
        // The install record, last: its create, each value and the flush.
        {"RegCreateKeyExA", 2, 1, kRolledBack, kInstallRecordFailed},
        {"RegSetValueExA", 3, 1, kRolledBack, kInstallRecordFailed},
        {"RegSetValueExA", 4, 1, kRolledBack, kInstallRecordFailed},
        {"RegSetValueExA", 5, 1, kRolledBack, kInstallRecordFailed},
        {"RegSetValueExA", 6, 1, kRolledBack, kInstallRecordFailed},
        {"RegFlushKey", 2, 1, kRolledBack, kInstallRecordFailed},
        // A registration found through WMI (AddGame refused) is an earlier installation's: a
        // rollback leaves it registered.
        {"RegCreateKeyExA", 1, 1, kRolledBack, kUninstallRecordFailed, true},
    };
    for (const FaultRow& row : rows) {
        SetUp();
        std::string name = std::string(row.function) + " #" + std::to_string(row.nth) +
                           (row.count > 1 ? "+" + std::to_string(row.count - 1) : "") + (row.addGameFails ? " (AddGame fails)" : "");
        if (row.addGameFails) winsim::AnswerAddGame({{E_FAIL, GUID{0x0BAD, 0, 0, {0}}}});
        Snapshot before = TakeSnapshot();
        AutoMode = 1;
        int callsBefore = 0;
        BeforeRun = [&] {
            callsBefore = winsim::CallCount(row.function);
            winsim::FailCall(row.function, row.nth, ErrorFor(row.function), row.count);
            if (row.also != nullptr) winsim::FailCall(row.also, 1, ERROR_NOT_READY);
        };
        if (row.also != nullptr) name += " and " + std::string(row.also);
        INT_PTR result = Run();
        BeforeRun = nullptr;
        if (winsim::CallCount(row.function) < callsBefore + row.nth) {
            ADD_FAILURE() << name << ": the call was never made";
            continue;
        }

        // The end: result, AutoMode, the last box.
        EXPECT_EQ(result, row.outcome == kCompleted ? 0 : -1) << name;
        EXPECT_EQ(AutoMode, row.outcome == kCompleted ? 1 : 0) << name;
        std::string last = winsim::MessageBoxes().empty() ? "(none)" : winsim::ToUtf8(winsim::MessageBoxes().back().text);
        if (row.outcome == kRefused) {
            EXPECT_EQ(winsim::ToUtf8(winsim::Control(winsim::Dialogs().back().window, IDC_INFO).text), row.lastBox) << name;
            EXPECT_TRUE(winsim::ShellOperations().empty()) << name;
        } else if (row.lastBox != nullptr) {
            EXPECT_EQ(last, row.lastBox) << name;
        } else if (row.outcome == kRolledBack) {
            EXPECT_TRUE(winsim::MessageBoxes().empty()) << name << ": no box, yet the last was " << last;
        } else {
            EXPECT_NE(last.find(u8"を入れて下さい"), std::string::npos) << name << ": only the prompt, yet the last box was " << last;
        }

        // Records: all there after a completion, none after a rollback.
        bool completed = row.outcome == kCompleted;
        EXPECT_EQ(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey), completed) << name;
        EXPECT_EQ(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), completed) << name;
        // A registration this run made is taken back by a rollback.
        int added = 0, removed = 0;
        for (const winsim::GameExplorerCall& call : winsim::GameExplorerCalls()) {
            if (call.method == "AddGame" && SUCCEEDED(call.result)) ++added;
            if (call.method == "RemoveGame") ++removed;
        }
        EXPECT_EQ(removed, completed ? 0 : added) << name;
        // ... and so is its play task, a link to a game that is about to be deleted.
        if (!completed) {
            EXPECT_FALSE(fs::exists(winsim::HostPathOf("C:\\Users\\User\\AppData\\Local\\Microsoft\\Windows\\GameExplorer")))
                << name << ": the play task's folders";
        }

        // Nothing that stood before the run is gone or changed.
        Snapshot after = TakeSnapshot();
        for (const auto& [what, content] : before) {
            auto now = after.find(what);
            if (now == after.end()) ADD_FAILURE() << name << ": " << what << " is gone";
            else EXPECT_EQ(now->second, content) << name << ": " << what << " changed";
        }
        EXPECT_EQ(winsim::OpenHandles(), 0) << name;
        EXPECT_EQ(winsim::OpenRegistryKeys(), 0) << name;
        EXPECT_EQ(winsim::LiveComObjects(), 0) << name;
        EXPECT_EQ(winsim::LiveComStrings(), 0) << name;
        TearDown();
    }
}

}  // namespace
