// setupcheck --dry-run: the program itself installs each type on a simulated machine, and the
// check lists what it showed and left, and reports a type whose installation does not complete.
#include <fstream>
#include <string>
#include <vector>

#include "disc_folder.h"
#include "setup_exe.h"
#include "transcripts.h"

namespace {

// The same title that SetupIniLines puts in SETUP.INI and LayOutGame builds into SETUP.EXE, so the
// two agree unless a test changes GameTitle.
const std::string kTitle = GAME_TITLE_UTF8;

TEST_F(DiscFolders, DryRunListsWhatTheInstallationLeaves)
{
    // The clean game has no ExecApp, so the line is added at the end. It accounts for the "started
    // notepad.exe" line expected below, where HOSHI.EXE has become its installed path.
    LayOutGame(SetupIniLines({"ExecApp=notepad.exe,HOSHI.EXE"}));
    CheckRun run = Check({"--dry-run", "disc1"});
    const std::string programs = "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Hoshi";
    // The log's header names the title twice, as GameTitle and as GameClass (which defaults to it).
    const std::string logBytes = std::to_string(834 + 2 * ShiftJis(kTitle).size());
    // The registry values below hold this GUID as bytes, with its first three fields in
    // little-endian order: 6A3E0001 becomes 01003E6A and 4000 becomes 0040, while the last eight
    // bytes keep their order.
    const std::string guid = "{6A3E0001-0000-4000-8000-00000000AD00}";
    // The whole output is compared, so wording and order count as well. The sizes are those of
    // LayOutGame's filler files, 100 + 50 + 30 + 20 + 10 = 210 bytes, with the uninstaller's log
    // counted apart; a change to a filler file has to be followed here.
    EXPECT_EQ(run.output,
              u8"dry run of type 0 \"標準インストール\" (InstallFiles0), on a simulated 32-bit Windows with Game Explorer, the first disc in CD-ROM drive Q:\n"
              "  installation folder C:\\Program Files\\Sanposoft\\Hoshi:\n"
              "    folder DATA\n"
              "    file DATA\\A.DAT 20\n"
              "    folder DATA\\SUB\n"
              "    file DATA\\SUB\\B.DAT 10\n"
              "    file HOSHI.EXE 100\n"
              "    file setup.dll 30\n"
              "    file UNINST.EXE 50\n"
              // The log names the folders the run made: below the local application data (which
              // holds Microsoft\Windows, as on Windows and under Wine) only those of the play task.
              "    file UNINST.LOG " + logBytes + "\n"
              "  registry:\n"
              "    HKEY_CURRENT_USER\\SOFTWARE\\Sanposoft\n"
              "    HKEY_CURRENT_USER\\SOFTWARE\\Sanposoft\\Hoshi\n"
              "        InstMode    REG_BINARY    00000000\n"
              "        InstPath    REG_SZ    C:\\Program Files\\Sanposoft\\Hoshi\n"
              "        DataPath    REG_SZ    C:\\Users\\User\\AppData\\Local\\\n"
              "        GUIDGameExplorerInstall    REG_BINARY    01003E6A00000040800000000000AD00\n"
              "    HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\n"
              "    HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hoshi\n"
              "        DisplayName    REG_SZ    " + kTitle + "\n"
              "        UninstallString    REG_SZ    \"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\"\n"
              "        DisplayIcon    REG_SZ    C:\\Program Files\\Sanposoft\\Hoshi\\HOSHI.EXE\n"
              "        Publisher    REG_SZ    Sanposoft\n"
              "        InstallLocation    REG_SZ    C:\\Program Files\\Sanposoft\\Hoshi\n"
              "        EstimatedSize    REG_DWORD    0x1\n"
              "        NoModify    REG_DWORD    0x1\n"
              "        NoRepair    REG_DWORD    0x1\n"
              "        QuietUninstallString    REG_SZ    \"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\" /a\n"
              "        GameExplorerInstances    REG_BINARY    01003E6A00000040800000000000AD00\n"
              "  start menu " + programs + ":\n"
              u8"    link ほしかげ.lnk: target \"C:\\Program Files\\Sanposoft\\Hoshi\\HOSHI.EXE\" icon \"C:\\Program Files\\Sanposoft\\Hoshi\\HOSHI.EXE\",0 description \"ほしかげ\"\n"
              "  game explorer: AddGame \"C:\\Program Files\\Sanposoft\\Hoshi\\setup.dll\" \"C:\\Program Files\\Sanposoft\\Hoshi\" for the current user: S_OK\n"
              "  game instance " + guid + "\n"
              "  play task C:\\Users\\User\\AppData\\Local\\Microsoft\\Windows\\GameExplorer\\" + guid +
              u8"\\PlayTasks\\0\\Play.lnk: target \"C:\\Program Files\\Sanposoft\\Hoshi\\HOSHI.EXE\" icon \"\",0 description \"プレイ\"\n"
              "  update: UPDATE.INI written to C:\\WINDOWS\\TEMP\\UPDATE.INI\n"
              "  started C:\\WINDOWS\\explorer.exe \"" + programs + "\"\n"
              "  started notepad.exe \"C:\\Program Files\\Sanposoft\\Hoshi\\HOSHI.EXE\"\n"
              "  size: 210 bytes below the installation folder (and the uninstaller's log, " + logBytes + " bytes); InstallSize0 210 bytes: enough\n"
              "  completed, exit code 1\n"
              "setupcheck: 0 errors, 0 warnings\n");
    // This is the status of setupcheck itself; the "exit code 1" in the listing belongs to the
    // simulated setup, which completed.
    EXPECT_EQ(run.status, 0);
}

// A two-disc type whose run breaks off, each row one way.
struct Breaking {
    // Also the last part of the test's name, so it must be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    // Pairs of a path below the test's folder and the bytes to write there.
    std::vector<std::pair<std::string, std::string>> files;  // beyond the clean game's
    Lines arguments;
    Lines problems;  // every line, the dry run's last
};

// GoogleTest finds this through the namespace of Breaking, so it has to stay beside the struct;
// failures then show the row's name instead of its raw bytes.
void PrintTo(const Breaking& row, std::ostream* out) { *out << row.name; }

// DiscFolders is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DryRunBreaksOff : public DiscFolders, public ::testing::WithParamInterface<Breaking> {};

TEST_P(DryRunBreaksOff, IsAnErrorOfTheType)
{
    LayOutGame(SetupIniLines({"InstallFiles0=1:HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:MOVIE.DAT", "DiskCheckFile1=DISC1.ID",
                              "DiskCheckFile2=DISC2.ID", "InstallSize0=2000"}));
    // Disc 1 can be recognised in every row, which leaves disc 2 as the cause of the break.
    Write("disc1/DISC1.ID", "1");
    for (const auto& [path, bytes] : GetParam().files) Write(path, bytes);
    CheckRun run = Check(GetParam().arguments);
    EXPECT_EQ(run.problems, GetParam().problems) << run.output;
    // The "exit code 0" inside the expected messages is the simulated setup's; an error makes the
    // check itself end with 1.
    EXPECT_EQ(run.status, 1);
}

// No row writes MOVIE.DAT. In the first, no second disc is given, so the setup goes on asking for
// it; in the second, disc2 has its check file but lacks the movie, so the copy fails. The rows are
// built from kTitle when the program starts, so kTitle must stay defined above them in this file.
const Breaking kBreaking[] = {
    {"SecondDiscNotGiven", {}, {"--dry-run", "disc1"},
     {u8"SETUP.INI:14: error: DiskCheckFile2: \"DISC2.ID\" is on none of the disc folders given (disc1): the setup asks for disc 2 until it finds it, and the player sees \"「" + kTitle + u8"」ディスク 2 を入れて下さい\"",
      u8"SETUP.INI:10: error: InstallFiles0: the installation of type 0 does not complete in the dry run: it is broken off (exit code 0), and the player sees \"「" + kTitle + u8"」ディスク 2 を入れて下さい\", then \"インストールが中断されました\""}},
    {"ItemMissingOnSecondDisc", {{"disc2/DISC2.ID", "2"}}, {"--dry-run", "disc1", "disc2"},
     {u8"SETUP.INI:10: error: InstallFiles0: \"MOVIE.DAT\" is not on disc 2 (disc2/MOVIE.DAT); the installation of type 0 (\"標準インストール\") fails there, and the player sees \"SETUP.INI : InstallFiles0 : \"MOVIE.DAT\" のコピーに失敗しました\"",
      u8"SETUP.INI:10: error: InstallFiles0: the installation of type 0 does not complete in the dry run: it is broken off (exit code 0), and the player sees \"SETUP.INI : InstallFiles0 : \"MOVIE.DAT\" のコピーに失敗しました\", then \"インストールが中断されました\""}},
};

// With the prefix left empty the tests are called
// DryRunBreaksOff.IsAnErrorOfTheType/SecondDiscNotGiven and so on.
INSTANTIATE_TEST_SUITE_P(, DryRunBreaksOff, ::testing::ValuesIn(kBreaking),
                         [](const ::testing::TestParamInfo<Breaking>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(DiscFolders, DryRunOfADiscOfAnotherTitleSaysWhichSetupRefusedIt)
{
    LayOutGame(SetupIniLines({u8"GameTitle=ほしかげさんぽみち！２"}));
    CheckRun run = Check({"--dry-run", "disc1"});
    const std::string title = GAME_TITLE_UTF8;
    const std::string prompt = u8"DVD-ROMドライブに「" + title + u8"」ゲームディスクを入れて下さい";
    // Two problems are expected for one cause: first the comparison of the titles, then the dry
    // run, whose setup refuses the disc.
    EXPECT_EQ(run.problems,
              (std::vector<std::string>{
                  u8"SETUP.INI:3: error: GameTitle: \"ほしかげさんぽみち！２\" is not the title built into disc1/SETUP.EXE (\"" + title +
                      "\"): that setup.exe passes this disc by and asks for its own, and the player sees \"" + prompt + "\"",
                  "SETUP.INI:3: error: GameTitle: the dry run's setup program (disc1/SETUP.EXE, title \"" + title +
                      "\") does not take this disc"}))
        << run.output;
    // The box line is indented, so RunSetupCheck does not put it among the problems and it has to
    // be looked for in the whole output.
    EXPECT_NE(run.output.find("  box \"SETUP\": \"" + prompt + "\" [OK,CANCEL] -> CANCEL: the setup does not take the disc\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.status, 1);
}

}  // namespace

namespace {

// The disc of cases/install-japanese-names.case, laid out as its folder in git holds it: names in
// UTF-8, SETUP.INI written in Shift-JIS (the harness does the same), a SETUP.EXE of the title the
// Wine cases' setup.exe has.
class JapaneseNames : public DiscFolders {
protected:
    void LayOut()
    {
        // The tests work on a copy, so rewriting SETUP.INI and renaming files leaves the case's
        // own folder as it is.
        fs::copy(fs::path(E2E_CASES_DIR) / "discs" / "japanese-names", root_ / "disc1", fs::copy_options::recursive);
        std::string ini;
        // All lines are read before Write truncates the same file. The source must end its lines
        // in LF alone, since getline would keep a CR and the line would then get a second one.
        for (const std::string& line : ReadLinesOf(root_ / "disc1" / "SETUP.INI")) ini += ShiftJis(line) + "\r\n";
        Write("disc1/SETUP.INI", ini);
        fs::remove(root_ / "disc1" / "bitmaps.txt");
        // Only the contents of SETUP.INI go through ShiftJis; file names stay in UTF-8.
        Write(u8"disc1/表紙.BMP", SmallBitmap());
        // The title must be the one in this disc's SETUP.INI, or a title error would join the
        // single warning the next test expects.
        Write("disc1/SETUP.EXE", SetupExeImage(SAMPLE_TITLE_UTF8));
    }
    // A file that cannot be opened gives an empty list, not an error.
    static Lines ReadLinesOf(const fs::path& file)
    {
        std::ifstream in(file);
        Lines lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// The one problem expected of this disc. It is a warning, so the exit status stays 0.
const std::string kNoGameDefinition =
    u8"SETUP.INI:10: warning: InstallFiles0: type 0 (\"標準インストール\") installs no \"setup.dll\", the game definition "
    u8"Game Explorer reads: on a Windows with Game Explorer the registration is skipped, and the player sees "
    u8"\"ゲームエクスプローラへの登録に失敗したので処理をスキップします\"";

// The check passes the disc that installs under Wine, and its dry run leaves what Wine's
// installation leaves, name for name.
TEST_F(JapaneseNames, PassTheCheckAsTheyInstallUnderWine)
{
    LayOut();
    CheckRun run = Check({"--dry-run", "disc1"});
    EXPECT_EQ(run.problems, Lines{kNoGameDefinition}) << run.output;
    EXPECT_EQ(run.status, 0);
    // Both sides are brought into the same Installation form, the dry run from its printed report
    // of type 0 and Wine from the transcript recorded for the case, and then compared.
    Installation dry = FromDryRun(run.output, 0);
    Installation wine = FromWine(ExpectedTranscript("install-japanese-names"), u8"C:\\Program Files\\ソフト表\\表示ソフト",
                                 {{"japanese-names", root_ / "disc1"}});
    ExpectTheSame(dry, wine, {u8"HKEY_CURRENT_USER\\SOFTWARE\\ソフト表\\表示ソフト"});
}

// The same names saved as Shift-JIS bytes, which neither Wine nor a disc image takes for them:
// the setup stops with "ファイルが見つかりません", and so does the check.
TEST_F(JapaneseNames, InShiftJisBytesFailTheCheckAsTheSetupStops)
{
    LayOut();
    // SETUP.INI is left alone; only three names on the disc change. In Shift-JIS both ソ (83 5C)
    // and 表 (95 5C) end in the byte of a backslash, which is an ordinary character in a Linux file
    // name, so the rename works.
    for (const char* name : {u8"ソフト.EXE", u8"表紙", u8"ソ"}) fs::rename(root_ / "disc1" / name, root_ / "disc1" / ShiftJis(name));
    CheckRun run = Check({"disc1"});
    // Stops the test here when there are no problems, because the next check reads problems[0].
    ASSERT_FALSE(run.problems.empty()) << run.output;
    // Just the first problem is compared, so others may follow it.
    EXPECT_EQ(run.problems[0],
              u8"SETUP.INI:10: error: InstallFiles0: \"ソフト.EXE\" is not on the first disc (disc1/ソフト.EXE) (the folder "
              u8"holds it under its Shift-JIS bytes, but a folder's names are UTF-8, as Wine and a disc image made from the "
              u8"folder read them: name it in UTF-8); setup.exe stops before the wizard, and the player sees \"SETUP.INI : "
              u8"InstallFiles0 : \"ソフト.EXE\" ファイルが見つかりません\"");
    EXPECT_EQ(run.status, 1);
}

}  // namespace
