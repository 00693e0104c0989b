// Texts in code page 932: character stepping, comparison, copying and wsprintfA.
#include <cstring>

#include "fixture.h"

namespace {

TEST(CodePage932, LeadBytesAndCharacterSteps)
{
    struct Lead {
        BYTE byte;
        bool lead;
    };
    // The values stand on both sides of every edge of the two lead ranges, 0x81 to 0x9F and 0xE0
    // to 0xFC. 0x5C is no lead byte, although it can be the second byte of a character.
    const Lead leads[] = {{0x40, false}, {0x5C, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
                          {0xB1, false}, {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}};
    for (const Lead& l : leads) EXPECT_EQ(IsDBCSLeadByte(l.byte) != 0, l.lead) << std::hex << int(l.byte);

    // "表" is 0x95 0x5C, "ｱ" the single byte 0xB1.
    const char* text = "a表ｱ\\";
    const char* p = text;
    std::vector<ptrdiff_t> steps;
    // The offset goes to 1 after "a", 3 after the two bytes of "表", 4 after "ｱ" and 5 after the
    // real backslash. Stepping by bytes would also stop at 2, inside "表".
    while (*p != '\0') {
        p = CharNextA(p);
        steps.push_back(p - text);
    }
    EXPECT_EQ(steps, (std::vector<ptrdiff_t>{1, 3, 4, 5}));
    EXPECT_EQ(CharNextA(p), p);  // at the end it stays
    EXPECT_EQ(CharPrevA(text, text + 3) - text, 1);  // back over the whole "表"
    EXPECT_EQ(CharPrevA(text, text + 5) - text, 4);
    EXPECT_EQ(CharPrevA(text, text), text);

    // The step from the lead byte must land on the terminator. A blind two-byte step would reach
    // "y", and a loop like the one above would miss the end of the text.
    const char cut[] = {'x', '\x95', '\0', 'y', '\0'};  // a lead byte right before the end
    EXPECT_EQ(CharNextA(cut + 1), cut + 2);
}

TEST(CodePage932, ComparisonAndCopies)
{
    struct Case {
        const char* a;
        const char* b;
        int exact, ignoringCase;
    };
    // The expected order is that of words, not of byte values: "setup" comes before "SETUP" and
    // "B" after "a", where strcmp gives the opposite both times. Letter case decides only between
    // texts that are otherwise equal.
    const Case cases[] = {
        {"SETUP", "SETUP", 0, 0},  {"setup", "SETUP", -1, 0}, {"abc", "abd", -1, -1}, {"B", "a", 1, 1},
        {"a_b", "aab", -1, -1},    {"9", "a", -1, -1},       {"ab", "abc", -1, -1},  {"ほしかげ", "ほしかげ", 0, 0},
        {"ほし", "ほしかげ", -1, -1}, {"", "", 0, 0},
        {"ＡＢＣ", "ａｂｃ", 1, 0},  // full-width letters have cases too
        {"ＡＢＣ", "ＡＢＤ", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(lstrcmpA(c.b, c.a), -c.exact) << c.b << " " << c.a;
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.ignoringCase) << c.a << " " << c.b;
    }
    EXPECT_EQ(lstrlenA("ほし"), 4);
    EXPECT_EQ(lstrlenA(NULL), 0);

    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    // The count of 4 includes the terminator: three letters are copied, buffer[3] gets the NUL,
    // and the poison in buffer[4] must survive.
    EXPECT_EQ(lstrcpynA(buffer, "abcdef", 4), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
}

// Runs wsprintfA on a buffer filled with a poison byte and returns text and result.
template <class... Args>
std::pair<std::string, int> Format(const char* format, Args... args)
{
    static char buffer[1100];
    memset(buffer, '#', sizeof buffer);
    int result = wsprintfA(buffer, format, args...);
    // strnlen stops at the buffer's end if the terminator is missing; the poison bytes then show
    // up in the returned text.
    return {std::string(buffer, strnlen(buffer, sizeof buffer)), result};
}

TEST(Wsprintf, FormatsByWindowsRules)
{
    struct Case {
        std::pair<std::string, int> got;
        const char* expected;
    };
    const int minusFive = -5;
    // A sign counts towards the width, so -5 in %05d gives -0005. 10000000000 needs more than 32
    // bits: reading only its low half would print 1410065408.
    const Case cases[] = {
        {Format("%d|%i|%u", 42, -42, 3000000000u), "42|-42|3000000000"},
        {Format("%ld|%lu|%lx", -1, 0xFFFFFFFFu, 255), "-1|4294967295|ff"},
        {Format("%x|%X|%#x|%#X", 0xBEEF, 0xBEEF, 255, 255), "beef|BEEF|0xff|0XFF"},
        {Format("[%5d][%-5d][%05d][%05d]", 42, 42, 42, minusFive), "[   42][42   ][00042][-0005]"},
        {Format("[%.3d][%8.3d]", 7, 7), "[007][     007]"},
        {Format("[%s][%10s][%-4s][%.2s]", "ab", "ab", "ab", "abc"), "[ab][        ab][ab  ][ab]"},
        {Format("%s", static_cast<const char*>(NULL)), "(null)"},
        {Format("%c%c", 'o', 'k'), "ok"},
        {Format("100%%"), "100%"},
        {Format("%1i.%02i KB", 9, 5), "9.05 KB"},
        {Format("%s %s", "ほし", "かげ"), "ほし かげ"},
        {Format("%ls", L"ほし"), "ほし"},
        {Format("%I64u", 10000000000ull), "10000000000"},
        {Format("%y"), "y"},  // an unknown type stands for itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winsim::ToUtf8(c.got.first), winsim::ToUtf8(c.expected));
        EXPECT_EQ(c.got.second, static_cast<int>(strlen(c.expected))) << c.expected;
    }
}

TEST(Wsprintf, WideFormTakesWideStringsAndNarrowOnesWithH)
{
    wchar_t buffer[64];
    int length = wsprintfW(buffer, L"Error Code = 0x%x %s %hs %c", 0x80041002u, L"ワイド", "表", L'字');
    EXPECT_EQ(std::wstring(buffer), L"Error Code = 0x80041002 ワイド 表 字");
    EXPECT_EQ(length, static_cast<int>(wcslen(buffer)));
}

TEST(Wsprintf, OutputStopsAt1024BytesWithTheTerminator)
{
    std::string text(2000, 'x');
    std::pair<std::string, int> got = Format("%s", text.c_str());
    EXPECT_EQ(got.first.size(), 1023u);
    EXPECT_EQ(got.second, 1023);
    // This asks for 1000 + 30 = 1030 characters. The cut leaves 23 of the last 30, all padding in
    // front of the 5, so the text ends in a space.
    got = Format("%1000s%30d", "a", 5);
    EXPECT_EQ(got.second, 1023);
    EXPECT_EQ(got.first.back(), ' ');
}

TEST(Conversions, CodePageCalls)
{
    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "表x", -1, NULL, 0), 3);  // with the terminator
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "表x", -1, wide, 8), 3);
    EXPECT_EQ(wide[0], L'表');
    EXPECT_EQ(wide[2], L'\0');
    // Room for 2 is one short of the 3 needed, so the call must fail with 0 rather than return a
    // cut text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "表x", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char text[8];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"表x", -1, text, sizeof text, NULL, NULL), 4);
    EXPECT_STREQ(text, "表x");
    // An explicit length of 2 leaves the terminator out: 2 bytes for "表" and 1 for "x".
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"表x", 2, NULL, 0, NULL, NULL), 3);
}

TEST(Conversions, ShiftJisAndUtf8)
{
    EXPECT_EQ(winsim::ToShiftJis(u8"表"), "\x95\x5C");
    EXPECT_EQ(winsim::ToUtf8("\x95\x5C"), u8"表");
    EXPECT_EQ(winsim::ToUtf8(winsim::ToShiftJis(u8"ほしかげさんぽみち！")), u8"ほしかげさんぽみち！");
}

}  // namespace
