// The SETUP dialog as the user meets it: the whole run from start-up, the scripted user's
// hands on the dialog built from setup.res, and every visible control of every page.
#include <string>
#include <vector>

#include "builtin_title.h"
#include "app/startup.h"
#include "archive/fa_archive.h"
#include "common/state.h"
#include "config/setup_config.h"
#include "install/installation.h"
#include "machine_fixture.h"
#include "res/resource.h"
#include "ui/destination.h"
#include "ui/dialog_bitmap.h"
#include "ui/setup_dialog.h"

namespace {

const char* const kCaption = u8"" BUILTIN_TITLE_TEXT " 修正セットアップ";
// In the form BoxTexts returns: caption, a bar, then the text of the box.
const std::string kInterrupted = std::string(kCaption) + u8"|インストールが中断されました";
const char* const kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const kInstallDir = "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi";

// The stand-in for dsetup.dll's entry point: it asks for the restart.
INT WINAPI RestartingDirectXSetup(HWND, LPSTR, DWORD) { return 1; }

// What the user sees: the visible controls in tab order as "id text", with " (off)" for a
// disabled one and " [x]" for a checked one.
std::vector<std::string> Screen(HWND dialog)
{
    std::vector<std::string> lines;
    for (const winsim::ControlState& c : winsim::Controls(dialog)) {
        // Hidden controls are left out, so comparing the full list also proves that nothing from
        // another page is still showing.
        if (!c.visible) continue;
        lines.push_back(std::to_string(c.id) + " " + winsim::ToUtf8(c.text) + (c.enabled ? "" : " (off)") +
                        (c.check ? " [x]" : ""));
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The user's part is a list of steps handed over before the run: clicks, keys, typed text, answers
// to boxes, and looks that run checks on the open dialog. RunSetup plays them from inside its own
// message loops, so expectations about a page must sit in a step, and those about the outcome come
// after Run.
class WizardTest : public MachineTest {
public:
    void SetUp() override
    {
        MachineTest::SetUp();
        // GTEST_SKIP returns from SetUp at once and the test body does not run, so nothing below
        // is needed in that case.
        if (!HasDialogTemplate()) GTEST_SKIP() << "no setup.res";
        // Windows' own Program Files folder, as the registry names it; the user's Start-menu
        // folder; the update package setup.exe carries.
        winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files");
        // The registry entry alone is not enough: when the folder it names does not exist, the
        // dialog starts from another default.
        fs::create_directories(winsim::HostPathOf("C:\\Program Files"));
        winsim::SetRegistryString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
        fs::create_directories(winsim::HostPathOf(kPrograms));
        // The archive is read from the host and attached as a resource of the running program,
        // where setup.exe carries it.
        std::string package = winsim::ReadHostFile(UPDATE_ARCHIVE_PATH);
        winsim::AddResource("UPDATE", 102, std::vector<uint8_t>(package.begin(), package.end()));
    }
    // A path on the simulated machine. Exists takes it as it is, while ReadHostFile and WriteFile
    // need it passed through HostPathOf first.
    static std::string Installed(const std::string& relative) { return std::string(kInstallDir) + "\\" + relative; }

    // Lays out the disc with these SETUP.INI changes, scripts the user and runs the setup.
    int Run(const std::vector<std::string>& changes, std::vector<winsim::UserStep> steps, const char* arguments = "")
    {
        AddDisc('Q', SetupIni(changes));
        // The script must be in place before RunSetup, which does not return until the dialog has
        // closed.
        winsim::ScriptUser(std::move(steps));
        int exitCode = RunSetup(arguments);
        // Steps left over mean the dialog ended earlier than the test assumed, and the looks among
        // them checked nothing.
        EXPECT_EQ(winsim::UserStepsLeft(), 0u) << "the script was not played to its end";
        return exitCode;
    }

    // Disc 2, which holds X.DAT, and the mark of disc 1 on the disc in Q:; with kTwoDiscs the
    // installation asks for disc 2 (number 1) before it copies X.DAT.
    static fs::path SecondDisc()
    {
        fs::path disc2 = Folder("disc-2");
        WriteFile(disc2 / "DISC2.ID", "2");
        WriteFile(disc2 / "X.DAT", "x");
        WriteFile(Folder("disc-Q") / "DISC1.ID", "1");
        return disc2;
    }

    // The user looks at the screen and finds what the test expects.
    static winsim::UserStep Sees(const Lines& expected, const char* page)
    {
        // Both arguments are captured by value because the step runs long after this function has
        // returned.
        return winsim::Look([expected, page](HWND dialog) { EXPECT_EQ(Screen(dialog), expected) << page; });
    }
    // Cancel, and OK to the notice that the installation was interrupted.
    static std::vector<winsim::UserStep> Cancel() { return {winsim::Click(IDCANCEL), winsim::Answer(IDOK)}; }
    // Joins two step lists. Both are taken by value, so a shared list such as a table row's steps
    // stays usable.
    static std::vector<winsim::UserStep> Then(std::vector<winsim::UserStep> steps, std::vector<winsim::UserStep> more)
    {
        for (winsim::UserStep& step : more) steps.push_back(std::move(step));
        return steps;
    }
};

// Disc numbers count from 0: GAME has no prefix and lies on disc 0, "1:" puts X.DAT on disc 1, and
// DiskCheckFile<n> names the file by which disc n is recognised.
const std::vector<std::string> kTwoDiscs = {"InstallFiles0=GAME,1:X.DAT", "DiskCheckFile0=DISC1.ID", "DiskCheckFile1=DISC2.ID"};

// DefaultSelect=1 makes the second type the checked one at first, so choosing the first is a real
// change that must survive going back.
const std::vector<std::string> kTwoTypes = {
    "InstallSelects=2", "InstallTitle1=最小インストール", "InstallFiles1=GAME\\HOSHI.EXE",
    "InstallSize1=5000000", "DefaultSelect=1", "InstallDirectX=3", "InstallDXMessage=DirectX 9.0c も入れる"};

TEST_F(WizardTest, NextNextTypeBackNextCancel)
{
    const Lines welcome = {u8"1 次へ", u8"2 中止", u8"4 戻る (off)", "1004 SETUP.BMP",
                           u8"1001 「" BUILTIN_TITLE_TEXT "」のインストールを開始します", u8"1008 DirectX 9.0c も入れる"};
    // Sizes are cut, not rounded: 5,000,000 / 1,048,576 is 4.768 and shows as 4.76 MB. The
    // parameter says which of the two radio buttons is checked.
    auto types = [](bool firstChecked) {
        return Lines{u8"1 次へ", u8"2 中止", u8"4 戻る (off)", "1004 SETUP.BMP", u8"1001 インストール方法を選択して下さい",
                     std::string(u8"1005 標準インストール  ( 約 0.97 KB )") + (firstChecked ? " [x]" : ""),
                     std::string(u8"1006 最小インストール  ( 約 4.76 MB )") + (firstChecked ? "" : " [x]")};
    };
    // Back is on from this page. The preview line joins the folder in the edit with the company
    // and game folders, while the edit shows the folder alone.
    auto destination = [](const std::string& folder) {
        return Lines{u8"1 次へ", u8"2 中止", u8"4 戻る", "1004 SETUP.BMP", u8"1001 インストール先を指定して下さい",
                     "1009 " + folder + "\\Sanposoft\\HoshikageSanpomichi", "1002 " + folder, u8"1003 参照"};
    };
    // With all of the text selected, the first typed character replaces the suggested folder.
    auto editReadyForTyping = winsim::Look([](HWND dialog) {
        winsim::ControlState edit = winsim::Control(dialog, IDC_DESTINATION);
        EXPECT_TRUE(edit.focused);
        EXPECT_EQ(edit.textLimit, 260u);
        EXPECT_EQ(edit.selectionStart, 0u);
        EXPECT_EQ(edit.selectionEnd, edit.text.size()) << "all of the text selected";
    });
    // Going back keeps the chosen type but not the typed folder: after D:\Games, Back and Next
    // again, the edit shows the default once more.
    EXPECT_EQ(Run(kTwoTypes,
                  Then({Sees(welcome, "welcome"), winsim::Click(IDOK), Sees(types(false), "type page, the default type"),
                        winsim::Click(IDC_SELECT0), winsim::Click(IDOK),
                        Sees(destination("C:\\Program Files"), "destination"), editReadyForTyping,
                        winsim::Type(IDC_DESTINATION, "D:\\Games"), Sees(destination("D:\\Games"), "typed"),
                        winsim::Click(IDC_BACK), Sees(types(true), "back: the chosen type"), winsim::Click(IDOK),
                        Sees(destination("C:\\Program Files"), "the edit starts again from the default")},
                       Cancel())),
              0);
    EXPECT_EQ(BoxTexts(), Lines{kInterrupted});
    EXPECT_EQ(InstallType, 0);
    EXPECT_STREQ(DestinationBase, "C:\\Program Files");
    const winsim::DialogRecord& dialog = winsim::Dialogs().at(0);
    EXPECT_EQ(winsim::ToUtf8(dialog.caption), kCaption);
    // The dialog ends with -1 when it was interrupted and with 0 after a finished run.
    EXPECT_EQ(dialog.result, -1);
    EXPECT_EQ(winsim::LiveBitmaps(), 0) << "the splash bitmap is deleted at the exit";
}

struct DirectXBoxRow {
    const char* name;
    std::vector<std::string> changes;
    int ticks;
    const char* box;  // the welcome page's DirectX line; nullptr: none
    // The expected DirectXChosen: -1 when ticked, 0 when not.
    int chosen;
};

void PrintTo(const DirectXBoxRow& row, std::ostream* out) { *out << row.name; }

// The box is offered as soon as InstallDirectX is in the file: even the value 0 shows it, and
// without the key it is missing. When the file gives no InstallDXMessage, the default label
// appears.
const DirectXBoxRow kDirectXBoxes[] = {
    {"NotConfigured", {}, 0, nullptr, 0},
    {"ConfiguredNotTicked", {"InstallDirectX=0"}, 0, u8"1008 ＤｉｒｅｃｔＸをインストールする", 0},
    {"TickedOnce", {"InstallDirectX=0"}, 1, u8"1008 ＤｉｒｅｃｔＸをインストールする [x]", -1},
    {"TickedTwice", {"InstallDirectX=0"}, 2, u8"1008 ＤｉｒｅｃｔＸをインストールする", 0},
};

class DirectXBoxTest : public WizardTest, public ::testing::WithParamInterface<DirectXBoxRow> {};

TEST_P(DirectXBoxTest, OnlyWhenConfiguredAndTickedTwiceIsOff)
{
    const DirectXBoxRow& c = GetParam();
    std::vector<winsim::UserStep> steps;
    for (int i = 0; i < c.ticks; ++i) steps.push_back(winsim::Click(IDC_DIRECTX));
    // Capturing by reference works here because the steps are played inside Run, while c and this
    // function's locals still exist.
    steps.push_back(winsim::Look([&](HWND dialog) {
        Lines screen = Screen(dialog);
        Lines expected = {u8"1 次へ", u8"2 中止", u8"4 戻る (off)", "1004 SETUP.BMP",
                          u8"1001 「" BUILTIN_TITLE_TEXT "」のインストールを開始します"};
        if (c.box) expected.push_back(c.box);
        EXPECT_EQ(screen, expected);
        EXPECT_EQ(DirectXChosen, c.chosen);
    }));
    steps.push_back(winsim::Click(IDOK));
    steps.push_back(winsim::Look([](HWND dialog) {
        EXPECT_FALSE(winsim::Control(dialog, IDC_DIRECTX).visible) << "the type page hides it";
    }));
    Run(c.changes, Then(steps, Cancel()));
}

INSTANTIATE_TEST_SUITE_P(Ticks, DirectXBoxTest, ::testing::ValuesIn(kDirectXBoxes), RowName());

struct TypePageRow {
    const char* name;
    std::vector<std::string> changes;
    Lines radios;  // the type page's radio buttons as shown
    int installType;
};

void PrintTo(const TypePageRow& row, std::ostream* out) { *out << row.name; }

// 123,456,789 bytes are 117.7 MB and show as 117. A type without InstallSize is measured from its
// files, so GAME comes to 100 bytes. Valid defaults run from 0 to the number of types less one: 2
// is the last of three, while 3 falls back to the first.
const TypePageRow kTypePages[] = {
    {"NothingToInstall", {"InstallSize0=0", "InstallFiles0=3:GAME"}, {u8"1005 標準インストール  ( 約 0 bytes ) [x]"}, 0},
    {"ConfiguredSize", {"InstallSize0=123456789"}, {u8"1005 標準インストール  ( 約 117 MB ) [x]"}, 0},
    // DefaultSelect outside the types would check no button and install a type that is not
    // there: the first type is taken.
    {"DefaultSelectPastTheTypes", {"DefaultSelect=1"}, {u8"1005 標準インストール  ( 約 0.97 KB ) [x]"}, 0},
    {"DefaultSelectNegative", {"DefaultSelect=-1"}, {u8"1005 標準インストール  ( 約 0.97 KB ) [x]"}, 0},
    {"ThirdOfThreeTypes",
     {"InstallSelects=3", "InstallTitle1=B", "InstallFiles1=GAME", "InstallSize1=2048", "InstallTitle2=C",
      "InstallFiles2=GAME", "InstallSize2=1", "DefaultSelect=2"},
     {u8"1005 標準インストール  ( 約 0.97 KB )", u8"1006 B  ( 約 2.00 KB )", u8"1007 C  ( 約 1 bytes ) [x]"}, 2},
    {"MeasuredSizesAndDefaultSelectPastThreeTypes",
     {"InstallSelects=3", "InstallTitle1=B", "InstallFiles1=GAME", "InstallTitle2=C", "InstallFiles2=GAME",
      "DefaultSelect=3"},
     {u8"1005 標準インストール  ( 約 0.97 KB ) [x]", u8"1006 B  ( 約 100 bytes )", u8"1007 C  ( 約 100 bytes )"}, 0},
};

class TypePageTest : public WizardTest, public ::testing::WithParamInterface<TypePageRow> {};

TEST_P(TypePageTest, LabelsSizesAndStartsFromAnExistingType)
{
    const TypePageRow& c = GetParam();
    Run(c.changes, Then({winsim::Click(IDOK), winsim::Look([&](HWND dialog) {
                             Lines radios;
                             // Keeps the lines whose id starts with 100 and goes on with 5 or
                             // more, the radio buttons 1005 to 1007. Ids 1008 and 1009 would match
                             // as well but are hidden on this page. The comparison comes first, so
                             // line[3] is read only in a line with a four-digit id.
                             for (const std::string& line : Screen(dialog))
                                 if (line.compare(0, 3, "100") == 0 && line[3] >= '5') radios.push_back(line);
                             EXPECT_EQ(radios, c.radios);
                             EXPECT_EQ(InstallType, c.installType);
                         })},
                        Cancel()));
}

INSTANTIATE_TEST_SUITE_P(Types, TypePageTest, ::testing::ValuesIn(kTypePages), RowName());

struct SplashRow {
    const char* name;
    unsigned seed;  // gives the first number r
    // r is there for the reader: the test uses the seed, the number of names and the index that
    // must come out.
    int r, names, index;
};

void PrintTo(const SplashRow& row, std::ostream* out) { *out << row.name; }

// The rows follow index = r * names / 32768, rounded down. With 3 names r = 10922 gives 32766 and
// index 0, and 10923 gives 32769 and index 1. With 20 names the largest r, 32767, gives 19, so the
// index stays below the count. The pairs stand on both sides of a step.
const SplashRow kSplashes[] = {
    {"R0Of3", 0xF34EF585, 0, 3, 0},          {"R10922Of3", 0xA7C0F585, 10922, 3, 0},
    {"R10923Of3", 0xD915F585, 10923, 3, 1},  {"R20000Of3", 0x03EEF585, 20000, 3, 1},
    {"R21846Of3", 0xBEDCF585, 21846, 3, 2},  {"R32767Of3", 0x41F9F585, 32767, 3, 2},
    {"R32767Of1", 0x41F9F585, 32767, 1, 0},  {"R1638Of20", 0x992CF585, 1638, 20, 0},
    {"R1639Of20", 0xCA81F585, 1639, 20, 1},  {"R32767Of20", 0x41F9F585, 32767, 20, 19},
};

class SplashTest : public WizardTest, public ::testing::WithParamInterface<SplashRow> {};

TEST_P(SplashTest, BitmapIsPickedByThePseudoRandomNumber)
{
    const SplashRow& c = GetParam();
    std::string list;
    for (int i = 0; i < c.names; ++i) {
        std::string name = "B" + std::to_string(i) + ".BMP";
        list += (i ? "," : "") + name;
        BitmapLayout layout;
        // Each bitmap gets a first pixel of its own, 10 times its index, so the picture shown
        // tells which file was loaded. The largest is 190 and fits into a byte.
        layout.firstPixel = static_cast<unsigned char>(10 * i);
        WriteFile(Folder("disc-Q") / name, BitmapFile(layout));
    }
    // The seed fixes the first number drawn, so it is set right before the run that draws it.
    SeedRandom(c.seed);
    Run({"SetupBmp=" + list}, Then({winsim::Look([&](HWND dialog) {
                                      HBITMAP shown = static_cast<HBITMAP>(winsim::Control(dialog, IDC_PICTURE).image);
                                      // ASSERT returns from the lambda alone. It keeps the next
                                      // line from using a null bitmap, and the script goes on
                                      // afterwards.
                                      ASSERT_NE(shown, nullptr);
                                      EXPECT_EQ(winsim::Bitmap(shown).pixels.at(0), 10 * c.index);
                                  })},
                                  Cancel()));
}

INSTANTIATE_TEST_SUITE_P(Numbers, SplashTest, ::testing::ValuesIn(kSplashes), RowName());

// Lets a table row build its layout in one expression; more runs last and can override what the
// first three arguments set.
BitmapLayout Layout(LONG width, LONG height, WORD bits, std::function<void(BitmapLayout&)> more = nullptr)
{
    BitmapLayout s;
    s.width = width;
    s.height = height;
    s.bits = bits;
    if (more) more(s);
    return s;
}

struct BitmapRow {
    const char* name;
    BitmapLayout layout;
    bool shows;
};

void PrintTo(const BitmapRow& row, std::ostream* out) { *out << row.name; }

// Table sizes follow from the format: 12 bytes are three colour masks, a full table for 8 bits has
// 256 entries of 4 bytes or 1024, 16 used colours take 64 and two take 8. The odd widths 3, 5, 7
// and 33 need padding, since a bitmap row is filled up to 4 bytes. 257 colours, or 1028 bytes, are
// one more than 8 bits can number.
const BitmapRow kBitmaps[] = {
    {"Bits24PixelsRightAfterTheHeader", Layout(3, 2, 24), true},
    {"TopDownRows", Layout(3, -2, 24), true},
    {"Bits32", Layout(2, 2, 32), true},
    {"Bits16WithColourMasks", Layout(2, 2, 16, [](BitmapLayout& s) { s.compression = BI_BITFIELDS; s.tableBytes = 12; }), true},
    {"Bits8WithAFullColourTable", Layout(5, 3, 8, [](BitmapLayout& s) { s.tableBytes = 1024; }), true},
    {"Bits8With16ColoursUsed", Layout(5, 3, 8, [](BitmapLayout& s) { s.colorsUsed = 16; s.tableBytes = 64; }), true},
    {"Bits4", Layout(7, 2, 4, [](BitmapLayout& s) { s.tableBytes = 64; }), true},
    {"Bits1", Layout(33, 2, 1, [](BitmapLayout& s) { s.tableBytes = 8; }), true},
    {"Header124Bytes", Layout(2, 2, 24, [](BitmapLayout& s) { s.infoSize = 124; }), true},
    {"PixelsAtALaterOffset", Layout(2, 2, 24, [](BitmapLayout& s) { s.pixelOffset = 200; }), true},
    {"NoPixelOffsetGiven", Layout(2, 2, 24, [](BitmapLayout& s) { s.offsetFieldZero = true; }), true},
    {"PixelRowsCutShort", Layout(3, 2, 24, [](BitmapLayout& s) { s.cutPixels = 1; }), false},
    {"ColourTableBeyondTheFile", Layout(2, 2, 8, [](BitmapLayout& s) { s.tableBytes = 100; s.cutPixels = 100; }), false},
    {"PixelOffsetBeyondTheFile", Layout(2, 2, 24, [](BitmapLayout& s) { s.pixelOffset = 5000; s.cutPixels = 16; }), false},
    {"RunLengthCompressed", Layout(2, 2, 8, [](BitmapLayout& s) { s.compression = BI_RLE8; s.tableBytes = 1024; }), false},
    {"MoreColoursThan8BitsHold", Layout(2, 2, 8, [](BitmapLayout& s) { s.colorsUsed = 257; s.tableBytes = 1028; }), false},
    {"AnOs2CoreHeader", Layout(2, 2, 24, [](BitmapLayout& s) { s.infoSize = 12; }), false},
    {"NoWidth", Layout(0, 2, 24), false},
    {"NoHeight", Layout(2, 0, 24), false},
    {"Bits3", Layout(8, 2, 3), false},
};

class SplashBitmapTest : public WizardTest, public ::testing::WithParamInterface<BitmapRow> {};

TEST_P(SplashBitmapTest, AnyUncompressedWindowsBitmapShowsAndNothingElseDoes)
{
    const BitmapRow& c = GetParam();
    WriteFile(Folder("disc-Q") / "SETUP1.BMP", BitmapFile(c.layout));
    // A bitmap that loads leaves the dialog open, so the script looks at it and cancels. One that
    // does not load ends the dialog without a click, and the script just answers two boxes.
    std::vector<winsim::UserStep> steps;
    if (c.shows) {
        steps = Then({winsim::Look([&](HWND dialog) {
                         HBITMAP shown = static_cast<HBITMAP>(winsim::Control(dialog, IDC_PICTURE).image);
                         ASSERT_NE(shown, nullptr);
                         EXPECT_EQ(shown, SetupBitmap);
                         const winsim::BitmapState& bitmap = winsim::Bitmap(shown);
                         EXPECT_EQ(bitmap.header.biWidth, c.layout.width);
                         EXPECT_EQ(bitmap.header.biHeight, c.layout.height);
                         // For the 16-bit layout these are the colour masks, which have to reach
                         // the bitmap just like a palette.
                         EXPECT_EQ(bitmap.colors.size(), c.layout.tableBytes);
                         std::string pixels(bitmap.pixels.begin(), bitmap.pixels.end());
                         EXPECT_EQ(pixels, BitmapPixels(c.layout)) << "the file's pixels, all of them";
                         EXPECT_EQ(winsim::OpenDeviceContexts(), 0);
                     })},
                     Cancel());
    } else {
        // The first OK answers the "Can't load" box and the second the notice that the
        // installation was interrupted.
        steps = {winsim::Answer(IDOK), winsim::Answer(IDOK)};
    }
    Run({"SetupBmp=SETUP1.BMP"}, steps);
    Lines boxes = {kInterrupted};
    if (!c.shows) boxes.insert(boxes.begin(), std::string(kCaption) + "|Can't load \"Q:\\SETUP1.BMP\"");
    EXPECT_EQ(BoxTexts(), boxes);
    // Holds for both outcomes: a refused file may leave no half-made bitmap, and a shown one is
    // deleted when the dialog is gone.
    EXPECT_EQ(winsim::LiveBitmaps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SplashBitmapTest, ::testing::ValuesIn(kBitmaps), RowName());

// A missing splash bitmap is fatal for the dialog: it reports the full path on the disc, ends with
// -1 and makes the exit code 0, as a cancelled run does.
TEST_F(WizardTest, BitmapThatCannotBeReadEndsTheDialogAsInterrupted)
{
    // The box is the dialog's own (owned by it), the notice after the dialog has none.
    EXPECT_EQ(Run({"SetupBmp=PICS\\NONE.BMP"}, {winsim::Answer(IDOK), winsim::Answer(IDOK)}), 0);
    EXPECT_EQ(BoxTexts(), (Lines{std::string(kCaption) + "|Can't load \"Q:\\PICS\\NONE.BMP\"", kInterrupted}));
    const winsim::MessageBoxRecord& box = winsim::MessageBoxes().at(0);
    EXPECT_EQ(box.owner, winsim::Dialogs().at(0).window);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(winsim::MessageBoxes().at(1).owner, nullptr);
    EXPECT_EQ(winsim::Dialogs().at(0).result, -1);
    EXPECT_EQ(winsim::OpenHandles(), 0);
    EXPECT_EQ(winsim::OpenDeviceContexts(), 0);
}

TEST_F(WizardTest, BitmapHeldByAnotherProgramIsAsGoodAsMissing)
{
    // A file that exists but cannot be opened (another program holds it).
    AddDisc('Q', SetupIni({"SetupBmp=SETUP1.BMP"}));
    // Share mode 0 makes a second open fail for as long as this handle is open, so it must stay
    // open across Run. The disc is laid out beforehand so that the file to hold exists.
    HANDLE held = CreateFileA("Q:\\SETUP1.BMP", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Run({"SetupBmp=SETUP1.BMP"}, {winsim::Answer(IDOK), winsim::Answer(IDOK)}), 0);
    CloseHandle(held);
    EXPECT_EQ(BoxTexts(), (Lines{std::string(kCaption) + "|Can't load \"Q:\\SETUP1.BMP\"", kInterrupted}));
}

struct DefaultDestinationRow {
    const char* name;
    const char* programFiles;  // the registry's ProgramFilesDir; nullptr: none
    const char* windows;
    std::vector<std::string> folders;  // that exist
    const char* expected;
};

void PrintTo(const DefaultDestinationRow& row, std::ostream* out) { *out << row.name; }

// The registry's folder is taken if it exists. Without an entry, Program Files on the drive of the
// Windows folder comes next, and that drive's root is the last resort. The D:\WIN rows show that
// the drive comes from the Windows folder and is not fixed to C:.
const DefaultDestinationRow kDefaultDestinations[] = {
    {"TheRegistrysFolder", "C:\\Programme", "C:\\WINDOWS", {"C:\\Programme"}, "C:\\Programme"},
    {"TheRegistrysFolderMissing", "C:\\Programme", "C:\\WINDOWS", {}, "C:\\"},
    {"ProgramFilesOnTheWindowsDrive", nullptr, "C:\\WINDOWS", {"C:\\Program Files"}, "C:\\Program Files"},
    {"ProgramFilesOnAnotherWindowsDrive", nullptr, "D:\\WIN", {"D:\\Program Files"}, "D:\\Program Files"},
    {"TheWindowsDrivesRoot", nullptr, "D:\\WIN", {}, "D:\\"},
};

class DefaultDestinationTest : public WizardTest, public ::testing::WithParamInterface<DefaultDestinationRow> {};

TEST_P(DefaultDestinationTest, FromTheRegistryOrTheWindowsDrive)
{
    const DefaultDestinationRow& c = GetParam();
    winsim::AddDrive('D', DRIVE_FIXED, Folder("d"));
    // SetUp created this folder. It has to go, or the rows that expect a drive's root would find
    // it.
    fs::remove_all(winsim::HostPathOf("C:\\Program Files"));
    // Replaces the text SetUp stored with a number. Rows without a registry folder keep it, so
    // they also show that a value which names no existing folder is passed over.
    winsim::SetRegistryValue(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", REG_DWORD, {1, 0, 0, 0});
    if (c.programFiles) winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", c.programFiles);
    winsim::SetWindowsDirectory(c.windows);
    for (const std::string& folder : c.folders) fs::create_directories(winsim::HostPathOf(folder));
    Run({}, Then({winsim::Click(IDOK), winsim::Click(IDOK), winsim::Look([&](HWND dialog) {
                      EXPECT_EQ(winsim::Control(dialog, IDC_DESTINATION).text, c.expected);
                      EXPECT_STREQ(DefaultDestination, c.expected);
                  })},
                 Cancel()));
}

INSTANTIATE_TEST_SUITE_P(Machines, DefaultDestinationTest, ::testing::ValuesIn(kDefaultDestinations), RowName());

TEST_F(WizardTest, PreviewFollowsEveryChangeOfTheEdit)
{
    const std::string longFolder = "D:\\" + std::string(256, 'f');  // 259 characters, the most a path holds
    struct Case {
        std::string typed, preview;
    };
    const Case cases[] = {
        {"", "\\Sanposoft\\HoshikageSanpomichi"},
        {"D:\\", "D:\\Sanposoft\\HoshikageSanpomichi"},
        {"D:\\表", "D:\\表\\Sanposoft\\HoshikageSanpomichi"},  // trail byte 0x5C is no backslash
        {longFolder, longFolder + "\\Sanposoft\\HoshikageSanpomichi"},
    };
    std::vector<winsim::UserStep> steps = {winsim::Click(IDOK), winsim::Click(IDOK)};
    for (const Case& c : cases) {
        steps.push_back(winsim::Type(IDC_DESTINATION, c.typed));
        // c refers to an element of cases, not to a copy made for one turn of the loop, so the
        // captured reference is still good when Run plays the step.
        steps.push_back(winsim::Look([&](HWND dialog) {
            EXPECT_EQ(winsim::Control(dialog, IDC_INFO2).text, c.preview) << c.typed.size();
        }));
    }
    Run({}, Then(steps, Cancel()));
}

// The Browse command is sent on the welcome and type pages, where it must do nothing, and then
// used on the destination page. A picked folder goes into the edit and the preview follows;
// cancelling the second browser leaves D:\Games in both.
TEST_F(WizardTest, BrowserPicksTheFolderOnTheDestinationPageOnly)
{
    winsim::AddDrive('D', DRIVE_FIXED, Folder("d"));
    fs::create_directories(winsim::HostPathOf("D:\\Games"));
    auto browseByKeyboard = winsim::Look([](HWND dialog) {
        // The button is hidden off the destination page; its command reaches the dialog only as
        // a posted message (no folder browser opens, or the script would have to answer it).
        PostMessageA(dialog, WM_COMMAND, IDC_BROWSE, 0);
    });
    auto sees = [](const char* folder) {
        return winsim::Look([folder](HWND dialog) {
            EXPECT_EQ(winsim::Control(dialog, IDC_DESTINATION).text, folder);
            EXPECT_EQ(winsim::Control(dialog, IDC_INFO2).text, std::string(folder) + "\\Sanposoft\\HoshikageSanpomichi");
        });
    };
    Run({}, Then({browseByKeyboard, winsim::Click(IDOK), browseByKeyboard, winsim::Click(IDOK),
                  winsim::Click(IDC_BROWSE), winsim::PickFolder("D:\\Games"), sees("D:\\Games"),
                  winsim::Click(IDC_BROWSE), winsim::CancelBrowser(), sees("D:\\Games")},
                 Cancel()));
    // Two browsers for two clicks: the commands posted on the earlier pages opened none.
    ASSERT_EQ(winsim::FolderBrowsers().size(), 2u);
    const winsim::FolderBrowserRecord& browser = winsim::FolderBrowsers()[0];
    EXPECT_EQ(browser.owner, winsim::Dialogs().at(0).window);
    EXPECT_EQ(winsim::ToUtf8(browser.title), u8"インストール先を指定して下さい");
    EXPECT_EQ(browser.flags, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN));
    EXPECT_FALSE(browser.rootGiven);
    EXPECT_FALSE(browser.callbackGiven);
    EXPECT_EQ(winsim::LiveShellIdLists(), 0) << "the picked folder's id list was freed";
    EXPECT_EQ(winsim::ShellAllocatorReferences(), 0);
}

TEST_F(WizardTest, DisabledButtonsDoNothingWhenTheKeyboardPressesThem)
{
    // Enter sends IDOK and Esc or the close box IDCANCEL, also while those buttons are off.
    auto pressWhileOff = [](int id) {
        // The step first turns the button off and then posts its command, as the keyboard would.
        // The dialog has to check the button's state itself, because a posted command arrives
        // whether the button is enabled or not.
        return winsim::Look([id](HWND dialog) {
            EnableWindow(GetDlgItem(dialog, id), FALSE);
            PostMessageA(dialog, WM_COMMAND, id, 0);
        });
    };
    // Turns both buttons on again after the check, since the Cancel at the end of the script needs
    // one that works.
    auto stillOnTheTypePage = winsim::Look([](HWND dialog) {
        EXPECT_EQ(winsim::Control(dialog, IDC_INFO).text, "インストール方法を選択して下さい");
        EXPECT_EQ(WizardPage, kTypePage);
        EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
        EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
    });
    // Cancel, Next and Back are tried in turn on the type page, where Back is off from the start.
    // If any had taken effect, the page would have changed or the dialog closed before the look.
    EXPECT_EQ(Run({}, Then({winsim::Click(IDOK), pressWhileOff(IDCANCEL), pressWhileOff(IDOK),
                            winsim::Look([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDC_BACK, 0); }),
                            stillOnTheTypePage},
                           Cancel())),
              0);
}

TEST_F(WizardTest, AutoModeWalksThroughThePagesAndTheInstallationByItself)
{
    // No step of the user's: the dialog presses Next after each page until it has ended.
    AddDisc('Q', SetupIni());
    // Calls RunSetup directly, for there is no script to hand over. A run that stopped at a page
    // or box would find no one to answer it.
    EXPECT_EQ(RunSetup("/a"), 1);
    EXPECT_EQ(winsim::Dialogs().at(0).result, 0);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    EXPECT_STREQ(DestinationBase, "C:\\Program Files");
    EXPECT_TRUE(Exists(Installed("GAME\\HOSHI.EXE")));
    EXPECT_EQ(DirectXChosen, 0);
}

// 999 bytes free are too few for the installation, so the space check stops it on the installation
// page. Automatic mode must switch itself off there; if it kept pressing, the user could not read
// the message or go back.
TEST_F(WizardTest, AutoModeStopsWhereACheckOfTheInstallationFails)
{
    // The dialog is left to the user.
    winsim::SetFreeSpace('C', 999, 100ull << 30);
    EXPECT_EQ(Run({}, Then({Sees({u8"1 次へ (off)", u8"2 中止", u8"4 戻る", "1004 SETUP.BMP", u8"1001 ディスク容量が足りません"},
                                  "the installation page after the space check")},
                           Cancel()),
                  "/a"),
              0);
    EXPECT_EQ(AutoMode, 0);
}

TEST_F(WizardTest, FinishedRunEndsWithDirectXFollowUpProgramAndTheRestartQuestion)
{
    winsim::AddLibrary("dsetup.dll", {{"DirectXSetupA", reinterpret_cast<void*>(&RestartingDirectXSetup)}});
    const Lines completion = {u8"1 完了", u8"2 中止 (off)", u8"4 戻る (off)", "1004 SETUP.BMP",
                              u8"1001 「" BUILTIN_TITLE_TEXT "」のインストールが完了しました"};
    auto escape = winsim::Look([](HWND dialog) {
        // Esc on the completion page: its Cancel is off, the installation stays.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // The four clicks tick DirectX and go through the welcome, type and destination pages, the
    // last of them installing. After the completion button come the DirectX box and the restart
    // question; answering No must leave ExitWindows uncalled.
    EXPECT_EQ(Run({"InstallDirectX=0", "ExecApp=NOTEPAD.EXE,README.TXT"},
                  {winsim::Click(IDC_DIRECTX), winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDOK),
                   Sees(completion, "completion"), escape, Sees(completion, "still the completion page"),
                   winsim::Look([](HWND dialog) { EXPECT_TRUE(winsim::Control(dialog, IDOK).focused); }),
                   winsim::Click(IDOK), winsim::Answer(IDOK), winsim::Answer(IDNO)}),
              1);
    EXPECT_EQ(BoxTexts(), (Lines{std::string(kCaption) +
                                     u8"|DirectX Setup Succeeded : DirectX のセットアップが成功しました。再起動して下さい。",
                                 std::string(kCaption) + u8"|Windows を再起動しますか？"}));
    EXPECT_TRUE(Exists(Installed("GAME\\HOSHI.EXE")));
    EXPECT_TRUE(winsim::ExitWindowsCalls().empty());
    int followUps = 0;
    // The second part of ExecApp, a bare README.TXT, is passed as its full installed path in
    // quotes, since that path contains spaces. The count below demands that the program started
    // exactly once.
    for (const winsim::ProcessRecord& p : winsim::Processes())
        if (p.commandLine == "NOTEPAD.EXE \"" + Installed("README.TXT") + "\"") ++followUps;
    EXPECT_EQ(followUps, 1);
}

// The installation runs inside the handling of the destination page's Next, and the disc prompt
// keeps a message loop going meanwhile. Commands can therefore arrive in the middle of the copy
// and must be ignored until it has ended.
TEST_F(WizardTest, WhileTheDiscPromptIsOpenBackAndCancelDoNothingAndTheCursorWaits)
{
    fs::path disc2 = SecondDisc();
    auto pressEverything = winsim::Look([](HWND dialog) {
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);  // Enter: Next is off meanwhile anyway
    });
    auto busy = winsim::Look([&](HWND dialog) {
        EXPECT_EQ(BusyFlag, 1);
        EXPECT_EQ(WizardPage, kDestinationPage) << "still the action of the destination page's Next";
        EXPECT_EQ(winsim::Control(dialog, IDC_INFO).text, "X.DAT をコピーしています");
        EXPECT_FALSE(winsim::Dialogs().at(0).ended) << "Cancel did not end the dialog";
        EXPECT_EQ(winsim::MouseOver(dialog), LoadCursorA(NULL, IDC_WAIT));
        // The disc is changed while the prompt is still open, so the OK that follows finds disc 2.
        // The change has to come before that answer.
        winsim::SetDriveMedia('Q', disc2);
    });
    // The third click starts the copy, which stops at the prompt. Enter, Back and Cancel are tried
    // there, then OK continues the installation. Afterwards BusyFlag must be 0 and the arrow back,
    // or the completion page could not be closed.
    EXPECT_EQ(Run(kTwoDiscs,
                  {winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDOK), pressEverything,
                   winsim::Click(IDC_BACK), winsim::Click(IDCANCEL), busy, winsim::Answer(IDOK),
                   winsim::Look([](HWND dialog) {
                       EXPECT_EQ(BusyFlag, 0);
                       EXPECT_EQ(winsim::MouseOver(dialog), LoadCursorA(NULL, IDC_ARROW));
                   }),
                   winsim::Click(IDOK)}),
              1);
    EXPECT_EQ(BoxTexts(), Lines{std::string(kCaption) + u8"|「" BUILTIN_TITLE_TEXT "」ディスク 1 を入れて下さい"});
    EXPECT_TRUE(Exists(Installed("X.DAT")));
}

// A failed check must not use up the dialog: Back leads to the destination page with its usual
// controls, and once space has been freed, Next runs the whole installation again without
// leftovers from the first try.
TEST_F(WizardTest, AfterTooLittleSpaceBackShowsTheDestinationAndNextInstallsAgain)
{
    winsim::SetFreeSpace('C', 999, 100ull << 30);
    EXPECT_EQ(Run({}, {winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDOK),
                       Sees({u8"1 次へ (off)", u8"2 中止", u8"4 戻る", "1004 SETUP.BMP", u8"1001 ディスク容量が足りません"},
                            "stopped at the space check"),
                       winsim::Click(IDC_BACK),
                       Sees({u8"1 次へ", u8"2 中止", u8"4 戻る", "1004 SETUP.BMP", u8"1001 インストール先を指定して下さい",
                             u8"1009 C:\\Program Files\\Sanposoft\\HoshikageSanpomichi", u8"1002 C:\\Program Files",
                             u8"1003 参照"},
                            "back on the destination page"),
                       winsim::Look([](HWND) { winsim::SetFreeSpace('C', 10ull << 30, 100ull << 30); }),
                       winsim::Click(IDOK), winsim::Click(IDOK)}),
              1);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    EXPECT_TRUE(Exists(Installed("GAME\\HOSHI.EXE")));
}

struct CancelPageRow {
    const char* name;
    std::vector<winsim::UserStep> steps;  // to the page
};

void PrintTo(const CancelPageRow& row, std::ostream* out) { *out << row.name; }

// The steps lead to the page on which Cancel is then pressed. In the last row Z: does not exist,
// so the installation stops at its check and Cancel comes after an attempt to install.
const CancelPageRow kCancelPages[] = {
    {"Welcome", {}},
    {"Type", {winsim::Click(IDOK)}},
    {"Destination", {winsim::Click(IDOK), winsim::Click(IDOK)}},
    {"InstallationStoppedAtACheck",
     {winsim::Click(IDOK), winsim::Click(IDOK), winsim::Type(IDC_DESTINATION, "Z:\\"), winsim::Click(IDOK)}},
};

class CancelPageTest : public WizardTest, public ::testing::WithParamInterface<CancelPageRow> {};

// The save file is there before the run, so the game folder is not the run's to remove. Cancelling
// from each page must leave it with its contents.
TEST_P(CancelPageTest, KeepsAFolderThatStoodBefore)
{
    WriteFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT")), "the user's own");
    EXPECT_EQ(Run({}, Then(GetParam().steps, Cancel())), 0);
    EXPECT_EQ(BoxTexts(), Lines{kInterrupted});
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT"))), "the user's own");
}

INSTANTIATE_TEST_SUITE_P(Pages, CancelPageTest, ::testing::ValuesIn(kCancelPages), RowName());

const std::string kCompanyFolder = "C:\\Program Files\\Sanposoft";
const std::string kOtherGame = kCompanyFolder + "\\Other\\OTHER.EXE";

struct InterruptedCopyRow {
    const char* name;
    // A standing game folder or another game implies the company folder, so those rows set
    // companyStands as well; the final check compares with it.
    bool companyStands, otherGameStands, gameStands;  // before the run
};

void PrintTo(const InterruptedCopyRow& row, std::ostream* out) { *out << row.name; }

const InterruptedCopyRow kInterruptedCopies[] = {
    {"AFirstInstallation", false, false, false},
    {"TheCompanyFolderEmpty", true, false, false},
    {"AnotherGameOfTheCompany", true, true, false},
    {"TheGameFolderWithASave", true, false, true},
};

class InterruptedCopyTest : public WizardTest, public ::testing::WithParamInterface<InterruptedCopyRow> {};

// A folder goes only if this run created it. The rows differ in what stood before, and after the
// cancelled copy the machine must look as it did at the start, with Program Files left in place.
TEST_P(InterruptedCopyTest, TakesAwayOnlyTheFoldersThisRunMade)
{
    const InterruptedCopyRow& c = GetParam();
    if (c.companyStands) CreateDirectoryA(kCompanyFolder.c_str(), NULL);
    if (c.otherGameStands) WriteFile(winsim::HostPathOf(kOtherGame), "other");
    if (c.gameStands) WriteFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT")), "mine");
    // The user cancels the copy in its progress window.
    winsim::FailCall(winsim::Fault("SHFileOperationA", ERROR_CANCELLED));
    // The third click starts the copy, which fails as cancelled. The dialog then ends by itself,
    // so the script has no Cancel click and answers just the notice.
    EXPECT_EQ(Run({}, {winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDOK), winsim::Answer(IDOK)}), 0);
    EXPECT_EQ(BoxTexts(), Lines{kInterrupted});
    EXPECT_EQ(Exists(kInstallDir), c.gameStands) << "only a folder that stood before stays";
    EXPECT_EQ(Exists(kCompanyFolder), c.companyStands) << "only a company folder that stood before stays";
    EXPECT_TRUE(Exists("C:\\Program Files"));
    if (c.otherGameStands) {
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(kOtherGame)), "other");
    }
    if (c.gameStands) {
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(Installed("SAVE\\SLOT1.DAT"))), "mine");
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, InterruptedCopyTest, ::testing::ValuesIn(kInterruptedCopies), RowName());

