// The installation run in the setup dialog built from setup.res: the destination checks, the
// copy of a two-disc sample with its prompt, where files and folders land, the later stages,
// and the rollback of every failure, with a table that fails each fallible platform call of a
// whole run in turn.
#include "install/installation.h"
#include "install/install_log.h"

#include <map>
#include <set>

#include "archive/fa_archive.h"
#include "archive_file.h"
#include "builtin_title.h"
#include "common/files.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "install_page.h"
#include "machine_fixture.h"
#include "res/resource.h"

namespace {

const char kInstallDir[] = "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi";
const char kRecordKey[] = "Software\\Sanposoft\\HoshikageSanpomichi";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HoshikageSanpomichi";

// Two discs: disc 0 holds the programs and the folder DATA (listed first), disc 1 the folder
// DATA2 with a file listed on its own and a subfolder.
const std::vector<std::string> kTwoDiscIni = {
    "InstallFiles0=DATA,HOSHI.EXE,UNINST.EXE,setup.dll,1:DATA2\\X.DAT,DATA2\\MOVIE",
    "InstallSize0=5000",
    "DiskCheckFile0=DISC1.ID",
    "DiskCheckFile1=DISC2.ID",
    "Shortcuts=2",
    "Shortcut0=HOSHI.EXE," BUILTIN_TITLE_TEXT ",HOSHI.EXE",
    "Shortcut1=http://www.sanposoft.example/,Sanposoft ホームページ",
};

class InstallationTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        if (!HasDialogTemplate()) GTEST_SKIP() << "no setup.res: the MinGW resource compiler is missing";
        BeforeRun = nullptr;
        disc1 = Folder("disc1");
        disc2 = Folder("disc2");
        WriteFile(disc1 / "DISC1.ID", "1");
        WriteFile(disc1 / "HOSHI.EXE", std::string(1000, 'h'));
        WriteFile(disc1 / "UNINST.EXE", "uninst");
        WriteFile(disc1 / "setup.dll", "gdf");
        WriteFile(disc1 / "DATA" / "SCENE01.DAT", "scene");
        WriteFile(disc1 / "DATA" / "BGM" / "TITLE.DAT", "title");
        WriteFile(disc2 / "DISC2.ID", "2");
        WriteFile(disc2 / "DATA2" / "X.DAT", "x");
        WriteFile(disc2 / "DATA2" / "MOVIE" / "OP.DAT", "opening");
        winsim::AddDrive('Q', DRIVE_CDROM, disc1);
        CreateDirectoryA("C:\\Program Files", NULL);
        winsim::SetRegistryString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
        CreateDirectoryChain(NULL, kPrograms);
        winsim::AddResource("UPDATE", 102, UpdatePackage());
        LoadSample(kTwoDiscIni);
    }
    void TearDown() override
    {
        BeforeRun = nullptr;
        MachineTest::TearDown();
    }

    // The package setup.exe carries: it updates nothing.
    virtual std::vector<uint8_t> UpdatePackage()
    {
        std::string image = winsim::ReadHostFile(UPDATE_ARCHIVE_PATH);
        return std::vector<uint8_t>(image.begin(), image.end());
    }

    void LoadSample(const std::vector<std::string>& changes)
    {
        WriteFile(disc1 / "SETUP.INI", SetupIni(changes));
        CopyText(SourceRoot, sizeof SourceRoot, "Q:\\");
        CopyText(SetupIniPath, sizeof SetupIniPath, "Q:\\SETUP.INI");
        CopyText(WindowCaption, sizeof WindowCaption, BUILTIN_TITLE_TEXT " 修正セットアップ");
        ASSERT_EQ(LoadSetupConfig(), 1);
    }

    // Next on the install page with this destination, then what the user does after.
    static INT_PTR Install(const std::string& destination, std::vector<winsim::UserStep> after)
    {
        std::vector<winsim::UserStep> steps = {winsim::Click(IDOK)};
        steps.insert(steps.end(), after.begin(), after.end());
        winsim::ScriptUser(steps);
        return DialogBoxParamA(NULL, MAKEINTRESOURCEA(101), NULL, InstallPageProc,
                               reinterpret_cast<LPARAM>(destination.c_str()));
    }
    // With the prompt for disc 2 open, the user puts disc 2 in and presses OK.
    winsim::UserStep InsertDisc2() const
    {
        fs::path disc = disc2;
        return winsim::Look([disc](HWND) { winsim::SetDriveMedia('Q', disc); });
    }
    static std::string Text(HWND dialog, int id) { return winsim::ToUtf8(winsim::Control(dialog, id).text); }
    static std::string Installed(const std::string& relative) { return std::string(kInstallDir) + "\\" + relative; }

    fs::path disc1, disc2;
};

