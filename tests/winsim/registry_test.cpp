// The registry calls: keys without regard to case, the value size rules, key deletion.
#include <cstring>

#include "fixture.h"

namespace {

class RegistryTest : public WinsimTest {};

const char kKey[] = "Software\\Sanposoft\\Hoshi";

TEST_F(RegistryTest, QueryFollowsTheSizeRules)
{
    winsim::SetRegistryString(HKEY_CURRENT_USER, kKey, "InstPath", "C:\\Games");  // 9 bytes with NUL
    winsim::SetRegistryValue(HKEY_CURRENT_USER, kKey, "Raw", REG_SZ, {'a', 'b'});  // no terminator
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\sanposoft\\HOSHI", 0, KEY_READ, &key), ERROR_SUCCESS);

    struct Case {
        const char* name;
        bool withBuffer;
        DWORD size;
        LONG result;
        DWORD sizeAfter;
        const char* bytes;  // what the buffer holds after a success
    };
    const Case cases[] = {
        {"InstPath", true, 64, ERROR_SUCCESS, 9, "C:\\Games"},
        {"instpath", true, 9, ERROR_SUCCESS, 9, "C:\\Games"},
        {"InstPath", true, 8, ERROR_MORE_DATA, 9, nullptr},  // short: the size needed
        {"InstPath", false, 0, ERROR_SUCCESS, 9, nullptr},   // no buffer: the size
        {"Raw", true, 64, ERROR_SUCCESS, 2, "ab"},           // stored without NUL: one added, not counted
        {"Raw", true, 2, ERROR_SUCCESS, 2, "ab"},            // no room for it: none
        {"Missing", true, 64, ERROR_FILE_NOT_FOUND, 64, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[64];
        memset(buffer, '#', sizeof buffer);
        DWORD type = 99, size = c.size;
        LONG result = RegQueryValueExA(key, c.name, NULL, &type, c.withBuffer ? reinterpret_cast<BYTE*>(buffer) : NULL, &size);
        EXPECT_EQ(result, c.result) << c.name << " size " << c.size;
        EXPECT_EQ(size, c.sizeAfter) << c.name << " size " << c.size;
        if (result != ERROR_FILE_NOT_FOUND) {
            EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << c.name;
        }
        if (c.bytes) {
            EXPECT_EQ(std::string(buffer, size), std::string(c.bytes, size)) << c.name;
            char after = (std::string(c.name) == "Raw" && c.size > 2) ? '\0' : '#';
            EXPECT_EQ(buffer[size], after) << c.name << " size " << c.size << ": what follows the value";
        }
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

TEST_F(RegistryTest, CreateSetEnumerateAndDelete)
{
    HKEY key;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    DWORD value = 0x01020304;
    ASSERT_EQ(RegSetValueExA(key, "Version", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\SANPOSOFT\\hoshi", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                              &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
    DWORD type = 0;
    EXPECT_EQ(winsim::RegistryValue(HKEY_LOCAL_MACHINE, kKey, "VERSION", &type), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_FALSE(winsim::RegistryValue(HKEY_CURRENT_USER, kKey, "Version"));

    // Subkeys come in the order of their names.
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Sanposoft\\beta", "", "");
    HKEY company;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft", 0, KEY_READ, &company), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[32];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        LONG result = RegEnumKeyExA(company, i, name, &size, NULL, NULL, NULL, NULL);
        if (result == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_EQ(size, strlen(name));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "Hoshi"}));
    DWORD small = 4;  // "beta" needs 5 with its NUL
    EXPECT_EQ(RegEnumKeyExA(company, 0, name, &small, NULL, NULL, NULL, NULL), ERROR_MORE_DATA);
    // A read-only handle cannot change values.
    EXPECT_EQ(RegSetValueExA(company, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(company);

    // A key with subkeys is refused; its leaves go first.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft\\HOSHI"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft\\Hoshi"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft\\beta"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft"), ERROR_SUCCESS);
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Sanposoft"));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software"));
}

// The whole tree at once, as the enumeration calls would walk it: keys in the names they were
// made with, each before those below it, subkeys by name, values in the order they were set;
// a deleted key is gone with what it held.
TEST_F(RegistryTest, TheTreeListsWhatEnumerationFinds)
{
    winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Sanposoft\\Hoshi", "Second", "2");
    winsim::SetRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\sanposoft\\hoshi", "First", "1");
    winsim::SetRegistryValue(HKEY_CURRENT_USER, "Software\\Sanposoft\\alpha", "n", REG_DWORD, {1, 0, 0, 0});
    winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Gone", "x", "");
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Gone"), ERROR_SUCCESS);

    std::vector<std::string> lines;
    for (const winsim::RegistryKeyContents& key : winsim::RegistryTree(HKEY_CURRENT_USER)) {
        lines.push_back("[" + key.path + "]");
        for (const auto& value : key.values)
            lines.push_back(value.name + " " + std::to_string(value.type) + " " + std::to_string(value.bytes.size()));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"[]", "[Software]", "[Software\\Sanposoft]",
                                               "[Software\\Sanposoft\\alpha]", "n 4 4",
                                               "[Software\\Sanposoft\\Hoshi]", "Second 1 2", "First 1 2"}));
}

TEST_F(RegistryTest, ValuesAndHandlesOfDeletedKeys)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8), ERROR_SUCCESS);
    EXPECT_EQ(winsim::RegistryValue(HKEY_CURRENT_USER, kKey, ""), (std::vector<uint8_t>{'d', 'e', 'f', 'a', 'u', 'l', 't', 0}));
    EXPECT_EQ(RegDeleteValueA(key, ""), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, ""), ERROR_FILE_NOT_FOUND);
    HKEY missing;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    HKEY open;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &open), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(open, "x", NULL, NULL, NULL, &size), ERROR_KEY_DELETED);
    RegCloseKey(open);
    RegCloseKey(key);
}

TEST_F(RegistryTest, FaultsBelowAKeyHitOnlyTheCallsOnItOrBelowIt)
{
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Sanposoft", "Kept", "x");
    // A user without rights to the company's key: creating, opening and deleting keys there,
    // and setting values on it, are refused; reading stays possible.
    for (const char* call : {"RegCreateKeyExA", "RegDeleteKeyA", "RegSetValueExA"})
        winsim::FailCall(winsim::Fault(call, ERROR_ACCESS_DENIED).FromThenOn().Below(HKEY_LOCAL_MACHINE, "SOFTWARE\\sanposoft\\"));
    HKEY key;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Kept", NULL, NULL, NULL, &size), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft"), ERROR_ACCESS_DENIED);
    // Keys beside it, above it and in another root are not affected.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Sanposoft2", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    RegCloseKey(key);

    // The countdown counts only the calls on the key: the second open of the game's key fails,
    // whatever was opened in between.
    winsim::FailCall(winsim::Fault("RegOpenKeyExA", ERROR_FILE_NOT_FOUND).After(1).Below(HKEY_CURRENT_USER, kKey));
    std::vector<LONG> results;
    for (const char* path : {kKey, "Software", kKey, "Software", kKey}) {
        LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
        if (result == ERROR_SUCCESS) RegCloseKey(key);
        results.push_back(result);
    }
    EXPECT_EQ(results, (std::vector<LONG>{ERROR_SUCCESS, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, ERROR_SUCCESS}));
}

}  // namespace