// ---- what the player meets: the cursor, the screen while the files are copied, the keyboard

struct CursorRow {
    const char* name;
    bool busy;       // the disc prompt is open: the installation runs
    int control;     // under the mouse; 0: the dialog's own background
    LPCSTR cursor;
};

void PrintTo(const CursorRow& row, std::ostream* out) { *out << row.name; }

class WizardCursorTest : public WizardTest, public ::testing::WithParamInterface<CursorRow> {};

TEST_P(WizardCursorTest, TheCursorOverEachPartOfTheDialog)
{
    const CursorRow& row = GetParam();
    // Puts the mark of disc 1 on the disc in Q: so that the installation gets past it. The second
    // disc is not inserted, which brings up the prompt the busy rows wait at.
    SecondDisc();
    HCURSOR shown = nullptr;
    // Stores the cursor in a local that is compared after the run, when the step has certainly
    // been played; Run reports steps that were not.
    auto hover = winsim::Look([&](HWND dialog) {
        shown = row.control ? winsim::MouseOver(dialog, row.control) : winsim::MouseOver(dialog);
    });
    std::vector<winsim::UserStep> steps = {winsim::Click(IDOK), winsim::Click(IDOK)};
    if (row.busy)  // the prompt for disc 1 comes up; Cancel there ends the run as interrupted
        steps = Then(steps, {winsim::Click(IDOK), hover, winsim::Answer(IDCANCEL), winsim::Answer(IDOK)});
    else
        steps = Then(Then(steps, {hover}), Cancel());
    Run(kTwoDiscs, steps);
    // LoadCursorA returns the same shared handle for a system cursor each time, so handles can be
    // compared.
    EXPECT_EQ(shown, LoadCursorA(NULL, row.cursor));
}

