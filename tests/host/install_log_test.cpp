// The installation log: what a whole run leaves beside the uninstaller, read back, refused whole
// when damaged, and the rollback that takes back this run's files from a folder that stood before.
#include "install/install_log.h"

#include <functional>

#include "builtin_title.h"
#include "common/state.h"
#include "config/setup_config.h"
#include "install_page.h"
#include "installed_game.h"

namespace {

// A version line, the header fields in a fixed order, then one line for each thing made, and End
// with the number of those lines: OuterFolder is the first of the 15, UNINST.LOG the last. Paths
// are relative to the installation folder, which is itself the Folder line with an empty path. The
// damage rows below replace pieces of this text, so a new entry here also changes the count they
// look for.
const char kLogOfAFirstInstallation[] =
    u8"UNINSTALL LOG\t1\r\n"
    u8"GameTitle\t" BUILTIN_TITLE_TEXT "\r\n"
    u8"CompanyName\tSanposoft\r\n"
    u8"GameDir\tHoshikageSanpomichi\r\n"
    u8"GameExe\tHOSHI.EXE\r\n"
    u8"GameClass\tHOSHIKAGE_SANPO_CLASS\r\n"
    u8"UninstExe\tUNINST.EXE\r\n"
    u8"Destination\tC:\\Program Files\r\n"
    u8"OuterFolder\t1\r\n"
    u8"Folder\t\r\n"
    u8"Folder\tDATA\r\n"
    u8"Folder\tDATA\\BGM\r\n"
    u8"File\tDATA\\BGM\\TITLE.DAT\r\n"
    u8"File\tDATA\\SCENE01.DAT\r\n"
    u8"File\tHOSHI.EXE\r\n"
    u8"File\tUNINST.EXE\r\n"
    u8"File\tsetup.dll\r\n"
    u8"File\tREADME.TXT\r\n"
    u8"StartMenuFolder\t\r\n"
    u8"Shortcut\t" BUILTIN_TITLE_TEXT ".lnk\r\n"
    u8"Shortcut\tSanposoft ホームページ.url\r\n"
    u8"File\tDATA\\PATCH.DAT\r\n"
    u8"File\tUNINST.LOG\r\n"
    u8"End\t15\r\n";

class InstallLogTest : public InstalledGameTest {
protected:
    // The file is in Shift-JIS; it is turned into UTF-8 to compare with the u8 literals.
    static std::string LogText() { return winsim::ToUtf8(winsim::ReadHostFile(winsim::HostPathOf(Installed("UNINST.LOG")))); }
};

TEST_F(InstallLogTest, AFirstInstallationLeavesEverythingItMadeBesideTheUninstaller)
{
    ASSERT_EQ(Install(), 0);
    // The company folder and the installation folder on the way, the copy's folders and files
    // in the order the shell copies them, the Start-menu folder and shortcuts, the update's
    // file, the log itself. The registry's entries are the rollback's alone.
    EXPECT_EQ(LogText(), kLogOfAFirstInstallation);
}

TEST_F(InstallLogTest, AFolderThatStoodBeforeIsNoneOfTheRunsAndItsFileIsMarkedOverwritten)
{
    // Writing this file before the run also makes the installation folder and the company folder
    // above it, so the run finds both standing and must claim neither.
    WriteFile(winsim::HostPathOf(Installed("README.TXT")), "an earlier read-me");
    LoadDisc({"AdditionalUninstallFiles=SAVE\\*.DAT,HOSHI.INI"});
    ASSERT_EQ(Install(), 0);
    std::string log = LogText();
    EXPECT_EQ(log.find(u8"OuterFolder"), std::string::npos) << log;
    // The leading line break matters: the StartMenuFolder line ends in the same "Folder", tab and
    // line end, and would match without it.
    EXPECT_EQ(log.find(u8"\nFolder\t\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(u8"\r\nOverwrittenFile\tREADME.TXT\r\n"), std::string::npos) << log;
    // One unbroken piece pins the order too: each pattern of the comma list has its own line after
    // Destination, and the first folder follows at once.
    EXPECT_NE(log.find(u8"Destination\tC:\\Program Files\r\n"
                       u8"AdditionalUninstallFile\tSAVE\\*.DAT\r\n"
                       u8"AdditionalUninstallFile\tHOSHI.INI\r\n"
                       u8"Folder\tDATA\r\n"),
              std::string::npos)
        << log;
}

TEST_F(InstallLogTest, TheLogReadsBackAsItWasWritten)
{
    LoadDisc({"AdditionalUninstallFiles=SAVE\\*.DAT,HOSHI.INI"});
    ASSERT_EQ(Install(), 0);
    // The raw bytes are kept here for the comparison at the end of the test.
    const std::string written = winsim::ReadHostFile(winsim::HostPathOf(Installed("UNINST.LOG")));

    // The uninstaller's process: nothing in memory but what the file says.
    NewProcess();
    ASSERT_EQ(LoadInstallLog(Installed("UNINST.LOG").c_str()), kLogLoaded);
    EXPECT_EQ(winsim::ToUtf8(SetupConfig.GameTitle), u8"" BUILTIN_TITLE_TEXT);
    EXPECT_STREQ(SetupConfig.CompanyName, "Sanposoft");
    EXPECT_STREQ(SetupConfig.GameDir, "HoshikageSanpomichi");
    EXPECT_STREQ(SetupConfig.GameClass, "HOSHIKAGE_SANPO_CLASS");
    EXPECT_STREQ(SetupConfig.UninstExe, "UNINST.EXE");
    EXPECT_STREQ(DestinationBase, "C:\\Program Files");
    ASSERT_EQ(SetupConfig.AdditionalUninstallFileCount, 2);
    EXPECT_STREQ(SetupConfig.AdditionalUninstallFiles[1], "HOSHI.INI");
    EXPECT_TRUE(LogMadeFolder("DATA\\BGM"));
    EXPECT_EQ(LogOuterFoldersMade(), 1);
    // Saving what was loaded and comparing bytes covers what the checks above pass over: GameExe,
    // the files, the shortcuts, the order of the entries and the count.
    ASSERT_EQ(SaveInstallLog("C:\\again.log"), 1);
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf("C:\\again.log")), written);
}

TEST_F(InstallLogTest, ReadingTellsAMissingLogFromOneThatCannotBeRead)
{
    ASSERT_EQ(Install(), 0);
    // A missing file and a missing folder give the same answer. A log that stands there but cannot
    // be opened or read gives another, so a caller can tell "no log" from "log not readable now".
    EXPECT_EQ(LoadInstallLog(Installed("NONE.LOG").c_str()), kLogMissing);
    EXPECT_EQ(LoadInstallLog("C:\\NoFolder\\UNINST.LOG"), kLogMissing);
    winsim::FailCall("ReadFile", 1, ERROR_READ_FAULT);
    EXPECT_EQ(LoadInstallLog(Installed("UNINST.LOG").c_str()), kLogUnreadable);
    winsim::FailCall("CreateFileA", 1, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(LoadInstallLog(Installed("UNINST.LOG").c_str()), kLogUnreadable);
    // The same file now loads, which shows that the two refusals came from the faults and that
    // each fault hit a single call.
    EXPECT_EQ(LoadInstallLog(Installed("UNINST.LOG").c_str()), kLogLoaded);
}

// A log file damaged one way: its text (UTF-8) changed by a row.
struct Damage {
    const char* name;
    // Gets the sound log's text and returns the damaged one.
    std::function<std::string(std::string)> change;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    // Were the text not found, the row would test an undamaged log; the exception names the piece
    // that no longer matches. Only the first match is replaced, so the NUL row changes the GameExe
    // line and not the File line.
    if (at == std::string::npos) throw std::invalid_argument("no " + from + " in the log");
    return text.replace(at, from.size(), to);
}

std::function<std::string(std::string)> Replacing(std::string from, std::string to)
{
    // Copies are captured because the function lives on in the table of rows, long after the two
    // parameters are gone.
    return [=](std::string text) { return Replace(text, from, to); };
}

// GoogleTest finds this by its name and the argument's type, and shows the row's name in a failure
// instead of its raw bytes.
void PrintTo(const Damage& row, std::ostream* out) { *out << row.name; }

class DamagedLogTest : public InstallLogTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedLogTest, IsRefusedWhole)
{
    // The run is needed for the folder and its surroundings; the damaged text is made from the
    // constant and then written over the log the run left.
    ASSERT_EQ(Install(), 0);
    std::string text = GetParam().change(kLogOfAFirstInstallation);
    WriteFile(winsim::HostPathOf(Installed("UNINST.LOG")), winsim::ToShiftJis(text));
    // Clears what the installation left in memory, so that the values checked below can only come
    // from the load.
    NewProcess();
    // A mark that must survive: the loader has to check the file to its end before it stores a
    // field, or a log damaged in its last line would leave half a configuration behind.
    strcpy(SetupConfig.GameTitle, "before");
    EXPECT_EQ(LoadInstallLog(Installed("UNINST.LOG").c_str()), kLogRefused);
    EXPECT_STREQ(SetupConfig.GameTitle, "before") << "no field taken from a refused file";
    EXPECT_STREQ(SetupConfig.GameDir, "");
    EXPECT_FALSE(LogMadeFolder("DATA")) << "no entry kept";
    EXPECT_EQ(LogOuterFoldersMade(), 0);
    EXPECT_EQ(winsim::OpenHandles(), 0);
}

// The first rows break the form: CutShortInALine drops the last four bytes, leaving "End" and its
// tab without a number. Later rows keep the form and the count of 15, swapping one line for
// another, so only the value can be the reason for the refusal: a path that climbs out of its
// folder, names a drive or share, or a GUID cut short. The NUL row gives its length, 12, because a
// string built from the bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(, DamagedLogTest, ::testing::Values(
    Damage{"CutShortBeforeItsEnd", Replacing(u8"End\t15\r\n", "")},
    Damage{"CutShortInALine", [](std::string t) { return t.substr(0, t.size() - 4); }},
    Damage{"CountingMoreEntriesThanItHolds", Replacing(u8"End\t15", u8"End\t16")},
    Damage{"CountingFewer", Replacing(u8"End\t15", u8"End\t14")},
    Damage{"WithALineAfterItsEnd", [](std::string t) { return t + u8"File\tX.DAT\r\n"; }},
    Damage{"OfAnotherVersion", Replacing(u8"UNINSTALL LOG\t1", u8"UNINSTALL LOG\t2")},
    Damage{"WithAnUnknownEntry", Replacing(u8"File\tHOSHI.EXE", u8"Registry\tHKLM")},
    Damage{"WithAnEntryWithoutItsTab", Replacing(u8"File\tHOSHI.EXE", u8"File HOSHI.EXE")},
    Damage{"WithAHeaderOutOfOrder", Replacing(u8"CompanyName\tSanposoft\r\nGameDir\tHoshikageSanpomichi",
                                              u8"GameDir\tHoshikageSanpomichi\r\nCompanyName\tSanposoft")},
    Damage{"WithoutATitle", Replacing(u8"GameTitle\t" BUILTIN_TITLE_TEXT, u8"GameTitle\t")},
    Damage{"WithAFileClimbingOut", Replacing(u8"File\tHOSHI.EXE", u8"File\t..\\..\\..\\WINDOWS\\win.ini")},
    Damage{"WithAFileOnADrive", Replacing(u8"File\tHOSHI.EXE", u8"File\tC:\\WINDOWS\\win.ini")},
    Damage{"WithAFolderOnAShare", Replacing(u8"Folder\tDATA\r\n", u8"Folder\t\\\\server\\share\r\n")},
    Damage{"WithAShortcutClimbingOut", Replacing(u8"Shortcut\tSanposoft", u8"Shortcut\t..\\Sanposoft")},
    Damage{"WithAStartMenuFolderOfAPath", Replacing(u8"StartMenuFolder\t", u8"StartMenuFolder\tOther")},
    Damage{"WithAPlayTaskOutsideGameExplorer",
           Replacing(u8"File\tUNINST.LOG", u8"PlayTaskLink\tMicrosoft\\Windows\\Start Menu\\x.lnk")},
    Damage{"WithABrokenGuid", Replacing(u8"File\tUNINST.LOG", u8"Game\t{12345678-1234}")},
    Damage{"WithAnOuterFolderOfNoLevel", Replacing(u8"OuterFolder\t1", u8"OuterFolder\t0")},
    Damage{"WithACompanyClimbingOut", Replacing(u8"CompanyName\tSanposoft", u8"CompanyName\t..")},
    Damage{"WithADestinationOnAShare", Replacing(u8"Destination\tC:\\Program Files", u8"Destination\t\\\\server\\games")},
    Damage{"WithANulByte", Replacing(u8"HOSHI.EXE\r\n", std::string("HOSHI\0.EXE\r\n", 12))},
    Damage{"WithALineTooLong", Replacing(u8"File\tHOSHI.EXE", u8"File\t" + std::string(2000, 'x'))},
    Damage{"Empty", [](std::string) { return std::string(); }}),
    RowName());

