#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/paths.h"
#include "common/text.h"
#include "machine_checks.h"

namespace {

struct AppendCase {
    const char* path;
    const char* component;
    const char* expected;
};

// "表" is 0x95 0x5C in Shift-JIS: its trail byte is a backslash that must not count as one.
const AppendCase kAppendCases[] = {
    {"", "x", "\\x"},
    {"", "", "\\"},
    {"C:", "GAME", "C:\\GAME"},
    {"C:\\", "GAME", "C:\\GAME"},
    {"C:\\Program Files", "", "C:\\Program Files\\"},
    {"C:\\Program Files\\", "", "C:\\Program Files\\"},
    {"C:\\表", "a", "C:\\表\\a"},
    {"C:\\表\\", "a", "C:\\表\\a"},
    {"Q:\\", "dir\\file.dat", "Q:\\dir\\file.dat"},
};

TEST(AppendPath, JoinsWithOneBackslashAndEndsInTwoNuls)
{
    for (const AppendCase& c : kAppendCases) {
        char buffer[260];
        memset(buffer, 'X', sizeof buffer);
        strcpy(buffer, c.path);
        ASSERT_EQ(AppendPath(buffer, c.component), 1) << c.path;
        EXPECT_STREQ(buffer, c.expected) << "path '" << c.path << "' + '" << c.component << "'";
        EXPECT_EQ(buffer[strlen(buffer) + 1], '\0') << "second NUL after " << c.expected;
    }
}

TEST(AppendPath, RefusesWhatDoesNotFitAndLeavesThePathAlone)
{
    char buffer[16];
    strcpy(buffer, "C:\\12345678");          // 11 characters
    EXPECT_EQ(AppendPathIn(buffer, sizeof buffer, "ab"), 1);   // 11 + 1 + 2 + 2 NULs = 16
    EXPECT_STREQ(buffer, "C:\\12345678\\ab");
    strcpy(buffer, "C:\\12345678");
    EXPECT_EQ(AppendPathIn(buffer, sizeof buffer, "abc"), 0);  // one byte too many
    EXPECT_STREQ(buffer, "C:\\12345678");

    char path[260];
    std::string long_name(250, 'n');
    strcpy(path, "C:\\GAMES");
    EXPECT_EQ(AppendPath(path, long_name.c_str()), 0);
    EXPECT_STREQ(path, "C:\\GAMES");
}

TEST(CopyText, CutsOnACharacterBoundary)
{
    char buffer[4];
    EXPECT_EQ(CopyText(buffer, sizeof buffer, "abc"), 1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(CopyText(buffer, sizeof buffer, "abcd"), 0);
    EXPECT_STREQ(buffer, "abc");
    // "aあ" would need 4 bytes: the double-byte character is left out whole, not halved.
    EXPECT_EQ(CopyText(buffer, 3, "aあ"), 0);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(FormatText(buffer, sizeof buffer, "%i%s", 12, "345"), 0);
    EXPECT_STREQ(buffer, "123");
}

// FormatText makes at most 1023 bytes, as wsprintfA does, whatever room the destination has; a
// double-byte character at that edge is left out whole. In Shift-JIS "あ" is 0x82 0xA0 and "ぁ"
// is 0x82 0x9F, whose trail byte could also be a lead byte.
TEST(FormatText, EndsItsLongestTextOnACharacterBoundary)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string a1021(1021, 'a'), a1022(1022, 'a'), a1023(1023, 'a');
    const Case cases[] = {
        {a1021 + "あ", a1021 + "あ"},  // 1023 bytes: the whole text
        {a1021 + "ぁ", a1021 + "ぁ"},  // ends in a trail byte, not a lone lead byte
        {a1022 + "あ", a1022},         // "あ" would end at byte 1024
        {a1023 + "あ", a1023},
        {a1022 + "ああ", a1022},
    };
    for (const Case& c : cases) {
        char buffer[2048];
        memset(buffer, 'X', sizeof buffer);
        FormatText(buffer, sizeof buffer, "%s", c.text.c_str());
        EXPECT_EQ(std::string(buffer), c.expected) << c.text.size() << " bytes ending in "
                                                   << c.text.substr(c.text.size() - 2);
    }
}

}  // namespace

namespace {

struct BelowCase {
    const char* name;
    const char* relative;
    int stays;
};

void PrintTo(const BelowCase& row, std::ostream* out) { *out << row.name; }

// "表" (0x95 0x5C) ends in a byte that reads as a backslash when the text is taken byte by byte.
const BelowCase kBelowCases[] = {
    {"file", "HOSHI.EXE", 1},
    {"folder_and_file", "DATA\\SAVE.DAT", 1},
    {"leading_backslash", "\\HOSHI.EXE", 1},
    {"dots_in_a_name", "..HOSHI..EXE", 1},
    {"three_dots", "...", 1},
    {"current_folder", ".\\HOSHI.EXE", 1},
    {"empty", "", 1},
    {"double_byte_trail_backslash", "表..\\x", 1},
    {"parent", "..", 0},
    {"parent_first", "..\\..\\HOSHI.EXE", 0},
    {"parent_inside", "DATA\\..\\..\\HOSHI.EXE", 0},
    {"parent_last", "DATA\\..", 0},
    {"parent_with_slashes", "../HOSHI.EXE", 0},
    {"parent_after_slash", "DATA/../../x", 0},
    {"drive", "C:\\HOSHI.EXE", 0},
    {"drive_relative", "c:HOSHI.EXE", 0},
    {"unc_share", "\\\\server\\share\\x", 0},
    {"unc_with_slashes", "//server/share/x", 0},
    {"device_path", "\\\\?\\C:\\x", 0},
};

class PathStaysBelowTest : public ::testing::TestWithParam<BelowCase> {};

TEST_P(PathStaysBelowTest, RefusesWhatLeavesTheFolder)
{
    EXPECT_EQ(PathStaysBelow(GetParam().relative), GetParam().stays) << GetParam().relative;
}

INSTANTIATE_TEST_SUITE_P(Paths, PathStaysBelowTest, ::testing::ValuesIn(kBelowCases),
                         RowName());

}  // namespace