// While the installation runs, the wait cursor covers the controls too, even a disabled button.
// Otherwise the edit keeps its text cursor and the rest shows the arrow.
INSTANTIATE_TEST_SUITE_P(
    Wizard, WizardCursorTest,
    ::testing::Values(CursorRow{"BusyOverBack", true, IDC_BACK, IDC_WAIT},
                      CursorRow{"BusyOverCancel", true, IDCANCEL, IDC_WAIT},
                      CursorRow{"BusyOverTheDisabledNext", true, IDOK, IDC_WAIT},
                      CursorRow{"BusyOverTheInfoLine", true, IDC_INFO, IDC_WAIT},
                      CursorRow{"BusyOverTheDialog", true, 0, IDC_WAIT},
                      CursorRow{"IdleOverNext", false, IDOK, IDC_ARROW},
                      CursorRow{"IdleOverTheEdit", false, IDC_DESTINATION, IDC_IBEAM},
                      CursorRow{"IdleOverTheDialog", false, 0, IDC_ARROW}),
    RowName());

TEST_F(WizardTest, EachItemsCopyLineIsOnTheScreenBeforeItsCopyStarts)
{
    // No message loop runs while the shell copies: what the screen shows then is what the run
    // put there itself.
    Lines screens;
    // Called as each shell copy begins. OnScreen gives what was last drawn, where Control gives
    // the present state, so a text that was set but not yet painted would be caught.
    winsim::OnShellOperation([&](const winsim::ShellOperationRecord& operation) {
        HWND dialog = operation.owner;
        std::string line = winsim::ToUtf8(winsim::OnScreen(dialog, IDC_INFO).text);
        // Adds the id of a destination page control that is still drawn, and below a mark when
        // Next is drawn as enabled. The expected lines have no such additions, so the page must
        // have been repainted before the first copy.
        for (int id : {IDC_DESTINATION, IDC_BROWSE, IDC_INFO2})
            if (winsim::OnScreen(dialog, id).shown) line += " +" + std::to_string(id);
        if (winsim::OnScreen(dialog, IDOK).enabled) line += " (Next on)";
        screens.push_back(line);
    });
    WriteFile(Folder("disc-Q") / "MOVIE.DAT", "a long film");
    EXPECT_EQ(Run({"InstallFiles0=GAME,MOVIE.DAT"},
                  {winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDOK)}),
              1);
    EXPECT_EQ(screens, (Lines{u8"GAME をコピーしています", u8"MOVIE.DAT をコピーしています"}));
}

