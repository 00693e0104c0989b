// winsim's code page 932 conversions give the answers that the probe got from the reference
// under Wine (the towide and fromwide cases), so that host tests see them without Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include <winsim/machine.h>

namespace {

TEST(Cp932Conversion, BytesThatAreNoCharacterBecomeTheDefaultAndKeepTheTerminator)
{
    winsim::Reset();
    struct Case {
        const char* text;
        std::vector<unsigned> expected;  // the wide units, terminator included
    };
    const Case cases[] = {
        {"a\x81", {0x61, 0x30FB, 0}},         // a lead byte before the end stands alone
        {"\x81\x20", {0x30FB, 0}},            // a lead byte and a byte that is no trail: one bad character
        {"\xA0\xFD", {0xF8F0, 0xF8F1, 0}},    // single bytes of the private use area
        {"\xB1\x95\x5C", {0xFF71, 0x8868, 0}},  // half-width katakana, and a trail byte 0x5C
    };
    for (const Case& c : cases) {
        std::vector<WCHAR> wide(8, static_cast<WCHAR>(0xCCCC));
        int length = MultiByteToWideChar(CP_ACP, 0, c.text, -1, wide.data(), 8);
        ASSERT_EQ(length, static_cast<int>(c.expected.size())) << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(static_cast<unsigned>(wide[i]), c.expected[i]) << c.text << " unit " << i;
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, c.text, -1, NULL, 0), length) << c.text;
    }
}

TEST(Cp932Conversion, CharactersWithoutACodeGoToABestFitOrTheDefault)
{
    winsim::Reset();
    struct Case {
        const wchar_t* wide;
        std::string expected;  // terminator included
        BOOL usedDefault;
    };
    const Case cases[] = {
        {L"caf\u00E9", std::string("cafe", 5), FALSE},           // best fit
        {L"\u00A5", std::string("\\", 2), FALSE},                // the yen sign is the backslash byte
        {L"\u20AC", std::string("?", 2), TRUE},
        {L"\uFF5E\u301C", std::string("\x81\x60?", 4), TRUE},    // no second code for the wave dash
        {L"\uF8F0\u307B", std::string("\xA0\x82\xD9", 4), FALSE},
    };
    for (const Case& c : cases) {
        char text[16];
        BOOL usedDefault = 2;
        int length = WideCharToMultiByte(CP_ACP, 0, c.wide, -1, text, sizeof text, NULL, &usedDefault);
        ASSERT_EQ(length, static_cast<int>(c.expected.size())) << c.expected;
        EXPECT_EQ(std::string(text, length), c.expected);
        EXPECT_EQ(usedDefault, c.usedDefault) << c.expected;
    }
}

}  // namespace
