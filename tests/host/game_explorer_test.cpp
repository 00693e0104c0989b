// Game Explorer: the probe, registration and removal, the WMI lookup with its debugger lines,
// and the installation's stage with the play task.
#include "install/game_explorer.h"

#include <functional>
#include <string>
#include <vector>

#include "common/guid_text.h"
#include "install/game_lookup.h"
#include "install/install_log.h"
#include "install/play_task.h"
#include "stage_fixture.h"

namespace {

// What the machine's AddGame writes when unscripted, and its braced text.
const GUID kFresh = {0x6A3E0001, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD, 0x00}};
// The first two bytes of a GUID's byte array form the fourth group of the text and the other six
// the last one, so {0x80, 0x00, ... 0xAD, 0x00} reads 8000-00000000AD00.
const char kFreshText[] = "{6A3E0001-0000-4000-8000-00000000AD00}";
const GUID kGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const char kGuidText[] = "{12345678-9ABC-DEF0-0123-456789ABCDEF}";
const char kLocalAppData[] = "C:\\Users\\User\\AppData\\Local";

// Each test starts on a simulated machine where a registration succeeds, and then breaks the one
// thing it is about. The helpers are public and static because the lambdas in the row tables
// further down call them without a fixture object.
class GameExplorerTest : public StageTest {
public:
    void SetUp() override
    {
        StageTest::SetUp();
        winsim::InstallGameExplorer();
        // The stage goes by this flag: at 0 it registers nothing even though the simulated Game
        // Explorer is installed, as the GameExplorerNotAvailable row shows.
        GameExplorerAvailable = 1;
        // The game definition among the installed files: without it AddGame fails.
        winsim::WriteHostFile(winsim::HostPathOf(std::string(kInstallDir) + "\\setup.dll"), "definition");
    }
    // The GUID names the folder, so the text must carry its braces and be spelled just as the
    // stage writes it. A link for another GUID counts as missing here.
    static std::string PlayTask(const std::string& guidText)
    {
        return std::string(kLocalAppData) + "\\Microsoft\\Windows\\GameExplorer\\" + guidText + "\\PlayTasks\\0\\Play.lnk";
    }
    static std::vector<std::string> Methods()
    {
        // Keeps just the names, in call order, so that a whole sequence can be compared in one
        // expectation.
        std::vector<std::string> methods;
        for (const auto& call : winsim::GameExplorerCalls()) methods.push_back(call.method);
        return methods;
    }
    // AddGame fails as Wine's does, writing a GUID all the same.
    static void AddGameFails()
    {
        // Code that took the GUID without looking at the result would end up with kFresh.
        // FallbackTest therefore expects kGuid or the all-zero GUID, and no play task under
        // kFreshText.
        winsim::FailCall(winsim::Fault("IGameExplorer::AddGame", static_cast<DWORD>(E_FAIL)).Writing(kFresh));
    }
};

// The lookup tests pass SetupConfig.GameTitle and expect a game of this name to match, so the two
// have to stay equal.
const char kTitle[] = u8"ほしかげさんぽみち！";

TEST_F(GameExplorerTest, ProbeGameExplorerCreatesAndReleasesTheObject)
{
    EXPECT_EQ(ProbeGameExplorer(), 1) << "Game Explorer asked for its own interface";
    EXPECT_EQ(winsim::LiveComObjects(), 0) << "the probe's object released";
    // The reset takes away the Game Explorer that SetUp installed, so the second probe finds none
    // to create.
    winsim::Reset();
    // S_OK rather than S_FALSE says that this is the thread's first initialisation. The count of 1
    // below is then exactly this one; a stray CoUninitialize in the probe would bring it to 0.
    ASSERT_EQ(CoInitialize(NULL), S_OK);
    EXPECT_EQ(ProbeGameExplorer(), 0) << "no Game Explorer on this machine";
    // The main thread is single-threaded already: the probe's request for the multithreaded
    // apartment is refused and must not undo the main thread's initialisation.
    EXPECT_EQ(winsim::ComInitCount(), 1);
}