TEST_F(InstallLogTest, RollbackOverAFolderThatStoodBeforeKeepsItsFilesAndTakesThisRunsAway)
{
    // The player's folder: a memo and a save of their own, and a read-me the copy writes over.
    WriteFile(winsim::HostPathOf(Installed("MEMO.TXT")), "mine");
    // Nothing in the run writes to SAVE, so the folder and its file show that the rollback goes by
    // what the run made and does not empty the installation folder.
    WriteFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT")), "saved");
    WriteFile(winsim::HostPathOf(Installed("README.TXT")), "an earlier read-me");
    // The update writes its first file, then fails at the second, which the package lacks.
    SetUpdatePackage("[UPDATE]\r\nUpdateFile00=DATA\\PATCH.DAT\r\nUpdateFile01=MISSING.DAT\r\n", {{"PATCH.DAT", "patch"}});
    EXPECT_EQ(InstallRolledBack(2), -1);
    EXPECT_EQ(BoxTexts().back(), u8"" BUILTIN_TITLE_TEXT " 修正セットアップ|インストールが中断されました");
    // DATA is gone together with the update's first file, while the installation folder stays
    // because it stood before.
    EXPECT_EQ(Tree(kInstallDir), (std::vector<std::string>{"MEMO.TXT", "README.TXT", "SAVE\\", "SAVE\\SLOT1.DAT"}));
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(Installed("README.TXT"))), "readme")
        << "written over, it cannot be given back, and stays";
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(Exists(kStartMenu));
    EXPECT_TRUE(Exists(kPrograms));
}

