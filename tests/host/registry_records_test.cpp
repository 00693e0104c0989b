// The registry records: the install record under HKCU, the uninstall entry under HKLM, their
// failures, and the rollback that takes back exactly what this run wrote.
#include "install/registry_records.h"

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "install/game_explorer.h"
#include "stage_fixture.h"

namespace {

const char kGameKey[] = "Software\\Sanposoft\\Hoshi";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hoshi";
const GUID kGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

class RegistryRecordsTest : public StageTest {
protected:
    // A value as "type:bytes" (texts without their NUL, which is checked on its own), or
    // "(absent)".
    static std::string Value(HKEY root, const std::string& key, const std::string& name)
    {
        DWORD type = 0;
        auto bytes = winsim::RegistryValue(root, key, name, &type);
        if (!bytes) return "(absent)";
        std::string text(bytes->begin(), bytes->end());
        if (type == REG_SZ) {
            EXPECT_TRUE(!text.empty() && text.back() == '\0') << name << ": stored with its terminator";
            if (!text.empty()) text.pop_back();
            return "sz:" + text;
        }
        std::string hex = std::to_string(type) + ":";
        for (uint8_t b : *bytes) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
        return hex;
    }
    // Every value and subkey of a key, for comparing a key before and after.
    static std::string Snapshot(HKEY root, const std::string& key)
    {
        HKEY handle;
        if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "(no key)";
        std::string out;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            if (RegEnumValueA(handle, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
            out += std::string(name) + "=" + Value(root, key, name) + ";";
        }
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            if (RegEnumKeyExA(handle, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
            out += std::string("[") + name + "]";
        }
        RegCloseKey(handle);
        return out;
    }
};

TEST_F(RegistryRecordsTest, InstallRecordHoldsTypeFoldersAndGuid)
{
    struct Case {
        const char* destination;
        const char* localAppData;
        int installType;
        bool registered;
        std::string instMode, instPath, dataPath, guid;
    };
    const std::string dir = "sz:C:\\Program Files\\Sanposoft\\Hoshi";
    const Case cases[] = {
        {"C:\\Program Files", "", 0, false, "3:00000000", dir, dir + "\\", "(absent)"},
        {"C:\\Program Files\\", "C:\\Users\\User\\AppData\\Local", 2, true, "3:02000000", dir,
         "sz:C:\\Users\\User\\AppData\\Local\\", "3:78563412BC9AF0DE0123456789ABCDEF"},
        {"C:\\Program Files", "C:\\Users\\User\\AppData\\Local\\", 1, false, "3:01000000", dir,
         "sz:C:\\Users\\User\\AppData\\Local\\", "(absent)"},
    };
    for (const Case& c : cases) {
        SetUp();
        Set(DestinationBase, c.destination);
        Set(LocalAppDataPath, c.localAppData);
        InstallType = c.installType;
        GameInstanceGuid = c.registered ? kGuid : GUID{};
        ASSERT_EQ(WriteInstallRecord(), 1) << c.destination;
        EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "InstMode"), c.instMode) << c.installType;
        EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "InstPath"), c.instPath) << c.destination;
        EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "DataPath"), c.dataPath) << c.localAppData;
        EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "GUIDGameExplorerInstall"), c.guid);
        EXPECT_EQ(winsim::CallCount("RegFlushKey"), 1) << "the key flushed";
        EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
    }
}

TEST_F(RegistryRecordsTest, UninstallEntryQuotesTheUninstaller)
{
    ASSERT_EQ(WriteUninstallRecord(), 1);
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kUninstallKey),
              "DisplayName=sz:ほしかげさんぽみち！;"
              "UninstallString=sz:\"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\";");
    EXPECT_EQ(winsim::CallCount("RegFlushKey"), 1);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

