/*
 * Checks how byte counts become text and how the items of the install types are looked up and
 * added together. The measuring tests build a sample disc and load its configuration, queue the
 * user's OK where a message box is expected, then call MeasureInstallSizes and read its result and
 * the totals in the global SetupConfig. A result of 0 means a listed item was missing.
 */
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/state.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "machine_fixture.h"
#include "ui/install_sizes.h"

namespace {

TEST(FormatSize, WorkedExamples)
{
    // Scaled values are cut to three significant digits, not rounded: 5000000 / 1048576 is 4.768
    // and gives 4.76 MB. Bytes change to KB at 1000 already, but KB changes to MB only at 1048576,
    // hence 0.97 KB and 1023 KB. The negative rows fit a count printed from its low 32 bits, which
    // are zero for -4294967296.
    const struct {
        long long size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},          {999, "999 bytes"},          {1000, "0.97 KB"},
        {1023, "0.99 KB"},       {1536, "1.50 KB"},           {10239, "9.99 KB"},
        {10240, "10.0 KB"},      {102399, "99.9 KB"},         {102400, "100 KB"},
        {1048575, "1023 KB"},    {1048576, "1.00 MB"},        {5000000, "4.76 MB"},
        {104857600, "100 MB"},   {123456789, "117 MB"},       {734003200, "700 MB"},
        {1073741823, "1023 MB"}, {4700000000, "4.37 GB"},     {8547991552, "7.96 GB"},
        {107374182400, "100 GB"}, {1099511627776, "1.00 TB"}, {109951162777600, "100 TB"},
        {1125899906842624, "1024 TB"}, {-1, "-1 bytes"},      {-4294967296, "0 bytes"},
    };
    for (const auto& c : cases) {
        char buffer[1024];
        EXPECT_EQ(FormatSize(c.size, buffer, sizeof buffer), buffer) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
    }
}

TEST(FormatSize, TooSmallBufferIsLeftAlone)
{
    char buffer[16] = "keep";
    EXPECT_EQ(FormatSize(999, buffer, 9), nullptr);       // "999 bytes" needs 10 with its NUL
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(FormatSize(999, buffer, 10), buffer);
    EXPECT_STREQ(buffer, "999 bytes");
}

class MeasureTest : public MachineTest {
protected:
    // Loads a configuration whose type 0 lists the given items on the disc at Q:.
    fs::path Disc(const std::vector<std::string>& changes)
    {
        fs::path disc = AddDisc('Q', SetupIni(changes));
        // LoadSetupConfig takes no arguments, so the global paths must be in place before it is
        // called.
        strcpy(SourceRoot, "Q:\\");
        strcpy(SetupIniPath, "Q:\\SETUP.INI");
        EXPECT_EQ(LoadSetupConfig(), 1);
        return disc;
    }
};

TEST_F(MeasureTest, MeasuresFilesAndFoldersButNotDotNames)
{
    // InstallSize0 without a value leaves the size to be measured; with a value, that value
    // stands.
    fs::path disc = Disc({"InstallSize0", "InstallFiles0=GAME,DATA,README.TXT,README.TXT"});
    // DATA counts 1000 + 24 = 1024 bytes, subfolder included; the 5000 and 7000 bytes under names
    // that start with a dot are left out.
    WriteFile(disc / "DATA" / "a.dat", std::string(1000, 'a'));
    WriteFile(disc / "DATA" / "sub" / "b.dat", std::string(24, 'b'));
    WriteFile(disc / "DATA" / ".hidden", std::string(5000, 'h'));
    WriteFile(disc / "DATA" / ".svn" / "c.dat", std::string(7000, 'c'));
    WriteFile(disc / "README.TXT", std::string(3, 'r'));
    EXPECT_EQ(MeasureInstallSizes(), 1);
    EXPECT_EQ(SetupConfig.InstallSize[0], 100u + 1024u + 3u + 3u);  // listed twice, counted twice
    EXPECT_EQ(GetDirectorySize("Q:\\DATA"), 1024u);
    // A missing folder measures 0 just as an empty one would, so the size alone cannot tell that
    // an item is absent.
    EXPECT_EQ(GetDirectorySize("Q:\\NONE"), 0u);
}