const char* const kPrompt = u8"" BUILTIN_TITLE_TEXT " 修正セットアップ|「" BUILTIN_TITLE_TEXT "」ディスク 1 を入れて下さい";

TEST_F(InstallationTest, TwoDiscsInstallWithThePromptAndEndOnTheCompletionPage)
{
    AutoMode = 1;
    INT_PTR result = Install("C:\\Program Files", {
        InsertDisc2(), winsim::Answer(IDOK),
        winsim::Look([&](HWND dialog) {
            EXPECT_EQ(Text(dialog, IDC_INFO), u8"「" BUILTIN_TITLE_TEXT "」のインストールが完了しました");
            winsim::ControlState next = winsim::Control(dialog, IDOK);
            EXPECT_EQ(winsim::ToUtf8(next.text), u8"完了");
            EXPECT_TRUE(next.enabled && next.focused) << "only 完了 enabled, and focused";
            EXPECT_FALSE(winsim::Control(dialog, IDC_BACK).enabled);
            EXPECT_FALSE(winsim::Control(dialog, IDCANCEL).enabled);
            EXPECT_EQ(winsim::CurrentCursor(), LoadCursorA(NULL, IDC_ARROW));
            EXPECT_EQ(winsim::ForegroundWindow(), dialog);
        }),
        winsim::Click(IDOK)});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(AutoMode, 1) << "a success leaves AutoMode alone";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kPrompt}) << "one prompt, for disc 2 (number 1)";
    EXPECT_TRUE(LogMadeFolder("")) << "the installation folder was made";
    EXPECT_EQ(LogOuterFoldersMade(), 1) << "Sanposoft was made on the way";

    // The folder item listed first went inside InstallDir; DATA2\X.DAT, on the disc that was
    // not in the drive yet, is a file and kept its folder.
    for (const char* file : {"DATA\\SCENE01.DAT", "DATA\\BGM\\TITLE.DAT", "HOSHI.EXE", "UNINST.EXE", "setup.dll",
                             "DATA2\\X.DAT", "MOVIE\\OP.DAT"}) {
        DWORD attributes = GetFileAttributesA(Installed(file).c_str());
        EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << file << " installed";
        EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY) << file << " must be writable";
    }
    // Inside a folder item only read-only goes; a file item's copy is set to normal.
    EXPECT_TRUE(GetFileAttributesA(Installed("DATA\\BGM\\TITLE.DAT").c_str()) & FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(Exists(Installed("SCENE01.DAT"))) << "no file of DATA one level too high";
    EXPECT_FALSE(Exists(Installed("X.DAT")));
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(Installed("HOSHI.EXE"))), std::string(1000, 'h'));

    // One shell copy per item, owned by the dialog; folders without the shell's error window.
    const std::vector<winsim::ShellOperationRecord>& copies = winsim::ShellOperations();
    ASSERT_EQ(copies.size(), 6u);
    const WORD kFileFlags = 0x0210, kFolderFlags = 0x0610;
    const std::pair<std::string, WORD> expected[] = {
        {"Q:\\DATA|" + std::string(kInstallDir), kFolderFlags},
        {"Q:\\HOSHI.EXE|" + Installed("HOSHI.EXE"), kFileFlags},
        {"Q:\\UNINST.EXE|" + Installed("UNINST.EXE"), kFileFlags},
        {"Q:\\setup.dll|" + Installed("setup.dll"), kFileFlags},
        {"Q:\\DATA2\\X.DAT|" + Installed("DATA2\\X.DAT"), kFileFlags},
        {"Q:\\DATA2\\MOVIE|" + std::string(kInstallDir), kFolderFlags},
    };
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].from[0] + "|" + copies[i].to[0], expected[i].first) << "copy " << i;
        EXPECT_EQ(copies[i].flags, expected[i].second) << "copy " << i;
        EXPECT_EQ(copies[i].owner, SetupWindow) << "copy " << i;
    }
    // The later stages ran: the records, and UPDATE.INI in the temporary folder.
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(Exists("C:\\WINDOWS\\TEMP\\UPDATE.INI"));
}

