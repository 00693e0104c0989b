/*
 * Runs the three ways setup ends, CommonExit, RunFinishingActions and RunAbortCleanup, on a
 * simulated machine and checks the traces they leave: boxes, started processes, files, restart
 * calls and library references. FinishTest fills the globals those functions read, and each test
 * changes the few it is about. The user's clicks are queued before the call, in the order the
 * boxes come up, and the machine's records are read after it. Most cases are table rows: a struct
 * with a name, a suite parameterised on it and one test body that works out what to expect from
 * the row.
 */
#include <cstring>
#include <string>
#include <vector>

#include "app/finish.h"
#include "app/startup.h"
#include "common/state.h"
#include "config/setup_config.h"
#include "install/install_log.h"
#include "install/installation.h"
#include "machine_fixture.h"
#include "ui/dialog_bitmap.h"
#include "ui/setup_dialog.h"

namespace {

// The stand-in for dsetup.dll's entry point: records its arguments, answers the scripted result.
struct DirectXCall {
    HWND window;
    // A copy of the text, since the caller's buffer need not outlive the call and the tests look
    // at it afterwards.
    std::string rootPath;
    DWORD flags;
};
// The fake is a plain function with no object to write to, so its calls and its answer live in
// globals. They outlast a test, which is why SetUp resets both.
std::vector<DirectXCall> directXCalls;
INT directXAnswer = 0;

// The signature and WINAPI must match what the caller expects of the real entry point: the address
// is handed over as void*, so the compiler can't catch a difference.
INT WINAPI FakeDirectXSetup(HWND window, LPSTR rootPath, DWORD flags)
{
    directXCalls.push_back({window, rootPath, flags});
    return directXAnswer;
}

class FinishTest : public MachineTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that nothing it sets up can overwrite the values below.
        MachineTest::SetUp();
        directXCalls.clear();
        directXAnswer = 0;
        // What start-up and the dialog leave for the end of a finished run.
        strcpy(SetupConfig.CompanyName, "Sanposoft");
        strcpy(SetupConfig.GameDir, "Hoshi");
        strcpy(DestinationBase, "C:\\Program Files");
        SetupConfig.DirectXSetupFlags = 0x00010018;
        winsim::SetModuleFileName("C:\\setup\\SETUP.EXE");
    }
    // Not part of SetUp, because some tests need the library missing or without its entry point.
    // The export is looked up by name, so the name here must be the one the program asks for.
    static void AddDirectX()
    {
        winsim::AddLibrary("dsetup.dll", {{"DirectXSetupA", reinterpret_cast<void*>(&FakeDirectXSetup)}});
    }
};

