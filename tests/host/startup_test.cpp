#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "builtin_title.h"
#include "common/state.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "install/game_explorer.h"
#include "machine_fixture.h"

namespace {

// The configured title, as the program holds it (Shift-JIS) and in UTF-8 for box texts.
const char* const kTitle = BUILTIN_TITLE_TEXT;
const char* const kCaption = u8"" BUILTIN_TITLE_TEXT " 修正セットアップ";
const char* const kGameRecord = "Software\\Sanposoft\\HoshikageSanpomichi";
const std::string kInterrupted = std::string(kCaption) + u8"|インストールが中断されました";

class StartupTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        if (!HasDialogTemplate()) GTEST_SKIP() << "no setup.res";
        // A run that start-up lets through opens the wizard: the user cancels it at once.
        winsim::ScriptUser({winsim::Click(IDCANCEL), winsim::Answer(IDOK)});
    }

    // The command lines of the programs started so far.
    static std::vector<std::string> Started()
    {
        std::vector<std::string> lines;
        for (const winsim::ProcessRecord& p : winsim::Processes()) lines.push_back(p.commandLine);
        return lines;
    }
};

TEST_F(StartupTest, CommandLine)
{
    struct Case {
        const char* arguments;
        const char* error;  // nullptr: accepted, the run goes on to the wizard
        int autoMode, selfRemoval;
    };
    const Case cases[] = {
        {"", nullptr, 0, 0},
        {" \t\"\" ", nullptr, 0, 0},
        {"/a", nullptr, 1, 0},
        {"/A/d\"C:\\a b/c\"", nullptr, 1, 1},
        {"/D\"\"/a", nullptr, 1, 1},
        {"x", u8"コマンドラインオプションエラー(1)", 0, 0},
        {"/ab", u8"コマンドラインオプションエラー(1)", 1, 0},
        {"/x", u8"コマンドラインオプションエラー(2)", 0, 0},
        {"/", u8"コマンドラインオプションエラー(2)", 0, 0},
        {"/ a", u8"コマンドラインオプションエラー(2)", 0, 0},
        {"/d x", u8"コマンドラインオプションエラー(/d)", 0, 0},
        {"/d\"no end", u8"コマンドラインオプションエラー(/d)", 0, 1},
        {"/d\"x\" y", u8"コマンドラインオプションエラー(1)", 0, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        AddDisc('Q', SetupIni());
        // An accepted command line reaches the wizard; here the dialog cannot open, which ends
        // the run as interrupted whatever /a would have done in it.
        winsim::FailCall("DialogBoxParamA", 1, ERROR_NOT_ENOUGH_MEMORY);
        winsim::AnswerMessageBoxes({IDOK});  // the one box: the error, or the interruption
        EXPECT_EQ(RunSetup(c.arguments), 0) << c.arguments;
        std::vector<std::string> expected = {kInterrupted};
        if (c.error != nullptr) expected = {std::string("SETUP|") + c.error};
        EXPECT_EQ(BoxTexts(), expected) << c.arguments;
        EXPECT_EQ(winsim::CallCount("DialogBoxParamA"), c.error ? 0 : 1) << c.arguments;
        EXPECT_EQ(AutoMode, c.autoMode) << c.arguments;
        EXPECT_EQ(SelfRemoval, c.selfRemoval) << c.arguments;
        // Self-removal runs on every way out once /d has been seen.
        std::vector<std::string> started;
        if (c.selfRemoval) started.push_back("\"C:\\WINDOWS\\DELSUP.BAT\"");
        EXPECT_EQ(Started(), started) << c.arguments;
    }
}

TEST_F(StartupTest, ErrorBoxHasNoOwnerAndTheErrorIcon)
{
    winsim::AnswerMessageBoxes({IDOK});
    RunSetup("x");
    ASSERT_EQ(winsim::MessageBoxes().size(), 1u);
    EXPECT_EQ(winsim::MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(winsim::MessageBoxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

TEST_F(StartupTest, ScanTakesTheLowestCdRomDriveWithTheRightTitle)
{
    fs::path other = Folder("other");
    WriteFile(other / "SETUP.INI", SetupIni({"GameTitle=べつのゲーム"}));
    winsim::AddDrive('D', DRIVE_CDROM, other);
    winsim::AddDrive('E', DRIVE_CDROM, fs::path());            // no disc in it
    fs::path fixed = Folder("fixed");
    WriteFile(fixed / "SETUP.INI", SetupIni());
    winsim::AddDrive('F', DRIVE_FIXED, fixed);
    AddDisc('R', SetupIni());
    AddDisc('Q', SetupIni());

    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_STREQ(SourceRoot, "Q:\\");
    EXPECT_STREQ(SetupIniPath, "Q:\\SETUP.INI");
    EXPECT_EQ(winsim::ToUtf8(WindowCaption), kCaption);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInterrupted});
}

TEST_F(StartupTest, FaultyConfigurationEndsTheRunWithoutTryingLaterDrives)
{
    AddDisc('D', SetupIni({"InstallSelects=4"}));
    AddDisc('Q', SetupIni());
    winsim::AnswerMessageBoxes({IDOK});
    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"INSTCMMN|SETUP.INI : InstallSelect オーバー"});
    EXPECT_STREQ(SourceRoot, "D:\\");
}

