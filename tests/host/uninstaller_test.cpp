// The uninstaller on a machine where the real installation run installed the sample: the
// question, what goes and what stays, the removal script, a running game, a second run, a
// missing log, records of another installation, the game's own files, and a fault table over its
// fallible calls, each followed by a second run that finishes the job.
#include "uninst/uninstaller.h"

#include <functional>

#include "builtin_title.h"
#include "common/state.h"
#include "install/game_explorer.h"
#include "installed_game.h"

namespace {

// The empty u8 literal in front turns the whole joined literal into UTF-8, so the macro has to
// expand to a plain string literal without an encoding prefix of its own.
const char* const kCaption = u8"" BUILTIN_TITLE_TEXT " アンインストール";
// Expected boxes are written as caption, bar, text, the form BoxTexts() returns, so one comparison
// covers both the title bar and the message.
const std::string kQuestion = std::string(kCaption) + u8"|「" BUILTIN_TITLE_TEXT "」をアンインストールします。よろしいですか？";
const std::string kDone = std::string(kCaption) + u8"|「" BUILTIN_TITLE_TEXT "」のアンインストールが完了しました。";
// Built from kDone, so it has to stay below it: objects in one source file are initialised in the
// order they are defined. The folder named is the installation folder, without a trailing
// backslash.
const std::string kDoneKeeping = kDone + u8"\r\nインストールの後に作られたファイルがあるため、次のフォルダは残しました。\r\n"
                                         u8"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi";
const char kRemovalScript[] = "C:\\WINDOWS\\DELUNI.BAT";
const char kLog[] = "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.LOG";
const char kFreshText[] = "{6A3E0001-0000-4000-8000-00000000AD00}";  // the GUID winsim's AddGame writes first

using Lines = std::vector<std::string>;

class UninstallerTest : public InstalledGameTest {
protected:
    // Installed, and what the game and the player made since: the game's mark, a save.
    void InstallAndPlay()
    {
        ASSERT_EQ(Install(), 0);
        WriteFile(winsim::HostPathOf(Installed("STARTED.TXT")), "\"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\HOSHI.EXE\"\r\n");
        WriteFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT")), "saved");
    }
    // What the installation leaves outside its folder.
    static bool RecordsThere()
    {
        return winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey) ||
               winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
    static std::string Script() { return winsim::ReadHostFile(winsim::HostPathOf(RemovalScript())); }
};

TEST_F(UninstallerTest, YesRemovesWhatTheInstallationMadeAndKeepsWhatCameAfter)
{
    InstallAndPlay();
    EXPECT_EQ(Uninstall("", {IDYES, IDOK}), kUninstalled);
    EXPECT_EQ(BoxTexts(), (Lines{kQuestion, kDoneKeeping}));
    for (const winsim::MessageBoxRecord& box : winsim::MessageBoxes()) EXPECT_EQ(box.owner, nullptr);
    // Task-modal: under Wine a plain box of a program without windows comes up inactive.
    EXPECT_EQ(winsim::MessageBoxes()[0].style, static_cast<UINT>(MB_YESNO | MB_TASKMODAL));
    EXPECT_EQ(winsim::MessageBoxes()[1].style, static_cast<UINT>(MB_OK | MB_TASKMODAL));

    // Left for the script: the running program's file and the log beside it.
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT", "STARTED.TXT", "UNINST.EXE", "UNINST.LOG"}));
    EXPECT_FALSE(RecordsThere());
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Sanposoft")) << "left empty, it goes";
    EXPECT_FALSE(Exists(kStartMenu));
    EXPECT_TRUE(Exists(kPrograms));
    EXPECT_EQ(Script(),
              "set DelsupTries=0\r\n"
              ":Loop\r\n"
              "del \"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.EXE\"\r\n"
              "if not exist \"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.EXE\" goto Done\r\n"
              "set /a DelsupTries+=1\r\n"
              "if %DelsupTries% geq 180 goto Done\r\n"
              "\"C:\\WINDOWS\\system32\\ping.exe\" -n 2 127.0.0.1 >nul\r\n"
              "goto Loop\r\n"
              ":Done\r\n"
              "del \"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.LOG\"\r\n"
              "rd \"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\"\r\n"
              "rd \"C:\\Program Files\\Sanposoft\"\r\n"
              "del \"C:\\WINDOWS\\DELUNI.BAT\"\r\n");
    ASSERT_EQ(winsim::Processes().back().commandLine, "\"C:\\WINDOWS\\DELUNI.BAT\"");
    EXPECT_EQ(winsim::Processes().back().showWindow, SW_HIDE);
    // In a console nobody sees: it prints nothing on the terminal that started the uninstaller,
    // and goes on when that terminal closes.
    EXPECT_EQ(winsim::Processes().back().creationFlags,
              static_cast<DWORD>(CREATE_SUSPENDED | IDLE_PRIORITY_CLASS | CREATE_NO_WINDOW));
    RunRemovalScript();
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT", "STARTED.TXT"}));
    EXPECT_EQ(winsim::OpenHandles(), 0);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

// Another uninstaller's script still runs (DELUNI.BAT, DELUNI2.BAT: two games uninstalled at
// once): this run writes one of its own beside them and leaves theirs as they are, and its own
// removes only itself.
TEST_F(UninstallerTest, AnotherRunsScriptStandingThisRunWritesItsOwn)
{
    const std::string others[] = {"C:\\WINDOWS\\DELUNI.BAT", "C:\\WINDOWS\\DELUNI2.BAT"};
    for (const std::string& other : others) WriteFile(winsim::HostPathOf(other), "del \"C:\\Other\\UNINST.EXE\"\r\n");
    ASSERT_EQ(Install(), 0);
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    ASSERT_EQ(winsim::Processes().back().commandLine, "\"C:\\WINDOWS\\DELUNI3.BAT\"");
    EXPECT_NE(Script().find("del \"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.EXE\"\r\n"),
              std::string::npos);
    RunRemovalScript();
    EXPECT_FALSE(Exists(kCompanyDir));
    EXPECT_FALSE(Exists("C:\\WINDOWS\\DELUNI3.BAT"));
    for (const std::string& other : others)
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(other)), "del \"C:\\Other\\UNINST.EXE\"\r\n") << other;
}