// The log's write fails, or its flush to the disk: either way the uninstaller could not count on it.
struct LogFaultRow {
    const char* name;
    const char* call;
    // Counted from the start of the run, since BeforeRun sets the fault just before
    // RunInstallation.
    int nth;
};

void PrintTo(const LogFaultRow& row, std::ostream* out) { *out << row.name; }

// The log's write is found by its place in the run, so a write added or dropped before it changes
// the 4.
const LogFaultRow kLogFaults[] = {
    // The run's writes: UPDATE.INI, its copy that the list is read from, the update's file, then
    // the log.
    {"WriteFails", "WriteFile", 4},
    {"FlushFails", "FlushFileBuffers", 1},
};

class LogFaultTest : public InstallLogTest, public ::testing::WithParamInterface<LogFaultRow> {};

TEST_P(LogFaultTest, ALogThatCannotBeWrittenRollsTheRunBack)
{
    // Set any earlier, the fault could be used up by file writes that come before the run.
    BeforeRun = [] { winsim::FailCall(GetParam().call, GetParam().nth, ERROR_DISK_FULL); };
    EXPECT_EQ(InstallRolledBack(1), -1);
    // The cause comes first, then the notice that the installation was interrupted.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              u8"" BUILTIN_TITLE_TEXT " 修正セットアップ|アンインストール情報ファイルの書き込みに失敗しました",
                              u8"" BUILTIN_TITLE_TEXT " 修正セットアップ|インストールが中断されました"}));
    // Here the run made both the installation folder and the company folder, so both go; Program
    // Files above them is not the run's and stays.
    EXPECT_FALSE(Exists(kInstallDir)) << "the half-written log goes with the rest";
    EXPECT_FALSE(Exists(kCompanyDir));
    EXPECT_TRUE(Exists("C:\\Program Files"));
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kRecordKey));
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

INSTANTIATE_TEST_SUITE_P(Faults, LogFaultTest, ::testing::ValuesIn(kLogFaults), RowName());

}  // namespace