// Is the control the one with the focus, drawn as the default button where it is a push button?
winsim::UserStep FocusIsOn(int id, const char* where)
{
    return winsim::Look([id, where](HWND dialog) {
        winsim::ControlState control = winsim::Control(dialog, id);
        EXPECT_TRUE(control.focused) << where;
        // An edit has no button style to compare. For a button, the default style shows that Enter
        // presses it.
        if (control.className == "BUTTON") {
            EXPECT_EQ(control.style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON)) << where << ": Enter presses it";
        }
    });
}

winsim::UserStep PageReads(const char* info)
{
    return winsim::Look([info](HWND dialog) { EXPECT_EQ(winsim::ToUtf8(winsim::Control(dialog, IDC_INFO).text), info); });
}

// The destination page's edit, ready for typing a folder over the one it shows.
winsim::UserStep EditReady()
{
    // Checks the style of Next too: a button that has the focus becomes the default, and after
    // Back had been pressed Enter would go on pressing that one if the page did not set it again.
    return winsim::Look([](HWND dialog) {
        winsim::ControlState edit = winsim::Control(dialog, IDC_DESTINATION);
        EXPECT_TRUE(edit.visible && edit.focused);
        EXPECT_EQ(edit.selectionStart, 0u);
        EXPECT_EQ(edit.selectionEnd, edit.text.size());
        EXPECT_EQ(winsim::Control(dialog, IDOK).style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON))
            << "Enter is Next again";
    });
}