TEST_F(StartupTest, InsertPromptCancelled)
{
    winsim::AddDrive('Q', DRIVE_CDROM, fs::path());
    winsim::AnswerMessageBoxes({IDCANCEL});
    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              u8"SETUP|DVD-ROMドライブに「" BUILTIN_TITLE_TEXT "」ゲームディスクを入れて下さい"});
    const winsim::MessageBoxRecord& box = winsim::MessageBoxes()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OKCANCEL));
}

TEST_F(StartupTest, DiscInsertedWhileThePromptIsOpenIsFoundByTheRescan)
{
    fs::path disc = AddDisc('Q', SetupIni());
    winsim::SetDriveMedia('Q', fs::path());
    int prompts = 0;
    winsim::OnMessageBox([&](const winsim::MessageBoxRecord& box) {
        if (box.style == MB_OKCANCEL && ++prompts == 2) winsim::SetDriveMedia('Q', disc);
        return IDOK;
    });
    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_EQ(prompts, 2);
    EXPECT_STREQ(SourceRoot, "Q:\\");
    EXPECT_EQ(winsim::ToUtf8(WindowCaption), kCaption);
}

TEST_F(StartupTest, RunningSetupOrGameIsBroughtToTheFront)
{
    struct Case {
        std::vector<std::string> changes;
        std::string className;
        std::string title;
        bool found;
    };
    const Case cases[] = {
        {{}, "#32770", std::string(kTitle) + " 修正セットアップ", true},
        {{}, "#32770", "SETUP", false},
        {{}, kTitle, kTitle, true},  // no GameClass: the title
        {{"GameClass=HOSHI_CLASS"}, "HOSHI_CLASS", kTitle, true},
        {{"GameClass=HOSHI_CLASS"}, "HOSHI_CLASS", "ほか", false},
    };
    for (const Case& c : cases) {
        SetUp();
        AddDisc('Q', SetupIni(c.changes));
        HWND window = winsim::AddTopLevelWindow(c.className, c.title);
        EXPECT_EQ(RunSetup(""), c.found ? 1 : 0) << c.className << " " << c.title;
        EXPECT_EQ(winsim::ForegroundWindow() == window, c.found) << c.className << " " << c.title;
        if (c.found) {
            EXPECT_EQ(winsim::WindowInfo(window).lastShowCommand, SW_SHOW);
        }
        EXPECT_EQ(BoxTexts(), c.found ? std::vector<std::string>() : std::vector<std::string>{kInterrupted});
    }
}