TEST_F(GameExplorerTest, RegistrationGivesTheGuidAndThePlayTask)
{
    RegisterWithGameExplorer(NULL);
    EXPECT_EQ(GameInstanceGuid, kFresh);
    // An assertion that ends the test, because the next line takes the first element.
    ASSERT_EQ(winsim::GameExplorerCalls().size(), 1u);
    const winsim::GameExplorerCall& add = winsim::GameExplorerCalls()[0];
    EXPECT_EQ(add.definitionPath, std::string(kInstallDir) + "\\setup.dll");
    EXPECT_EQ(add.installDirectory, kInstallDir);
    EXPECT_EQ(add.scope, GIS_CURRENT_USER);
    // AddGame makes a new GUID when handed the all-zero one; a value left over in the variable
    // would be taken as the game's id instead.
    EXPECT_EQ(add.guid, GUID{}) << "AddGame gets an all-zero GUID";
    EXPECT_TRUE(winsim::WmiCalls().empty()) << "no lookup after a registration";

    auto link = winsim::ReadShellLink(PlayTask(kFreshText));
    ASSERT_TRUE(link.has_value()) << PlayTask(kFreshText);
    EXPECT_EQ(winsim::ToUtf8(link->description), u8"プレイ");
    EXPECT_EQ(link->path, std::string(kInstallDir) + "\\HOSHI.EXE");
    EXPECT_EQ(link->iconPath, "");
    EXPECT_TRUE(BoxTexts().empty());
    ExpectNothingLeftOpen("after the stage");
}

// One list of games as WMI reports them, in the order of enumeration, and the GUID the stage
// should end with when AddGame has failed.
struct FallbackRow {
    const char* name;
    std::vector<winsim::WmiGame> games;
    GUID expected;  // all zero: none, with the stage's message
};

// googletest finds this overload by the row's namespace. Without it a failing test would show the
// struct as raw bytes.
void PrintTo(const FallbackRow& row, std::ostream* out) { *out << row.name; }

// A std::string so that a row can append to it. It has to stand before the table: globals of one
// file are initialised in order of definition, and the rows copy it.
const std::string kTitleText = kTitle;
// The name must match in full, neither a beginning of the title nor the title with more after it.
// The walk doesn't stop at the first match: in TheLastOfTwoWins kFreshText is read first and
// kGuidText replaces it. Hex digits may be of either case, but an id that is malformed anywhere,
// even in its last digit, leaves the GUID all zero.
const FallbackRow kFallbacks[] = {
    {"NoGameOfThatName", {{"Other", kGuidText, 2u}}, GUID{}},
    {"OneGameOfThatName", {{"Other", kFreshText, 2u}, {kTitleText, kGuidText, 2u}}, kGuid},
    {"TheLastOfTwoWins", {{kTitleText, kFreshText, 2u}, {kTitleText, kGuidText, 3u}}, kGuid},
    {"LowerCaseDigits", {{kTitleText, "{12345678-9abc-def0-0123-456789abcdef}", 2u}}, kGuid},
    {"ANameSharingOnlyItsStart", {{u8"ほしかげ", kGuidText, 2u}}, GUID{}},
    {"ANameWithMoreAfterIt", {{kTitleText + "2", kGuidText, 2u}}, GUID{}},
    {"AnIdNotInTheBracedForm", {{kTitleText, "12345678-9ABC-DEF0-0123-456789ABCDEF", 2u}}, GUID{}},
    {"AnIdWithADigitThatIsNone", {{kTitleText, "{12345678-9ABC-DEF0-0123-456789ABCDEG}", 2u}}, GUID{}},
    {"AnIdCutShort", {{kTitleText, "{12345678-9ABC}", 2u}}, GUID{}},
};

class FallbackTest : public GameExplorerTest, public ::testing::WithParamInterface<FallbackRow> {};

TEST_P(FallbackTest, AFailedRegistrationFallsBackToTheGamesOfThatName)
{
    const FallbackRow& c = GetParam();
    winsim::SetWmiGames(c.games);
    AddGameFails();
    // The expected GUID decides the rest: with one, a play task and no box; without one, a box and
    // no folder.
    bool found = c.expected != GUID{};
    if (!found) winsim::ScriptUser({winsim::Answer(IDOK)});
    RegisterWithGameExplorer(NULL);
    EXPECT_EQ(GameInstanceGuid, c.expected);
    // An entry of BoxTexts is the box's caption and its message, joined by a bar.
    EXPECT_EQ(BoxTexts(), found ? std::vector<std::string>{}
                                : std::vector<std::string>{u8"ほしかげさんぽみち！ 修正セットアップ|"
                                                           u8"ゲームエクスプローラへの登録に失敗したので処理をスキップします"});
    EXPECT_EQ(Exists(PlayTask(kGuidText)), found);
    // The folder itself must be missing too, so the stage may not create folders before it knows
    // the GUID.
    EXPECT_EQ(Exists(std::string(kLocalAppData) + "\\Microsoft\\Windows\\GameExplorer"), found)
        << "no play task without a GUID";
    // In TheLastOfTwoWins this GUID also belongs to the first match, so the check shows as well
    // that a match later replaced gets no link.
    EXPECT_FALSE(Exists(PlayTask(kFreshText))) << "the failed AddGame's GUID is no registration";
    ExpectNothingLeftOpen("after the stage");
}