TEST_F(WizardTest, TheKeyboardAloneWalksTheWizardBackIncluded)
{
    const char* const kDestination = u8"インストール先を指定して下さい";
    // Back is off on the type page it leads to, so the focus must move to Next; left on a disabled
    // button, the keyboard would reach nothing. On the completion page Escape must change nothing,
    // and the last Enter closes the dialog.
    EXPECT_EQ(Run({}, {FocusIsOn(IDOK, "welcome"), winsim::Key(VK_RETURN), PageReads(u8"インストール方法を選択して下さい"),
                       winsim::Key(VK_RETURN), PageReads(kDestination), EditReady(),
                       // from the edit past 参照, 次へ and 中止 to 戻る
                       winsim::Key(VK_TAB), winsim::Key(VK_TAB), winsim::Key(VK_TAB), winsim::Key(VK_TAB),
                       FocusIsOn(IDC_BACK, "tabbed to Back"), winsim::Key(VK_SPACE),
                       PageReads(u8"インストール方法を選択して下さい"), FocusIsOn(IDOK, "the type page Back led to"),
                       winsim::Key(VK_RETURN), PageReads(kDestination), EditReady(), winsim::Key(VK_RETURN),
                       PageReads(u8"「" BUILTIN_TITLE_TEXT "」のインストールが完了しました"),
                       FocusIsOn(IDOK, "completion"), winsim::Key(VK_ESCAPE),
                       PageReads(u8"「" BUILTIN_TITLE_TEXT "」のインストールが完了しました"), winsim::Key(VK_RETURN)}),
              1);
    EXPECT_TRUE(winsim::MessageBoxes().empty());
    EXPECT_EQ(winsim::Dialogs().at(0).result, 0);
    EXPECT_TRUE(Exists(Installed("GAME\\HOSHI.EXE")));
}