// What stands around the installation, and what is left of it all after the script.
struct Surroundings {
    // Passed on by PrintTo, so it is what a failure message shows for the row.
    const char* name;
    bool folderStood;     // the installation folder stood before, holding the player's memo
    bool otherGame;       // another game of the company stands beside it
    bool playedAfter;     // the game made its files in its folder
    // Paths are relative to the company's folder, and folders end in a backslash. An empty list
    // also means that the company's folder itself is gone.
    Lines left;           // below C:\Program Files\Sanposoft afterwards
    bool keptBox;         // the last box names the installation folder as kept
};

// GoogleTest finds this overload by the argument's type and prints the name in its messages
// instead of the bytes of the struct.
void PrintTo(const Surroundings& row, std::ostream* out) { *out << row.name; }

class UninstallSurroundingsTest : public UninstallerTest, public ::testing::WithParamInterface<Surroundings> {};

TEST_P(UninstallSurroundingsTest, OnlyTheInstallationGoes)
{
    const Surroundings& c = GetParam();
    // Written before Install(), so the folder already exists then and the log has no reason to
    // claim it or the memo.
    if (c.folderStood) WriteFile(winsim::HostPathOf(Installed("MEMO.TXT")), "mine");
    if (c.otherGame) {
        WriteFile(winsim::HostPathOf(std::string(kCompanyDir) + "\\Other\\OTHER.EXE"), "other");
        // The other game needs a registry key as well as a file: this key is what keeps
        // Software\Sanposoft from being empty, just as OTHER.EXE keeps the company's folder.
        winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other", "InstPath", "C:\\Program Files\\Sanposoft\\Other");
    }
    if (c.playedAfter) InstallAndPlay();
    else ASSERT_EQ(Install(), 0);
    EXPECT_EQ(Uninstall("", {IDYES, IDOK}), kUninstalled);
    // Only the last box is compared, since the question before it is the same for each row.
    EXPECT_EQ(BoxTexts().back(), c.keptBox ? kDoneKeeping : kDone);
    RunRemovalScript();
    EXPECT_EQ(Tree(kCompanyDir), c.left);
    // Catches an empty company folder left behind: when the row expects nothing, the folder has to
    // be gone too.
    EXPECT_EQ(Exists(kCompanyDir), !c.left.empty());
    EXPECT_FALSE(RecordsThere());
    // The key exists afterwards exactly when the row created it, so this checks both that it
    // survives and that nothing makes it up.
    EXPECT_EQ(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other"), c.otherGame);
    // The script's last rd names the company's folder, so the climb towards the root ends below
    // Program Files.
    EXPECT_TRUE(Exists("C:\\Program Files"));
}

// The first argument is left empty so that the tests get no prefix. In the second row the game's
// two files keep SAVE and the installation folder, hence four lines left and the box that names
// the folder.
INSTANTIATE_TEST_SUITE_P(, UninstallSurroundingsTest, ::testing::Values(
    Surroundings{"AFirstInstallationLeavesNothing", false, false, false, {}, false},
    Surroundings{"ThePlayersFilesStayWithTheirFolder", false, false, true,
                 {"HoshikageSanpomichi\\", "HoshikageSanpomichi\\SAVE\\", "HoshikageSanpomichi\\SAVE\\SLOT1.DAT",
                  "HoshikageSanpomichi\\STARTED.TXT"}, true},
    Surroundings{"AFolderThatStoodBeforeStaysWithItsFile", true, false, false,
                 {"HoshikageSanpomichi\\", "HoshikageSanpomichi\\MEMO.TXT"}, true},
    Surroundings{"AnotherGameOfTheCompanyStaysWhole", false, true, false, {"Other\\", "Other\\OTHER.EXE"}, false}),
    RowName());

// Here the running program keeps two levels of folders from being removed, SYS and the
// installation folder, and both have to wait for the script.
TEST_F(UninstallerTest, AnUninstallerInAFolderOfTheGameTakesThatFolderWithIt)
{
    WriteFile(disc / "SYS" / "UNINST.EXE", std::string(300, 'u'));
    // SYS has to be among the installed files too, as UninstExe only says which of them is the
    // uninstaller.
    LoadDisc({"UninstExe=SYS\\UNINST.EXE", "InstallFiles0=DATA,HOSHI.EXE,SYS,setup.dll,README.TXT"});
    ASSERT_EQ(Install(), 0);
    EXPECT_TRUE(Exists(Installed("SYS\\UNINST.LOG"))) << "the log lies beside the uninstaller";
    // The third argument is needed because the uninstaller does not lie directly in the
    // installation folder.
    EXPECT_EQ(Uninstall("", {IDYES, IDOK}, Installed("SYS\\UNINST.EXE")), kUninstalled);
    // The folders still exist at this moment, but only for the script's sake, so the box must not
    // report them as kept.
    EXPECT_EQ(BoxTexts().back(), kDone) << "nothing but the way to the uninstaller is left";
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SYS\\", "SYS\\UNINST.EXE", "SYS\\UNINST.LOG"}));
    // Innermost folder first: rd refuses a folder that still holds another one, so any other order
    // would leave the outer ones standing.
    EXPECT_NE(Script().find("rd \"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\SYS\"\r\n"
                            "rd \"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\"\r\n"
                            "rd \"C:\\Program Files\\Sanposoft\"\r\n"),
              std::string::npos)
        << Script();
    RunRemovalScript();
    EXPECT_FALSE(Exists(kCompanyDir));
}

// Game Explorer as Windows has it: AddGame registers the game, or refuses and WMI lists an earlier
// registration of the title.
struct Registration {
    const char* name;
    // Also selects the GUID under which the play task is expected: the earlier registration's when
    // AddGame refuses, otherwise the fresh one.
    bool addGameRefuses;
    // Checked twice, as a Game line in the log and as one call of RemoveGame. The log line is how
    // the uninstaller can tell a registration of its own from one it merely found.
    bool removed;  // the uninstaller removes the registration
};

void PrintTo(const Registration& row, std::ostream* out) { *out << row.name; }

class UninstallRegistrationTest : public UninstallerTest, public ::testing::WithParamInterface<Registration> {};

TEST_P(UninstallRegistrationTest, OnlyTheOneThisInstallationMadeGoesWithThePlayTask)
{
    const char kLocal[] = "C:\\Users\\User\\AppData\\Local";
    const char kEarlierText[] = "{11223344-5566-7788-99AA-BBCCDDEEFF00}";
    winsim::InstallGameExplorer();
    // Everything below is looked up under this GUID, because the play task's folder is named after
    // the registration.
    const std::string guid = GetParam().addGameRefuses ? kEarlierText : kFreshText;
    const std::string tasks = std::string(kLocal) + "\\Microsoft\\Windows\\GameExplorer\\" + guid;
    if (GetParam().addGameRefuses) {
        // The earlier registration with its play task, whose link the installation writes over.
        winsim::FailCall(winsim::Fault("IGameExplorer::AddGame", static_cast<DWORD>(E_FAIL)));
        // The listed title has to equal the game's, since the title is what the earlier
        // registration is found by.
        winsim::SetWmiGames({{std::string(u8"" BUILTIN_TITLE_TEXT), std::string(kEarlierText), 2u}});
        // Having a link in place before Install() is what makes the log say
        // OverwrittenPlayTaskLink instead of PlayTaskLink.
        WriteFile(winsim::HostPathOf(tasks + "\\PlayTasks\\0\\Play.lnk"), "the earlier installation's link");
    }
    GameExplorerAvailable = 1;
    ASSERT_EQ(Install(), 0);
    ASSERT_TRUE(Exists(tasks + "\\PlayTasks\\0\\Play.lnk"));
    std::string log = winsim::ReadHostFile(winsim::HostPathOf(Installed("UNINST.LOG")));
    // One comparison for both rows: the Game line must be there when the installation made the
    // registration and must be absent when it did not.
    EXPECT_EQ(log.find("Game\t" + guid) != std::string::npos, GetParam().removed) << log;
    // A log line is a kind, a tab and a value. The link's path is stored relative to the local
    // application data folder, so C:\Users\User\AppData\Local does not appear in it.
    EXPECT_NE(log.find(std::string(GetParam().addGameRefuses ? "OverwrittenPlayTaskLink" : "PlayTaskLink") +
                       "\tMicrosoft\\Windows\\GameExplorer\\" + guid + "\\PlayTasks\\0\\Play.lnk\r\n"),
              std::string::npos) << log;

    // With /a no box comes, so no answers are scripted.
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    int removals = 0;
    // The comparison yields 0 or 1, so the sum counts the RemoveGame calls among all the recorded
    // ones.
    for (const winsim::GameExplorerCall& call : winsim::GameExplorerCalls()) removals += call.method == "RemoveGame";
    EXPECT_EQ(removals, GetParam().removed ? 1 : 0);
    // Holds for both rows: an overwritten link points to this game as well, and the link that
    // stood before cannot be brought back.
    EXPECT_FALSE(Exists(tasks + "\\PlayTasks\\0\\Play.lnk")) << "a link to the game that is gone";
    EXPECT_EQ(Exists(tasks + "\\PlayTasks\\0"), GetParam().addGameRefuses)
        << "the folders the installation made for its play task go, those that stood before stay";
    EXPECT_TRUE(Exists(kLocal));
}

INSTANTIATE_TEST_SUITE_P(, UninstallRegistrationTest, ::testing::Values(
    Registration{"MadeByTheInstallation", false, true},
    Registration{"AnEarlierOneFoundByItsTitle", true, false}),
    RowName());

// The answer No has to come before any change, so files, both records, the Start-menu folder and
// the absence of the script are each checked.
TEST_F(UninstallerTest, NoRemovesNothing)
{
    InstallAndPlay();
    const Lines before = Tree(kInstallDir);
    EXPECT_EQ(Uninstall("", {IDNO}), kNothingRemoved);
    // A single box: after No there is no closing message.
    EXPECT_EQ(BoxTexts(), Lines{kQuestion});
    EXPECT_EQ(Tree(kInstallDir), before);
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(Exists(kStartMenu));
    EXPECT_FALSE(Exists(kRemovalScript));
}

TEST_F(UninstallerTest, QuietRemovesWithoutABox)
{
    InstallAndPlay();
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    EXPECT_TRUE(BoxTexts().empty());
    RunRemovalScript();
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT", "STARTED.TXT"}));
    EXPECT_FALSE(RecordsThere());
    EXPECT_FALSE(Exists(kStartMenu));
}

TEST_F(UninstallerTest, RefusesWhileTheGameRuns)
{
    InstallAndPlay();
    const Lines before = Tree(kInstallDir);
    winsim::AddTopLevelWindow("HOSHIKAGE_SANPO_CLASS", BUILTIN_TITLE_TEXT);
    EXPECT_EQ(Uninstall("", {IDOK}), kNothingRemoved);
    EXPECT_EQ(BoxTexts(), Lines{std::string(kCaption) + u8"|「" BUILTIN_TITLE_TEXT "」が起動しています。\r\n"
                                                       u8"ゲームを終了してから、もう一度アンインストールして下さい。"});
    EXPECT_EQ(winsim::MessageBoxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_TASKMODAL));
    EXPECT_EQ(Uninstall("/a", {}), kNothingRemoved) << "with /a, no box either";
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(Tree(kInstallDir), before);
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// After a finished run neither log nor records are left, so a copied uninstaller has nothing that
// ties it to an installation. It must not ask, and must not delete itself either.
TEST_F(UninstallerTest, ASecondRunAfterAFinishedOneFindsNothingAndSaysSo)
{
    InstallAndPlay();
    ASSERT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    // The player starts a copy of the uninstaller once more.
    WriteFile(winsim::HostPathOf(Installed("UNINST.EXE")), "copy");
    EXPECT_EQ(Uninstall("", {IDOK}), kNothingRemoved);
    EXPECT_EQ(BoxTexts(), Lines{std::string(kCaption) + u8"|アンインストールする「" BUILTIN_TITLE_TEXT "」が見つかりませんでした。"});
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT", "STARTED.TXT", "UNINST.EXE"}));
}

// Without a log that it can use: missing, damaged, or one a copied folder carries.
struct LostLog {
    const char* name;
    // Runs between the installation and the uninstaller and spoils the log on the simulated disk.
    std::function<void()> lose;
};

void PrintTo(const LostLog& row, std::ostream* out) { *out << row.name; }

class UninstallWithoutALogTest : public UninstallerTest, public ::testing::WithParamInterface<LostLog> {};

TEST_P(UninstallWithoutALogTest, RemovesTheRecordsAndLeavesEveryFile)
{
    InstallAndPlay();
    GetParam().lose();
    WriteFile(winsim::HostPathOf(std::string(kStartMenu) + "\\MyOwn.lnk"), "the player's");
    WriteFile(winsim::HostPathOf(std::string(kStartMenu) + "\\Fan site.url"), "the player's");
    Lines before = Tree(kInstallDir), shortcuts = Tree(kStartMenu);
    EXPECT_EQ(Uninstall("", {IDYES, IDOK}), kFilesLeft);
    EXPECT_EQ(BoxTexts().back(),
              std::string(kCaption) + u8"|「" BUILTIN_TITLE_TEXT "」の登録を削除しました。\r\n"
                                      u8"インストールしたファイルの記録が見つからないため、ファイルは削除していません。\r\n"
                                      u8"次のフォルダを削除して下さい。\r\nC:\\Program Files\\Sanposoft\\HoshikageSanpomichi\r\n" +
                  kStartMenu);
    EXPECT_EQ(Tree(kInstallDir), before);
    EXPECT_EQ(Tree(kStartMenu), shortcuts) << "no log says which shortcuts are the game's, and which the player's";
    EXPECT_FALSE(RecordsThere());
    EXPECT_FALSE(Exists(kRemovalScript)) << "the uninstaller stays with the files";
}

INSTANTIATE_TEST_SUITE_P(, UninstallWithoutALogTest, ::testing::Values(
    LostLog{"Deleted", [] { DeleteFileA(kLog); }},
    LostLog{"CutShort",
            [] {
                // Keeps the first half of the bytes. What remains may still read like a log, but
                // acting on it would remove only part of the files, so it has to count as no log.
                fs::path log = winsim::HostPathOf(kLog);
                std::string text = winsim::ReadHostFile(log);
                winsim::WriteHostFile(log, text.substr(0, text.size() / 2));
            }},
    LostLog{"NamingAnotherUninstaller",
            [] {
                fs::path log = winsim::HostPathOf(kLog);
                std::string text = winsim::ReadHostFile(log);
                // The count of 20 is the length of the text replaced: 9 for UninstExe, 1 for the
                // tab, 10 for UNINST.EXE. REMOVE.EXE has 10 characters too, so the log keeps its
                // length and only the name differs. If the entry were not found, replace would
                // throw.
                text.replace(text.find("UninstExe\tUNINST.EXE"), 20, "UninstExe\tREMOVE.EXE");
                winsim::WriteHostFile(log, text);
            }}),
    RowName());

// The registry record holds the GUID as well as the log does, so the registration can be withdrawn
// even when the log is lost.
TEST_F(UninstallerTest, WithoutALogTheRegistrationTheRecordNamesGoesWithItsPlayTask)
{
    const std::string explorer = "C:\\Users\\User\\AppData\\Local\\Microsoft\\Windows\\GameExplorer";
    const std::string game = explorer + "\\" + kFreshText;
    winsim::InstallGameExplorer();
    GameExplorerAvailable = 1;
    ASSERT_EQ(Install(), 0);
    DeleteFileA(Installed("UNINST.LOG").c_str());
    // Files still stay behind as in the other runs without a log; only what the record leads to is
    // removed.
    EXPECT_EQ(Uninstall("/a", {}), kFilesLeft);
    ASSERT_EQ(winsim::GameExplorerCalls().back().method, "RemoveGame");
    EXPECT_EQ(winsim::GameExplorerCalls().back().result, S_OK);
    EXPECT_FALSE(Exists(game)) << "the play task with the folders below the GUID";
    EXPECT_TRUE(Exists(explorer)) << "Game Explorer's own folder: no log says who made it";
    EXPECT_FALSE(RecordsThere());
}

// The log and the records may belong to different installations. The log decides about files;
// records and shortcuts go only if they point to this folder.
TEST_F(UninstallerTest, RecordsOfAnotherInstallationAreLeftAlone)
{
    InstallAndPlay();
    // The game installed once more elsewhere: its records name that installation now.
    winsim::SetRegistryString(HKEY_CURRENT_USER, kRecordKey, "InstPath", "D:\\Games\\Sanposoft\\HoshikageSanpomichi");
    // The uninstall entry holds a command line, so the path is in quotes here, unlike in InstPath.
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
                              "\"D:\\Games\\Sanposoft\\HoshikageSanpomichi\\UNINST.EXE\"");
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT", "STARTED.TXT"})) << "this installation's files go";
    const std::string other = "D:\\Games\\Sanposoft\\HoshikageSanpomichi";
    // The stored string includes its terminating zero, so the expected bytes run one past size().
    EXPECT_EQ(winsim::RegistryValue(HKEY_CURRENT_USER, kRecordKey, "InstPath"),
              std::vector<uint8_t>(other.c_str(), other.c_str() + other.size() + 1));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(Exists(std::string(kStartMenu) + "\\" BUILTIN_TITLE_TEXT ".lnk")) << "the other installation's now";
}

