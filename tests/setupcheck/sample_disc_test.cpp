// setupcheck on the win32 build's sample disc (skipped when it has not been built): the disc
// checks without errors, with the one warning samples/README.md gives as meant; the setup.exe
// builds of the Wine cases' update packages draw what those cases find; and the dry run of each
// type leaves what the Wine installation of that type leaves (its case's transcript).
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "disc_folder.h"
#include "transcripts.h"
#include "win32_build.h"

namespace {

using Lines = std::vector<std::string>;

// Expected first in each check of the sample disc below, whichever setup.exe is used. Being a
// warning, it does not change the exit status.
const char kDirectXWarning[] =
    "SETUP.INI:23: warning: InstallDirectX: the welcome page offers DirectX, but the first disc has no folder "
    "\"directx\" beside SETUP.EXE, where the setup looks for DirectX's redistributable: a player who ticks the box "
    "gets a \"DirectX Setup Failed\" box";

// Checks the discs where the build left them, without copying, so these tests must not write to
// them.
class SampleDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        build_ = Win32BuildDir();
        // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body.
        if (!fs::exists(build_ / "setup.exe") || !fs::exists(build_ / "disc" / "SETUP.INI"))
            GTEST_SKIP() << build_ << " holds no sample disc (run scripts/build.sh win32)";
    }
    CheckRun Check(const std::string& setupExe, bool dryRun = false) const
    {
        // The setup program is named by --setup, so setupExe can be a build other than the one on
        // the disc.
        Lines arguments = {"--setup", (build_ / setupExe).string(), (build_ / "disc").string(), (build_ / "disc2").string()};
        if (dryRun) arguments.insert(arguments.begin(), "--dry-run");
        return RunSetupCheck(build_, arguments);
    }
    fs::path build_;
};

TEST_F(SampleDisc, ChecksWithoutErrors)
{
    CheckRun run = Check("setup.exe");
    EXPECT_EQ(run.problems, Lines{kDirectXWarning}) << run.output;
    EXPECT_EQ(run.status, 0);
}

// The sample discs laid out again with another setup.exe of the win32 build as their SETUP.EXE.
class SampleDiscWithOtherSetup : public DiscFolders {
protected:
    void SetUp() override
    {
        build_ = Win32BuildDir();
        // The skip comes before any temporary folder is made. TearDown still runs after it, with
        // root_ empty, and then finds nothing to remove.
        if (!fs::exists(build_ / "setup.exe") || !fs::exists(build_ / "disc" / "SETUP.INI"))
            GTEST_SKIP() << build_ << " holds no sample disc (run scripts/build.sh win32)";
        // Needed because this SetUp hides the base's: without the call root_ would stay empty, and
        // CheckWith would delete and copy disc1 and disc2 in the current folder.
        DiscFolders::SetUp();
    }
    CheckRun CheckWith(const std::string& setupExe)
    {
        // One test calls this twice. The old folders have to go first, since fs::copy without an
        // overwrite option fails on files that are already there.
        fs::remove_all(root_ / "disc1");
        fs::remove_all(root_ / "disc2");
        fs::copy(build_ / "disc", root_ / "disc1", fs::copy_options::recursive);
        fs::copy(build_ / "disc2", root_ / "disc2", fs::copy_options::recursive);
        fs::copy_file(build_ / setupExe, root_ / "disc1" / "SETUP.EXE", fs::copy_options::overwrite_existing);
        // The folders are given relative to root_, which is why the expected texts can say
        // "disc1/SETUP.EXE".
        return Check({"disc1", "disc2"});
    }
    fs::path build_;
};

