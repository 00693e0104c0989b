// The profile calls read INI files by Windows' rules.
#include <cstring>

#include "fixture.h"

namespace {

class ProfileTest : public WinsimTest {
protected:
    void SetUp() override
    {
        WinsimTest::SetUp();
        Put(kIni,
            "; a comment line\r\n"
            "orphan=before any section\r\n"
            "[Setup]\r\n"
            "  Title  =  ほしかげ  \r\n"
            "Quoted=\"  kept blanks  \"\r\n"
            "Single='one'\r\n"
            "Mixed=\"open'\r\n"
            "Inner=a \"b\" c\r\n"
            "Empty=\r\n"
            "Twice=first\r\n"
            "twice=second\r\n"
            ";Hidden=no\r\n"
            "Number= -42xyz\r\n"
            "Path=C:\\表\\x\n"
            "NoEquals\r\n"
            "[ other ]\r\n"
            "Key=other value\r\n"
            "[SETUP]\r\n"
            "Later=in a second section of the same name\r\n");
    }
    static constexpr const char* kIni = "C:\\DISC\\SETUP.INI";

    static std::string Read(const char* section, const char* key, const char* fallback, DWORD size, DWORD* result)
    {
        char buffer[64];
        memset(buffer, '#', sizeof buffer);
        *result = GetPrivateProfileStringA(section, key, fallback, buffer, size, kIni);
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
};

TEST_F(ProfileTest, ValuesFollowWindowsRules)
{
    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        DWORD size;
        const char* expected;
    };
    const Case cases[] = {
        {"Setup", "Title", "", 64, "ほしかげ"},             // blanks around key and value dropped
        {"SETUP", "TITLE", "", 64, "ほしかげ"},             // section and key in any case
        {"Setup", "Quoted", "", 64, "  kept blanks  "},     // one pair of quotes removed
        {"Setup", "Single", "", 64, "one"},
        {"Setup", "Mixed", "", 64, "\"open'"},              // quotes that do not match stay
        {"Setup", "Inner", "", 64, "a \"b\" c"},
        {"Setup", "Empty", "dflt", 64, ""},                 // present but empty: no default
        {"Setup", "Twice", "", 64, "first"},                // the first key wins
        {"Setup", "Hidden", "dflt", 64, "dflt"},            // ';' lines are comments
        {"Setup", "NoEquals", "dflt", 64, "dflt"},          // a line without '=' is no key
        {" Setup ", " Title ", "", 64, "ほしかげ"},         // names asked for lose their blanks too
        {"Setup", "Path", "", 64, "C:\\表\\x"},             // Shift-JIS bytes pass unchanged
        {"Setup", "Later", "dflt", 64, "dflt"},             // only the first such section counts
        {"other", "Key", "", 64, "other value"},            // blanks inside [ ] dropped
        {"Setup", "orphan", "dflt", 64, "dflt"},            // lines before a section are in none
        {"Setup", "Missing", "dflt  ", 64, "dflt"},         // the default loses trailing blanks
        {"Setup", "Missing", NULL, 64, ""},
        {"Nothing", "Title", "dflt", 64, "dflt"},
        {"Setup", "Title", "", 5, "ほし"},                 // cut to size - 1 bytes
        {"Setup", "Quoted", "", 4, "  k"},
        {"Setup", "Missing", "default", 4, "def"},
        {"Setup", "Title", "", 1, ""},
    };
    for (const Case& c : cases) {
        DWORD result;
        std::string value = Read(c.section, c.key, c.fallback, c.size, &result);
        EXPECT_EQ(winsim::ToUtf8(value), winsim::ToUtf8(c.expected)) << c.section << "/" << c.key << " size " << c.size;
        EXPECT_EQ(result, strlen(c.expected)) << c.section << "/" << c.key << " size " << c.size;
    }
}

TEST_F(ProfileTest, ValueCutInsideADoubleByteCharacterKeepsWholeCharacters)
{
    // "ほしかげ" in 4 bytes: "ほ" fits, the lead byte of "し" would not have its trail. Its place
    // is left as it was (as Wine leaves it), the NUL goes at size - 1 and is counted there.
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPrivateProfileStringA("Setup", "Title", "", buffer, 4, kIni), 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("\x82\xD9#\0#", 5)) << "expected ほ, the untouched byte, NUL";
    memset(buffer, 0, sizeof buffer);
    GetPrivateProfileStringA("Setup", "Title", "", buffer, 4, kIni);
    EXPECT_EQ(winsim::ToUtf8(buffer), u8"ほ") << "expected whole characters in a zero-filled buffer";
}

TEST_F(ProfileTest, NullKeyListsKeysAndNullSectionListsSections)
{
    char buffer[256];
    DWORD length = GetPrivateProfileStringA("other", NULL, "", buffer, sizeof buffer, kIni);
    EXPECT_EQ(length, 4u);  // the names with their NULs, without the list's final one
    EXPECT_EQ(std::string(buffer, length + 1), std::string("Key\0\0", 5));

    length = GetPrivateProfileStringA(NULL, NULL, "", buffer, sizeof buffer, kIni);
    EXPECT_EQ(std::string(buffer, length), std::string("Setup\0other\0SETUP\0", 18));

    // A list that does not fit is cut, still ends in two NULs, and the result is size - 2.
    memset(buffer, '#', sizeof buffer);
    length = GetPrivateProfileStringA("Setup", NULL, "", buffer, 10, kIni);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::string(buffer, 10), std::string("Title\0Qu\0\0", 10));

    // No such section, or one without keys: the default, as for a missing key.
    EXPECT_EQ(GetPrivateProfileStringA("Nothing", NULL, "dflt", buffer, sizeof buffer, kIni), 4u);
    EXPECT_STREQ(buffer, "dflt");
}

TEST_F(ProfileTest, MissingFileGivesTheDefault)
{
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("Setup", "Title", "none", buffer, sizeof buffer, "C:\\NO.INI"), 4u);
    EXPECT_STREQ(buffer, "none");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrivateProfileIntA("Setup", "Number", 7, "C:\\NO.INI"), 7u);
}

TEST_F(ProfileTest, IntegersAndWrites)
{
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Setup", "Number", 7, kIni)), -42);
    EXPECT_EQ(GetPrivateProfileIntA("Setup", "Title", 7, kIni), 0u);   // no digits
    EXPECT_EQ(GetPrivateProfileIntA("Setup", "Empty", 7, kIni), 7u);
    EXPECT_EQ(GetPrivateProfileIntA("Setup", "Missing", 7, kIni), 7u);

    // A bare file name is a file in the Windows folder.
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Dir", "C:\\ほし", "GAME.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Count", "1", "GAME.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("game", "COUNT", "2", "GAME.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "Gone", "x", "GAME.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", NULL, NULL, "GAME.INI"));
    EXPECT_EQ(ReadHostFile(winsim::HostPathOf("C:\\WINDOWS\\GAME.INI")), "[Game]\r\nDir=C:\\ほし\r\nCOUNT=2\r\n");
    EXPECT_EQ(GetPrivateProfileIntA("Game", "Count", 0, "C:\\WINDOWS\\GAME.INI"), 2u);

    EXPECT_FALSE(WritePrivateProfileStringA("Game", "Dir", "x", "C:\\NODIR\\GAME.INI"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
