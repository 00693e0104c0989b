// setupcheck on broken discs: each row lays out the clean game with one fault (one row with
// several) and gives every line the check must print for it, nothing more.
#include <string>
#include <vector>

#include "disc_folder.h"
#include "setup_exe.h"

namespace {

using Lines = std::vector<std::string>;

// One change to the files of a laid-out game. A row's files are applied in list order after the
// clean game is in place, so a path the clean game already holds is replaced, as
// BitmapTheDialogCannotShow does with disc1/SETUP.BMP.
struct File {
    // The path starts at the test's root folder and names the disc folder too, as in
    // "disc2/MOVIE.DAT". The bytes go in as given, with no conversion; since "-" is the mark for
    // removal, a file whose whole content is a single hyphen cannot be laid out through this
    // table.
    std::string path, bytes;  // bytes "-": the file is removed
};

// An aggregate filled by position, so the order of the members is part of each row's syntax. The
// members from arguments on have defaults and may be left out, but only from the end: a row that
// needs tail must spell out arguments and lineEnd first, and one that needs head must also give an
// empty tail, as ByteOrderMark does. A new member belongs at the end, with a default.
struct BrokenDisc {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores; GoogleTest refuses other names when it registers the
    // tests.
    const char* name;
    Lines ini;                 // changes to the clean SETUP.INI (SetupIniLines)
    // A second disc exists only through these entries: the clean game has no disc2, so a row that
    // passes "disc2" as an argument must put at least one file there, or the check cannot run at
    // all.
    std::vector<File> files;   // files added to (or removed from) the clean discs
    // Compared as a whole list, so the order counts as well as the wording. In the rows below,
    // problems without a line number come before the numbered ones, and those follow in rising
    // order of line. An empty list is a case of its own: rows such as PathOfTheLongestLength guard
    // against a false alarm.
    Lines problems;            // what setupcheck prints, line by line
    // Also 0 where nothing is reported. It is written by hand and not worked out from problems, so
    // a row whose message changes from warning to error needs both changed. Status 2 is kept for a
    // check that cannot run, which CheckCannotRun covers.
    int status;                // 1 with an error, 0 with warnings only
    // The command line for setupcheck. The first folder is taken for the first disc, the one whose
    // SETUP.INI is read, and further discs follow it. Messages repeat these names as given
    // ("disc1/MANUAL.PDF"), so renaming a folder here changes the expected text too.
    Lines arguments = {"disc1"};
    std::string lineEnd = "\r\n";
    std::string tail = "";  // bytes added to the end of SETUP.INI as they are
    std::string head = "";  // bytes put at its start as they are
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a failed
// test. Without it the struct would be printed as a dump of its raw bytes, so it has to stay in
// the same namespace as BrokenDisc.
void PrintTo(const BrokenDisc& disc, std::ostream* out) { *out << disc.name; }

// Takes WithParamInterface and not TestWithParam because DiscFolders already brings in
// ::testing::Test; TestWithParam would add a second Test base and make its members ambiguous.
class BrokenDiscs : public DiscFolders, public ::testing::WithParamInterface<BrokenDisc> {};

// The baseline for the table below: a row states only what its own fault adds, which holds as long
// as the clean game draws nothing. If this test fails along with many rows, start here.
TEST_F(DiscFolders, TheCleanGameChecksWithoutAnyLine)
{
    // No changes and no line end given: the defaults have to produce a file that draws neither a
    // key warning nor the one about line ends.
    LayOutGame(SetupIniLines());
    CheckRun run = Check({"disc1"});
    // The whole output is attached to the failure text, since the list alone would not show what
    // else the program printed.
    EXPECT_EQ(run.problems, Lines{}) << run.output;
    // Full equality, not a search: with nothing to report, the summary must be the only output.
    // The table rows do not look at the summary, so its wording and its zero counts are pinned
    // here.
    EXPECT_EQ(run.output, "setupcheck: 0 errors, 0 warnings\n");
    EXPECT_EQ(run.status, 0);
}

// Builds the disc in a fixed order: clean game, changed SETUP.INI, raw bytes around it, then the
// row's files. The check runs only once all of that is on disk.
TEST_P(BrokenDiscs, EveryProblemOnItsLine)
{
    const BrokenDisc& disc = GetParam();
    // Must come first, because the later steps read back, overwrite or delete what it writes.
    LayOutGame(SetupIniLines(disc.ini), disc.lineEnd);
    // Reads the finished SETUP.INI back and writes it again with the extra bytes around it, so
    // that they escape whatever was done to the ini lines. Rows without head or tail keep the file
    // exactly as LayOutGame wrote it.
    if (!disc.head.empty() || !disc.tail.empty())
        Write("disc1/SETUP.INI", disc.head + ReadFile("disc1/SETUP.INI") + disc.tail);
    // Comes after SETUP.INI is complete, so a row could even replace or remove that file; the
    // earlier steps would not put it back.
    for (const File& file : disc.files) {
        // remove_all takes a file or a whole folder and does not fail when the path is absent. A
        // mistyped path with "-" therefore removes nothing, and shows only when the expected
        // problem does not appear.
        if (file.bytes == "-") fs::remove_all(root_ / file.path);
        else Write(file.path, file.bytes);
    }
    // The arguments name folders relative to the test's root, as the paths in File do, which is
    // why the expected messages can say "disc1" without a temporary path.
    CheckRun run = Check(disc.arguments);
    // An expectation and not an assertion, so the status is still compared after the lines differ,
    // and one run shows both.
    EXPECT_EQ(run.problems, disc.problems) << run.output;
    EXPECT_EQ(run.status, disc.status) << run.output;
}

// Builds a list one item over the program's limit of 40: three named files and 38 numbered ones,
// F0.DAT to F37.DAT, so F37.DAT is the item left out. The value comes to 324 bytes (30 + 10 * 7 +
// 28 * 8), and the row still expects no warning about length, unlike the 300 bytes of GameClass.
std::string FortyOneItems()
{
    // These three lead the list so that the count is the only fault. Without them the type would
    // install no game, no uninstaller or no game definition, and each of those has a message of
    // its own.
    std::string items = "HOSHI.EXE,UNINST.EXE,setup.dll";
    // The comma goes in front of the item, so the list has no trailing comma and no empty item,
    // which would end the list early.
    for (int n = 0; n < 38; ++n) items += ",F" + std::to_string(n) + ".DAT";
    return items;
}

// Gives the 38 numbered files that FortyOneItems lists. The other three items are already on the
// clean disc. The two loops must keep the same bound and the same names; an item with no file
// behind it would add a "not on the first disc" error to the row.
std::vector<File> FortyOneFiles()
{
    std::vector<File> files;
    // One byte of content is enough: the row tests how many items there are, not how much is
    // copied, and sets no InstallSize0 to compare with a total.
    for (int n = 0; n < 38; ++n) files.push_back({"disc1/F" + std::to_string(n) + ".DAT", "f"});
    return files;
}

// The quotation marks belong to the text, since the check prints what the player sees in quotes. A
// u8 literal can start a std::string only while its type is plain char, so these constants and the
// rows need C++17 or earlier, or char8_t switched off.
const std::string kNoGameExplorer = u8"\"ゲームエクスプローラへの登録に失敗したので処理をスキップします\"";
// Shared by the expected disc prompt and by the setup.exe images some rows build, so both follow
// the same macro. It must stand before kBrokenDiscs: objects in one file are initialised in the
// order they are defined, and the table copies these strings as it is built.
const std::string kTitle = GAME_TITLE_UTF8;
// The words of a fault that stops the setup after the first one, a missing CompanyName.
const std::string kAfterCompanyName =
    "once the faults before it are mended (setup.exe stops first at CompanyName), setup.exe stops here before the "
    "wizard, and the player sees ";

const BrokenDisc kBrokenDiscs[] = {
    {"MissingKey", {"GameExe"}, {},
     {u8"SETUP.INI: error: GameExe: missing; setup.exe stops before the wizard, and the player sees \"SETUP.INI : GameExe キーが存在しません\""},
     1},
    {"EmptyKey", {"UninstExe="}, {},
     {u8"SETUP.INI:6: error: UninstExe: empty, which the program takes for missing; setup.exe stops before the wizard, and the player sees \"SETUP.INI : UninstExe キーが存在しません\""},
     1},
    {"SetupBmpWithoutBitmap", {"SetupBmp= ,SETUP.BMP"}, {},
     {u8"SETUP.INI:7: error: SetupBmp: names no bitmap: its first item is empty; setup.exe stops before the wizard, and the player sees \"SETUP.INI : SetupBmps エラー\""},
     1},
    {"FourTypes",
     {"InstallSelects=4", "InstallTitle1=a", "InstallFiles1=HOSHI.EXE,UNINST.EXE,setup.dll", "InstallTitle2=b",
      "InstallFiles2=HOSHI.EXE,UNINST.EXE,setup.dll", "+InstallTitle3=c"},
     {},
     {u8"SETUP.INI:8: error: InstallSelects: 4 installation types; the dialog has room for 3; setup.exe stops before the wizard, and the player sees \"SETUP.INI : InstallSelect オーバー\"",
      "SETUP.INI:17: warning: InstallTitle3: not read: the setup has types 0 to 2, so there is no type 3"},
     1},
    {"FilesWithoutItem", {"InstallFiles0=,HOSHI.EXE"}, {},
     {u8"SETUP.INI:10: error: InstallFiles0: lists no item: its first item is empty; setup.exe stops before the wizard, and the player sees \"SETUP.INI : InstallFiles0 エラー\""},
     1},
    {"ShortcutsAboveTen",
     {"Shortcuts=11", "+Shortcut1=UNINST.EXE,1", "+Shortcut2=UNINST.EXE,2", "+Shortcut3=UNINST.EXE,3",
      "+Shortcut4=UNINST.EXE,4", "+Shortcut5=UNINST.EXE,5", "+Shortcut6=UNINST.EXE,6", "+Shortcut7=UNINST.EXE,7",
      "+Shortcut8=UNINST.EXE,8", "+Shortcut9=UNINST.EXE,9", "+Shortcut10=UNINST.EXE,10"},
     {},
     {u8"SETUP.INI:11: error: Shortcuts: 11 shortcuts; the program takes at most 10; setup.exe stops before the wizard, and the player sees \"SETUP.INI : Shortcuts オーバー\"",
      "SETUP.INI:22: warning: Shortcut10: not read: the setup makes at most 10 shortcuts, so there is no shortcut 10"},
     1},
    {"ShortcutWithoutName", {"Shortcut0=HOSHI.EXE"}, {},
     {u8"SETUP.INI:12: error: Shortcut0: needs a target and a name (target,name[,icon]); setup.exe stops before the wizard, and the player sees \"SETUP.INI : Shortcut0 エラー\""},
     1},
    {"ExecAppWithoutArgument", {"ExecApp=README.EXE"}, {},
     {u8"SETUP.INI:13: error: ExecApp: needs a program and its argument (program,file in the game folder); setup.exe stops before the wizard, and the player sees \"SETUP.INI : ExecApp エラー\""},
     1},
    {"ItemMissing", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,MANUAL.PDF"}, {},
     {u8"SETUP.INI:10: error: InstallFiles0: \"MANUAL.PDF\" is not on the first disc (disc1/MANUAL.PDF); setup.exe stops before the wizard, and the player sees \"SETUP.INI : InstallFiles0 : \"MANUAL.PDF\" ファイルが見つかりません\""},
     1},
    // Names as a disc made from the folder holds them: UTF-8, which the program gets in code page
    // 932 (ソ and 表 end in the byte 0x5C, a backslash).
    {"JapaneseNamesInUtf8", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,ムービー,表紙.DAT", "SetupBmp=ソフト.BMP"},
     {{"disc1/ムービー/ソ/表.DAT", "m"}, {"disc1/表紙.DAT", "c"}, {"disc1/ソフト.BMP", SmallBitmap()}}, {}, 0},
    {"ItemUnderItsShiftJisBytes", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,ムービー"},
     {{"disc1/" + ShiftJis(u8"ムービー") + "/OP.DAT", "m"}},
     {u8"SETUP.INI:10: error: InstallFiles0: \"ムービー\" is not on the first disc (disc1/ムービー) (the folder holds it under its Shift-JIS bytes, but a folder's names are UTF-8, as Wine and a disc image made from the folder read them: name it in UTF-8); setup.exe stops before the wizard, and the player sees \"SETUP.INI : InstallFiles0 : \"ムービー\" ファイルが見つかりません\""},
     1},
    {"NamesBelowAFolderItemWithoutACodePageForm", {},
     {{"disc1/DATA/" + ShiftJis(u8"紙") + ".DAT", "s"}, {"disc1/DATA/SUB/\u2603.DAT", "u"}},
     {"SETUP.INI:10: error: InstallFiles0: \"DATA\" holds disc1/DATA/SUB/\u2603.DAT, whose name has a character that code page 932, the setup's, lacks: the setup gets the name with '?' in it, which no file has, and cannot name that file",
      "SETUP.INI:10: error: InstallFiles0: \"DATA\" holds disc1/DATA/\\x8E\\x86.DAT, whose name is no UTF-8 (Shift-JIS bytes?), while a folder's names are UTF-8, as Wine and a disc image made from the folder read them: the setup gets the name with '?' in it, which no file has, and cannot name that file"},
     1},
    {"ItemMissingOnSecondDisc",
     {"InstallFiles0=1:HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:MOVIE.DAT", "DiskCheckFile1=DISC1.ID", "DiskCheckFile2=DISC2.ID",
      "InstallSize0=1000"},
     {{"disc1/DISC1.ID", "1"}, {"disc2/DISC2.ID", "2"}},
     {u8"SETUP.INI:10: error: InstallFiles0: \"MOVIE.DAT\" is not on disc 2 (disc2/MOVIE.DAT); the installation of type 0 (\"標準インストール\") fails there, and the player sees \"SETUP.INI : InstallFiles0 : \"MOVIE.DAT\" のコピーに失敗しました\""},
     1, {"disc1", "disc2"}},
    // The copy stops at the first: the player meets the second one's box once that is mended.
    {"TwoItemsMissingOnSecondDisc",
     {"InstallFiles0=1:HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:MOVIE.DAT,STAFF.DAT", "DiskCheckFile1=DISC1.ID",
      "DiskCheckFile2=DISC2.ID", "InstallSize0=1000"},
     {{"disc1/DISC1.ID", "1"}, {"disc2/DISC2.ID", "2"}},
     {u8"SETUP.INI:10: error: InstallFiles0: \"MOVIE.DAT\" is not on disc 2 (disc2/MOVIE.DAT); the installation of type 0 (\"標準インストール\") fails there, and the player sees \"SETUP.INI : InstallFiles0 : \"MOVIE.DAT\" のコピーに失敗しました\"",
      u8"SETUP.INI:10: error: InstallFiles0: \"STAFF.DAT\" is not on disc 2 (disc2/STAFF.DAT); once \"MOVIE.DAT\" is mended, the installation of type 0 (\"標準インストール\") fails here, and the player sees \"SETUP.INI : InstallFiles0 : \"STAFF.DAT\" のコピーに失敗しました\""},
     1, {"disc1", "disc2"}},
    {"DiscPrefixWithoutCheckFile", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:MOVIE.DAT", "InstallSize0=1000"},
     {{"disc1/MOVIE.DAT", "m"}},
     {"SETUP.INI:10: error: InstallFiles0: item \"MOVIE.DAT\" is on disc 2, but DiskCheckFile2 is not set: the setup never asks for disc 2 and copies the item from whichever disc is in the drive"},
     1},
    {"CheckFileOnNoDisc",
     {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:MOVIE.DAT", "DiskCheckFile2=DISC2.ID", "InstallSize0=1000"}, {},
     {u8"SETUP.INI:13: error: DiskCheckFile2: \"DISC2.ID\" is on none of the disc folders given (disc1): the setup asks for disc 2 until it finds it, and the player sees \"「" + kTitle + u8"」ディスク 2 を入れて下さい\""},
     1},
    {"CheckFileOnTwoDiscs",
     {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:MOVIE.DAT", "DiskCheckFile2=DISC2.ID", "InstallSize0=1000"},
     {{"disc1/DISC2.ID", "2"}, {"disc2/DISC2.ID", "2"}, {"disc2/MOVIE.DAT", "m"}},
     {"SETUP.INI:13: error: DiskCheckFile2: \"DISC2.ID\" is on disc1 and disc2: with any of them in the drive the setup takes it for disc 2"},
     1, {"disc1", "disc2"}},
    {"TypeWithoutGame", {"InstallFiles0=UNINST.EXE,setup.dll,DATA", "Shortcut0=UNINST.EXE,ほしかげ"}, {},
     {u8"SETUP.INI:10: error: InstallFiles0: type 0 (\"標準インストール\") installs no \"HOSHI.EXE\" (GameExe): its shortcut, its Game Explorer play task and every later start of the setup lead to a game that is not there"},
     1},
    {"TypeWithoutUninstaller", {"InstallFiles0=HOSHI.EXE,setup.dll,DATA"}, {},
     {u8"SETUP.INI:10: error: InstallFiles0: type 0 (\"標準インストール\") installs no \"UNINST.EXE\" (UninstExe): the uninstall entry in Windows' list of programs names a program that is not there"},
     1},
    {"BitmapMissing", {"SetupBmp=SETUP.BMP,NIGHT.BMP"}, {},
     {"SETUP.INI:7: error: SetupBmp: \"NIGHT.BMP\" is not on the first disc (disc1/NIGHT.BMP): when the dialog picks it (one of 2 at random), the setup stops, and the player sees \"Can't load \"Q:\\NIGHT.BMP\"\""},
     1},
    {"BitmapTheDialogCannotShow", {}, {{"disc1/SETUP.BMP", "BM not really a bitmap"}},
     {"SETUP.INI:7: error: SetupBmp: \"SETUP.BMP\" on the first disc (disc1/SETUP.BMP) is no picture the dialog can show, which takes an uncompressed Windows bitmap: the setup stops, and the player sees \"Can't load \"Q:\\SETUP.BMP\"\""},
     1},
    {"ShortcutTargetNotInstalled", {"Shortcut0=GAME\\START.EXE,ほしかげ"}, {},
     {u8"SETUP.INI:12: error: Shortcut0: the target \"GAME\\START.EXE\" is not installed by type 0: there the Start-menu shortcut \"ほしかげ\" leads nowhere"},
     1},
    {"ShortcutToHttps", {"Shortcuts=2", "+Shortcut1=https://www.sanposoft.example/,公式サイト"}, {},
     {u8"SETUP.INI:13: error: Shortcut1: the target \"https://www.sanposoft.example/\" is not installed by type 0: there the Start-menu shortcut \"公式サイト\" leads nowhere (a web shortcut is made only for a target beginning with \"http://\", in lower case; this one is taken for a file below the installation folder)"},
     1},
    {"ExecAppFileNotInstalled", {"ExecApp=notepad.exe,MANUAL.TXT"}, {},
     {"SETUP.INI:13: error: ExecApp: \"MANUAL.TXT\", the file the follow-up program \"notepad.exe\" is given, is not installed by type 0"},
     1},
    // Not a fault: the copy of a file item makes its folder, which the follow-up program can be given.
    {"ExecAppGivenTheFolderOfAFileItem", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,MOVIE\\OP.DAT", "ExecApp=explorer.exe,MOVIE"},
     {{"disc1/MOVIE/OP.DAT", "m"}}, {}, 0},
    {"ListEndsAtAnEmptyItem", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,,README.TXT"}, {},
     {"SETUP.INI:10: error: InstallFiles0: an empty item ends the list after item 4: the program never reads \"README.TXT\""},
     1},
    {"ListEndsAtABarePrefix", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:,README.TXT"}, {},
     // The bare prefix still counts: the type is taken for one on two discs, and not measured.
     {"SETUP.INI:10: error: InstallFiles0: item 5 is a disc prefix alone (\"2:\"): the list ends there, and the program never copies \"README.TXT\"",
      u8"SETUP.INI:10: warning: InstallSize0: missing, and a type on more than one disc is not measured: its radio button reads 0 bytes and no free space is asked for, while type 0 (\"標準インストール\") copies 210 bytes; give InstallSize0=210"},
     1},
    {"TitleLongerThanTheProgramHolds", {u8"GameTitle=ほしかげさんぽみち！　特別版　ディレクターズカット"}, {},
     {"SETUP.INI:3: error: GameTitle: 50 bytes in Shift-JIS, and the title built into setup.exe holds at most 31: no setup.exe takes this disc"},
     1},
    {"FolderNameNoFolderMayHave", {"GameDir=Hoshi:Sanpo"}, {},
     {"SETUP.INI:4: error: GameDir: \"Hoshi:Sanpo\" holds \":\", which no folder name may hold: no installation can make the folder"},
     1},
    {"NamesLeadingOut", {"GameDir=..\\Hoshi", "InstallFiles0=HOSHI.EXE,UNINST.EXE,setup.dll,DATA,..\\SAVE.DAT",
                          "Shortcut0=HOSHI.EXE,..\\..\\Startup\\ほしかげ"},
     {},
     {u8"SETUP.INI:4: error: GameDir: \"..\\Hoshi\" leads out of the folder the player chooses (\"..\", a drive or a share): the destination page refuses every folder, and the player sees \"指定されたパスが無効です。\"",
      u8"SETUP.INI:10: error: InstallFiles0: item \"..\\SAVE.DAT\" leads out of the disc and out of the installation folder (\"..\", a drive or a share): the installation refuses to copy it, and the player sees \"SETUP.INI : InstallFiles0 : \"..\\SAVE.DAT\" のコピーに失敗しました\"",
      u8"SETUP.INI:12: error: Shortcut0: the name \"..\\..\\Startup\\ほしかげ\" leads out of the Start-menu folder (\"..\", a drive or a share): the shortcut is not made"},
     1},
    {"NoTypeToInstall", {"InstallSelects=0", "InstallTitle0", "InstallFiles0"}, {},
     {u8"SETUP.INI:8: error: InstallSelects: 0 offers no installation type to install; setup.exe stops before the wizard, and the player sees \"SETUP.INI : InstallSelects エラー\""},
     1},
    {"DefaultSelectOutOfRange", {"DefaultSelect=2"}, {},
     {"SETUP.INI:13: warning: DefaultSelect: 2 names no type (there are types 0 to 0): the type page starts on type 0"},
     0},
    {"InstallSizeBelowWhatIsCopied", {"InstallSize0=100"}, {},
     {u8"SETUP.INI:13: warning: InstallSize0: 100 bytes, but type 0 (\"標準インストール\") copies 210 bytes: the free-space check lets an installation begin that the drive cannot hold"},
     0},
    {"TwoDiscTypeWithoutSize",
     {"InstallFiles0=1:HOSHI.EXE,UNINST.EXE,setup.dll,DATA,2:MOVIE.DAT", "DiskCheckFile1=DISC1.ID", "DiskCheckFile2=DISC2.ID"},
     {{"disc1/DISC1.ID", "1"}, {"disc2/DISC2.ID", "2"}, {"disc2/MOVIE.DAT", std::string(1000, 'm')}},
     {u8"SETUP.INI:10: warning: InstallSize0: missing, and a type on more than one disc is not measured: its radio button reads 0 bytes and no free space is asked for, while type 0 (\"標準インストール\") copies 1210 bytes (1.18 KB); give InstallSize0=1210"},
     0, {"disc1", "disc2"}},
    {"PathTooLongBelowTheDefaultFolder", {}, {{"disc1/DATA/" + std::string(120, 'L') + "/" + std::string(100, 'M') + ".DAT", "x"}},
     {"SETUP.INI:10: warning: InstallFiles0: \"DATA\" installs \"C:\\Program Files (x86)\\Sanposoft\\Hoshi\\DATA\\" +
      std::string(120, 'L') + "\\" + std::string(100, 'M') +
      u8".DAT\", 269 bytes long, past the 258 a path may hold there: in the default folder the copy fails, and the player sees \"SETUP.INI : InstallFiles0 : \"DATA\" のコピーに失敗しました\""},
     0},
    {"IconNotInstalled", {"Shortcut0=HOSHI.EXE,ほしかげ,HOSHI.ICO"}, {},
     {u8"SETUP.INI:12: warning: Shortcut0: the icon file \"HOSHI.ICO\" is not installed by type 0: there the shortcut shows no icon of its own"},
     0},
    {"ShortcutNameNoFileMayHave", {"Shortcut0=HOSHI.EXE,ほしかげ?,HOSHI.EXE"}, {},
     {u8"SETUP.INI:12: warning: Shortcut0: the name \"ほしかげ?\" holds \"?\", which no file name may hold: the shortcut is not made"},
     0},
    {"NoGameDefinition", {"InstallFiles0=HOSHI.EXE,UNINST.EXE,DATA"}, {},
     {u8"SETUP.INI:10: warning: InstallFiles0: type 0 (\"標準インストール\") installs no \"setup.dll\", the game definition Game Explorer reads: on a Windows with Game Explorer the registration is skipped, and the player sees " + kNoGameExplorer},
     0},
    {"DirectXWithoutItsFolder", {"InstallDirectX=1"}, {},
     {"SETUP.INI:13: warning: InstallDirectX: the welcome page offers DirectX, but the first disc has no folder \"directx\" beside SETUP.EXE, where the setup looks for DirectX's redistributable: a player who ticks the box gets a \"DirectX Setup Failed\" box"},
     0},
    {"MisspeltKey", {"+InstalSize0=1000"}, {},
     {"SETUP.INI:13: warning: InstalSize0: not a key of SETUP.INI: the program does not read it (InstallSize0?)"}, 0},
    {"KeyBeyondTheTypes", {"+InstallTitle1=最小インストール"}, {},
     {"SETUP.INI:13: warning: InstallTitle1: not read: InstallSelects is 1, so there is no type 1"}, 0},
    {"KeyGivenTwice", {"+GameDir=Hoshikage"}, {},
     {"SETUP.INI:13: warning: GameDir: given again: the program reads line 4 only"}, 0},
    {"OtherSectionsAndLines", {"+no equals sign here", "+[AUTORUN]", "+open=SETUP.EXE", "+[setup]", "+GameClass=X"}, {},
     {"SETUP.INI:13: warning: not a KEY=VALUE line: the program passes it by",
      "SETUP.INI:14: warning: section [AUTORUN]: the program reads only [SETUP]",
      "SETUP.INI:16: warning: a second section [SETUP]: the program reads the first one only, so no key below this line is read"},
     0},
    {"ValueLongerThanTheProgramReads", {"GameClass=" + std::string(300, 'C')}, {},
     {"SETUP.INI:13: warning: GameClass: its value is 300 bytes long; the program reads 259 of them and loses the rest"},
     0},
    {"NumberThatIsNoPlainNumber", {"InstallSize0=1.5MB"}, {},
     {"SETUP.INI:13: warning: InstallSize0: \"1.5MB\" is no plain number: the program reads it as 1, from the digits up to the first other character",
      u8"SETUP.INI:13: warning: InstallSize0: 1 byte, but type 0 (\"標準インストール\") copies 210 bytes: the free-space check lets an installation begin that the drive cannot hold"},
     0},
    {"DriveLetterTakenForADiscPrefix", {"ExecApp=C:\\WINDOWS\\NOTEPAD.EXE,HOSHI.EXE"}, {},
     {"SETUP.INI:13: warning: ExecApp: item 1 begins with \"C:\", which the program takes for a disc prefix and removes: it reads \"\\WINDOWS\\NOTEPAD.EXE\""},
     0},
    {"FortyOneItems", {"InstallFiles0=" + FortyOneItems()}, FortyOneFiles(),
     {"SETUP.INI:10: error: InstallFiles0: lists 41 items; the program takes the first 40 and leaves the rest"}, 1},
    {"LineEndsOfLinuxText", {}, {},
     {"SETUP.INI:1: warning: the line ends in LF alone, not CR LF as a Windows text (and so do 11 more lines)"}, 0,
     {"disc1"}, "\n"},
    {"NotShiftJis", {}, {},
     {u8"SETUP.INI:13: error: InstallDXMessage: the bytes from column 56 on (\\x83\\xBC\\xE3\\x83) are not Shift-JIS, so the program shows other characters; the line is UTF-8: save SETUP.INI as Shift-JIS (code page 932)"},
     1, {"disc1"}, "\r\n", u8"InstallDXMessage=DirectXもいっしょにインストール\r\n"},
    // The profile API's rules: keys in any case, the first of two, and the line of the one read.
    {"KeysInAnyCase", {"+installsize0=100", "+INSTALLSIZE0=99999"}, {},
     {u8"SETUP.INI:13: warning: InstallSize0: 100 bytes, but type 0 (\"標準インストール\") copies 210 bytes: the free-space check lets an installation begin that the drive cannot hold",
      "SETUP.INI:14: warning: INSTALLSIZE0: given again: the program reads line 13 only"},
     0},
    // Behind a byte order mark the program finds no section, and so none of the keys.
    {"ByteOrderMark", {}, {},
     {
      u8"SETUP.INI: error: CompanyName: missing; setup.exe stops before the wizard, and the player sees \"SETUP.INI : CompanyName キーが存在しません\"",
      u8"SETUP.INI: error: GameTitle: missing; " + kAfterCompanyName + u8"\"SETUP.INI : GameTitle キーが存在しません\"",
      u8"SETUP.INI: error: GameDir: missing; " + kAfterCompanyName + u8"\"SETUP.INI : GameDir キーが存在しません\"",
      u8"SETUP.INI: error: GameExe: missing; " + kAfterCompanyName + u8"\"SETUP.INI : GameExe キーが存在しません\"",
      u8"SETUP.INI: error: UninstExe: missing; " + kAfterCompanyName + u8"\"SETUP.INI : UninstExe キーが存在しません\"",
      u8"SETUP.INI: error: SetupBmp: missing; " + kAfterCompanyName + u8"\"SETUP.INI : SetupBmp キーが存在しません\"",
      u8"SETUP.INI: error: InstallSelects: missing; " + kAfterCompanyName + u8"\"SETUP.INI : InstallSelects キーが存在しません\"",
      u8"SETUP.INI: error: Shortcuts: missing; " + kAfterCompanyName + u8"\"SETUP.INI : Shortcuts キーが存在しません\"",
      "SETUP.INI:1: error: the file begins with a UTF-8 byte order mark (EF BB BF), which the program reads as part of the first line, so that it finds no section there; SETUP.INI is Shift-JIS without one"},
     1, {"disc1"}, "\r\n", "", "\xEF\xBB\xBF"},
    {"EntryBeforeAnySection", {}, {},
     {"SETUP.INI:1: warning: GameClass: stands before any section: the program does not read it"}, 0, {"disc1"}, "\r\n", "", "GameClass=HOSHI\r\n"},
    {"FolderThatIsNoDiscOfTheSet", {}, {{"disc2/EXTRA.DAT", "x"}},
     {"SETUP.INI: warning: disc folder disc2 holds none of the DiskCheckFile files, so the setup never asks for it and nothing was checked on it"},
     0, {"disc1", "disc2"}},
    {"DotNamesCopiedButNotMeasured", {}, {{"disc1/DATA/.cache/C.DAT", std::string(40, 'c')}},
     {u8"SETUP.INI:10: warning: InstallSize0: measured as 210 bytes, but type 0 (\"標準インストール\") copies 250 bytes: the measure passes over names that begin with \".\", which the copy takes; give InstallSize0=250"},
     0},
    {"DirectXBitsBeyondTheTwo", {"InstallDirectX=7"}, {{"disc1/directx/DXSETUP.EXE", "d"}},
     {"SETUP.INI:13: warning: InstallDirectX: 7 sets bits beyond 0 (display drivers) and 1 (sound drivers), which the program passes by"},
     0},
    // The setup.exe the check follows is the disc's own.
    {"NoSetupExe", {}, {{"disc1/SETUP.EXE", "-"}}, {u8"SETUP.EXE: error: the first disc (disc1) has no SETUP.EXE: the player has no setup to start, and the check follows no setup program: its title, its update package and the dry run are not checked (scripts/make-discs.sh puts the game's setup.exe there)"}, 1},
    {"SetupExeThatIsNoProgram", {}, {{"disc1/SETUP.EXE", "MZ but nothing more"}}, {u8"SETUP.EXE: error: disc1/SETUP.EXE: not a Windows program (truncated at offset 60): the player cannot start it, and the check follows no setup program"}, 1},
    {"SetupExeOtherThanTheOneGiven", {}, {{"given/SETUP.EXE", SetupExeImage(kTitle)}, {"disc1/SETUP.EXE", SetupExeImage(kTitle) + '\0'}},
     {u8"SETUP.EXE: error: disc1/SETUP.EXE is not given/SETUP.EXE, which the check follows: the player starts the disc's"}, 1, {"--setup", "given/SETUP.EXE", "disc1"}},
    {"Utf8ThatReadsAsShiftJis", {}, {}, {u8"SETUP.INI:13: warning: InstallDXMessage: the line is UTF-8 (\"InstallDXMessage=お読みください\"), whose bytes the program reads as the Shift-JIS \"InstallDXMessage=縺願ｪｭ縺ｿ縺上□縺輔＞\": save SETUP.INI as Shift-JIS (code page 932)"}, 0, {"disc1"}, "\r\n", u8"InstallDXMessage=お読みください\r\n"},
    {"PathOfTheLongestLength", {}, {{"disc1/DATA/" + std::string(120, 'L') + "/" + std::string(89, 'M') + ".DAT", "x"}}, {}, 0},
    {"PathOneByteTooLong", {}, {{"disc1/DATA/" + std::string(120, 'L') + "/" + std::string(90, 'M') + ".DAT", "x"}}, {u8"SETUP.INI:10: warning: InstallFiles0: \"DATA\" installs \"C:\\Program Files (x86)\\Sanposoft\\Hoshi\\DATA\\" + std::string(120, 'L') + "\\" + std::string(90, 'M') + u8".DAT\", 259 bytes long, past the 258 a path may hold there: in the default folder the copy fails, and the player sees \"SETUP.INI : InstallFiles0 : \"DATA\" のコピーに失敗しました\""}, 0},
    {"UninstallFilesTheUninstallerWillNotTake", {"AdditionalUninstallFiles=SAVE\\*.DAT,*\\*.DAT,DATA\\*\\B.DAT,*,UNINST.LOG,u*.exe,SAVE"},
     {}, {u8"SETUP.INI:13: error: AdditionalUninstallFiles: item 2, \"*\\*.DAT\", has a wildcard in a folder's name: the uninstaller takes * and ? in the last component only, and passes this item by",
      u8"SETUP.INI:13: error: AdditionalUninstallFiles: item 3, \"DATA\\*\\B.DAT\", has a wildcard in a folder's name: the uninstaller takes * and ? in the last component only, and passes this item by",
      u8"SETUP.INI:13: warning: AdditionalUninstallFiles: item 4, \"*\", matches the uninstaller \"UNINST.EXE\", which the uninstaller removes on its own once it is done, never by this list",
      u8"SETUP.INI:13: warning: AdditionalUninstallFiles: item 5, \"UNINST.LOG\", names the uninstaller's log \"UNINST.LOG\", which the uninstaller removes on its own once it is done, never by this list",
      u8"SETUP.INI:13: warning: AdditionalUninstallFiles: item 6, \"u*.exe\", matches the uninstaller \"UNINST.EXE\", which the uninstaller removes on its own once it is done, never by this list"}, 1},
    {"SeveralFaultsAllReported",
     {"CompanyName", "SetupBmp=SETUP.BMP,DUSK.BMP", "InstallFiles0=HOSHI.EXE,setup.dll,DATA,MANUAL.PDF", "DefaultSelect=5",
      "+Shortcut1=README.TXT,読んでね"},
     {},
     {u8"SETUP.INI: error: CompanyName: missing; setup.exe stops before the wizard, and the player sees \"SETUP.INI : CompanyName キーが存在しません\"",
      "SETUP.INI:6: error: SetupBmp: \"DUSK.BMP\" is not on the first disc (disc1/DUSK.BMP): when the dialog picks it (one of 2 at random), the setup stops, and the player sees \"Can't load \"Q:\\DUSK.BMP\"\"",
      u8"SETUP.INI:9: error: InstallFiles0: \"MANUAL.PDF\" is not on the first disc (disc1/MANUAL.PDF); " + kAfterCompanyName + u8"\"SETUP.INI : InstallFiles0 : \"MANUAL.PDF\" ファイルが見つかりません\"",
      u8"SETUP.INI:9: error: InstallFiles0: type 0 (\"標準インストール\") installs no \"UNINST.EXE\" (UninstExe): the uninstall entry in Windows' list of programs names a program that is not there",
      "SETUP.INI:12: warning: DefaultSelect: 5 names no type (there are types 0 to 0): the type page starts on type 0",
      "SETUP.INI:13: warning: Shortcut1: not read: Shortcuts is 1, so there is no shortcut 1"},
     1},
};

// With the empty prefix a test is called BrokenDiscs.EveryProblemOnItsLine/MissingKey, so a single
// row can be picked with a filter. The lambda replaces the default names, which are plain indexes
// and would shift whenever a row is inserted.
INSTANTIATE_TEST_SUITE_P(, BrokenDiscs, ::testing::ValuesIn(kBrokenDiscs),
                         [](const ::testing::TestParamInfo<BrokenDisc>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// When the check cannot run at all: status 2 and why, on the error output.
struct Unreadable {
    // Needs to be unique in this table only. SetupExeThatIsNoProgram stands in both tables without
    // a clash, because the suite name comes before it.
    const char* name;
    // Has no default here, unlike in BrokenDisc: an empty list is a case itself, the call without
    // any disc folder.
    Lines arguments;
    // Searched for within the output, so it may be just the beginning of a message. The row for
    // NOT.EXE stops before any reason that may follow "not a Windows program".
    const char* says;
};

// The same service to failure messages as the overload for BrokenDisc; each parameter type needs
// its own.
void PrintTo(const Unreadable& row, std::ostream* out) { *out << row.name; }

// A fixture of its own, because a parameterised suite has one parameter type and these rows expect
// a fragment of text instead of a list of problems.
class CheckCannotRun : public DiscFolders, public ::testing::WithParamInterface<Unreadable> {};

// One layout serves all rows; only the arguments differ. The reason for stopping thus lies in the
// command line and not in a fault on the disc.
TEST_P(CheckCannotRun, SaysWhyWithStatusTwo)
{
    // disc1 is complete, so a row that names it fails for its other argument. The clean game
    // creates neither disc2 nor disc9, and two rows rely on that.
    LayOutGame(SetupIniLines());
    // The file is there to make the folder exist. The check then gets past "not a folder that can
    // be read" and stops at the absent SETUP.INI instead.
    Write("empty/README.TXT", "no SETUP.INI here");
    // It begins with the MZ mark of a Windows program but is only 19 bytes long, so it ends before
    // offset 60, where the header gives the position of the PE header. The same bytes as
    // disc1/SETUP.EXE are a fault of the disc with status 1; given through --setup they leave the
    // check nothing to follow, hence status 2.
    Write("NOT.EXE", "MZ but nothing more");
    CheckRun run = Check(GetParam().arguments);
    // Keeps "could not check" apart from "checked and found errors", which is status 1, so a
    // script that calls the program can tell the two.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
    // No problem lines may come out before the check gives up. For SecondDiscMissing this means
    // that disc2 stops the run without any findings about disc1.
    EXPECT_EQ(run.problems, Lines{}) << run.output;
}

// To add a row that needs a new file or folder, create it in the test body above, since these rows
// carry no files of their own.
const Unreadable kCannotRun[] = {
    {"NoDiscGiven", {}, "setupcheck: no disc folder given"},
    {"NoSuchFolder", {"disc9"}, "setupcheck: disc9: not a folder that can be read"},
    {"NoSetupIni", {"empty"}, "setupcheck: empty: no SETUP.INI"},
    {"SecondDiscMissing", {"disc1", "disc2"}, "setupcheck: disc2: not a folder that can be read"},
    {"SetupExeThatIsNoProgram", {"--setup", "NOT.EXE", "disc1"}, "setupcheck: NOT.EXE: not a Windows program"},
    {"UnknownOption", {"--fast", "disc1"}, "setupcheck: unknown option --fast"},
};

// The prefix may be empty here too, because the suite differs from BrokenDiscs; a second
// instantiation of the same suite would need a prefix to tell them apart.
INSTANTIATE_TEST_SUITE_P(, CheckCannotRun, ::testing::ValuesIn(kCannotRun),
                         [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

}  // namespace