// The path holds one '%', so 100%Setup must be written as 100%%Setup, while the script's own
// %DelsupTries% keeps its single signs. The whole text is compared, line ends included.
TEST_F(FinishTest, SelfRemovalScriptDeletesExactlyTheProgram)
{
    // '%' would make the command interpreter expand a variable: it reaches del doubled. The
    // tries are bounded (about three minutes), and the script deletes itself either way.
    winsim::SetModuleFileName("C:\\TEMP\\100%Setup\\SETUP.EXE");
    SelfRemoval = 1;
    WriteFile(winsim::HostPathOf("C:\\WINDOWS\\DELSUP.BAT"), "left by an earlier run");  // replaced
    EXPECT_EQ(CommonExit(0), 0);
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf("C:\\WINDOWS\\DELSUP.BAT")),
              "set DelsupTries=0\r\n"
              ":Loop\r\n"
              "del \"C:\\TEMP\\100%%Setup\\SETUP.EXE\"\r\n"
              "if not exist \"C:\\TEMP\\100%%Setup\\SETUP.EXE\" goto Done\r\n"
              "set /a DelsupTries+=1\r\n"
              "if %DelsupTries% geq 180 goto Done\r\n"
              "\"C:\\WINDOWS\\system32\\ping.exe\" -n 2 127.0.0.1 >nul\r\n"
              "goto Loop\r\n"
              ":Done\r\n"
              "del \"C:\\WINDOWS\\DELSUP.PIF\"\r\n"
              "del \"C:\\WINDOWS\\DELSUP.BAT\"\r\n");

    // An assertion that stops the test, since the next line takes element 0.
    ASSERT_EQ(winsim::Processes().size(), 1u);
    const winsim::ProcessRecord& script = winsim::Processes()[0];
    EXPECT_EQ(script.commandLine, "\"C:\\WINDOWS\\DELSUP.BAT\"");
    // The script is created suspended, set to idle priority and then resumed, while setup raises
    // its own priority. That lets setup get ahead and exit, as its file can't be deleted while it
    // runs.
    EXPECT_EQ(script.creationFlags, static_cast<DWORD>(CREATE_SUSPENDED | IDLE_PRIORITY_CLASS | CREATE_NO_WINDOW));
    EXPECT_EQ(script.currentDirectory, "\\");
    EXPECT_EQ(script.showWindow, SW_HIDE);
    EXPECT_EQ(script.threadPriority, THREAD_PRIORITY_IDLE);
    EXPECT_TRUE(script.resumed);
    EXPECT_EQ(winsim::CurrentThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(winsim::CurrentPriorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
}

TEST_F(FinishTest, NoScriptWhenTheProgramPathCannotBeHadWhole)
{
    // 3 + 270 + 4 = 277 characters, more than MAX_PATH (260). A cut path would name another file,
    // so no script may be written or started.
    winsim::SetModuleFileName("C:\\" + std::string(270, 'm') + ".EXE");
    SelfRemoval = 1;
    CommonExit(0);
    EXPECT_TRUE(winsim::Processes().empty());
    EXPECT_FALSE(fs::exists(winsim::HostPathOf("C:\\WINDOWS\\DELSUP.BAT")));
}

// The dialog's bitmap is released on every way out, once, and forgotten.
struct BitmapExitRow {
    const char* name;
    int exitCode;
    bool bitmap;  // the dialog had one
};

// GoogleTest finds PrintTo by the row's type and uses it in failure messages; without it the row
// would be shown as raw bytes. The same goes for the other row types below.
void PrintTo(const BitmapExitRow& row, std::ostream* out) { *out << row.name; }

const BitmapExitRow kBitmapExits[] = {
    {"Finished", 1, true},
    {"Interrupted", 0, true},
    {"WithoutABitmap", 1, false},
};

// FinishTest already brings in the GoogleTest base class, so only WithParamInterface is added;
// TestWithParam would bring in a second one.
class CommonExitTest : public FinishTest, public ::testing::WithParamInterface<BitmapExitRow> {};

TEST_P(CommonExitTest, DeletesTheSetupBitmap)
{
    // An arbitrary value that is only compared: the test checks that this same handle is recorded
    // as deleted.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(0x5B17);
    if (GetParam().bitmap) SetupBitmap = bitmap;
    EXPECT_EQ(CommonExit(GetParam().exitCode), GetParam().exitCode);
    // Comparing the whole list catches a second deletion as well as a missing one, and in the row
    // without a bitmap it must be empty.
    EXPECT_EQ(winsim::DeletedObjects(), GetParam().bitmap ? std::vector<HGDIOBJ>{bitmap} : std::vector<HGDIOBJ>{});
    EXPECT_EQ(SetupBitmap, nullptr);
}

// The names become part of the test names, so within a table they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Exits, CommonExitTest, ::testing::ValuesIn(kBitmapExits), RowName());

struct RestartRow {
    const char* name;
    int exitCode, directXResult, answer;
    bool asked, restarted;
};

void PrintTo(const RestartRow& row, std::ostream* out) { *out << row.name; }

// The question needs both exit code 1 and DirectX result 1; each of the last three rows breaks one
// of the two. Their IDYES is not queued, because no box is expected.
const RestartRow kRestarts[] = {
    {"AskedAndYes", 1, 1, IDYES, true, true},
    {"AskedAndNo", 1, 1, IDNO, true, false},
    {"InterruptedRun", 0, 1, IDYES, false, false},
    {"DirectXWithoutRestart", 1, 0, IDYES, false, false},
    {"OtherDirectXResult", 1, 2, IDYES, false, false},
};

class RestartTest : public FinishTest, public ::testing::WithParamInterface<RestartRow> {};

TEST_P(RestartTest, QuestionOnlyAfterASuccessfulRunThatAskedForIt)
{
    const RestartRow& c = GetParam();
    DirectXResult = c.directXResult;
    if (c.asked) winsim::ScriptUser({winsim::Answer(c.answer)});
    EXPECT_EQ(CommonExit(c.exitCode), c.exitCode);
    EXPECT_EQ(BoxTexts().size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(BoxTexts()[0], u8"SETUP|Windows を再起動しますか？");
        EXPECT_EQ(winsim::MessageBoxes()[0].style, static_cast<UINT>(MB_YESNO));
    }
    // The count is checked in the rows without a restart too, so a reboot after No or after an
    // interrupted run fails here.
    ASSERT_EQ(winsim::ExitWindowsCalls().size(), c.restarted ? 1u : 0u);
    if (c.restarted) {
        EXPECT_EQ(winsim::ExitWindowsCalls()[0].flags, static_cast<UINT>(EWX_REBOOT));
        EXPECT_TRUE(winsim::ExitWindowsCalls()[0].succeeded) << "the shutdown privilege was enabled first";
        EXPECT_EQ(winsim::OpenHandles(), 0) << "the token was closed";
    }
}

INSTANTIATE_TEST_SUITE_P(Results, RestartTest, ::testing::ValuesIn(kRestarts), RowName());

struct DirectXRow {
    const char* name;
    int result;
    std::string text;  // empty: no box
};

void PrintTo(const DirectXRow& row, std::ostream* out) { *out << row.name; }

const std::string kSucceeded = "DirectX Setup Succeeded : ", kFailed = "DirectX Setup Failed : ";
// The sign picks the heading: 0 and 1 report success, the listed negative codes failure. Codes
// with an empty text must stay silent, on either side of zero.
const DirectXRow kDirectXResults[] = {
    {"RestartWanted", 1, kSucceeded + u8"DirectX のセットアップが成功しました。再起動して下さい。"},
    {"Succeeded", 0, kSucceeded + u8"DirectX のセットアップが成功しました。"},
    {"WindowsNotSupported", -1, kFailed + u8"DirectX はこのバージョンの Windows をサポートしていません。"},
    {"SourceFileMissing", -2, kFailed + u8"必要なソースファイルのうちのいずれかが見つかりませんでした。"},
    {"BadVersion", -5, kFailed + u8"ファイルのバージョンを検証できなかったか、誤りでした。"},
    {"OutOfDiskSpace", -6, kFailed + u8"セットアッププログラムによるインストール中にディスク領域が足りなくなりました。"},
    {"InfMissing", -7, kFailed + u8"必要な .inf ファイルが見つかりませんでした。"},
    {"NoWorkingFolder", -8, kFailed + u8"セットアッププログラムが作業ディレクトリが見つかりませんでした。"},
    {"InternalError", -9, kFailed + u8"内部エラーが発生しました。"},
    {"UnsupportedOs", -11, kFailed + u8"サポートされていないバージョンの OS です。"},
    {"Minus3Silent", -3, ""},
    {"Minus4Silent", -4, ""},
    {"Minus10Silent", -10, ""},
    {"Minus12Silent", -12, ""},
    {"Plus2Silent", 2, ""},
};

class DirectXResultTest : public FinishTest, public ::testing::WithParamInterface<DirectXRow> {};

TEST_P(DirectXResultTest, GetsTheBoxOfItsRowAndOneAsksForTheRestart)
{
    const DirectXRow& c = GetParam();
    AddDirectX();
    directXAnswer = c.result;
    // -1 is the ticked state here; DirectXUntickedIsNotRun leaves the variable as the fixture has
    // it.
    DirectXChosen = -1;
    // Answers are taken in order: first OK for the result box, then No for the restart. Result 1
    // queues both, 0 or -2 only the OK, and -3 none.
    std::vector<winsim::UserStep> answers;
    if (!c.text.empty()) answers.push_back(winsim::Answer(IDOK));
    if (c.result == 1) answers.push_back(winsim::Answer(IDNO));
    winsim::ScriptUser(answers);
    // The return value is 1 in every row: a failed DirectX setup doesn't make the run count as
    // interrupted.
    EXPECT_EQ(RunFinishingActions(), 1);

    ASSERT_EQ(directXCalls.size(), 1u);
    EXPECT_EQ(directXCalls[0].window, nullptr);
    // Derived from the module name set in SetUp: C:\setup\SETUP.EXE loses its file name and gains
    // \directx.
    EXPECT_EQ(directXCalls[0].rootPath, "C:\\setup\\directx") << "beside the program, not on the disc";
    EXPECT_EQ(directXCalls[0].flags, 0x00010018u);
    EXPECT_EQ(winsim::LibraryReferences("dsetup.dll"), 0) << "unloaded again";
    EXPECT_EQ(DirectXResult, c.result);

    std::vector<std::string> boxes;
    if (!c.text.empty()) boxes.push_back("SETUP|" + c.text);
    if (c.result == 1) boxes.push_back(u8"SETUP|Windows を再起動しますか？");
    EXPECT_EQ(BoxTexts(), boxes);
    if (!c.text.empty()) {
        const winsim::MessageBoxRecord& box = winsim::MessageBoxes()[0];
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.style, static_cast<UINT>(c.result >= 0 ? MB_OK : MB_OK | MB_ICONERROR));
    }
    EXPECT_TRUE(winsim::ExitWindowsCalls().empty()) << "No to the restart";
}