TEST_F(InstallationTest, AFileFirstInstallsAsBeforeAndAnExistingFolderIsNotTheRunsOwn)
{
    LoadSample({"InstallFiles0=HOSHI.EXE,DATA"});
    CreateDirectoryChain(NULL, kInstallDir);
    EXPECT_EQ(Install("C:\\Program Files", {winsim::Click(IDOK)}), 0);
    EXPECT_FALSE(LogMadeFolder("")) << "the folder was there before the run";
    EXPECT_EQ(LogOuterFoldersMade(), 0);
    EXPECT_TRUE(Exists(Installed("HOSHI.EXE")));
    EXPECT_TRUE(Exists(Installed("DATA\\BGM\\TITLE.DAT")));
}

struct DestinationRow {
    const char* name;
    std::string typed;
    const char* info;  // the refusal, UTF-8; nullptr: accepted
};

void PrintTo(const DestinationRow& row, std::ostream* out) { *out << row.name; }

const DestinationRow kDestinations[] = {
    {"Empty", "", u8"指定されたパスが無効です。"},  // typed after an earlier "C:\..." was read
    {"DriveAlone", "C:", u8"指定されたパスが無効です。"},
    {"DriveRelative", "C:Games", u8"指定されたパスが無効です。"},
    {"UncPath", "\\\\server\\share\\Games", u8"指定されたパスが無効です。"},
    {"DigitForADrive", "1:\\Games", u8"指定されたドライブが無効です。"},
    {"AbsentDrive", "X:\\Games", u8"指定されたドライブが無効です。"},
    {"DriveWithoutAMedium", "E:\\Games", u8"指定されたドライブが無効です。"},  // no free-space figure
    {"InstallDirPast259Characters", "C:\\" + std::string(230, 'p'), u8"指定されたパスが無効です。"},  // with the two folders: 260
    {"OneByteShort", "D:\\Games", u8"ディスク容量が足りません"},
    {"LowerCaseDrive", "c:\\Games", nullptr},   // letter case does not matter
    {"ExactlyTheSizeFree", "F:\\Games", nullptr},
};

class DestinationTest : public InstallationTest, public ::testing::WithParamInterface<DestinationRow> {};

TEST_P(DestinationTest, IsRefusedWithItsInfoLineOrInstalls)
{
    const DestinationRow& c = GetParam();
    LoadSample({"InstallFiles0=HOSHI.EXE", "InstallSize0=5000"});
    winsim::AddDrive('D', DRIVE_FIXED, Folder("d"));
    winsim::AddDrive('F', DRIVE_FIXED, Folder("f"));
    winsim::AddDrive('E', DRIVE_REMOVABLE, fs::path());
    winsim::SetFreeSpace('D', 4999, 100000);
    winsim::SetFreeSpace('F', 5000, 100000);
    CopyText(DestinationBase, sizeof DestinationBase, "C:\\Old");
    AutoMode = 1;
    std::string info;
    INT_PTR result = Install(c.typed, {
        winsim::Look([&](HWND dialog) {
            info = Text(dialog, IDC_INFO);
            if (c.info == nullptr) return;
            EXPECT_TRUE(winsim::Control(dialog, IDC_BACK).enabled);
            EXPECT_FALSE(winsim::Control(dialog, IDOK).enabled);
            EXPECT_TRUE(winsim::Control(dialog, IDCANCEL).enabled);
            for (int id : {IDC_DESTINATION, IDC_BROWSE, IDC_INFO2})
                EXPECT_FALSE(winsim::Control(dialog, id).visible) << "control " << id;
            EXPECT_EQ(winsim::CurrentCursor(), LoadCursorA(NULL, IDC_ARROW));
        }),
        winsim::Click(IDOK), winsim::Click(IDCANCEL)});
    if (c.info != nullptr) {
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(result, -1) << "the page stayed open until Cancel";
        EXPECT_EQ(AutoMode, 0);
        EXPECT_TRUE(winsim::ShellOperations().empty()) << "nothing copied";
    } else {
        EXPECT_EQ(result, 0) << "must install; Info: " << info;
    }
    EXPECT_TRUE(BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Typed, DestinationTest, ::testing::ValuesIn(kDestinations), RowName());

TEST_F(InstallationTest, PromptRepeatsUntilTheDiscIsInAndCancelRollsBack)
{
    // OK without the disc asks again; Cancel then rolls back without a message of the run.
    AutoMode = 1;
    EXPECT_EQ(Install("C:\\Program Files", {winsim::Answer(IDOK), winsim::Answer(IDCANCEL)}), -1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kPrompt, kPrompt}));
    EXPECT_EQ(AutoMode, 0);
    EXPECT_EQ(winsim::ShellOperations().size(), 4u) << "disc 1's items were copied";
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
}