INSTANTIATE_TEST_SUITE_P(Games, FallbackTest, ::testing::ValuesIn(kFallbacks), RowName());

TEST_F(GameExplorerTest, TheLookupWritesItsDebuggerLines)
{
    const std::string title = kTitle;
    // Five games give five debugger lines, one each. A game that lacks its name, id or scope costs
    // a line saying which, and the walk goes on.
    winsim::SetWmiGames({
        {title, kGuidText, 2u},
        {"Nameless", kGuidText, 2u},  // comes with a failure code
        {std::nullopt, kGuidText, 2u},
        {"No id", std::nullopt, 2u},
        {"No scope", kGuidText, std::nullopt},
    });
    // The first Next passes and the second fails, yet still hands over an object. The lookup then
    // writes the error and goes on to the remaining games. When Next fails without an object, as
    // in the FirstGame row below, the lookup ends with that error and writes no line.
    winsim::FailCall(winsim::Fault("IEnumWbemClassObject::Next", static_cast<DWORD>(WBEM_E_FAILED)).After(1).WithObject());
    GUID guid{};
    // This is what Next returns at the end of the enumeration, and it is a success code. Whether a
    // game was found can be told from the GUID, not from the result.
    EXPECT_EQ(FindRegisteredGame(SetupConfig.GameTitle, &guid), WBEM_S_FALSE);
    EXPECT_EQ(guid, kGuid);
    EXPECT_EQ(winsim::DebugOutput(),
              (std::vector<std::string>{u8"Game: ほしかげさんぽみち！, {12345678-9ABC-DEF0-0123-456789ABCDEF}, 2\n",
                                        "Failure in Enumerator: Error 0x80041001\n",
                                        "Failure getting game name for this game.\n",
                                        "Failure getting game instance ID for this game.\n",
                                        "Failure getting game install scope for this game.\n"}));
    const std::vector<std::string> calls(winsim::WmiCalls().begin(), winsim::WmiCalls().begin() + 3);
    // The order counts: the blanket applies to calls made through the connection afterwards, so it
    // has to be set before the query.
    EXPECT_EQ(calls, (std::vector<std::string>{"ConnectServer ROOT\\CIMV2\\Applications\\Games",
                                               "CoSetProxyBlanket 10 0 - 3 3 - 0",
                                               "ExecQuery WQL SELECT * FROM GAME 0x30"}));
    // One object is asked for per call, which is why the second Next above falls on the second
    // game.
    EXPECT_EQ(winsim::WmiCalls()[3], "Next 0xFFFFFFFF 1");
    ExpectNothingLeftOpen("after the lookup");
}

struct LookupFaultRow {
    const char* name;
    const char* call;
    // Which call of that function fails, counted from 1.
    int nth;
    HRESULT result;
    const char* line;  // null: none
};

void PrintTo(const LookupFaultRow& row, std::ostream* out) { *out << row.name; }

// The rows expect this value both as the result and in the debugger line, so a step that replaced
// it with a code of its own would show. The cast turns the unsigned literal into the signed
// HRESULT.
const HRESULT kWmiError = static_cast<HRESULT>(0x80041099);
// The SysAllocString numbers follow the order in which the lookup makes its strings: title,
// namespace, query type, query. One more string allocated among them would shift the numbers of
// the rows after it.
const LookupFaultRow kLookupFaults[] = {
    {"TitleString", "SysAllocString", 1, E_OUTOFMEMORY, nullptr},
    {"Locator", "CoCreateInstance", 1, kWmiError, "Error CoCreating IWbemLocator. 0x80041099\n"},
    {"NamespaceString", "SysAllocString", 2, E_OUTOFMEMORY, "Error allocating namespace BSTR.\n"},
    {"Connection", "IWbemLocator::ConnectServer", 1, kWmiError,
     "Could not connect to Game WMI namespace.  Error Code = 0x80041099\n"},
    {"ProxyBlanket", "CoSetProxyBlanket", 1, kWmiError, "Could not set proxy blanket.  Error Code 0x80041099\n"},
    {"QueryTypeString", "SysAllocString", 3, E_OUTOFMEMORY, "Error: Could not allocate BSTR for QueryType.\n"},
    {"QueryString", "SysAllocString", 4, E_OUTOFMEMORY, "Error: Could not allocate BSTR for Query.\n"},
    {"Query", "IWbemServices::ExecQuery", 1, kWmiError, nullptr},
    {"FirstGame", "IEnumWbemClassObject::Next", 1, kWmiError, nullptr},
};

