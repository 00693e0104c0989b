// The Start-menu stage: the game's folder in the Programs folder, opened in Explorer, a .lnk or
// .url for each Shortcut entry, the refusals, and the rollback's removal of what this run made.
#include "install/shortcuts.h"

#include <functional>
#include <string>
#include <vector>

#include "install/install_log.h"
#include "stage_fixture.h"

namespace {

// Runs the Start-menu stage against a simulated Windows and checks the files, processes and COM
// state it leaves behind. Each test fills SetupConfig through the fixture's helpers, calls
// CreateStartMenuEntries and then reads the results back from the simulated disk and call records.
// The stage's result is 0 when no usable Programs folder is found and 1 otherwise, even if single
// shortcuts fail. The rollback tests call UndoInstallLog after the stage, because it works from
// what that run made. The last test calls the two shortcut writers directly.
class ShortcutsTest : public StageTest {
public:
    // Each entry must hold at least three strings, in the order target, shortcut name, icon; an
    // empty icon means none. Neither the entry's length nor the room in SetupConfig is checked
    // here, and Set copies with strcpy, so keep the rows within the configuration's limits.
    void SetShortcuts(const std::vector<std::vector<std::string>>& entries)
    {
        SetupConfig.Shortcuts = static_cast<int>(entries.size());
        for (size_t s = 0; s < entries.size(); ++s)
            for (int item = 0; item < 3; ++item) Set(SetupConfig.Shortcut[s][item], entries[s][item]);
    }
    static std::string Folder() { return std::string(kPrograms) + "\\Hoshi"; }
    // A missing file or a missing key both give "(none)", so a comparison with a real address
    // fails visibly instead of reading stale text.
    static std::string Url(const std::string& file)
    {
        char text[512] = "(none)";
        GetPrivateProfileStringA("InternetShortcut", "URL", "(none)", text, sizeof text, file.c_str());
        return text;
    }
};

TEST_F(ShortcutsTest, CreatesTheFolderOpensItAndMakesEachShortcut)
{
    SetShortcuts({
        {"HOSHI.EXE", "ほしかげさんぽみち！", "HOSHI.ICO"},
        {"DOC\\README.TXT", "お読みください", ""},
        {"http://www.example.jp/hoshi/", "公式サイト", "SITE.ICO"},  // the icon of a web shortcut is not used
        {"HTTP://WWW.EXAMPLE.JP/", "Upper", ""},                       // only the lower-case prefix is a web address
        {"https://www.example.jp/", "Secure", ""},
    });
    ASSERT_EQ(CreateStartMenuEntries(), 1);
    EXPECT_STREQ(ProgramsFolder, kPrograms);
    EXPECT_EQ(StartMenuFolder, Folder());

    const std::string dir = kInstallDir;
    struct Link {
        const char* file;
        std::string path, icon;
    };
    const Link links[] = {
        {"ほしかげさんぽみち！.lnk", dir + "\\HOSHI.EXE", dir + "\\HOSHI.ICO"},
        {"お読みください.lnk", dir + "\\DOC\\README.TXT", ""},
        {"Upper.lnk", dir + "\\HTTP://WWW.EXAMPLE.JP/", ""},
        {"Secure.lnk", dir + "\\https://www.example.jp/", ""},
    };
    for (const Link& l : links) {
        auto link = winsim::ReadShellLink(Folder() + "\\" + l.file);
        ASSERT_TRUE(link.has_value()) << winsim::ToUtf8(l.file);
        EXPECT_EQ(link->path, l.path) << winsim::ToUtf8(l.file);
        // The description is the file name less the four bytes of ".lnk", so "Upper.lnk" must
        // carry "Upper".
        EXPECT_EQ(link->description, std::string(l.file, strlen(l.file) - 4)) << winsim::ToUtf8(l.file);
        EXPECT_EQ(link->iconPath, l.icon) << winsim::ToUtf8(l.file);
        EXPECT_EQ(link->iconIndex, 0) << winsim::ToUtf8(l.file);
        // Joined, the two are empty only if both are, so one check covers them.
        EXPECT_EQ(link->arguments + link->workingDirectory, "") << winsim::ToUtf8(l.file);
    }
    EXPECT_EQ(Url(Folder() + "\\公式サイト.url"), "http://www.example.jp/hoshi/");
    EXPECT_FALSE(Exists(Folder() + "\\公式サイト.lnk"));

    // Fatal on purpose: the next line indexes the first record.
    ASSERT_EQ(winsim::Processes().size(), 1u);
    const winsim::ProcessRecord& explorer = winsim::Processes()[0];
    EXPECT_EQ(explorer.commandLine, "C:\\WINDOWS\\explorer.exe \"" + Folder() + "\"");
    EXPECT_EQ(explorer.applicationName, "");
    EXPECT_EQ(explorer.showWindow, SW_SHOW);
    EXPECT_EQ(explorer.priorityClass, NORMAL_PRIORITY_CLASS);
    ExpectNothingLeftOpen("after the stage");
}

TEST_F(ShortcutsTest, NoShortcutsStillMakesAndOpensTheFolder)
{
    SetupConfig.Shortcuts = 0;
    EXPECT_EQ(CreateStartMenuEntries(), 1);
    EXPECT_TRUE(Exists(Folder()));
    EXPECT_EQ(winsim::Processes().size(), 1u);
    EXPECT_EQ(winsim::CallCount("CoCreateInstance"), 0);
}

// The change is held as a function because it must run inside the test body, after SetUp has
// recorded the valid Programs folder that it spoils.
struct NoProgramsFolderRow {
    const char* name;
    std::function<void()> arrange;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in failure messages
// in place of raw bytes.
void PrintTo(const NoProgramsFolderRow& row, std::ostream* out) { *out << row.name; }

void SetPrograms(const std::string& folder)
{
    winsim::SetRegistryString(HKEY_CURRENT_USER, kShellFolders, "Programs", folder);
}

const NoProgramsFolderRow kNoProgramsFolder[] = {
    {"NoShellFoldersKey", [] { RegDeleteKeyA(HKEY_CURRENT_USER, kShellFolders); }},
    {"NoProgramsValue",
     [] {
         HKEY key;
         RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &key);
         RegDeleteValueA(key, "Programs");
         RegCloseKey(key);
     }},
    {"AnEmptyValue", [] { SetPrograms(""); }},
    {"AValueLongerThanAPath", [] { SetPrograms(std::string(300, 'p')); }},
    // It fits alone, not with "\Hoshi".
    {"AFolderThatDoesNotFitWithGameDir", [] { SetPrograms("C:\\" + std::string(250, 'p')); }},
    {"TheKeyCannotBeOpened", [] { winsim::FailCall("RegOpenKeyExA", 1, ERROR_ACCESS_DENIED); }},
};

class NoProgramsFolderTest : public ShortcutsTest, public ::testing::WithParamInterface<NoProgramsFolderRow> {};

TEST_P(NoProgramsFolderTest, NothingIsDone)
{
    SetShortcuts({{"HOSHI.EXE", "Hoshi", ""}});
    GetParam().arrange();
    EXPECT_EQ(CreateStartMenuEntries(), 0);
    EXPECT_FALSE(Exists(Folder()));
    EXPECT_TRUE(winsim::Processes().empty()) << "no Explorer window";
    // A shortcut is configured, so zero calls show that the stage gave up before reaching it.
    EXPECT_EQ(winsim::CallCount("CoCreateInstance"), 0);
    // Matters most for the rows where the key opens but its value is missing or unusable: the
    // early return must still close it.
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, NoProgramsFolderTest, ::testing::ValuesIn(kNoProgramsFolder), RowName());

TEST_F(ShortcutsTest, FailedShortcutsAreIgnoredAndTheOthersMade)
{
    const std::string longName(240, 'n');  // with the folder, past a path buffer
    SetShortcuts({
        {"A.EXE", "A", ""},
        {"B.EXE", "B", ""},
        {"C.EXE", longName, ""},
        {"http://d.example.jp/", "D", ""},
        {"E.EXE", "E", ""},
    });
    winsim::FailCall("CoCreateInstance", 1, static_cast<DWORD>(E_OUTOFMEMORY));    // A
    // The count covers links and web shortcuts alike. A fails before it has anything to save and C
    // is never saved, so B is save 1, D is save 2 and E is save 3.
    winsim::FailCall("IPersistFile::Save", 2, static_cast<DWORD>(E_ACCESSDENIED));  // D
    EXPECT_EQ(CreateStartMenuEntries(), 1);
    EXPECT_FALSE(Exists(Folder() + "\\A.lnk"));
    EXPECT_TRUE(winsim::ReadShellLink(Folder() + "\\B.lnk").has_value());
    EXPECT_EQ(winsim::CallCount("IPersistFile::Save"), 3) << "B, D and E: no save of a cut name for C";
    EXPECT_FALSE(Exists(Folder() + "\\D.url"));
    EXPECT_TRUE(winsim::ReadShellLink(Folder() + "\\E.lnk").has_value());
    ExpectNothingLeftOpen("after failed shortcuts");
}

TEST_F(ShortcutsTest, AGameDirBelowAMissingFolderGoesOnWithoutShortcuts)
{
    // Replaces the fixture's GameDir, so Folder() does not name this test's folder and the path is
    // spelled out below.
    Set(SetupConfig.GameDir, "Sanposoft\\Hoshi");
    SetShortcuts({{"HOSHI.EXE", "Hoshi", ""}});
    EXPECT_EQ(CreateStartMenuEntries(), 1);
    EXPECT_FALSE(Exists(std::string(kPrograms) + "\\Sanposoft"));
    EXPECT_EQ(winsim::CallCount("IPersistFile::Save"), 1) << "tried, and failed for the missing folder";
    EXPECT_EQ(winsim::Processes().size(), 1u) << "Explorer is still asked to open it";
}

struct StartMenuRollbackRow {
    const char* name;
    bool folderBefore;     // the game's Start-menu folder stood before the run
    bool filesBefore;      // with a shortcut of the same name and one of the user's
    bool othersFileLater;  // someone else put a file into it during the run
    bool folderAfter;
};

void PrintTo(const StartMenuRollbackRow& row, std::ostream* out) { *out << row.name; }

// The folder goes only if this run made it and it is empty once the run's own shortcuts are gone.
// The second row keeps it for Other.lnk; the last keeps an empty folder because it was there
// first.
const StartMenuRollbackRow kStartMenuRollbacks[] = {
    {"AFolderOfThisRun", false, false, false, false},
    {"AFolderOfThisRunThatIsNotEmpty", false, false, true, true},
    {"AFolderOfAnEarlierInstallation", true, true, false, true},
    {"AnEmptyFolderThatStoodBefore", true, false, false, true},
};

class StartMenuRollbackTest : public ShortcutsTest, public ::testing::WithParamInterface<StartMenuRollbackRow> {};

TEST_P(StartMenuRollbackTest, RemovesWhatThisRunMadeAndNothingElse)
{
    const StartMenuRollbackRow& c = GetParam();
    SetShortcuts({{"HOSHI.EXE", "Hoshi", ""}, {"http://example.jp/", "Site", ""}});
    if (c.folderBefore) CreateDirectoryA(Folder().c_str(), NULL);
    if (c.filesBefore) {
        winsim::WriteHostFile(winsim::HostPathOf(Folder() + "\\Site.url"), "[InternetShortcut]\r\nURL=old\r\n");
        winsim::WriteHostFile(winsim::HostPathOf(Folder() + "\\Manual.lnk"), "the user's own");
    }
    ASSERT_EQ(CreateStartMenuEntries(), 1);
    // Has to fall between the stage and the rollback, so that the file is in the folder but not
    // among the things the run made.
    if (c.othersFileLater) winsim::WriteHostFile(winsim::HostPathOf(Folder() + "\\Other.lnk"), "x");
    UndoInstallLog(kUndoRegistrations);
    EXPECT_FALSE(Exists(Folder() + "\\Hoshi.lnk")) << "the link this run made";
    EXPECT_EQ(Exists(Folder()), c.folderAfter);
    if (c.filesBefore) {
        // The new address, not "old": the rollback neither deletes a file that was already there
        // nor restores its earlier content.
        EXPECT_EQ(Url(Folder() + "\\Site.url"), "http://example.jp/") << "overwritten, it stays";
        EXPECT_TRUE(Exists(Folder() + "\\Manual.lnk"));
    } else {
        EXPECT_FALSE(Exists(Folder() + "\\Site.url"));
    }
    // Also guards a folder that was kept the first time from being removed by a repeated call.
    UndoInstallLog(kUndoRegistrations);  // a second rollback has nothing left to do
    EXPECT_EQ(Exists(Folder()), c.folderAfter);
}

INSTANTIATE_TEST_SUITE_P(Folders, StartMenuRollbackTest, ::testing::ValuesIn(kStartMenuRollbacks), RowName());

TEST_F(ShortcutsTest, TheWritersWorkWithOrWithoutCom)
{
    const std::string link = std::string(kPrograms) + "\\Game.lnk";
    const std::string url = std::string(kPrograms) + "\\Site.url";
    // Balances the fixture's CoInitialize, taking the count from 1 to 0, so the writers must
    // initialise COM themselves.
    CoUninitialize();
    EXPECT_EQ(CreateShellLink(link.c_str(), "Game", "C:\\GAME.EXE", NULL), S_OK) << "COM not initialised";
    EXPECT_EQ(CreateInternetShortcut(url.c_str(), "http://example.jp/"), S_OK) << "COM not initialised";
    EXPECT_EQ(winsim::ComInitCount(), 0) << "their own initialisation undone";
    // On this thread a single-threaded initialisation now fails with RPC_E_CHANGED_MODE. Such a
    // failure must not be paired with CoUninitialize, or the count checked below would drop from 1
    // to 0.
    ASSERT_EQ(CoInitializeEx(NULL, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CreateShellLink(link.c_str(), "Game", "C:\\GAME.EXE", "C:\\GAME.ICO"), S_OK) << "in another apartment";
    EXPECT_EQ(winsim::ComInitCount(), 1);
    // The first link at this path had no icon, so finding one proves that the second call replaced
    // the file.
    EXPECT_EQ(winsim::ReadShellLink(link)->iconPath, "C:\\GAME.ICO");
    // The writer does not create the missing folder, and the caller gets the save's own error as
    // an HRESULT.
    EXPECT_EQ(CreateShellLink("C:\\No Folder\\Game.lnk", "Game", "C:\\GAME.EXE", NULL),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // Checked after the failed save as well, so the error path has to release its objects too.
    EXPECT_EQ(winsim::LiveComObjects(), 0);
}

}  // namespace
