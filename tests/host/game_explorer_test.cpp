// Game Explorer: the probe, registration and removal, the WMI lookup with its debugger lines,
// and the installation's stage with the play task.
#include "install/game_explorer.h"

#include <functional>
#include <string>
#include <vector>

#include "install/game_lookup.h"
#include "install/play_task.h"
#include "stage_fixture.h"

namespace {

// What the machine's AddGame writes when unscripted, and its braced text.
const GUID kFresh = {0x6A3E0001, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD, 0x00}};
const char kFreshText[] = "{6A3E0001-0000-4000-8000-00000000AD00}";
const GUID kGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const char kGuidText[] = "{12345678-9ABC-DEF0-0123-456789ABCDEF}";
const char kLocalAppData[] = "C:\\Users\\User\\AppData\\Local";

class GameExplorerTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        winsim::InstallGameExplorer();
        GameExplorerAvailable = 1;
        // The game definition among the installed files: without it AddGame fails.
        winsim::WriteHostFile(winsim::HostPathOf(std::string(kInstallDir) + "\\setup.dll"), "definition");
    }
    static std::string PlayTask(const std::string& guidText)
    {
        return std::string(kLocalAppData) + "\\Microsoft\\Windows\\GameExplorer\\" + guidText + "\\PlayTasks\\0\\Play.lnk";
    }
    static std::vector<std::string> Methods()
    {
        std::vector<std::string> methods;
        for (const auto& call : winsim::GameExplorerCalls()) methods.push_back(call.method);
        return methods;
    }
    static winsim::AddGameAnswer FailingAddGame() { return {E_FAIL, kFresh}; }  // Wine's: a GUID all the same
};

const char kTitle[] = u8"ほしかげさんぽみち！";

TEST_F(GameExplorerTest, ProbeGameExplorerCreatesAndReleasesTheObject)
{
    EXPECT_EQ(ProbeGameExplorer(), 1) << "Game Explorer asked for its own interface";
    EXPECT_EQ(winsim::LiveComObjects(), 0) << "the probe's object released";
    winsim::Reset();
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
    ASSERT_EQ(winsim::GameExplorerCalls().size(), 1u);
    const winsim::GameExplorerCall& add = winsim::GameExplorerCalls()[0];
    EXPECT_EQ(add.definitionPath, std::string(kInstallDir) + "\\setup.dll");
    EXPECT_EQ(add.installDirectory, kInstallDir);
    EXPECT_EQ(add.scope, GIS_CURRENT_USER);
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

TEST_F(GameExplorerTest, AFailedRegistrationFallsBackToTheGamesOfThatName)
{
    struct Case {
        const char* what;
        std::vector<winsim::WmiGame> games;
        GUID expected;  // all zero: none, with the stage's message
    };
    const std::string title = kTitle;
    const Case cases[] = {
        {"no game of that name", {{"Other", kGuidText, 2u}}, GUID{}},
        {"one game of that name", {{"Other", kFreshText, 2u}, {title, kGuidText, 2u}}, kGuid},
        {"the last of two wins", {{title, kFreshText, 2u}, {title, kGuidText, 3u}}, kGuid},
        {"lower-case digits", {{title, "{12345678-9abc-def0-0123-456789abcdef}", 2u}}, kGuid},
        {"a name sharing only its start", {{u8"ほしかげ", kGuidText, 2u}}, GUID{}},
        {"a name with more after it", {{title + "2", kGuidText, 2u}}, GUID{}},
        {"an id not in the braced form", {{title, "12345678-9ABC-DEF0-0123-456789ABCDEF", 2u}}, GUID{}},
        {"an id with a digit that is none", {{title, "{12345678-9ABC-DEF0-0123-456789ABCDEG}", 2u}}, GUID{}},
        {"an id cut short", {{title, "{12345678-9ABC}", 2u}}, GUID{}},
    };
    for (const Case& c : cases) {
        SetUp();
        winsim::SetWmiGames(c.games);
        winsim::AnswerAddGame({FailingAddGame()});
        winsim::AnswerMessageBoxes({IDOK});
        RegisterWithGameExplorer(NULL);
        EXPECT_EQ(GameInstanceGuid, c.expected) << c.what;
        bool found = c.expected != GUID{};
        EXPECT_EQ(BoxTexts(), found ? std::vector<std::string>{}
                                    : std::vector<std::string>{u8"ほしかげさんぽみち！ 修正セットアップ|"
                                                               u8"ゲームエクスプローラへの登録に失敗したので処理をスキップします"})
            << c.what;
        EXPECT_EQ(Exists(PlayTask(kGuidText)), found) << c.what;
        EXPECT_EQ(Exists(std::string(kLocalAppData) + "\\Microsoft\\Windows\\GameExplorer"), found)
            << c.what << ": no play task without a GUID";
        EXPECT_FALSE(Exists(PlayTask(kFreshText))) << c.what << ": the failed AddGame's GUID is no registration";
        ExpectNothingLeftOpen(c.what);
    }
}

TEST_F(GameExplorerTest, TheLookupWritesItsDebuggerLines)
{
    const std::string title = kTitle;
    winsim::SetWmiGames({
        {title, kGuidText, 2u},
        {"Nameless", kGuidText, 2u, static_cast<HRESULT>(WBEM_E_FAILED)},  // comes with a failure code
        {std::nullopt, kGuidText, 2u},
        {"No id", std::nullopt, 2u},
        {"No scope", kGuidText, std::nullopt},
    });
    GUID guid{};
    EXPECT_EQ(FindRegisteredGame(SetupConfig.GameTitle, &guid), WBEM_S_FALSE);
    EXPECT_EQ(guid, kGuid);
    EXPECT_EQ(winsim::DebugOutput(),
              (std::vector<std::string>{u8"Game: ほしかげさんぽみち！, {12345678-9ABC-DEF0-0123-456789ABCDEF}, 2\n",
                                        "Failure in Enumerator: Error 0x80041001\n",
                                        "Failure getting game name for this game.\n",
                                        "Failure getting game instance ID for this game.\n",
                                        "Failure getting game install scope for this game.\n"}));
    const std::vector<std::string> calls(winsim::WmiCalls().begin(), winsim::WmiCalls().begin() + 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"ConnectServer ROOT\\CIMV2\\Applications\\Games",
                                               "CoSetProxyBlanket 10 0 - 3 3 - 0",
                                               "ExecQuery WQL SELECT * FROM GAME 0x30"}));
    EXPECT_EQ(winsim::WmiCalls()[3], "Next 0xFFFFFFFF 1");
    ExpectNothingLeftOpen("after the lookup");
}