class LookupFaultTest : public GameExplorerTest, public ::testing::WithParamInterface<LookupFaultRow> {};

TEST_P(LookupFaultTest, EveryStepOfTheLookupCanEndIt)
{
    const LookupFaultRow& c = GetParam();
    // A game that would match is there, so a GUID that stays all zero is the fault's doing. What
    // the earlier steps acquired must still be released.
    winsim::SetWmiGames({{kTitle, kGuidText, 2u}});
    winsim::FailCall(c.call, c.nth, static_cast<DWORD>(c.result));
    GUID guid{};
    EXPECT_EQ(FindRegisteredGame(SetupConfig.GameTitle, &guid), c.result);
    EXPECT_EQ(guid, GUID{});
    EXPECT_EQ(winsim::DebugOutput(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    ExpectNothingLeftOpen("after the lookup");
}

INSTANTIATE_TEST_SUITE_P(Steps, LookupFaultTest, ::testing::ValuesIn(kLookupFaults), RowName());

TEST_F(GameExplorerTest, UnregisterGameRemovesOnlyARealRegistration)
{
    EXPECT_EQ(UnregisterGame(GUID{}), E_INVALIDARG);
    EXPECT_TRUE(winsim::GameExplorerCalls().empty()) << "no RemoveGame for the all-zero GUID";
    GUID guid{};
    ASSERT_EQ(RegisterGame(&guid), S_OK);
    // One failure only. The registration survives it, so the next call succeeds and the one after
    // that finds nothing to remove.
    winsim::FailCall("IGameExplorer::RemoveGame", 1, static_cast<DWORD>(E_FAIL));
    EXPECT_EQ(UnregisterGame(guid), E_FAIL);
    EXPECT_EQ(UnregisterGame(guid), S_OK);
    EXPECT_EQ(UnregisterGame(guid), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) << "removed already";
    // UnregisterGame keeps no memory of what it removed: each of the three calls with a real GUID
    // reaches RemoveGame, the last one too.
    ASSERT_EQ(Methods(), (std::vector<std::string>{"AddGame", "RemoveGame", "RemoveGame", "RemoveGame"}));
    EXPECT_EQ(winsim::GameExplorerCalls()[1].guid, kFresh);
    ExpectNothingLeftOpen("after the removals");
}

// The folders from the local application data down to the play task's, outermost first.
const std::string kExplorerFolder = std::string(kLocalAppData) + "\\Microsoft\\Windows\\GameExplorer";
const std::string kGameFolder = kExplorerFolder + "\\" + kFreshText;
// The order carries meaning, because levelsAfter counts from the front and back() is the deepest
// folder, whose creation brings the other five with it.
const std::vector<std::string> kLevels = {std::string(kLocalAppData) + "\\Microsoft",
                                          std::string(kLocalAppData) + "\\Microsoft\\Windows",
                                          kExplorerFolder, kGameFolder, kGameFolder + "\\PlayTasks",
                                          kGameFolder + "\\PlayTasks\\0"};

struct PlayTaskRollbackRow {
    const char* name;
    // Run inside the test body, after SetUp, so the fixture's start does not wipe out what it
    // arranges.
    std::function<void()> before;  // what stands before the stage
    std::function<void()> during;  // what someone else does between the stage and the rollback
    bool linkAfter;
    size_t levelsAfter;  // how many of the folders are left, from the outermost
};

void PrintTo(const PlayTaskRollbackRow& row, std::ostream* out) { *out << row.name; }

// The rollback removes a folder when this run made it and it is empty. Another game's folder keeps
// the three levels it shares with this one. A file put into the game's folder keeps four, while
// PlayTasks and its 0 go. Folders that stood before stay even when empty, hence 6. When saving the
// link fails, the folders already made for it are still taken back.
const PlayTaskRollbackRow kPlayTaskRollbacks[] = {
    {"APlayTaskOfThisRun", [] {}, [] {}, false, 0},
    {"GameExplorersFolderHoldingAnotherGame",
     [] {
         GameExplorerTest::MakeFolders(kExplorerFolder + "\\" + kGuidText + "\\PlayTasks\\0");
         winsim::WriteHostFile(winsim::HostPathOf(GameExplorerTest::PlayTask(kGuidText)), "the other game's");
     },
     [] {}, false, 3},
    {"AnEmptyPlayTaskFolderThatStoodBefore", [] { GameExplorerTest::MakeFolders(kLevels.back()); }, [] {}, false, 6},
    {"TheLinkOfAnEarlierInstallation",
     [] {
         GameExplorerTest::MakeFolders(kLevels.back());
         winsim::WriteHostFile(winsim::HostPathOf(GameExplorerTest::PlayTask(kFreshText)), "earlier");
     },
     [] {}, true, 6},
    {"AFilePutIntoTheGamesFolderMeanwhile", [] {},
     [] { winsim::WriteHostFile(winsim::HostPathOf(kGameFolder + "\\SupportTasks.txt"), "x"); }, false, 4},
    {"ALinkThatCouldNotBeSaved", [] { winsim::FailCall("IPersistFile::Save", 1, static_cast<DWORD>(E_FAIL)); },
     [] {}, false, 0},
};

class PlayTaskRollbackTest : public GameExplorerTest, public ::testing::WithParamInterface<PlayTaskRollbackRow> {};

TEST_P(PlayTaskRollbackTest, RemovesThePlayTaskThisRunMadeAndNothingElse)
{
    const PlayTaskRollbackRow& c = GetParam();
    c.before();
    RegisterWithGameExplorer(NULL);
    ASSERT_EQ(GameInstanceGuid, kFresh);
    c.during();
    UndoInstallLog(kUndoRegistrations);
    // The checks come before the call at the end of the loop, so the first pass looks at the
    // rollback above and the second at the repeated one.
    for (int pass = 0; pass < 2; ++pass) {  // a second rollback has nothing left to do
        const char* what = pass ? "again" : "once";
        EXPECT_EQ(Exists(PlayTask(kFreshText)), c.linkAfter) << what;
        // With levelsAfter 3, levels 0 to 2 must exist and levels 3 to 5 must not.
        for (size_t level = 0; level < kLevels.size(); ++level)
            EXPECT_EQ(Exists(kLevels[level]), level < c.levelsAfter) << what << ": " << kLevels[level];
        EXPECT_TRUE(Exists(kLocalAppData)) << what << ": the shell's folder stays";
        UndoInstallLog(kUndoRegistrations);
    }
    // The value 3 stands for the row with the other game. A new row that also leaves three folders
    // would have to put that game's file there too.
    if (c.levelsAfter == 3) {
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(PlayTask(kGuidText))), "the other game's");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayTaskRollbackTest, ::testing::ValuesIn(kPlayTaskRollbacks), RowName());

// What the rollback takes back of the stage: a registration only when this run's AddGame made
// it; a play-task link that stood before gets its bytes back, one this run wrote goes.
struct UndoRow {
    const char* name;
    bool addGameFails;      // AddGame refuses: the lookup finds the title's earlier registration
    bool linkStoodBefore;   // that registration's play task is there already
    bool removed;           // RemoveGame is called for the GUID
};

void PrintTo(const UndoRow& row, std::ostream* out) { *out << row.name; }

class GameExplorerUndoTest : public GameExplorerTest, public ::testing::WithParamInterface<UndoRow> {};

TEST_P(GameExplorerUndoTest, RollbackTakesBackOnlyWhatThisRunMade)
{
    const UndoRow& row = GetParam();
    // After a failed AddGame the stage works with the GUID found through WMI, so the link's folder
    // changes along with it.
    const GUID guid = row.addGameFails ? kGuid : kFresh;
    const std::string link = PlayTask(row.addGameFails ? kGuidText : kFreshText);
    if (row.addGameFails) {
        AddGameFails();
        winsim::SetWmiGames({{kTitle, kGuidText, 2u}});
    }
    if (row.linkStoodBefore) {
        // Cuts off the file name, leaving the folder that ends in PlayTasks\0.
        MakeFolders(link.substr(0, link.rfind('\\')));
        winsim::WriteHostFile(winsim::HostPathOf(link), "the earlier installation's link");
    }
    RegisterWithGameExplorer(NULL);
    ASSERT_EQ(GameInstanceGuid, guid);
    // The planted file is plain text, so reading it as a shell link shows that the stage has
    // overwritten it and that the rollback has something to restore.
    ASSERT_TRUE(winsim::ReadShellLink(link).has_value()) << "the play task written";

    UndoInstallLog(kUndoRegistrations);
    // The calls are counted rather than compared as a list, since the AddGame of the stage stands
    // among them. A removal must also name the GUID the stage ended with.
    int removals = 0;
    for (const winsim::GameExplorerCall& call : winsim::GameExplorerCalls())
        if (call.method == "RemoveGame") {
            ++removals;
            EXPECT_EQ(call.guid, guid);
        }
    EXPECT_EQ(removals, row.removed ? 1 : 0);
    if (row.linkStoodBefore)
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(link)), "the earlier installation's link");
    else
        EXPECT_FALSE(Exists(link));
    ExpectNothingLeftOpen(row.name);
}