// Windows ignores letter case in paths, so a plain string comparison would take the records for
// those of another installation and leave them behind.
TEST_F(UninstallerTest, AnotherSpellingOfItsPathIsTheSameInstallation)
{
    InstallAndPlay();
    EXPECT_EQ(Uninstall("", {IDYES, IDOK}, "c:\\PROGRAM FILES\\sanposoft\\hoshikagesanpomichi\\uninst.exe"), kUninstalled);
    EXPECT_FALSE(RecordsThere()) << "the records name it, in their own letter case";
    // The running program and its log are the script's, whatever the spelling.
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT", "STARTED.TXT", "UNINST.EXE", "UNINST.LOG"}));
}

// The copy carries a complete log, but its records still name the first folder. Trusting the log
// alone would delete the copy's files, and trusting the records alone would unregister a game that
// is still installed.
TEST_F(UninstallerTest, ACopyOfTheFolderIsNoInstallation)
{
    InstallAndPlay();
    // The player copied the game's folder elsewhere and runs the copy's uninstaller.
    for (const std::string& file : Tree(kInstallDir))
        if (file.back() != '\\')
            WriteFile(winsim::HostPathOf("C:\\Copy\\" + file), winsim::ReadHostFile(winsim::HostPathOf(Installed(file))));
    // Only IDOK is scripted: the not-found box comes at once, without a question.
    EXPECT_EQ(Uninstall("", {IDOK}, "C:\\Copy\\UNINST.EXE"), kNothingRemoved);
    EXPECT_EQ(BoxTexts(), Lines{std::string(kCaption) + u8"|アンインストールする「" BUILTIN_TITLE_TEXT "」が見つかりませんでした。"});
    EXPECT_TRUE(RecordsThere());
    EXPECT_TRUE(Exists(Installed("HOSHI.EXE")));
    EXPECT_TRUE(Exists("C:\\Copy\\HOSHI.EXE"));
}

