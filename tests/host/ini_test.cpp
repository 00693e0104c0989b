/*
 * Checks the readers of SETUP.INI text: NextListItem, which walks a comma list, and the functions
 * that fetch one key as text or as a number. The list tests need no machine and go through Items,
 * which turns a whole walk into strings to compare. The key tests first call UseSetupIni, which
 * puts a file on a simulated CD drive and points SetupIniPath at it. Globals such as
 * ListDiscNumber and SilentMissingKeys carry state between the tests and the code they call.
 */
#include <cstring>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/state.h"
#include "config/ini.h"
#include "machine_fixture.h"

namespace {

// Every item NextListItem yields for a list, as "disc:item", with the disc number as it stands
// after that item (ListDiscNumber starts at 0).
std::vector<std::string> Items(const char* list, int destSize = 260)
{
    // NextListItem keeps the disc number here from item to item, so "1:x,y" gives y disc 1 too;
    // without the reset, one list's number would leak into the next.
    ListDiscNumber = 0;
    std::vector<std::string> items;
    const char* cursor = list;
    std::vector<char> dest(destSize);
    while (NextListItem(dest.data(), destSize, &cursor)) {
        items.push_back(std::to_string(ListDiscNumber) + ":" + dest.data());
        if (items.size() > 50) break;  // a cursor that fails to advance
    }
    return items;
}

TEST(NextListItem, SplitsItemsWithDiscPrefixes)
{
    struct Case {
        const char* list;
        std::vector<std::string> items;
    };
    // One character before a colon is taken off as the prefix, so "12:x" stays whole and "C:" is
    // lost with the number left at 0. Leading spaces go, but tabs and trailing spaces stay. An
    // empty item ends the list, unless a disc prefix stands before it, as in "2:,b".
    const Case cases[] = {
        {" a ,  b", {"0:a ", "0:b"}},
        {"1:x,y,3:z", {"1:x", "1:y", "3:z"}},
        {"12:x", {"0:12:x"}},
        {"C:\\dir", {"0:\\dir"}},
        {",a", {}},
        {"a,,b", {"0:a"}},
        {"a,", {"0:a"}},
        {"", {}},
        {"2:,b", {"2:", "2:b"}},
        {"\ta", {"0:\ta"}},
        {"表示,ソフト", {"0:表示", "0:ソフト"}},  // trail bytes 0x5C and 0x74 pass through
        {"a\r\nb", {"0:a"}},                    // CR ends the item, LF then ends the list
    };
    for (const Case& c : cases) EXPECT_EQ(Items(c.list), c.items) << "list '" << c.list << "'";
}

TEST(NextListItem, CutsAnItemThatDoesNotFitAndGoesOnBehindIt)
{
    // A five-byte slot holds four characters; "あいう" (6 bytes) is cut to "あい", never halved.
    EXPECT_EQ(Items("abcdefg,h", 5), (std::vector<std::string>{"0:abcd", "0:h"}));
    // Six bytes leave five for text: two characters take four, and the fifth would be half of the
    // third, so it is dropped. The rest up to the comma is skipped.
    EXPECT_EQ(Items("あいう,h", 6), (std::vector<std::string>{"0:あい", "0:h"}));
    EXPECT_EQ(Items("aあ,h", 3), (std::vector<std::string>{"0:a", "0:h"}));
}

class IniReaders : public MachineTest {
protected:
    void UseSetupIni(const std::string& text)
    {
        WriteFile(Folder("disc-Q") / "SETUP.INI", text);
        winsim::AddDrive('Q', DRIVE_CDROM, Folder("disc-Q"));
        strcpy(SetupIniPath, "Q:\\SETUP.INI");
    }
};

TEST_F(IniReaders, MissingOrEmptyKeyIsReportedUntilReportsAreSilenced)
{
    UseSetupIni("[SETUP]\r\nEmpty=\r\nName=abc\r\n");
    winsim::ScriptUser({winsim::Answer(IDOK), winsim::Answer(IDOK)});  // the two reports; a third box would fail the test
    char buffer[8];
    EXPECT_EQ(ReadSetupString("Name", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abc");
    // A key without a value counts as missing, just like an absent one, and the buffer is emptied.
    EXPECT_EQ(ReadSetupString("Empty", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(ReadSetupString("Absent", buffer, sizeof buffer), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{u8"INSTCMMN|SETUP.INI : Empty キーが存在しません",
                                                    u8"INSTCMMN|SETUP.INI : Absent キーが存在しません"}));
    EXPECT_EQ(winsim::MessageBoxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));

    // Silence takes away only the box: the result is still 0, and the count below stays at the two
    // boxes from before.
    SilentMissingKeys = 1;
    EXPECT_EQ(ReadSetupString("Absent", buffer, sizeof buffer), 0);
    EXPECT_EQ(ReadIniString("UPDATE", "Absent", buffer, sizeof buffer, SetupIniPath), 0);
    EXPECT_EQ(winsim::MessageBoxes().size(), 2u);
}

TEST_F(IniReaders, ReadIniStringNamesSectionAndKey)
{
    UseSetupIni("[UPDATE]\r\nFiles=a,b\r\n");
    winsim::ScriptUser({winsim::Answer(IDOK)});
    char buffer[16];
    EXPECT_EQ(ReadIniString("UPDATE", "Files", buffer, sizeof buffer, SetupIniPath), 1);
    EXPECT_STREQ(buffer, "a,b");
    EXPECT_EQ(ReadIniString("UPDATE", "Count", buffer, sizeof buffer, SetupIniPath), 0);
    // ReadIniString names the section where ReadSetupString names the file.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{u8"INSTCMMN|UPDATE : Count キーが存在しません"});
}

TEST_F(IniReaders, LongValueIsCutAndStillPresent)
{
    UseSetupIni("[SETUP]\r\nName=abcdefghij\r\nTitle=ほしかげ\r\n");
    char buffer[5];
    // The result is 1 for a cut value as for a whole one, so a caller cannot tell them apart by
    // it.
    EXPECT_EQ(ReadSetupString("Name", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abcd");
    // Cut inside the third character: whole characters only, no lone lead byte (as under Wine).
    memset(buffer, 'x', sizeof buffer);
    // A size of 4 leaves three bytes for text: ほ takes two, and the third would be the lead byte
    // of し.
    EXPECT_EQ(ReadSetupString("Title", buffer, 4), 1);
    EXPECT_EQ(winsim::ToUtf8(buffer), u8"ほ") << "expected the whole first character alone";
}

TEST_F(IniReaders, NumbersParseLikeTheCRuntime)
{
    struct Case {
        const char* value;
        int asInt;
        unsigned long long asUInt64;
    };
    // The int is the low 32 bits of the number: 4294967297 is 2^32 + 1 and gives 1. As an unsigned
    // 64-bit value, -12 becomes 2^64 - 12.
    const Case cases[] = {
        {"7 apples", 7, 7},
        {"apples", 0, 0},
        {"  -12", -12, 0xFFFFFFFFFFFFFFF4ull},
        {"+3x", 3, 3},
        {"4294967297", 1, 4294967297ull},          // int arithmetic wraps like a 32-bit value
        {"1234567890123456789", 2112454933, 1234567890123456789ull},
        {"12345678901234567890123", 2112454933, 1234567890123456789ull},  // 19 characters read
    };
    std::string ini = "[SETUP]\r\n";
    for (size_t n = 0; n < std::size(cases); ++n)
        ini += "K" + std::to_string(n) + "=" + cases[n].value + "\r\n";
    UseSetupIni(ini);
    for (size_t n = 0; n < std::size(cases); ++n) {
        std::string key = "K" + std::to_string(n);
        // 99 is no row's answer, so a reader that returns 1 without storing anything is caught.
        int asInt = 99;
        unsigned long long asUInt64 = 99;
        EXPECT_EQ(ReadSetupInt(key.c_str(), &asInt), 1);
        EXPECT_EQ(ReadSetupUInt64(key.c_str(), &asUInt64), 1);
        EXPECT_EQ(asInt, cases[n].asInt) << cases[n].value;
        EXPECT_EQ(asUInt64, cases[n].asUInt64) << cases[n].value;
    }
    int untouched = 99;
    SilentMissingKeys = 1;
    // An absent number leaves its target as it was, so a default set beforehand survives.
    EXPECT_EQ(ReadSetupInt("Absent", &untouched), 0);
    EXPECT_EQ(untouched, 99);
}

}  // namespace