TEST_F(SampleDiscWithOtherSetup, UpdatePackagesOfTheWineCases)
{
    // Ends each expected UPDATE.INI problem and tells whose package it was found in.
    const std::string of = " (the update package of disc1/SETUP.EXE)";
    // This package brings an error, a file for a folder that type 1 does not install, so the
    // status is 1.
    CheckRun update = CheckWith("e2e/update/SETUP.EXE");
    EXPECT_EQ(update.problems,
              (Lines{kDirectXWarning,
                     u8"UPDATE.INI:8: error: UpdateFile03: type 1 installs no folder \"DATA\" for \"DATA\\表紙.DAT\", and the update makes none: the installation fails at its end, and the player sees \"ファイルの書き込みに失敗しました\"" + of}))
        << update.output;
    EXPECT_EQ(update.status, 1);
    // The second package brings warnings alone: its files would never be written, but nothing
    // fails, so the status is 0.
    CheckRun overwrite = CheckWith("e2e/overwrite/SETUP.EXE");
    EXPECT_EQ(overwrite.problems,
              (Lines{kDirectXWarning,
                     "UPDATE.INI:6: warning: UpdateFile00: type 1 installs no \"DATA\\VERSION.DAT\", and OverwriteOnly replaces installed files only: it is never written there" + of,
                     "UPDATE.INI:7: warning: UpdateFile01: types 0, 1 and 2 install no \"NEW.TXT\", and OverwriteOnly replaces installed files only: it is never written there" + of}))
        << overwrite.output;
    EXPECT_EQ(overwrite.status, 0);
}

// A disc of another title carrying the sample's setup.exe: that setup.exe would never take it,
// and the dry run shows so.
class OtherGameWithTheSampleSetup : public DiscFolders {};

TEST_F(OtherGameWithTheSampleSetup, IsAnErrorOfItsTitle)
{
    fs::path setupExe = Win32BuildDir() / "setup.exe";
    // The skip stands in the body here, because the inherited SetUp only makes the temporary
    // folder and knows nothing of the win32 build.
    if (!fs::exists(setupExe)) GTEST_SKIP() << setupExe << " not built (run scripts/build.sh win32)";
    LayOutGame(SetupIniLines({u8"GameTitle=よるのさんぽみち"}));
    // LayOutGame has already written a generated SETUP.EXE, so the copy must be allowed to replace
    // it.
    fs::copy_file(setupExe, root_ / "disc1" / "SETUP.EXE", fs::copy_options::overwrite_existing);
    CheckRun run = Check({"--dry-run", "disc1"});
    const std::string title = SAMPLE_TITLE_UTF8;
    EXPECT_EQ(run.problems,
              (Lines{u8"SETUP.INI:3: error: GameTitle: \"よるのさんぽみち\" is not the title built into disc1/SETUP.EXE (\"" + title +
                         u8"\"): that setup.exe passes this disc by and asks for its own, and the player sees \"DVD-ROMドライブに「" +
                         title + u8"」ゲームディスクを入れて下さい\"",
                     "SETUP.INI:3: error: GameTitle: the dry run's setup program (disc1/SETUP.EXE, title \"" + title +
                         "\") does not take this disc"}))
        << run.output;
    EXPECT_EQ(run.status, 1);
}

// ---- the dry run against the Wine installation

struct TypeCase {
    // The number of the type, which picks its part of the dry run's output and gives the test its
    // name, such as Type1.
    int type;
    // The Wine case that installs this type; its transcript is the other side of the comparison,
    // so the two fields must belong together.
    const char* wineCase;
};

void PrintTo(const TypeCase& row, std::ostream* out) { *out << "type " << row.type << " (" << row.wineCase << ")"; }

// Inherits SampleDisc's SetUp, so each row is skipped when the sample has not been built.
class SampleDryRun : public SampleDisc, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(SampleDryRun, LeavesWhatTheWineInstallationLeaves)
{
    // Every row runs the same command, which takes no type; FromDryRun then picks the report of
    // the row's type from the output.
    CheckRun run = Check("setup.exe", true);
    // A failed run ends the test here, before its output is read as a finished installation.
    ASSERT_EQ(run.status, 0) << run.output;
    Installation dry = FromDryRun(run.output, GetParam().type);
    Installation wine = FromWine(ExpectedTranscript(GetParam().wineCase),
                                 "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi",
                                 {{"sample", build_ / "disc"}, {"sample2", build_ / "disc2"}});
    // The keys are given in upper case, unlike the folder names above; registry key names do not
    // depend on case.
    ExpectTheSame(dry, wine, {"HKEY_CURRENT_USER\\SOFTWARE\\SANPOSOFT\\HOSHIKAGESANPOMICHI",
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\HOSHIKAGESANPOMICHI"});
}

const TypeCase kTypes[] = {
    {0, "install-game-explorer"},
    {1, "install-type1-game-explorer"},
    {2, "install-type2-game-explorer"},
};

INSTANTIATE_TEST_SUITE_P(, SampleDryRun, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return "Type" + std::to_string(info.param.type); });

}  // namespace