TEST_F(GameExplorerTest, EveryStepOfTheLookupCanEndIt)
{
    const HRESULT kError = static_cast<HRESULT>(0x80041099);
    struct Case {
        const char* call;
        int nth;
        HRESULT result;
        const char* line;  // null: none
    };
    const Case cases[] = {
        {"SysAllocString", 1, E_OUTOFMEMORY, nullptr},  // the title
        {"CoCreateInstance", 1, kError, "Error CoCreating IWbemLocator. 0x80041099\n"},
        {"SysAllocString", 2, E_OUTOFMEMORY, "Error allocating namespace BSTR.\n"},
        {"IWbemLocator::ConnectServer", 1, kError, "Could not connect to Game WMI namespace.  Error Code = 0x80041099\n"},
        {"CoSetProxyBlanket", 1, kError, "Could not set proxy blanket.  Error Code 0x80041099\n"},
        {"SysAllocString", 3, E_OUTOFMEMORY, "Error: Could not allocate BSTR for QueryType.\n"},
        {"SysAllocString", 4, E_OUTOFMEMORY, "Error: Could not allocate BSTR for Query.\n"},
        {"IWbemServices::ExecQuery", 1, kError, nullptr},
        {"IEnumWbemClassObject::Next", 1, kError, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        winsim::SetWmiGames({{kTitle, kGuidText, 2u}});
        winsim::FailCall(c.call, c.nth, static_cast<DWORD>(c.result));
        GUID guid{};
        EXPECT_EQ(FindRegisteredGame(SetupConfig.GameTitle, &guid), c.result) << c.call << " " << c.nth;
        EXPECT_EQ(guid, GUID{}) << c.call << " " << c.nth;
        EXPECT_EQ(winsim::DebugOutput(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{})
            << c.call << " " << c.nth;
        ExpectNothingLeftOpen(std::string(c.call) + " " + std::to_string(c.nth));
    }
}

TEST_F(GameExplorerTest, UnregisterGameRemovesOnlyARealRegistration)
{
    EXPECT_EQ(UnregisterGame(GUID{}), E_INVALIDARG);
    EXPECT_TRUE(winsim::GameExplorerCalls().empty()) << "no RemoveGame for the all-zero GUID";
    GUID guid{};
    ASSERT_EQ(RegisterGame(&guid), S_OK);
    winsim::AnswerRemoveGame({E_FAIL});
    EXPECT_EQ(UnregisterGame(guid), E_FAIL);
    EXPECT_EQ(UnregisterGame(guid), S_OK);
    EXPECT_EQ(UnregisterGame(guid), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) << "removed already";
    ASSERT_EQ(Methods(), (std::vector<std::string>{"AddGame", "RemoveGame", "RemoveGame", "RemoveGame"}));
    EXPECT_EQ(winsim::GameExplorerCalls()[1].guid, kFresh);
    ExpectNothingLeftOpen("after the removals");
}

TEST_F(GameExplorerTest, RollbackRemovesThePlayTaskThisRunMadeAndNothingElse)
{
    // The folders from the local application data down to the play task's, outermost first.
    const std::string explorer = std::string(kLocalAppData) + "\\Microsoft\\Windows\\GameExplorer";
    const std::string game = explorer + "\\" + kFreshText;
    const std::vector<std::string> levels = {std::string(kLocalAppData) + "\\Microsoft",
                                             std::string(kLocalAppData) + "\\Microsoft\\Windows",
                                             explorer, game, game + "\\PlayTasks", game + "\\PlayTasks\\0"};
    struct Case {
        const char* what;
        std::function<void()> before;  // what stands before the stage
        std::function<void()> during;  // what someone else does between the stage and the rollback
        bool linkAfter;
        size_t levelsAfter;  // how many of the folders are left, from the outermost
    };
    const Case cases[] = {
        {"a play task of this run", [] {}, [] {}, false, 0},
        {"Game Explorer's folder holding another game",
         [&] {
             MakeFolders(explorer + "\\" + kGuidText + "\\PlayTasks\\0");
             winsim::WriteHostFile(winsim::HostPathOf(PlayTask(kGuidText)), "the other game's");
         },
         [] {}, false, 3},
        {"an empty play-task folder that stood before", [&] { MakeFolders(levels.back()); }, [] {}, false, 6},
        {"the link of an earlier installation",
         [&] {
             MakeFolders(levels.back());
             winsim::WriteHostFile(winsim::HostPathOf(PlayTask(kFreshText)), "earlier");
         },
         [] {}, true, 6},
        {"a file put into the game's folder meanwhile", [] {},
         [&] { winsim::WriteHostFile(winsim::HostPathOf(game + "\\SupportTasks.txt"), "x"); }, false, 4},
        {"a link that could not be saved",
         [] { winsim::FailCall("IPersistFile::Save", 1, static_cast<DWORD>(E_FAIL)); }, [] {}, false, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        c.before();
        RegisterWithGameExplorer(NULL);
        ASSERT_EQ(GameInstanceGuid, kFresh) << c.what;
        c.during();
        RemovePlayTask();
        for (int pass = 0; pass < 2; ++pass) {  // a second rollback has nothing left to do
            const std::string what = std::string(c.what) + (pass ? " (again)" : "");
            EXPECT_EQ(Exists(PlayTask(kFreshText)), c.linkAfter) << what;
            for (size_t level = 0; level < levels.size(); ++level)
                EXPECT_EQ(Exists(levels[level]), level < c.levelsAfter) << what << ": " << levels[level];
            EXPECT_TRUE(Exists(kLocalAppData)) << what << ": the shell's folder stays";
            RemovePlayTask();
        }
        if (c.levelsAfter == 3) {
            EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(PlayTask(kGuidText))), "the other game's");
        }
    }
}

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
    const GUID guid = row.addGameFails ? kGuid : kFresh;
    const std::string link = PlayTask(row.addGameFails ? kGuidText : kFreshText);
    if (row.addGameFails) {
        winsim::AnswerAddGame({FailingAddGame()});
        winsim::SetWmiGames({{kTitle, kGuidText, 2u}});
    }
    if (row.linkStoodBefore) {
        MakeFolders(link.substr(0, link.rfind('\\')));
        winsim::WriteHostFile(winsim::HostPathOf(link), "the earlier installation's link");
    }
    RegisterWithGameExplorer(NULL);
    ASSERT_EQ(GameInstanceGuid, guid);
    ASSERT_TRUE(winsim::ReadShellLink(link).has_value()) << "the play task written";

    UndoGameExplorerStage();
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

INSTANTIATE_TEST_SUITE_P(Rows, GameExplorerUndoTest,
                         ::testing::Values(UndoRow{"MadeByThisRun", false, false, true},
                                           UndoRow{"MadeByThisRunOverAnEarlierLink", false, true, true},
                                           UndoRow{"FoundWithItsLink", true, true, false},
                                           UndoRow{"FoundWithoutALink", true, false, false}),
                         [](const ::testing::TestParamInfo<UndoRow>& info) { return std::string(info.param.name); });

TEST_F(GameExplorerTest, TheStageNeverStopsTheInstallation)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool registered, playTask;
    };
    const Case cases[] = {
        {"Game Explorer not available", [] { GameExplorerAvailable = 0; }, false, false},
        {"no local application data folder", [] { winsim::SetSpecialFolder(CSIDL_LOCAL_APPDATA, ""); }, true, false},
        {"the play task's folder cannot be made",
         [] { winsim::FailCall("CreateDirectoryA", 1, ERROR_ACCESS_DENIED, -1); }, true, false},
        {"the link cannot be saved", [] { winsim::FailCall("IPersistFile::Save", 1, static_cast<DWORD>(E_FAIL)); },
         true, false},
        {"no GUID text", [] { winsim::FailCall("StringFromGUID2", 1, 0); }, true, false},
        {"InstallDir too long to register",
         [] { Set(SetupConfig.GameDir, std::string(240, 'g')); }, false, false},
        {"no game definition file (as under Wine without its res: protocol)",
         [] { DeleteFileA((std::string(kInstallDir) + "\\setup.dll").c_str()); }, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        GameInstanceGuid = kGuid;  // left by an earlier stage: the stage starts from none
        c.arrange();
        winsim::OnMessageBox([](const winsim::MessageBoxRecord&) { return IDOK; });
        RegisterWithGameExplorer(NULL);
        EXPECT_EQ(GameInstanceGuid, c.registered ? kFresh : GUID{}) << c.what;
        EXPECT_EQ(Exists(PlayTask(kFreshText)), c.playTask) << c.what;
        ExpectNothingLeftOpen(c.what);
    }
}

}  // namespace