// The two flags vary independently: who made the registration decides about RemoveGame, and
// whether a link stood before decides between restoring and deleting it.
INSTANTIATE_TEST_SUITE_P(Rows, GameExplorerUndoTest,
                         ::testing::Values(UndoRow{"MadeByThisRun", false, false, true},
                                           UndoRow{"MadeByThisRunOverAnEarlierLink", false, true, true},
                                           UndoRow{"FoundWithItsLink", true, true, false},
                                           UndoRow{"FoundWithoutALink", true, false, false}),
                         RowName());

struct StageRow {
    const char* name;
    std::function<void()> arrange;
    // playTask is false in each row of the table; the stage that does write its link is covered by
    // RegistrationGivesTheGuidAndThePlayTask.
    bool registered, playTask;
    bool box;  // the notice that the registration is skipped
};

void PrintTo(const StageRow& row, std::ostream* out) { *out << row.name; }

// Three outcomes: without Game Explorer the stage does nothing and stays silent; a play task that
// fails leaves the registration in place, also silently; a refused registration shows the box,
// because no WMI games are set up here and the lookup finds none.
const StageRow kStages[] = {
    {"GameExplorerNotAvailable", [] { GameExplorerAvailable = 0; }, false, false, false},
    {"NoLocalApplicationDataFolder", [] { winsim::SetSpecialFolder(CSIDL_LOCAL_APPDATA, ""); }, true, false, false},
    {"ThePlayTasksFolderCannotBeMade", [] { winsim::FailCall("CreateDirectoryA", 1, ERROR_ACCESS_DENIED, -1); },
     true, false, false},
    {"TheLinkCannotBeSaved", [] { winsim::FailCall("IPersistFile::Save", 1, static_cast<DWORD>(E_FAIL)); }, true,
     false, false},
    {"NoGuidText", [] { winsim::FailCall("StringFromGUID2", 1, 0); }, true, false, false},
    {"InstallDirTooLongToRegister", [] { GameExplorerTest::Set(SetupConfig.GameDir, std::string(240, 'g')); },
     false, false, true},
    // As under Wine without its res: protocol.
    {"NoGameDefinitionFile", [] { DeleteFileA((std::string(GameExplorerTest::kInstallDir) + "\\setup.dll").c_str()); },
     false, false, true},
};

class GameExplorerStageTest : public GameExplorerTest, public ::testing::WithParamInterface<StageRow> {};

TEST_P(GameExplorerStageTest, TheStageNeverStopsTheInstallation)
{
    const StageRow& c = GetParam();
    GameInstanceGuid = kGuid;  // left by an earlier stage: the stage starts from none
    c.arrange();
    if (c.box) winsim::ScriptUser({winsim::Answer(IDOK)});
    RegisterWithGameExplorer(NULL);
    // kGuid must be gone in either case: replaced by kFresh after a registration, cleared to zero
    // otherwise, even where the stage has nothing to do.
    EXPECT_EQ(GameInstanceGuid, c.registered ? kFresh : GUID{});
    EXPECT_EQ(Exists(PlayTask(kFreshText)), c.playTask);
    EXPECT_EQ(BoxTexts().size(), c.box ? 1u : 0u);
    ExpectNothingLeftOpen("after the stage");
}

INSTANTIATE_TEST_SUITE_P(Cases, GameExplorerStageTest, ::testing::ValuesIn(kStages), RowName());

}  // namespace
