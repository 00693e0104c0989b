#include <cstring>
#include <string>
#include <vector>

#include "app/finish.h"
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
    }
    // A run that start-up lets through opens the wizard: the user cancels it at once and
    // answers the notice that the installation was interrupted.
    static void UserCancelsTheWizard() { winsim::ScriptUser({winsim::Click(IDCANCEL), winsim::Answer(IDOK)}); }

    // The command lines of the programs started so far.
    static std::vector<std::string> Started()
    {
        std::vector<std::string> lines;
        for (const winsim::ProcessRecord& p : winsim::Processes()) lines.push_back(p.commandLine);
        return lines;
    }
};

struct CommandLineRow {
    const char* name;
    const char* arguments;
    const char* error;  // nullptr: accepted, the run goes on to the wizard
    int autoMode, selfRemoval;
};

void PrintTo(const CommandLineRow& row, std::ostream* out) { *out << row.name; }

const CommandLineRow kCommandLines[] = {
    {"Empty", "", nullptr, 0, 0},
    {"BlanksAndAnEmptyQuote", " \t\"\" ", nullptr, 0, 0},
    {"Auto", "/a", nullptr, 1, 0},
    {"AutoAndRemovalWithAQuotedPath", "/A/d\"C:\\a b/c\"", nullptr, 1, 1},
    {"RemovalWithAnEmptyQuoteThenAuto", "/D\"\"/a", nullptr, 1, 1},
    {"NoSlash", "x", u8"コマンドラインオプションエラー(1)", 0, 0},
    {"LetterAfterAnOption", "/ab", u8"コマンドラインオプションエラー(1)", 1, 0},
    {"UnknownOption", "/x", u8"コマンドラインオプションエラー(2)", 0, 0},
    {"SlashAlone", "/", u8"コマンドラインオプションエラー(2)", 0, 0},
    {"BlankAfterTheSlash", "/ a", u8"コマンドラインオプションエラー(2)", 0, 0},
    {"RemovalWithoutAQuote", "/d x", u8"コマンドラインオプションエラー(/d)", 0, 0},
    {"RemovalQuoteNotClosed", "/d\"no end", u8"コマンドラインオプションエラー(/d)", 0, 1},
    {"TextAfterTheRemovalQuote", "/d\"x\" y", u8"コマンドラインオプションエラー(1)", 0, 1},
};

class CommandLineTest : public StartupTest, public ::testing::WithParamInterface<CommandLineRow> {};

TEST_P(CommandLineTest, SetsTheModesOrEndsWithItsError)
{
    const CommandLineRow& c = GetParam();
    AddDisc('Q', SetupIni());
    // An accepted command line reaches the wizard; here the dialog cannot open, which ends
    // the run as interrupted whatever /a would have done in it.
    winsim::FailCall("DialogBoxParamA", 1, ERROR_NOT_ENOUGH_MEMORY);
    winsim::ScriptUser({winsim::Answer(IDOK)});  // the one box: the error, or the interruption
    EXPECT_EQ(RunSetup(c.arguments), 0);
    std::vector<std::string> expected = {kInterrupted};
    if (c.error != nullptr) expected = {std::string("SETUP|") + c.error};
    EXPECT_EQ(BoxTexts(), expected);
    EXPECT_EQ(winsim::CallCount("DialogBoxParamA"), c.error ? 0 : 1);
    EXPECT_EQ(AutoMode, c.autoMode);
    EXPECT_EQ(SelfRemoval, c.selfRemoval);
    // Self-removal runs on every way out once /d has been seen.
    std::vector<std::string> started;
    if (c.selfRemoval) started.push_back("\"C:\\WINDOWS\\DELSUP.BAT\"");
    EXPECT_EQ(Started(), started);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCommandLines), RowName());

TEST_F(StartupTest, ErrorBoxHasNoOwnerAndTheErrorIcon)
{
    winsim::ScriptUser({winsim::Answer(IDOK)});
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

    UserCancelsTheWizard();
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
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"INSTCMMN|SETUP.INI : InstallSelect オーバー"});
    EXPECT_STREQ(SourceRoot, "D:\\");
}

TEST_F(StartupTest, InsertPromptCancelled)
{
    winsim::AddDrive('Q', DRIVE_CDROM, fs::path());
    winsim::ScriptUser({winsim::Answer(IDCANCEL)});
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
    // OK to the first prompt with the drive still empty; the disc goes in while the second is up.
    winsim::ScriptUser({winsim::Answer(IDOK), winsim::Look([disc](HWND) { winsim::SetDriveMedia('Q', disc); }),
                        winsim::Answer(IDOK)});
    UserCancelsTheWizard();
    EXPECT_EQ(RunSetup(""), 0);
    const std::string prompt = u8"SETUP|DVD-ROMドライブに「" BUILTIN_TITLE_TEXT "」ゲームディスクを入れて下さい";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{prompt, prompt, kInterrupted}));
    EXPECT_STREQ(SourceRoot, "Q:\\");
    EXPECT_EQ(winsim::ToUtf8(WindowCaption), kCaption);
}