TEST_F(RegistryRecordsTest, EachFailureEndsTheWriteWithZero)
{
    struct Case {
        const char* what;
        std::function<int()> write;
        std::function<void()> fault;
    };
    auto fail = [](const char* call, int nth) { return [=] { winsim::FailCall(call, nth, ERROR_WRITE_FAULT); }; };
    const Case cases[] = {
        {"install key", WriteInstallRecord, fail("RegCreateKeyExA", 1)},
        {"InstMode", WriteInstallRecord, fail("RegSetValueExA", 1)},
        {"InstPath", WriteInstallRecord, fail("RegSetValueExA", 2)},
        {"DataPath", WriteInstallRecord, fail("RegSetValueExA", 3)},
        {"GUID", WriteInstallRecord, fail("RegSetValueExA", 4)},
        {"install flush", WriteInstallRecord, fail("RegFlushKey", 1)},
        {"HKCU refused", WriteInstallRecord, [] { winsim::FailRegistryKey(HKEY_CURRENT_USER, "Software"); }},
        {"InstallDir too long", WriteInstallRecord, [] { Set(SetupConfig.GameDir, std::string(250, 'g')); }},
        {"data folder too long", WriteInstallRecord, [] { Set(LocalAppDataPath, "C:\\" + std::string(256, 'a')); }},
        {"uninstall key", WriteUninstallRecord, fail("RegCreateKeyExA", 1)},
        {"DisplayName", WriteUninstallRecord, fail("RegSetValueExA", 1)},
        {"UninstallString", WriteUninstallRecord, fail("RegSetValueExA", 2)},
        {"uninstall flush", WriteUninstallRecord, fail("RegFlushKey", 1)},
        {"HKLM refused", WriteUninstallRecord, [] { winsim::FailRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE"); }},
        {"uninstaller path too long", WriteUninstallRecord, [] { Set(SetupConfig.UninstExe, std::string(240, 'u')); }},
    };
    for (const Case& c : cases) {
        SetUp();
        GameInstanceGuid = kGuid;
        c.fault();
        EXPECT_EQ(c.write(), 0) << c.what;
        EXPECT_EQ(winsim::OpenRegistryKeys(), 0) << c.what;
        DeleteRegistryRecords();
        EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kGameKey)) << c.what << ": left after the rollback";
        EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << c.what << ": left after the rollback";
    }
}

TEST_F(RegistryRecordsTest, RollbackDeletesTheRecordsThisRunCreated)
{
    GameInstanceGuid = kGuid;
    ASSERT_EQ(WriteInstallRecord(), 1);
    ASSERT_EQ(WriteUninstallRecord(), 1);
    DeleteRegistryRecords();
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kGameKey));
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Sanposoft")) << "the company's key stays";
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

TEST_F(RegistryRecordsTest, RollbackLeavesRecordsThatStoodBefore)
{
    // Another user's installation of the game is listed in HKLM; this user's game key holds the
    // game's own settings (System) from an earlier installation, and a DataPath of its own.
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "ほしかげさんぽみち！");
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", "\"D:\\Games\\Hoshi\\UNINST.EXE\"");
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "Publisher", "Sanposoft");
    winsim::SetRegistryString(HKEY_CURRENT_USER, kGameKey, "DataPath", "D:\\Saves\\");
    winsim::SetRegistryValue(HKEY_CURRENT_USER, std::string(kGameKey) + "\\System", "Volume", REG_DWORD, {7, 0, 0, 0});
    const std::string uninstallBefore = Snapshot(HKEY_LOCAL_MACHINE, kUninstallKey);
    const std::string gameBefore = Snapshot(HKEY_CURRENT_USER, kGameKey);

    struct Case {
        const char* what;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"rollback before any record", [] {}},
        {"both records written", [] {}},
        {"the uninstall entry's flush failed", [] { winsim::FailCall("RegFlushKey", 2, ERROR_WRITE_FAULT); }},
        {"the install record's DataPath failed", [] { winsim::FailCall("RegSetValueExA", 3, ERROR_WRITE_FAULT); }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        c.fault();
        GameInstanceGuid = kGuid;
        if (i > 0 && WriteInstallRecord()) {
            EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "DataPath"), "sz:C:\\Program Files\\Sanposoft\\Hoshi\\") << c.what;
            WriteUninstallRecord();
            EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
                      "sz:\"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\"")
                << c.what << ": overwritten meanwhile";
        }
        DeleteRegistryRecords();
        EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kUninstallKey), uninstallBefore) << c.what;
        EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, kGameKey), gameBefore) << c.what;
        EXPECT_EQ(winsim::OpenRegistryKeys(), 0) << c.what;
    }
}

TEST_F(RegistryRecordsTest, AnEarlierValueTooLargeToKeepIsNotOverwritten)
{
    const std::string big(2000, 'x');
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", big);
    EXPECT_EQ(WriteUninstallRecord(), 0);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "sz:" + big);
    DeleteRegistryRecords();
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "sz:" + big);
}

}  // namespace
