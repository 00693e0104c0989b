// sjistext on the texts a publisher may give: each row a file as saved, and what the program
// then reads, or the line the tool refuses it with (nothing written then).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

struct Text {
    const char* name;
    std::string given;     // the file's bytes
    std::string written;   // what the program reads; "" when refused
    std::string refusal;   // the tool's line after "FILE:", when refused
};

void PrintTo(const Text& row, std::ostream* out) { *out << row.name; }

class Texts : public ::testing::TestWithParam<Text> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sjistext-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(Texts, AreWrittenAsTheProgramReadsThemOrRefusedWithTheirPlace)
{
    const Text& row = GetParam();
    std::ofstream(dir_ / "UPDATE.INI", std::ios::binary) << row.given;
    std::string command = "'" SJISTEXT "' '" + (dir_ / "UPDATE.INI").string() + "' '" + (dir_ / "OUT.INI").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
    int status = pclose(pipe);
    if (row.written.empty()) {
        EXPECT_EQ(WEXITSTATUS(status), 1) << said;
        EXPECT_EQ(said, (dir_ / "UPDATE.INI").string() + ":" + row.refusal + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "OUT.INI"));
        return;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    std::ifstream in(dir_ / "OUT.INI", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), row.written);
}

// お読みください and 表紙 in Shift-JIS.
const std::string kReadMe = "\x82\xA8\x93\xC7\x82\xDD\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
const std::string kCover = "\x95\x5C\x8E\x86";

const Text kTexts[] = {
    {"Utf8WithLf", u8"[UPDATE]\nUpdateFile00=DATA\\表紙.DAT\n", "[UPDATE]\r\nUpdateFile00=DATA\\" + kCover + ".DAT\r\n", ""},
    {"Utf8WithCrLfAndAByteOrderMark", u8"\xEF\xBB\xBF[UPDATE]\r\nUpdateFile00=表紙.DAT\r\n",
     "[UPDATE]\r\nUpdateFile00=" + kCover + ".DAT\r\n", ""},
    {"ShiftJisTakenAsItIs", "[UPDATE]\r\nUpdateFile00=" + kCover + ".DAT\r\n", "[UPDATE]\r\nUpdateFile00=" + kCover + ".DAT\r\n", ""},
    {"ShiftJisWithLf", "[UPDATE]\nUpdateFile00=" + kCover + ".DAT\n", "[UPDATE]\r\nUpdateFile00=" + kCover + ".DAT\r\n", ""},
    // Its bytes are Shift-JIS too, but UTF-8 holding such characters is meant for UTF-8.
    {"Utf8ThatReadsAsShiftJisToo", u8"[UPDATE]\n; お読みください\n", "[UPDATE]\r\n; " + kReadMe + "\r\n", ""},
    {"ACharacterWithoutACodeInCodePage932", u8"[UPDATE]\nUpdateFile00=雪\u2603.DAT\n", "",
     "2:17: error: a character that code page 932 (Shift-JIS), the setup program's, has no code for; the file is UTF-8"},
    {"NeitherUtf8NorShiftJis", "[UPDATE]\nUpdateFile00=" + kCover + ".DAT\n; \xFF\xFE\n", "",
     "3:3: error: neither UTF-8 nor Shift-JIS (code page 932): as Shift-JIS it breaks here, as UTF-8 at 2:14; save it in one of them"},
};

INSTANTIATE_TEST_SUITE_P(, Texts, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<Text>& info) { return std::string(info.param.name); });

}  // namespace