struct RunningRow {
    const char* name;
    std::vector<std::string> changes;
    std::string className;
    std::string title;
    bool found;
};

void PrintTo(const RunningRow& row, std::ostream* out) { *out << row.name; }

const RunningRow kRunning[] = {
    {"SetupWithTheCaption", {}, "#32770", std::string(kTitle) + " 修正セットアップ", true},
    {"DialogOfAnotherCaption", {}, "#32770", "SETUP", false},
    {"GameByItsTitleWithoutGameClass", {}, kTitle, kTitle, true},
    {"GameByItsClass", {"GameClass=HOSHI_CLASS"}, "HOSHI_CLASS", kTitle, true},
    {"ClassWithAnotherTitle", {"GameClass=HOSHI_CLASS"}, "HOSHI_CLASS", "ほか", false},
};

class RunningTest : public StartupTest, public ::testing::WithParamInterface<RunningRow> {};

TEST_P(RunningTest, SetupOrGameIsBroughtToTheFront)
{
    const RunningRow& c = GetParam();
    AddDisc('Q', SetupIni(c.changes));
    HWND window = winsim::AddTopLevelWindow(c.className, c.title);
    if (!c.found) UserCancelsTheWizard();
    EXPECT_EQ(RunSetup(""), c.found ? 1 : 0);
    EXPECT_EQ(winsim::ForegroundWindow() == window, c.found);
    if (c.found) {
        EXPECT_EQ(winsim::WindowInfo(window).lastShowCommand, SW_SHOW);
    }
    EXPECT_EQ(BoxTexts(), c.found ? std::vector<std::string>() : std::vector<std::string>{kInterrupted});
}

INSTANTIATE_TEST_SUITE_P(Windows, RunningTest, ::testing::ValuesIn(kRunning), RowName());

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
struct RecordRow {
    const char* name;
    std::string text;
    bool terminated;
    int result;           // 1: the record counts and the run ends; 0: the wizard opens
    std::string started;  // empty: nothing started
};

void PrintTo(const RecordRow& row, std::ostream* out) { *out << row.name; }

const std::string kEnding = "C:\\" + std::string(200, 'u');
const RecordRow kRecords[] = {
    {"NoRoomLeftForTheExecutable", "C:\\" + std::string(252, 'p'), true, 0, ""},
    {"FillsTheBufferWithItsTerminator", "C:\\" + std::string(256, 'p'), true, 0, ""},
    {"NoTerminatorTheTextEndsInTheBuffer", kEnding, false, 1, "\"" + kEnding + "\\HOSHI.EXE\""},
    {"Bytes259WithoutTerminator", std::string(259, 'u'), false, 0, ""},
    {"Bytes260WithoutTerminatorLongerThanAnyPath", std::string(260, 'u'), false, 0, ""},
    {"LongerThanTheBuffer", std::string(300, 'l'), true, 0, ""},
    {"TheGameFolderDeleted", "C:\\Games\\Deleted", true, 0, ""},
    {"AFolderWhereTheProgramWas", "C:\\Games\\Folder", true, 0, ""},
};

class RecordLengthTest : public StartupTest, public ::testing::WithParamInterface<RecordRow> {};

TEST_P(RecordLengthTest, OfEveryLength)
{
    const RecordRow& c = GetParam();
    AddDisc('Q', SetupIni());
    WriteFile(winsim::HostPathOf(kEnding + "\\HOSHI.EXE"), "game");
    CreateDirectoryA("C:\\Games", NULL);
    CreateDirectoryA("C:\\Games\\Folder", NULL);
    CreateDirectoryA("C:\\Games\\Folder\\HOSHI.EXE", NULL);
    std::vector<uint8_t> value(c.text.begin(), c.text.end());
    if (c.terminated) value.push_back(0);
    winsim::SetRegistryValue(HKEY_CURRENT_USER, kGameRecord, "InstPath", c.terminated ? REG_SZ : REG_BINARY, value);
    if (!c.result) UserCancelsTheWizard();
    EXPECT_EQ(RunSetup(""), c.result);
    EXPECT_EQ(Started(), c.started.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.started});
    // A record that does not count lets the wizard open, which the user cancels.
    EXPECT_EQ(winsim::Dialogs().size(), c.result ? 0u : 1u);
    EXPECT_EQ(BoxTexts(), c.result ? std::vector<std::string>{} : std::vector<std::string>{kInterrupted});
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordLengthTest, ::testing::ValuesIn(kRecords), RowName());

TEST_F(StartupTest, MissingItemOnTheDiscEndsTheRunBeforeTheWizard)
{
    AddDisc('Q', SetupIni({"InstallFiles0=GAME,MOVIE\\OP.MPG"}));
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(RunSetup(""), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(kCaption) +
                                                   u8"|SETUP.INI : InstallFiles0 : \"MOVIE\\OP.MPG\" ファイルが見つかりません"});
}

TEST_F(StartupTest, RunOpensTheWizardAfterEveryCheck)
{
    AddDisc('Q', SetupIni({"InstallSize0"}));
    GameExplorerAvailable = 1;
    UserCancelsTheWizard();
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
