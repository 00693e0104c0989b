/*
 * Writes variations of a valid SETUP.INI to a simulated disc, loads them and checks the result in
 * the global SetupConfig. Load does the first two steps for every test, and LoadSetupConfig
 * returns 1 for an accepted file and 0 for a refused one. A fault normally ends the load with one
 * message box; with FaultWatch set, faults go to that callback and the load continues. The
 * remaining tests cover defaults, a full file and the list limits, and read SetupConfig only after
 * Load has filled it.
 */
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/state.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "machine_fixture.h"

namespace {

class LoadSetupConfigTest : public MachineTest {
protected:
    // A change "Key=value" sets the key, "Key=" leaves it there with an empty value, and "Key"
    // alone takes it out of the file. The path below must name the drive the disc was put in.
    int Load(const std::vector<std::string>& changes)
    {
        AddDisc('Q', SetupIni(changes));
        strcpy(SetupIniPath, "Q:\\SETUP.INI");
        return LoadSetupConfig();
    }
};

struct FaultyFileRow {
    const char* name;
    std::vector<std::string> changes;
    const char* message;
};

void PrintTo(const FaultyFileRow& row, std::ostream* out) { *out << row.name; }

// The type count may be 1 to 3: 4 gives the "over" message, 0 and -1 the plain error. Shortcuts
// stop at 10. Numbered keys count from 0, so InstallSelects=2 looks for InstallTitle1, which the
// unchanged file does not have, and Shortcuts=2 looks for Shortcut1.
const FaultyFileRow kFaultyFiles[] = {
    {"NoCompanyName", {"CompanyName"}, u8"SETUP.INI : CompanyName キーが存在しません"},
    {"EmptyUninstExe", {"UninstExe="}, u8"SETUP.INI : UninstExe キーが存在しません"},
    {"SetupBmpStartingBlank", {"SetupBmp= ,x"}, u8"SETUP.INI : SetupBmps エラー"},
    {"NoInstallSelects", {"InstallSelects"}, u8"SETUP.INI : InstallSelects キーが存在しません"},
    {"FourTypes", {"InstallSelects=4"}, u8"SETUP.INI : InstallSelect オーバー"},
    {"NoTypeNothingToInstall", {"InstallSelects=0", "InstallTitle0", "InstallFiles0"}, u8"SETUP.INI : InstallSelects エラー"},
    {"NegativeTypeCount", {"InstallSelects=-1"}, u8"SETUP.INI : InstallSelects エラー"},
    {"SecondTypeWithoutTitle", {"InstallSelects=2"}, u8"SETUP.INI : InstallTitle1 キーが存在しません"},
    {"InstallFilesStartingEmpty", {"InstallFiles0=,GAME"}, u8"SETUP.INI : InstallFiles0 エラー"},
    {"NoShortcuts", {"Shortcuts"}, u8"SETUP.INI : Shortcuts キーが存在しません"},
    {"ElevenShortcuts", {"Shortcuts=11"}, u8"SETUP.INI : Shortcuts オーバー"},
    {"SecondShortcutMissing", {"Shortcuts=2", "Shortcut0=HOSHI.EXE,ほしかげ"}, u8"SETUP.INI : Shortcut1 キーが存在しません"},
    {"ShortcutWithoutName", {"Shortcuts=1", "Shortcut0=HOSHI.EXE"}, u8"SETUP.INI : Shortcut0 エラー"},
    {"ExecAppWithoutArgument", {"ExecApp=README.TXT"}, u8"SETUP.INI : ExecApp エラー"},
};

class FaultyFileTest : public LoadSetupConfigTest, public ::testing::WithParamInterface<FaultyFileRow> {};

TEST_P(FaultyFileTest, IsRejectedWithOneBox)
{
    winsim::ScriptUser({winsim::Answer(IDOK)});  // one box: a second one fails the test
    EXPECT_EQ(Load(GetParam().changes), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("INSTCMMN|") + GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(Files, FaultyFileTest, ::testing::ValuesIn(kFaultyFiles), RowName());

// The publisher's disc check watches the faults: each goes to the watch with its key and the
// text of the box, no box is shown, and the load goes on to the end; the file is still refused.
std::vector<std::pair<std::string, std::string>> faultsSeen;

TEST_F(LoadSetupConfigTest, UnderTheDiscCheckEveryFaultIsReportedAndTheLoadGoesOn)
{
    faultsSeen.clear();
    // The lambda captures nothing and so writes to a list at namespace scope, which is why that
    // list is cleared first. The middle argument is not looked at.
    FaultWatch = [](const char* key, int, const char* text) { faultsSeen.emplace_back(key, winsim::ToUtf8(text)); };
    EXPECT_EQ(Load({"GameDir", "SetupBmp=,", "InstallSelects=4", "Shortcuts=2", "Shortcut0=HOSHI.EXE",
                    "Shortcut1=HOSHI.EXE,ほしかげ", "ExecApp=README.EXE", "GameClass=HOSHIKAGE"}),
              0);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    // The faults come in the order in which the keys are read. A count of 4 is reported once and
    // then taken as 3, so titles and files are missing for types 1 and 2 but nothing is asked
    // about a type 3. Shortcut1 is complete and does not appear.
    EXPECT_EQ(faultsSeen, (std::vector<std::pair<std::string, std::string>>{
                              {"GameDir", u8"SETUP.INI : GameDir キーが存在しません"},
                              {"SetupBmp", u8"SETUP.INI : SetupBmps エラー"},
                              {"InstallSelects", u8"SETUP.INI : InstallSelect オーバー"},
                              {"InstallTitle1", u8"SETUP.INI : InstallTitle1 キーが存在しません"},
                              {"InstallFiles1", u8"SETUP.INI : InstallFiles1 キーが存在しません"},
                              {"InstallTitle2", u8"SETUP.INI : InstallTitle2 キーが存在しません"},
                              {"InstallFiles2", u8"SETUP.INI : InstallFiles2 キーが存在しません"},
                              {"Shortcut0", u8"SETUP.INI : Shortcut0 エラー"},
                              {"ExecApp", u8"SETUP.INI : ExecApp エラー"}}));
    // Read past the faults: the keys after them, the optional ones too.
    EXPECT_STREQ(SetupConfig.UninstExe, "UNINST.EXE");
    EXPECT_STREQ(SetupConfig.Shortcut[1][1], "ほしかげ");
    EXPECT_STREQ(SetupConfig.GameClass, "HOSHIKAGE");
    // The count is cut to the number of types there is room for, so later loops over it stay
    // within the arrays.
    EXPECT_EQ(SetupConfig.InstallSelects, 3);
}

// Leaving out an optional key is no fault: the load returns 1 without a box, and the missing size
// shows up in SilentMissingKeys. GameClass falls back to the title.
TEST_F(LoadSetupConfigTest, OptionalKeysTakeTheirDefaultsSilently)
{
    ASSERT_EQ(Load({"InstallSize0"}), 1);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    EXPECT_EQ(SilentMissingKeys, 1);
    EXPECT_STREQ(SetupConfig.GameClass, SetupConfig.GameTitle);
    EXPECT_EQ(SetupConfig.DefaultSelect, 0);
    EXPECT_EQ(SetupConfig.InstallSize[0], 0u);
    EXPECT_STREQ(SetupConfig.DiskCheckFile[0], "");
    EXPECT_STREQ(SetupConfig.ExecApp[0], "");
    EXPECT_EQ(SetupConfig.DirectXSetupFlags, 0u);
    EXPECT_EQ(winsim::ToUtf8(SetupConfig.InstallDXMessage), u8"ＤｉｒｅｃｔＸをインストールする");
    EXPECT_EQ(winsim::ToUtf8(SetupConfig.SelectSetupMessage), u8"インストール方法を選択して下さい");
    EXPECT_EQ(SetupConfig.AdditionalUninstallFileCount, 0);
    // This is the index of the last bitmap, not their number: 1 means two names.
    EXPECT_EQ(SetupConfig.SetupBmpLast, 1);
}

// In "2:DATA1,DATA2,3:DATA3" the prefix gives the disc, so the items lie on discs 2, 2 and 3 and
// the type counts as multi-disc; "GAME,GAME" stays on one. An empty name follows the last item.
// DefaultSelect=7 is stored as it stands despite three types, and the dialog deals with the range.
TEST_F(LoadSetupConfigTest, ReadsEveryKeyOfAFullFile)
{
    ASSERT_EQ(Load({"InstallSelects=3", "InstallTitle1=最小", "InstallFiles1=2:DATA1,DATA2,3:DATA3",
                    "InstallTitle2=全部", "InstallFiles2=GAME,GAME", "InstallSize1=123456789",
                    "Shortcuts=2", "Shortcut0=HOSHI.EXE,ほしかげ,HOSHI.ICO",
                    "Shortcut1=http://example.com/,公式サイト", "GameClass=HOSHIKAGE_SANPO_CLASS",
                    "DefaultSelect=7", "DiskCheckFile2=DISC2.TAG", "ExecApp=C:README.EXE,/first,x",
                    "AdditionalUninstallFiles=SAVE\\*.DAT,CONFIG.INI"}),
              1);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    EXPECT_STREQ(SetupConfig.InstallFiles[1][0], "DATA1");
    EXPECT_EQ(SetupConfig.InstallFileDisc[1][1], 2);  // no prefix: the disc of the item before
    EXPECT_EQ(SetupConfig.InstallFileDisc[1][2], 3);
    EXPECT_EQ(SetupConfig.InstallMultiDisc[1], 1);
    EXPECT_EQ(SetupConfig.InstallMultiDisc[2], 0);
    EXPECT_STREQ(SetupConfig.InstallFiles[2][2], "");
    EXPECT_EQ(SetupConfig.InstallSize[1], 123456789u);
    EXPECT_STREQ(SetupConfig.Shortcut[0][2], "HOSHI.ICO");
    EXPECT_STREQ(SetupConfig.Shortcut[1][0], "http://example.com/");
    EXPECT_STREQ(SetupConfig.Shortcut[1][2], "");
    EXPECT_STREQ(SetupConfig.GameClass, "HOSHIKAGE_SANPO_CLASS");
    EXPECT_EQ(SetupConfig.DefaultSelect, 7);
    EXPECT_STREQ(SetupConfig.DiskCheckFile[2], "DISC2.TAG");
    EXPECT_STREQ(SetupConfig.ExecApp[0], "README.EXE");  // the drive letter goes as a disc prefix
    EXPECT_STREQ(SetupConfig.ExecApp[1], "/first");
    EXPECT_EQ(SetupConfig.AdditionalUninstallFileCount, 2);
}

// Ten is the largest accepted count, with Shortcut9 as the last entry; one more is refused among
// the faulty files.
TEST_F(LoadSetupConfigTest, TakesTenShortcutsAtMost)
{
    std::vector<std::string> lines = {"Shortcuts=10"};
    for (int n = 0; n < 10; ++n) lines.push_back("Shortcut" + std::to_string(n) + "=HOSHI.EXE,S" + std::to_string(n));
    ASSERT_EQ(Load(lines), 1);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    EXPECT_EQ(SetupConfig.Shortcuts, 10);
    EXPECT_STREQ(SetupConfig.Shortcut[9][1], "S9");
}

// The lists hold 20 bitmaps and 40 files. The last name of each list, B20 and F40, is dropped
// without a fault, and the slots before it keep their names.
TEST_F(LoadSetupConfigTest, ListsStopAtTheirCapacity)
{
    std::string bmps, files;
    for (int n = 0; n < 21; ++n) bmps += "B" + std::to_string(n) + ",";
    for (int n = 0; n < 41; ++n) files += "F" + std::to_string(n) + ",";
    ASSERT_EQ(Load({"SetupBmp=" + bmps, "InstallFiles0=" + files}), 1);
    EXPECT_EQ(SetupConfig.SetupBmpLast, 19);
    EXPECT_STREQ(SetupConfig.SetupBmp[19], "B19");
    EXPECT_STREQ(SetupConfig.InstallFiles[0][39], "F39");
}

struct DirectXOfferRow {
    const char* name;
    const char* value;
    DWORD flags;
};

void PrintTo(const DirectXOfferRow& row, std::ostream* out) { *out << row.name; }

// Value bit 0 adds 0x8 and bit 1 adds 0x10 to a base of 0x10000, so 3 gives 0x10018, and 4 sets
// neither bit and leaves the base. A file without the key gives 0 instead, which tells "not
// offered" from "offered with 0".
const DirectXOfferRow kDirectXOffers[] = {
    {"Nothing", "0", 0x00010000},
    {"Bit1", "1", 0x00010008},
    {"Bit2", "2", 0x00010010},
    {"Both", "3", 0x00010018},
    {"OtherBitsIgnored", "4", 0x00010000},
};

class DirectXOfferTest : public LoadSetupConfigTest, public ::testing::WithParamInterface<DirectXOfferRow> {};

TEST_P(DirectXOfferTest, FromItsBits)
{
    ASSERT_EQ(Load({std::string("InstallDirectX=") + GetParam().value}), 1);
    EXPECT_EQ(SetupConfig.DirectXSetupFlags, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Values, DirectXOfferTest, ::testing::ValuesIn(kDirectXOffers), RowName());

}  // namespace