TEST_F(UninstallerTest, TheGamesOwnFilesGoAsSetupIniListsThem)
{
    // The order matters: the saves go first, so that SAVE is empty when its turn comes. The last
    // two entries lead out of the installation folder, one by a parent step and one by a full
    // path, and have to be ignored.
    LoadDisc({"AdditionalUninstallFiles=SAVE\\*.DAT,SAVE,HOSHI.INI,..\\OUTSIDE.TXT,C:\\BOOT.INI"});
    ASSERT_EQ(Install(), 0);
    for (const char* file : {"SAVE\\SLOT1.DAT", "SAVE\\SLOT2.DAT", "HOSHI.INI"}) WriteFile(winsim::HostPathOf(Installed(file)), "x");
    // This file is also what keeps the company's folder standing at the end.
    WriteFile(winsim::HostPathOf(std::string(kCompanyDir) + "\\OUTSIDE.TXT"), "not the game's");
    WriteFile(winsim::HostPathOf("C:\\BOOT.INI"), "not the game's");
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    EXPECT_FALSE(Exists(kInstallDir)) << "the save folder, left empty, went too";
    EXPECT_EQ(Tree(kCompanyDir), Lines{"OUTSIDE.TXT"});
    EXPECT_TRUE(Exists("C:\\BOOT.INI"));
}