TEST_F(StartupTest, InstalledGameIsStarted)
{
    AddDisc('Q', SetupIni());
    winsim::SetRegistryString(HKEY_CURRENT_USER, kGameRecord, "InstPath", "C:\\Games\\ほし");
    WriteFile(winsim::HostPathOf("C:\\Games\\ほし\\HOSHI.EXE"), "game");
    EXPECT_EQ(RunSetup(""), 1);
    ASSERT_EQ(winsim::Processes().size(), 1u);
    const winsim::ProcessRecord& game = winsim::Processes()[0];
    EXPECT_EQ(game.commandLine, "\"C:\\Games\\ほし\\HOSHI.EXE\"");
    EXPECT_EQ(game.creationFlags, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(game.showWindow, SW_SHOW);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
}

// InstPath is read into a 260-byte path buffer whatever its type and whether or not it ends with
// a terminator. A record counts only while its game program is there: one whose path and
// executable do not fit a path buffer names no program that could exist, and one whose program
// the player deleted is stale; the wizard then installs the game anew.
TEST_F(StartupTest, InstallRecordsOfEveryLength)
{
    struct Case {
        const char* what;
        std::string text;
        bool terminated;
        int result;           // 1: the record counts and the run ends; 0: the wizard opens
        std::string started;  // empty: nothing started
    };
    const std::string ending = "C:\\" + std::string(200, 'u');
    const Case cases[] = {
        {"no room left for the executable", "C:\\" + std::string(252, 'p'), true, 0, ""},
        {"259 characters and the terminator fill the buffer", "C:\\" + std::string(256, 'p'), true, 0, ""},
        {"no terminator: the text ends in the buffer", ending, false, 1, "\"" + ending + "\\HOSHI.EXE\""},
        {"259 bytes without terminator", std::string(259, 'u'), false, 0, ""},
        {"260 bytes without terminator: longer than any path", std::string(260, 'u'), false, 0, ""},
        {"longer than the buffer", std::string(300, 'l'), true, 0, ""},
        {"the game folder deleted", "C:\\Games\\Deleted", true, 0, ""},
        {"a folder where the program was", "C:\\Games\\Folder", true, 0, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        AddDisc('Q', SetupIni());
        WriteFile(winsim::HostPathOf(ending + "\\HOSHI.EXE"), "game");
        CreateDirectoryA("C:\\Games", NULL);
        CreateDirectoryA("C:\\Games\\Folder", NULL);
        CreateDirectoryA("C:\\Games\\Folder\\HOSHI.EXE", NULL);
        std::vector<uint8_t> value(c.text.begin(), c.text.end());
        if (c.terminated) value.push_back(0);
        winsim::SetRegistryValue(HKEY_CURRENT_USER, kGameRecord, "InstPath", c.terminated ? REG_SZ : REG_BINARY, value);
        EXPECT_EQ(RunSetup(""), c.result) << c.what;
        EXPECT_EQ(Started(), c.started.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.started})
            << c.what;
        // A record that does not count lets the wizard open, which the user cancels.
        EXPECT_EQ(winsim::Dialogs().size(), c.result ? 0u : 1u) << c.what;
        EXPECT_EQ(BoxTexts(), c.result ? std::vector<std::string>{} : std::vector<std::string>{kInterrupted}) << c.what;
    }
}

TEST_F(StartupTest, MissingItemOnTheDiscEndsTheRunBeforeTheWizard)
{
    AddDisc('Q', SetupIni({"InstallFiles0=GAME,MOVIE\\OP.MPG"}));
    winsim::AnswerMessageBoxes({IDOK});
    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(kCaption) +
                                                   u8"|SETUP.INI : InstallFiles0 : \"MOVIE\\OP.MPG\" ファイルが見つかりません"});
}

TEST_F(StartupTest, RunOpensTheWizardAfterEveryCheck)
{
    AddDisc('Q', SetupIni({"InstallSize0"}));
    GameExplorerAvailable = 1;
    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInterrupted});
    EXPECT_TRUE(winsim::Processes().empty());
    EXPECT_EQ(SetupConfig.InstallSize[0], 100u);  // GAME\HOSHI.EXE, measured
    EXPECT_EQ(GameExplorerAvailable, 0);           // no Game Explorer on this machine
    ASSERT_EQ(winsim::Dialogs().size(), 1u);
    EXPECT_EQ(winsim::Dialogs()[0].owner, nullptr);
    EXPECT_EQ(SetupWindow, nullptr) << "cleared once the dialog has ended";
    EXPECT_EQ(winsim::MessageBoxes()[0].owner, nullptr) << "the abort notice comes after the dialog";
}

}  // namespace