TEST_F(InstallationTest, AFileTheDiscCannotGiveFailsTheCopyAndRollsBack)
{
    // The shell's own error window, then the run's text after the rollback, as its last box.
    winsim::FailCall(winsim::Fault("SHFileOperationA", ERROR_READ_FAULT).AtFile("Q:\\UNINST.EXE").FromThenOn());
    AutoMode = 1;
    EXPECT_EQ(Install("C:\\Program Files", {winsim::Answer(IDOK)}), -1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"" BUILTIN_TITLE_TEXT " 修正セットアップ|"
                                                   u8"SETUP.INI : InstallFiles0 : \"UNINST.EXE\" のコピーに失敗しました"});
    EXPECT_TRUE(winsim::ShellOperations().back().errorShown);
    EXPECT_EQ(AutoMode, 0);
}

TEST_F(InstallationTest, AnItemWhoseDestinationWouldBeCutFailsAsACopy)
{
    // Past 259 characters: refused as a failed copy, never copied to a cut path.
    LoadSample({"InstallFiles0=HOSHI.EXE"});
    EXPECT_EQ(Install("C:\\" + std::string(220, 'p'), {winsim::Answer(IDOK)}), -1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"" BUILTIN_TITLE_TEXT " 修正セットアップ|"
                                                   u8"SETUP.INI : InstallFiles0 : \"HOSHI.EXE\" のコピーに失敗しました"});
    EXPECT_TRUE(winsim::ShellOperations().empty()) << "no copy to a cut path";
}

TEST_F(InstallationTest, CancelInTheProgressWindowRollsBackWithoutAMessage)
{
    // Cancel in the progress window of the second copy: no message of the run.
    winsim::FailCall(winsim::Fault("SHFileOperationA", ERROR_CANCELLED).After(1));
    EXPECT_EQ(Install("C:\\Program Files", {}), -1);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(winsim::ShellOperations().at(1).aborted);
}


// The install record tells a later run that the game is installed, so it comes last: a run that
// ends during the update (the power goes, the process is ended) leaves none, and the next run
// installs the game again instead of starting half of it.
TEST_F(InstallationTest, ARunEndedDuringTheUpdateLeavesNoInstallRecord)
{
    struct Ended {};
    winsim::OnFileWritten("C:\\WINDOWS\\TEMP\\UPDATE.INI", [] { throw Ended{}; });
    EXPECT_THROW(Install("C:\\Program Files", {InsertDisc2(), winsim::Answer(IDOK)}), Ended);
    ProcessEnded();
    EXPECT_TRUE(Exists(Installed("HOSHI.EXE"))) << "the copy was done";
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
}

// A disc whose names would lead out of the folders they belong in: each is refused with the
// message of its stage, and nothing is written outside the installation folder or the
// Start-menu folder.
struct EscapeRow {
    const char* name;
    std::vector<std::string> changes;  // to the sample's SETUP.INI
    std::string updateFile;            // UpdateFile00 of the update package; empty: none
    std::string typed;                 // the destination
    const char* info;                  // the refusal in the Info line, UTF-8; nullptr: none
    const char* lastBox;               // the last box, UTF-8; nullptr: none
    std::vector<std::string> absent;   // where the escape would have written
    std::vector<std::string> present;  // what the run still made
};

void PrintTo(const EscapeRow& row, std::ostream* out) { *out << row.name; }

class InstallationEscapeTest : public InstallationTest, public ::testing::WithParamInterface<EscapeRow> {
protected:
    std::vector<uint8_t> UpdatePackage() override
    {
        if (GetParam().updateFile.empty()) return InstallationTest::UpdatePackage();
        std::string ini = "[UPDATE]\r\nUpdateFile00=" + GetParam().updateFile + "\r\n";
        return fa2::WriteArchive({{"UPDATE.INI", std::vector<uint8_t>(ini.begin(), ini.end()), 0},
                                  {"PATCH.DAT", {'p', 'a', 't', 'c', 'h'}, 0}},
                                 {});
    }
};

const char kCaptionBar[] = u8"" BUILTIN_TITLE_TEXT " 修正セットアップ|";