TEST_F(UninstallerTest, AListedFolderHoldingAFileOfThePlayersStays)
{
    LoadDisc({"AdditionalUninstallFiles=SAVE\\*.DAT,SAVE"});
    ASSERT_EQ(Install(), 0);
    WriteFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT")), "x");
    // Does not match SAVE\*.DAT, so SAVE is not empty when it is reached. Listing a folder removes
    // it only when empty, never with its contents.
    WriteFile(winsim::HostPathOf(Installed("SAVE\\SCREEN.BMP")), "mine");
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SCREEN.BMP"}));
}

// A fault of the uninstaller: the call that fails, and what the first run says.
struct UninstallFault {
    const char* name;
    const char* call;   // the call that fails (it must be made): its nth call from here on
    int nth;
    DWORD error;
    // The two rows where the log fails hold IDOK alone, because the log is read before the
    // question and the error box is then the only one.
    std::vector<int> answers;  // the user's, to the question (when it comes) and the last box
    int outcome;
    // Compared with the text alone, without the caption and bar used in the other expectations.
    const char* box;    // the last box, UTF-8, its text
    // False only for the row where the script cannot start: by then the entry has already been
    // removed.
    bool entryStays = true;  // the Programs list still offers the uninstaller
};

void PrintTo(const UninstallFault& row, std::ostream* out) { *out << row.name; }