// The ids of the controls the focus goes to, key by key, pressed at once on the open dialog.
winsim::UserStep FocusGoes(std::vector<int> keys, std::vector<int> expected, const char* where)
{
    // Presses the keys itself within one step, so the focus can be read after each of them. A
    // difference shows the whole path taken.
    return winsim::Look([keys, expected, where](HWND dialog) {
        std::vector<int> path;
        for (int key : keys) {
            winsim::Key(dialog, key);
            path.push_back(GetDlgCtrlID(GetFocus()));
        }
        EXPECT_EQ(path, expected) << where;
    });
}

// Tab goes round every control of a page that takes input, the types at the checked one; the
// arrows go round the types alone and check each they reach.
TEST_F(WizardTest, TabReachesEveryControlOfEachPageAndTheArrowsGoRoundTheTypes)
{
    const int tab = VK_TAB, down = VK_DOWN, up = VK_UP;
    // InstallDirectX=0 puts the DirectX box into the tab order of the first page. Back is skipped
    // on the first two pages, where it is off. From the first type, three times Down goes to the
    // second, the third and round to the first, and Up goes round to the third, which InstallType
    // must follow.
    Run({"InstallSelects=3", "InstallTitle1=最小インストール", "InstallFiles1=GAME\\HOSHI.EXE", "InstallSize1=5000000",
         "InstallTitle2=完全インストール", "InstallFiles2=GAME", "InstallSize2=1000", "InstallDirectX=0"},
        Then({FocusGoes({tab, tab, tab}, {IDCANCEL, IDC_DIRECTX, IDOK}, "welcome, 戻る off"), winsim::Key(VK_RETURN),
              FocusGoes({tab, tab, tab}, {IDCANCEL, IDC_SELECT0, IDOK}, "type page: the default type"),
              FocusGoes({tab, tab, down, down, down, up}, {IDCANCEL, IDC_SELECT0, IDC_SELECT1, IDC_SELECT2, IDC_SELECT0, IDC_SELECT2},
                        "the arrows round the types"),
              winsim::Look([](HWND dialog) {
                  EXPECT_EQ(InstallType, 2);
                  EXPECT_TRUE(winsim::Control(dialog, IDC_SELECT2).check);
              }),
              FocusGoes({tab, tab, tab}, {IDOK, IDCANCEL, IDC_SELECT2}, "Tab comes back to the type now checked"),
              winsim::Key(VK_RETURN), EditReady(),
              FocusGoes({tab, tab, tab, tab, tab}, {IDC_BROWSE, IDOK, IDCANCEL, IDC_BACK, IDC_DESTINATION}, "destination")},
             Cancel()));
}