TEST_F(MeasureTest, ConfiguredSizeStaysButItemsAreStillChecked)
{
    Disc({"InstallSize0=123456789", "InstallFiles0=GAME,gone.dat"});
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(MeasureInstallSizes(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              u8"SETUP|SETUP.INI : InstallFiles0 : \"gone.dat\" ファイルが見つかりません"});
    EXPECT_EQ(SetupConfig.InstallSize[0], 123456789u);
}

TEST_F(MeasureTest, MultiDiscTypeIsNeitherCheckedNorMeasured)
{
    // The "2:" prefix puts an item of type 1 on another disc, which cannot be looked at now. The
    // whole type is passed over, so even GAME, present on this disc, adds nothing to it.
    Disc({"InstallSelects=2", "InstallSize0", "InstallTitle1=全部", "InstallFiles1=GAME,2:DISC2DATA"});
    EXPECT_EQ(MeasureInstallSizes(), 1);
    EXPECT_EQ(SetupConfig.InstallSize[0], 100u);
    EXPECT_EQ(SetupConfig.InstallSize[1], 0u);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
}

TEST_F(MeasureTest, LaterTypesAreNotLookedAtAfterAMissingItem)
{
    Disc({"InstallSelects=2", "InstallSize0", "InstallFiles0=GAME,NONE", "InstallTitle1=全部",
          "InstallFiles1=ALSO_NONE"});
    // One answer is enough: the run stops at NONE, and ALSO_NONE of type 1 never gets a box.
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(MeasureInstallSizes(), 0);
    EXPECT_EQ(winsim::MessageBoxes().size(), 1u);
    EXPECT_EQ(SetupConfig.InstallSize[0], 100u);  // what was added before stays
}

// The publisher's disc check watches the faults: every missing item of every type is taken
// down, no box is shown, and the rest is still measured.
std::vector<std::pair<std::string, std::string>> faultsSeen;

TEST_F(MeasureTest, UnderTheDiscCheckEveryMissingItemIsReported)
{
    fs::path disc = Disc({"InstallSelects=2", "InstallSize0", "InstallFiles0=GAME,NONE,README.TXT,LOST", "InstallTitle1=全部",
                          "InstallFiles1=ALSO_NONE,GAME"});
    WriteFile(disc / "README.TXT", std::string(10, 'r'));
    // The list outlives a single test because the callback captures nothing and needs a
    // namespace-level place to write to; entries from before would break the comparison.
    faultsSeen.clear();
    FaultWatch = [](const char* key, int, const char* text) { faultsSeen.emplace_back(key, winsim::ToUtf8(text)); };
    EXPECT_EQ(MeasureInstallSizes(), 0);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    EXPECT_EQ(faultsSeen, (std::vector<std::pair<std::string, std::string>>{
                              {"InstallFiles0", u8"SETUP.INI : InstallFiles0 : \"NONE\" ファイルが見つかりません"},
                              {"InstallFiles0", u8"SETUP.INI : InstallFiles0 : \"LOST\" ファイルが見つかりません"},
                              {"InstallFiles1", u8"SETUP.INI : InstallFiles1 : \"ALSO_NONE\" ファイルが見つかりません"}}));
    EXPECT_EQ(SetupConfig.InstallSize[0], 110u);  // GAME and README.TXT
}

TEST_F(MeasureTest, ItemThatCannotBeOpenedCountsNothing)
{
    Disc({"InstallSize0", "InstallFiles0=GAME\\HOSHI.EXE"});
    // The file exists and only opening it fails, so it is not a missing item: the result stays 1
    // and its size is taken as 0.
    winsim::FailCall("CreateFileA", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(MeasureInstallSizes(), 1);
    EXPECT_EQ(SetupConfig.InstallSize[0], 0u);
}

TEST_F(MeasureTest, ItemTooLongForAPathIsReportedAsMissing)
{
    // 200 + 1 + 100 = 301 characters, past the 259 that fit in a MAX_PATH buffer with its NUL,
    // even before the drive is put in front.
    std::string item = std::string(200, 'd') + "\\" + std::string(100, 'f');
    Disc({"InstallSize0", "InstallFiles0=" + item});
    winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(MeasureInstallSizes(), 0);
    EXPECT_EQ(winsim::MessageBoxes().size(), 1u);
}

}  // namespace