class UninstallFaultTest : public UninstallerTest, public ::testing::WithParamInterface<UninstallFault> {};

TEST_P(UninstallFaultTest, SaysSoLosesNothingAndASecondRunFinishes)
{
    const UninstallFault& c = GetParam();
    InstallAndPlay();
    int before = winsim::CallCount(c.call);
    winsim::FailCall(c.call, c.nth, c.error);
    EXPECT_EQ(Uninstall("", c.answers), c.outcome);
    EXPECT_GT(winsim::CallCount(c.call), before) << c.call << " was never called";
    ASSERT_FALSE(winsim::MessageBoxes().empty());
    EXPECT_EQ(winsim::ToUtf8(winsim::MessageBoxes().back().text), c.box);
    EXPECT_EQ(winsim::MessageBoxes().back().style, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_TASKMODAL));
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT"))), "saved");
    EXPECT_EQ(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), c.entryStays) << "the Programs list";
    EXPECT_TRUE(Exists(Installed("UNINST.LOG")));
    EXPECT_EQ(winsim::OpenHandles(), 0);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);

    EXPECT_EQ(Uninstall("", {IDYES, IDOK}), kUninstalled) << "the second run";
    EXPECT_EQ(BoxTexts().back(), kDoneKeeping);
    RunRemovalScript();
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT", "STARTED.TXT"}));
    EXPECT_FALSE(RecordsThere());
    EXPECT_FALSE(Exists(kStartMenu));
}

INSTANTIATE_TEST_SUITE_P(, UninstallFaultTest, ::testing::Values(
    UninstallFault{"TheLogCannotBeOpened", "CreateFileA", 1, ERROR_SHARING_VIOLATION, {IDOK},
                   kPartlyRemoved,
                   u8"「" BUILTIN_TITLE_TEXT "」のアンインストール情報を読めませんでした。\r\n"
                   u8"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.LOG\r\nもう一度アンインストールして下さい。"},
    UninstallFault{"TheLogCannotBeRead", "ReadFile", 1, ERROR_READ_FAULT, {IDOK}, kPartlyRemoved,
                   u8"「" BUILTIN_TITLE_TEXT "」のアンインストール情報を読めませんでした。\r\n"
                   u8"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.LOG\r\nもう一度アンインストールして下さい。"},
    UninstallFault{"AFileCannotGo", "SetFileInformationByHandle", 1, ERROR_ACCESS_DENIED, {IDYES, IDOK}, kPartlyRemoved,
                   u8"「" BUILTIN_TITLE_TEXT "」の一部を削除できませんでした。\r\n"
                   u8"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\DATA\\PATCH.DAT\r\nもう一度アンインストールして下さい。"},
    UninstallFault{"AFolderCannotGo", "SetFileInformationByHandle", 10, ERROR_ACCESS_DENIED, {IDYES, IDOK},
                   kPartlyRemoved,
                   u8"「" BUILTIN_TITLE_TEXT "」の一部を削除できませんでした。\r\n"
                   u8"C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\DATA\\BGM\r\nもう一度アンインストールして下さい。"},
    UninstallFault{"TheProgramsFolderCannotBeRead", "RegOpenKeyExA", 3, ERROR_ACCESS_DENIED, {IDYES, IDOK},
                   kPartlyRemoved, u8"「" BUILTIN_TITLE_TEXT "」の一部を削除できませんでした。\r\nスタートメニュー\r\nもう一度アンインストールして下さい。"},
    UninstallFault{"TheRecordsValuesCannotGo", "RegDeleteValueA", 1, ERROR_ACCESS_DENIED, {IDYES, IDOK},
                   kPartlyRemoved,
                   u8"「" BUILTIN_TITLE_TEXT "」の一部を削除できませんでした。\r\n"
                   u8"HKEY_CURRENT_USER\\Software\\Sanposoft\\HoshikageSanpomichi\r\nもう一度アンインストールして下さい。"},
    // The record's key, the company's, then the uninstall entry.
    UninstallFault{"TheUninstallEntryCannotGo", "RegDeleteKeyA", 3, ERROR_ACCESS_DENIED, {IDYES, IDOK},
                   kPartlyRemoved,
                   u8"「" BUILTIN_TITLE_TEXT "」の一部を削除できませんでした。\r\n"
                   u8"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HoshikageSanpomichi\r\n"
                   u8"もう一度アンインストールして下さい。"},
    // Everything else is gone then, the records too: the player starts the uninstaller again from
    // its folder, or deletes the folder.
    UninstallFault{"TheScriptCannotStart", "CreateProcessA", 1, ERROR_ACCESS_DENIED, {IDYES, IDOK},
                   kPartlyRemoved,
                   u8"「" BUILTIN_TITLE_TEXT "」のアンインストールが完了しましたが、アンインストーラを削除できませんでした。\r\n"
                   u8"次のフォルダを削除して下さい。\r\nC:\\Program Files\\Sanposoft\\HoshikageSanpomichi",
                   false}),
    RowName());