INSTANTIATE_TEST_SUITE_P(Results, DirectXResultTest, ::testing::ValuesIn(kDirectXResults), RowName());

struct MissingDirectXRow {
    const char* name;
    bool library;  // dsetup.dll is there, without the entry point
};

void PrintTo(const MissingDirectXRow& row, std::ostream* out) { *out << row.name; }

const MissingDirectXRow kMissingDirectX[] = {{"NoLibrary", false}, {"NoEntryPoint", true}};

class MissingDirectXTest : public FinishTest, public ::testing::WithParamInterface<MissingDirectXRow> {};

TEST_P(MissingDirectXTest, IsReportedAsMinusEleven)
{
    // Only the W name is exported, so the library loads but the search for DirectXSetupA fails.
    // The reference count checked at the end shows that it is unloaded on this path too.
    if (GetParam().library) winsim::AddLibrary("dsetup.dll", {{"DirectXSetupW", reinterpret_cast<void*>(&FakeDirectXSetup)}});
    DirectXChosen = -1;
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(RunFinishingActions(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"SETUP|DirectX Setup Failed : サポートされていないバージョンの OS です。"});
    EXPECT_EQ(winsim::LibraryReferences("dsetup.dll"), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, MissingDirectXTest, ::testing::ValuesIn(kMissingDirectX), RowName());

TEST_F(FinishTest, DirectXUntickedIsNotRun)
{
    // The library is there and would work, so an empty call list can only come from the missing
    // tick.
    AddDirectX();
    EXPECT_EQ(RunFinishingActions(), 1);
    EXPECT_TRUE(directXCalls.empty());
    EXPECT_TRUE(winsim::MessageBoxes().empty());
}

TEST_F(FinishTest, FollowUpProgramStartsOnceAfterTheDirectXBoxWithItsQuotedArgument)
{
    AddDirectX();
    DirectXChosen = -1;
    strcpy(SetupConfig.ExecApp[0], "NOTEPAD.EXE");
    strcpy(SetupConfig.ExecApp[1], "DOC\\README.TXT");
    // 99 is a count the run can't reach, so the check also fails if the program is not started at
    // all.
    size_t boxesBeforeStart = 99;
    winsim::OnProgramStart("NOTEPAD.EXE", [&](const winsim::ProcessRecord&) { boxesBeforeStart = winsim::MessageBoxes().size(); });
    // directXAnswer is still 0, so there is one box and no restart question to answer.
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(RunFinishingActions(), 1);
    ASSERT_EQ(winsim::Processes().size(), 1u);
    const winsim::ProcessRecord& program = winsim::Processes()[0];
    // The argument is DestinationBase, CompanyName, GameDir and the second item joined by
    // backslashes, and quoted because of the space in Program Files.
    EXPECT_EQ(program.commandLine, "NOTEPAD.EXE \"C:\\Program Files\\Sanposoft\\Hoshi\\DOC\\README.TXT\"");
    EXPECT_EQ(program.applicationName, "");
    EXPECT_EQ(program.creationFlags, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(program.showWindow, SW_SHOW);
    EXPECT_EQ(boxesBeforeStart, 1u) << "started once the DirectX box has closed";
}

TEST_F(FinishTest, FollowUpProgramWhoseArgumentDoesNotFitIsNotStarted)
{
    // Not started with a cut path.
    strcpy(SetupConfig.ExecApp[0], "NOTEPAD.EXE");
    // The item alone is below MAX_PATH, but the game folder with its backslash adds 33 characters:
    // 33 + 240 = 273, more than 260.
    strcpy(SetupConfig.ExecApp[1], std::string(240, 'r').c_str());
    EXPECT_EQ(RunFinishingActions(), 1);
    EXPECT_TRUE(winsim::Processes().empty());
}

// The follow-up program's argument as the standard command-line rules read it back: a folder
// ends in a backslash, which must not escape the closing quote.
struct FollowUpRow {
    const char* name;
    const char* item;         // ExecApp's second item
    const char* commandLine;  // what the program is started with
};

void PrintTo(const FollowUpRow& row, std::ostream* out) { *out << row.name; }

class FollowUpArgumentTest : public FinishTest, public ::testing::WithParamInterface<FollowUpRow> {};

TEST_P(FollowUpArgumentTest, ReadsBackWhole)
{
    strcpy(SetupConfig.ExecApp[0], "VIEWER.EXE");
    strcpy(SetupConfig.ExecApp[1], GetParam().item);
    EXPECT_EQ(RunFinishingActions(), 1);
    ASSERT_EQ(winsim::Processes().size(), 1u);
    EXPECT_EQ(winsim::Processes()[0].commandLine, GetParam().commandLine);
}

// "表" is 0x95 0x5C: its trail byte is no backslash.
INSTANTIATE_TEST_SUITE_P(
    Rows, FollowUpArgumentTest,
    ::testing::Values(
        FollowUpRow{"AFile", "DOC\\README.TXT", "VIEWER.EXE \"C:\\Program Files\\Sanposoft\\Hoshi\\DOC\\README.TXT\""},
        FollowUpRow{"AFolder", "DOCS\\", "VIEWER.EXE \"C:\\Program Files\\Sanposoft\\Hoshi\\DOCS\\\\\""},
        FollowUpRow{"TheGameFolder", "", "VIEWER.EXE \"C:\\Program Files\\Sanposoft\\Hoshi\\\\\""},
        FollowUpRow{"TwoBackslashes", "DOCS\\\\", "VIEWER.EXE \"C:\\Program Files\\Sanposoft\\Hoshi\\DOCS\\\\\\\\\""},
        FollowUpRow{"ATrailByte", "DATA\\表", "VIEWER.EXE \"C:\\Program Files\\Sanposoft\\Hoshi\\DATA\\表\""}),
    RowName());

// What stood before an interrupted installation, and what the log says the run made of it.
struct AbortCase {
    const char* name;
    bool companyStood;  // the company folder stood before the run
    bool gameStood;     // the game folder stood before, with the player's save in it
    bool otherGame;     // another game of the company stands beside this one (in a company
                        // folder the log says the run made, that folder must still stay)
    bool companyAfter, gameAfter;
};

void PrintTo(const AbortCase& row, std::ostream* out) { *out << row.name; }

class AbortCleanupTest : public FinishTest, public ::testing::WithParamInterface<AbortCase> {};

// Each row sets the disk as it stood, logs what the run made, leaves a half-done copy and cleans
// up. A folder may go only if the log says the run made it and nothing else is left in it.
TEST_P(AbortCleanupTest, TakesBackWhatTheRunMadeAndNothingElse)
{
    const AbortCase& c = GetParam();
    const std::string company = "C:\\Program Files\\Sanposoft", game = company + "\\Hoshi";
    CreateDirectoryA("C:\\Program Files", NULL);
    if (c.companyStood) CreateDirectoryA(company.c_str(), NULL);
    if (c.gameStood) WriteFile(winsim::HostPathOf(game + "\\SAVE\\SLOT1.DAT"), "mine");
    // In the row where the company folder did not stand before, this write creates it, yet it is
    // still logged below as made by the run. Only its contents can then keep it from being
    // removed.
    if (c.otherGame) WriteFile(winsim::HostPathOf(company + "\\Other\\OTHER.EXE"), "other");
    // The run's notes, as the copy makes them: the folders on the way, then a folder and its file.
    SetLogFolder(kLogInstallDir, game.c_str(), "C:\\Program Files");
    if (!c.companyStood) LogOuterFolderMade(1);
    if (!c.gameStood) LogFolderMade(game.c_str());
    // Fails without effect where the folder already stands, so the result is not looked at.
    CreateDirectoryA(company.c_str(), NULL);
    CreateDirectoryA(game.c_str(), NULL);
    LogCopiedFolder((game + "\\DATA").c_str());
    LogCopiedFile((game + "\\DATA\\A.DAT").c_str(), 0, 1);
    WriteFile(winsim::HostPathOf(game + "\\DATA\\A.DAT"), "a");
    // Windows refuses to delete a read-only file, so the cleanup has to clear the attribute first;
    // otherwise DATA and the folders above it would stay.
    SetFileAttributesA((game + "\\DATA\\A.DAT").c_str(), FILE_ATTRIBUTE_READONLY);  // a copy cut short

    winsim::ScriptUser({winsim::Answer(IDOK)});
    // 0 is the exit code of an interrupted run, the one for which CommonExit asks no restart
    // question.
    EXPECT_EQ(RunAbortCleanup(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"SETUP|インストールが中断されました"});
    EXPECT_EQ(winsim::MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(winsim::MessageBoxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(fs::exists(winsim::HostPathOf(game + "\\DATA"))) << "the run's folder and file";
    EXPECT_EQ(fs::exists(winsim::HostPathOf(game)), c.gameAfter);
    EXPECT_EQ(fs::exists(winsim::HostPathOf(company)), c.companyAfter);
    if (c.gameStood) {
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(game + "\\SAVE\\SLOT1.DAT")), "mine");
    }
    if (c.otherGame) {
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(company + "\\Other\\OTHER.EXE")), "other");
    }
    EXPECT_TRUE(winsim::ShellOperations().empty()) << "nothing deleted as a whole tree";
}

INSTANTIATE_TEST_SUITE_P(, AbortCleanupTest,
    ::testing::Values(AbortCase{"FirstInstallation", false, false, false, false, false},
                      AbortCase{"CompanyFolderStoodBefore", true, false, false, true, false},
                      AbortCase{"AFolderItMadeHoldsAnotherGame", false, false, true, true, false},
                      AbortCase{"IntoAFolderThatStoodBefore", true, true, false, true, true}),
    RowName());

// SetUp's base, company and game names add up to the very folder that holds SAVE.DAT. A cleanup
// that worked from those settings instead of the log would reach the player's file.
TEST_F(FinishTest, AbortCleanupWithoutAnInstallationTouchesNothing)
{
    // Cancel before the destination page: nothing in the log, whatever DestinationBase says.
    WriteFile(winsim::HostPathOf("C:\\Program Files\\Sanposoft\\Hoshi\\SAVE.DAT"), "mine");
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(RunAbortCleanup(), 0);
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf("C:\\Program Files\\Sanposoft\\Hoshi\\SAVE.DAT")), "mine");
}

}  // namespace