TEST_P(InstallationEscapeTest, NothingIsWrittenOutsideItsFolder)
{
    const EscapeRow& row = GetParam();
    std::vector<std::string> changes = {"InstallFiles0=HOSHI.EXE", "InstallSize0=0"};
    changes.insert(changes.end(), row.changes.begin(), row.changes.end());
    LoadSample(changes);
    // OK to the failure's box; the page that stayed open is cancelled, the completion page ended.
    std::string info;
    std::vector<winsim::UserStep> steps;
    if (row.lastBox) steps.push_back(winsim::Answer(IDOK));
    steps.push_back(winsim::Look([&](HWND dialog) { info = Text(dialog, IDC_INFO); }));
    steps.push_back(winsim::Click(IDOK));
    steps.push_back(winsim::Click(IDCANCEL));
    INT_PTR result = Install(row.typed, steps);
    if (row.info != nullptr) {
        EXPECT_EQ(info, row.info);
        EXPECT_TRUE(winsim::ShellOperations().empty()) << "nothing copied";
    }
    std::string last = BoxTexts().empty() ? "(none)" : BoxTexts().back();
    EXPECT_EQ(last, row.lastBox ? std::string(kCaptionBar) + row.lastBox : "(none)");
    EXPECT_EQ(result, row.info == nullptr && row.lastBox == nullptr ? 0 : -1);
    for (const std::string& path : row.absent) EXPECT_FALSE(Exists(path)) << path;
    for (const std::string& path : row.present) EXPECT_TRUE(Exists(path)) << path;
}

const std::string kLinks = std::string(kPrograms) + "\\HoshikageSanpomichi";

INSTANTIATE_TEST_SUITE_P(
    Rows, InstallationEscapeTest,
    ::testing::Values(
        EscapeRow{"ItemClimbsOut", {"InstallFiles0=HOSHI.EXE,..\\..\\HOSHI.EXE"}, "", "C:\\Program Files", nullptr,
                  u8"SETUP.INI : InstallFiles0 : \"..\\..\\HOSHI.EXE\" のコピーに失敗しました",
                  {"C:\\Program Files\\HOSHI.EXE", "C:\\HOSHI.EXE"}, {}},
        EscapeRow{"ItemClimbsOutWithSlashes", {"InstallFiles0=../../HOSHI.EXE"}, "", "C:\\Program Files", nullptr,
                  u8"SETUP.INI : InstallFiles0 : \"../../HOSHI.EXE\" のコピーに失敗しました",
                  {"C:\\Program Files\\HOSHI.EXE", "C:\\HOSHI.EXE"}, {}},
        EscapeRow{"ItemNamesAShare", {"InstallFiles0=\\\\HOST\\SHARE\\HOSHI.EXE"}, "", "C:\\Program Files", nullptr,
                  u8"SETUP.INI : InstallFiles0 : \"\\\\HOST\\SHARE\\HOSHI.EXE\" のコピーに失敗しました", {}, {}},
        EscapeRow{"ShortcutNameClimbsOut",
                  {"Shortcuts=2", "Shortcut0=HOSHI.EXE,..\\..\\..\\..\\..\\..\\..\\..\\..\\evil-link",
                   "Shortcut1=HOSHI.EXE,ほし"},
                  "", "C:\\Program Files", nullptr, nullptr,
                  {"C:\\evil-link.lnk", std::string(kPrograms) + "\\..\\evil-link.lnk"},
                  {kLinks + "\\ほし.lnk"}},
        EscapeRow{"GameDirClimbsOut", {"GameDir=..\\..\\GAMEOUT"}, "", "C:\\Program Files",
                  u8"指定されたパスが無効です。", nullptr, {"C:\\GAMEOUT"}, {}},
        EscapeRow{"CompanyNameNamesADrive", {"CompanyName=D:\\Sanposoft"}, "", "C:\\Program Files",
                  u8"指定されたパスが無効です。", nullptr, {}, {}},
        EscapeRow{"CompanyNameNamesAShare", {"CompanyName=\\\\HOST\\SHARE"}, "", "C:\\Program Files",
                  u8"指定されたパスが無効です。", nullptr, {"C:\\Program Files\\HOST"}, {}},
        EscapeRow{"UpdatePathClimbsOut", {}, "..\\..\\PATCH.DAT", "C:\\Program Files", nullptr,
                  u8"ファイルの書き込みに失敗しました", {"C:\\Program Files\\PATCH.DAT"}, {}},
        EscapeRow{"UpdatePathNamesADrive", {}, "C:\\PATCH.DAT", "C:\\Program Files", nullptr,
                  u8"ファイルの書き込みに失敗しました", {"C:\\PATCH.DAT"}, {}},
        EscapeRow{"UpdatePathWithALeadingBackslashStaysInside", {}, "\\PATCH.DAT", "C:\\Program Files", nullptr,
                  nullptr, {}, {std::string(kInstallDir) + "\\PATCH.DAT"}},
        EscapeRow{"DestinationOnTheDiscDrive", {}, "", "Q:\\ゲーム", u8"指定されたドライブが無効です。", nullptr, {}, {}}),
    RowName());

}  // namespace