// ---- installed again, patterns, what stays, leftovers, the command line

// The full type of a disc of two: the data, the bonus folder and the programs.
const std::vector<std::string> kTwoTypes = {
    "InstallSelects=2", "InstallTitle1=フルインストール", "InstallFiles1=DATA,EXTRA,HOSHI.EXE,UNINST.EXE,setup.dll",
    "InstallSize1=5000"};

class ReinstallTest : public UninstallerTest {
protected:
    // The full type installed, then the game's program deleted by the player: start-up runs the
    // wizard again, and the standard type is installed into the same folder.
    void InstallTwice(std::function<int()> secondRun)
    {
        WriteFile(disc / "EXTRA" / "BONUS.DAT", "bonus");
        LoadDisc(kTwoTypes);
        InstallType = 1;
        ASSERT_EQ(Install(), 0);
        NewProcess();
        DeleteFileA(Installed("HOSHI.EXE").c_str());
        LoadDisc(kTwoTypes);
        InstallType = 0;
        second = secondRun();
    }
    int second = -2;
};

TEST_F(ReinstallTest, TheUninstallRemovesWhatBothInstallationsMade)
{
    InstallTwice([this] { return Install(); });
    ASSERT_EQ(second, 0);
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    EXPECT_EQ(Tree("C:\\Program Files"), Lines{}) << "the first one's bonus folder and the company folder too";
    EXPECT_FALSE(Exists(kStartMenu));
    EXPECT_FALSE(RecordsThere());
}

TEST_F(ReinstallTest, AFailedSecondRunTakesBackItsOwnAndTheFirstStaysWhole)
{
    InstallTwice([this] {
        winsim::FailCall("MoveFileExA", 1, ERROR_ACCESS_DENIED);  // the update file's, before the log
        return InstallRolledBack(1);
    });
    ASSERT_EQ(second, -1);
    EXPECT_TRUE(Exists(Installed("EXTRA\\BONUS.DAT")));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "the first one's entry, as it was";
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    EXPECT_EQ(Tree("C:\\Program Files"), Lines{});
    EXPECT_FALSE(RecordsThere());
}

// A pattern of the list never takes the uninstaller or its log: the script takes them last.
class UninstallPatternTest : public UninstallerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UninstallPatternTest, ThatMatchesEverythingLeavesTheUninstallerToTheScript)
{
    LoadDisc({std::string("AdditionalUninstallFiles=") + GetParam()});
    ASSERT_EQ(Install(), 0);
    WriteFile(winsim::HostPathOf(Installed("HOSHI.INI")), "settings");
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    EXPECT_EQ(Tree(kInstallDir), (Lines{"UNINST.EXE", "UNINST.LOG"}));
    RunRemovalScript();
    EXPECT_FALSE(Exists(kCompanyDir));
    EXPECT_FALSE(RecordsThere());
}

INSTANTIATE_TEST_SUITE_P(, UninstallPatternTest, ::testing::Values("*", "\\*", "/*"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Star" : info.index == 1 ? "BackslashStar" : "SlashStar");
                         });

// A wildcard before the last component is no pattern the list takes: passed over, and the
// uninstall finishes.
struct FolderWildcard {
    const char* name;
    const char* listed;
};

void PrintTo(const FolderWildcard& row, std::ostream* out) { *out << row.name; }

class UninstallFolderWildcardTest : public UninstallerTest, public ::testing::WithParamInterface<FolderWildcard> {};

TEST_P(UninstallFolderWildcardTest, IsPassedOver)
{
    LoadDisc({std::string("AdditionalUninstallFiles=") + GetParam().listed});
    ASSERT_EQ(Install(), 0);
    WriteFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT")), "saved");
    EXPECT_EQ(Uninstall("", {IDYES, IDOK}), kUninstalled);
    EXPECT_EQ(BoxTexts().back(), kDoneKeeping);
    RunRemovalScript();
    EXPECT_EQ(Tree(kInstallDir), (Lines{"SAVE\\", "SAVE\\SLOT1.DAT"}));
    EXPECT_FALSE(RecordsThere());
}