// 0 means success without a restart, so the run that uses it shows one DirectX box and asks no
// restart question.
INT WINAPI SucceedingDirectXSetup(HWND, LPSTR, DWORD) { return 0; }

// A player without a mouse: Tab to the DirectX box and Space, Enter, Tab to the type and an arrow
// to the second, Enter, Enter to install, Enter on 完了 and on the DirectX box.
TEST_F(WizardTest, TheKeyboardAloneTicksDirectXAndPicksTheSecondType)
{
    winsim::AddLibrary("dsetup.dll", {{"DirectXSetupA", reinterpret_cast<void*>(&SucceedingDirectXSetup)}});
    // Down alone checks the second type, without Space. The choice is followed through to the
    // registry, where InstMode holds type 1 as the four bytes 1, 0, 0, 0.
    EXPECT_EQ(Run({"InstallSelects=2", "InstallTitle1=最小インストール", "InstallFiles1=GAME\\HOSHI.EXE",
                   "InstallSize1=5000000", "InstallDirectX=0"},
                  {FocusGoes({VK_TAB, VK_TAB}, {IDCANCEL, IDC_DIRECTX}, "to the DirectX box"), winsim::Key(VK_SPACE),
                   winsim::Key(VK_RETURN), PageReads(u8"インストール方法を選択して下さい"),
                   FocusGoes({VK_TAB, VK_TAB}, {IDCANCEL, IDC_SELECT0}, "to the default type"), winsim::Key(VK_DOWN),
                   winsim::Key(VK_RETURN), EditReady(), winsim::Key(VK_RETURN),
                   PageReads(u8"「" BUILTIN_TITLE_TEXT "」のインストールが完了しました"), winsim::Key(VK_RETURN),
                   winsim::Answer(IDOK)}),
              1);
    EXPECT_EQ(DirectXChosen, -1);
    EXPECT_EQ(BoxTexts(), Lines{std::string(kCaption) + u8"|DirectX Setup Succeeded : DirectX のセットアップが成功しました。"});
    EXPECT_EQ(winsim::RegistryValue(HKEY_CURRENT_USER, "Software\\Sanposoft\\HoshikageSanpomichi", "InstMode"),
              (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(Exists(Installed("GAME\\HOSHI.EXE")));
}

struct FrontRow {
    const char* name;
    bool playerElsewhere;  // the player has gone to another program's window before the copy
};

void PrintTo(const FrontRow& row, std::ostream* out) { *out << row.name; }

class NoticeInFrontTest : public WizardTest, public ::testing::WithParamInterface<FrontRow> {};

// The Explorer window on the Start-menu folder takes the foreground as it opens (the setup, in
// front, started it); the Game Explorer notice that follows comes up over the dialog all the same.
// A player gone to another window keeps it: the setup takes the foreground only back.
TEST_P(NoticeInFrontTest, TheNoticeAfterTheShortcutsComesUpOverTheFolderWindow)
{
    const FrontRow& row = GetParam();
    winsim::InstallGameExplorer(false);
    // The failing AddGame is what brings up the notice this test watches; the run goes on after it
    // and still ends with 1.
    winsim::FailCall(winsim::Fault("IGameExplorer::AddGame", static_cast<DWORD>(E_FAIL)));
    HWND otherWindow = winsim::AddTopLevelWindow("Notepad", "memo.txt - メモ帳");
    // Imitates Explorer's window under the foreground rule: it comes to the front only if the
    // setup, which started it, is in front at that moment. With the player in another window it
    // opens behind.
    winsim::OnProgramStart("C:\\WINDOWS\\explorer.exe", [](const winsim::ProcessRecord&) {
        HWND folderWindow = winsim::AddTopLevelWindow("ExplorerWClass", "HoshikageSanpomichi");
        if (GetForegroundWindow() == SetupWindow) SetForegroundWindow(folderWindow);
    });
    // Played in both rows, right before the click that installs, and does nothing where the player
    // stays with the setup.
    winsim::UserStep goElsewhere = winsim::Look([&](HWND) { if (row.playerElsewhere) SetForegroundWindow(otherWindow); });
    // Runs while the notice is open. The dialog must be in front again if it was before the folder
    // window came; otherwise the player's own window has to stay there.
    winsim::UserStep underTheNotice = winsim::Look([&](HWND dialog) {
        EXPECT_EQ(winsim::ForegroundWindow(), row.playerElsewhere ? otherWindow : dialog);
    });
    EXPECT_EQ(Run({}, {winsim::Click(IDOK), winsim::Click(IDOK), goElsewhere, winsim::Click(IDOK), underTheNotice,
                       winsim::Answer(IDOK), winsim::Click(IDOK)}),
              1);
    EXPECT_EQ(BoxTexts(), Lines{std::string(kCaption) + u8"|ゲームエクスプローラへの登録に失敗したので処理をスキップします"});
}

INSTANTIATE_TEST_SUITE_P(Wizard, NoticeInFrontTest,
                         ::testing::Values(FrontRow{"DialogInFront", false}, FrontRow{"PlayerInAnotherWindow", true}),
                         RowName());

struct RefusalRow {
    const char* name;
    const char* typed;  // into the edit; nullptr: the default folder stays
    bool littleSpace;
    bool clickNext;     // the mouse on Next; otherwise Enter in the edit
    int keyAfter;       // pressed on the refusal's page
    const char* info;
};

void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }

class WizardRefusalTest : public WizardTest, public ::testing::WithParamInterface<RefusalRow> {};

// After a refusal Next is off, so the focus must land on Back. Then Enter or Space alone returns
// to the edit, its text selected for a new folder, and no message box has come up on the way.
TEST_P(WizardRefusalTest, AfterARefusedDestinationEnterOrSpaceLeadsBackToTheEdit)
{
    const RefusalRow& row = GetParam();
    if (row.littleSpace) winsim::SetFreeSpace('C', 999, 100ull << 30);
    std::vector<winsim::UserStep> steps = {winsim::Click(IDOK), winsim::Click(IDOK)};
    if (row.typed) steps.push_back(winsim::Type(IDC_DESTINATION, row.typed));
    // The two ways leave the focus in different places, on Next after a click and in the edit
    // after Enter, and both must end on Back.
    steps.push_back(row.clickNext ? winsim::Click(IDOK) : winsim::Key(VK_RETURN));
    steps = Then(steps, {PageReads(row.info), FocusIsOn(IDC_BACK, row.name), winsim::Key(row.keyAfter),
                         PageReads(u8"インストール先を指定して下さい"), EditReady()});
    EXPECT_EQ(Run({}, Then(steps, Cancel())), 0);
    EXPECT_EQ(BoxTexts(), Lines{kInterrupted}) << "only the Cancel at the end interrupted";
}

// A path without a drive and a drive that does not exist give different messages. The last row
// keeps the default folder and fails on the 999 free bytes instead.
INSTANTIATE_TEST_SUITE_P(
    Wizard, WizardRefusalTest,
    ::testing::Values(RefusalRow{"PathWithoutDriveThenEnter", "Games", false, false, VK_RETURN, u8"指定されたパスが無効です。"},
                      RefusalRow{"MissingDriveThenSpace", "Z:\\Games", false, false, VK_SPACE, u8"指定されたドライブが無効です。"},
                      RefusalRow{"TooLittleSpaceAfterAClickThenEnter", nullptr, true, true, VK_RETURN,
                                 u8"ディスク容量が足りません"}),
    RowName());

}  // namespace