INSTANTIATE_TEST_SUITE_P(, UninstallFolderWildcardTest, ::testing::Values(
    FolderWildcard{"InEveryFolder", "*\\*.DAT"},
    FolderWildcard{"InAFolderOnTheWay", "DATA\\*\\B.DAT"}),
    RowName());

TEST_F(UninstallerTest, APlayersShortcutKeepsTheStartMenuFolderWhichTheLastBoxNames)
{
    ASSERT_EQ(Install(), 0);
    WriteFile(winsim::HostPathOf(std::string(kStartMenu) + "\\MyOwn.lnk"), "the player's");
    EXPECT_EQ(Uninstall("", {IDYES, IDOK}), kUninstalled);
    EXPECT_EQ(BoxTexts().back(), kDone + u8"\r\nインストールの後に作られたファイルがあるため、次のフォルダは残しました。\r\n" + kStartMenu);
    EXPECT_EQ(Tree(kStartMenu), Lines{"MyOwn.lnk"});
}

TEST_F(UninstallerTest, TwoGamesOfTheCompanyUninstalledInInstallOrderLeaveNoCompanyFolder)
{
    ASSERT_EQ(Install(), 0);
    NewProcess();
    LoadDisc({"GameDir=Yozora"});
    ASSERT_EQ(Install(), 0);
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    EXPECT_FALSE(Exists(kInstallDir));
    EXPECT_TRUE(Exists(std::string(kCompanyDir) + "\\Yozora\\HOSHI.EXE")) << "the other game's";
    EXPECT_EQ(Uninstall("/a", {}, std::string(kCompanyDir) + "\\Yozora\\UNINST.EXE"), kUninstalled);
    RunRemovalScript();
    EXPECT_FALSE(Exists(kCompanyDir)) << "made by the first game, left empty by the second";
}

TEST_F(UninstallerTest, TheSameGameInTwoPlacesLeavesNoStartMenuFolder)
{
    winsim::AddDrive('D', DRIVE_FIXED, Folder("d"));
    ASSERT_EQ(Install(), 0);
    NewProcess();
    LoadDisc();
    destination = "D:\\Games";
    ASSERT_EQ(Install(), 0);
    // The first installation: the records name the second one now, and its shortcuts are that one's.
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    RunRemovalScript();
    EXPECT_FALSE(Exists(kCompanyDir));
    EXPECT_TRUE(Exists(std::string(kStartMenu) + "\\" BUILTIN_TITLE_TEXT ".lnk"));
    EXPECT_TRUE(RecordsThere());
    EXPECT_EQ(Uninstall("/a", {}, "D:\\Games\\Sanposoft\\HoshikageSanpomichi\\UNINST.EXE"), kUninstalled);
    RunRemovalScript();
    EXPECT_FALSE(Exists(kStartMenu)) << "made by the first installation, left empty by the second";
    EXPECT_FALSE(Exists("D:\\Games\\Sanposoft"));
    EXPECT_FALSE(RecordsThere());
}

// The command line: "/a" alone is known, in either letter case, between blanks or quotes; any
// other word is refused whole, as the setup refuses an option it does not know.
struct CommandLine {
    const char* name;
    const char* arguments;
    bool known;
    bool quiet;
};

void PrintTo(const CommandLine& row, std::ostream* out) { *out << row.name; }

class UninstallCommandLineTest : public UninstallerTest, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(UninstallCommandLineTest, TakesOnlyTheQuietOption)
{
    const CommandLine& c = GetParam();
    ASSERT_EQ(Install(), 0);
    int outcome = Uninstall(c.arguments, {c.known ? IDNO : IDOK});
    if (!c.known) {
        EXPECT_EQ(outcome, kNothingRemoved);
        EXPECT_EQ(BoxTexts(), Lines{std::string(kCaption) + u8"|コマンドラインオプションエラー"});
        EXPECT_TRUE(RecordsThere());
    } else if (c.quiet) {
        EXPECT_EQ(outcome, kUninstalled);
        EXPECT_TRUE(BoxTexts().empty());
    } else {
        EXPECT_EQ(outcome, kNothingRemoved) << "the question, answered No";
        EXPECT_EQ(BoxTexts(), Lines{kQuestion});
    }
}

INSTANTIATE_TEST_SUITE_P(, UninstallCommandLineTest, ::testing::Values(
    CommandLine{"Nothing", "", true, false},
    CommandLine{"OnlyBlanks", " \t ", true, false},
    CommandLine{"Quiet", "/a", true, true},
    CommandLine{"QuietInCapitals", "/A", true, true},
    CommandLine{"QuietQuotedBetweenBlanks", " \"/a\" ", true, true},
    CommandLine{"QuietTwice", "/a /A", true, true},
    CommandLine{"ALongerWord", "/abc", false, false},
    CommandLine{"AnotherOption", "/b", false, false},
    CommandLine{"QuietAndAnotherOption", "/a /b", false, false},
    CommandLine{"AWordWithoutSlash", "a", false, false}),
    RowName());

}  // namespace
