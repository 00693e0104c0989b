// The registry records: the install record under HKCU, the uninstall entry under HKLM, their
// failures, and the rollback that takes back exactly what this run wrote.
#include "install/registry_records.h"

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "install/game_explorer.h"
#include "install/install_log.h"
#include "stage_fixture.h"

namespace {

// The same folders named by the fixture's SetupConfig, so the two paths must change together with
// the company and game names set there.
const char kGameKey[] = "Software\\Sanposoft\\Hoshi";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hoshi";
// Stored as raw memory, its first three fields are little-endian: 0x12345678 becomes 78 56 34 12,
// 0x9ABC becomes BC 9A and 0xDEF0 becomes F0 DE, while the last eight bytes keep their order. That
// gives the 78563412BC9AF0DE0123456789ABCDEF the rows below expect.
const GUID kGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Value and Snapshot turn registry contents into plain strings, so a test can compare a value or a
// whole key with one EXPECT_EQ and a failure prints readable text. They are public and static
// because WriteBothRecords, a free function, calls Value too.
class RegistryRecordsTest : public StageTest {
public:
    // A value as "type:bytes" (texts without their NUL, which is checked on its own), or
    // "(absent)".
    static std::string Value(HKEY root, const std::string& key, const std::string& name)
    {
        DWORD type = 0;
        auto bytes = winsim::RegistryValue(root, key, name, &type);
        if (!bytes) return "(absent)";
        std::string text(bytes->begin(), bytes->end());
        if (type == REG_SZ) {
            // A text stored without its NUL fails here but is still returned. The second emptiness
            // check keeps pop_back away from a value of zero bytes.
            EXPECT_TRUE(!text.empty() && text.back() == '\0') << name << ": stored with its terminator";
            if (!text.empty()) text.pop_back();
            return "sz:" + text;
        }
        // Values of other types start with their type number, so REG_BINARY reads "3:" and
        // REG_DWORD "4:". A row therefore also fails when the bytes are right but the type is
        // wrong.
        std::string hex = std::to_string(type) + ":";
        // The comma joins both appends into one loop body, high digit first. Bytes come in stored
        // order: the DWORD 1465 is 0x05B9 and reads B9050000.
        for (uint8_t b : *bytes) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
        return hex;
    }
    // Every value and subkey of a key, for comparing a key before and after.
    static std::string Snapshot(HKEY root, const std::string& key)
    {
        HKEY handle;
        // A key that is gone gives "(no key)", while a key that exists without values or subkeys
        // gives an empty string, so the two never compare equal.
        if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "(no key)";
        std::string out;
        char name[256];
        for (DWORD i = 0;; ++i) {
            // The enumeration overwrites size with the length of the name it returned. Without the
            // reset a longer name after a short one would not fit and would end the loop early.
            DWORD size = sizeof name;
            if (RegEnumValueA(handle, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
            // Entries follow the order of the enumeration, so two snapshots match only if the
            // values also come in the same order.
            out += std::string(name) + "=" + Value(root, key, name) + ";";
        }
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            if (RegEnumKeyExA(handle, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
            // Subkeys are listed by name without descending into them; a game key with a System
            // subkey ends in "[System]".
            out += std::string("[") + name + "]";
        }
        // Tests expect OpenRegistryKeys() to be 0 at their end, so the helper must give back its
        // own handle.
        RegCloseKey(handle);
        return out;
    }
};

// One set of inputs and the four values the install record must then hold, written in the format
// of Value.
struct InstallRecordRow {
    const char* name;
    const char* destination;
    const char* localAppData;
    int installType;
    bool registered;
    std::string instMode, instPath, dataPath, guid;
};

// googletest finds this overload by argument-dependent lookup and prints the row's name; without
// it a failure would dump the struct's bytes.
void PrintTo(const InstallRecordRow& row, std::ostream* out) { *out << row.name; }

// It must stand before kInstallRecords: namespace objects in one source file are initialised in
// the order of their definition, and the rows copy this string.
const std::string kDir = "sz:C:\\Program Files\\Sanposoft\\Hoshi";
// InstMode is four bytes of REG_BINARY, so type 2 reads "3:02000000". Without a local data folder
// DataPath is the installation folder plus a backslash. A folder given with or without a closing
// backslash ends up with exactly one, and a backslash after the destination does not get into
// InstPath.
const InstallRecordRow kInstallRecords[] = {
    {"NoDataFolderNoGuid", "C:\\Program Files", "", 0, false, "3:00000000", kDir, kDir + "\\", "(absent)"},
    {"DataFolderAndGuid", "C:\\Program Files\\", "C:\\Users\\User\\AppData\\Local", 2, true, "3:02000000", kDir,
     "sz:C:\\Users\\User\\AppData\\Local\\", "3:78563412BC9AF0DE0123456789ABCDEF"},
    {"DataFolderEndingInABackslash", "C:\\Program Files", "C:\\Users\\User\\AppData\\Local\\", 1, false, "3:01000000",
     kDir, "sz:C:\\Users\\User\\AppData\\Local\\", "(absent)"},
};

class InstallRecordTest : public RegistryRecordsTest, public ::testing::WithParamInterface<InstallRecordRow> {};

TEST_P(InstallRecordTest, HoldsTypeFoldersAndGuid)
{
    const InstallRecordRow& c = GetParam();
    Set(DestinationBase, c.destination);
    Set(LocalAppDataPath, c.localAppData);
    InstallType = c.installType;
    // Rows without a registration expect GUIDGameExplorerInstall to be absent, not written as
    // sixteen bytes.
    GameInstanceGuid = c.registered ? kGuid : GUID{};
    ASSERT_EQ(WriteInstallRecord(), 1);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "InstMode"), c.instMode);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "InstPath"), c.instPath);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "DataPath"), c.dataPath);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kGameKey, "GUIDGameExplorerInstall"), c.guid);
    EXPECT_EQ(winsim::CallCount("RegFlushKey"), 1) << "the key flushed";
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Records, InstallRecordTest, ::testing::ValuesIn(kInstallRecords), RowName());

// Compares the whole entry at once, so an extra value fails as surely as a missing one. 1,500,000
// / 1024 is 1464.8, recorded as 1465 or 0x05B9. No registration was made here, so
// GameExplorerInstances must not appear.
TEST_F(RegistryRecordsTest, UninstallEntryQuotesTheUninstallerAndTellsTheProgramsList)
{
    // What the run copied: 1,500,000 bytes in two files, which the Programs list shows as 1465 KB.
    SetLogFolder(kLogInstallDir, "C:\\Program Files\\Sanposoft\\Hoshi", "C:\\Program Files");
    LogCopiedFile("C:\\Program Files\\Sanposoft\\Hoshi\\HOSHI.EXE", 0, 1000000);
    LogCopiedFile("C:\\Program Files\\Sanposoft\\Hoshi\\DATA\\A.DAT", 1, 500000);
    ASSERT_EQ(WriteUninstallRecord(), 1);
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kUninstallKey),
              "DisplayName=sz:ほしかげさんぽみち！;"
              "UninstallString=sz:\"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\";"
              "DisplayIcon=sz:C:\\Program Files\\Sanposoft\\Hoshi\\HOSHI.EXE;"
              "Publisher=sz:Sanposoft;"
              "InstallLocation=sz:C:\\Program Files\\Sanposoft\\Hoshi;"
              "EstimatedSize=4:B9050000;"
              "NoModify=4:01000000;"
              "NoRepair=4:01000000;"
              "QuietUninstallString=sz:\"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\" /a;");
    EXPECT_EQ(winsim::CallCount("RegFlushKey"), 1);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

// The registrations the uninstall entry vouches for: those installations into its folder made with
// their own AddGame, which alone the uninstaller removes.
struct RegistrationsRow {
    const char* name;
    const char* earlierUninstaller;  // the entry that stood before names this uninstaller, or null
    bool made;                       // this run's AddGame made kGuid (else the lookup found it)
    const char* expected;
};

void PrintTo(const RegistrationsRow& row, std::ostream* out) { *out << row.name; }

class EntryRegistrationsTest : public RegistryRecordsTest, public ::testing::WithParamInterface<RegistrationsRow> {};

// The entry that stood before counts as this folder's when its UninstallString names the
// uninstaller this run installs. Then its GUIDs are kept and the run's own is appended; otherwise
// they are dropped.
TEST_P(EntryRegistrationsTest, ListThoseTheInstallationsIntoItsFolderMade)
{
    const RegistrationsRow& c = GetParam();
    // Each field repeats one byte, so the GUID reads the same whatever the byte order and is easy
    // to tell from kGuid in the joined hex.
    const GUID earlier = {0xEEEEEEEE, 0x1111, 0x2222, {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}};
    // Rows with a null uninstaller start without an uninstall key, as on a first installation.
    if (c.earlierUninstaller != nullptr) {
        winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", c.earlierUninstaller);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&earlier);
        winsim::SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, "GameExplorerInstances", REG_BINARY,
                                 std::vector<uint8_t>(bytes, bytes + sizeof earlier));
    }
    // The GUID is set in every row, so GameRegistrationMade alone decides whether it is listed: a
    // registration that was merely found must stay out.
    GameInstanceGuid = kGuid;
    GameRegistrationMade = c.made;
    SetLogFolder(kLogInstallDir, "C:\\Program Files\\Sanposoft\\Hoshi", "C:\\Program Files");
    ASSERT_EQ(WriteUninstallRecord(), 1);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "GameExplorerInstances"), c.expected);
}

// The list has no separators: one GUID is 16 bytes or 32 hex digits, and two are 64 digits with
// the earlier one first, which is why that row joins two literals.
INSTANTIATE_TEST_SUITE_P(, EntryRegistrationsTest, ::testing::Values(
    RegistrationsRow{"NoneMade", nullptr, false, "(absent)"},
    RegistrationsRow{"MadeByThisRun", nullptr, true, "3:78563412BC9AF0DE0123456789ABCDEF"},
    RegistrationsRow{"AfterThoseOfAnEarlierInstallationIntoThisFolder",
                     "\"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\"", true,
                     "3:EEEEEEEE111122223333333333333333" "78563412BC9AF0DE0123456789ABCDEF"},
    RegistrationsRow{"AnEarlierOneFoundIsNotMade", "\"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\"", false,
                     "3:EEEEEEEE111122223333333333333333"},
    RegistrationsRow{"NotThoseOfAnotherInstallationsEntry", "\"D:\\Games\\Sanposoft\\Hoshi\\UNINST.EXE\"", true,
                     "3:78563412BC9AF0DE0123456789ABCDEF"},
    RegistrationsRow{"NoneOfAnotherInstallationsEntryWhenNoneMade", "\"D:\\Games\\Sanposoft\\Hoshi\\UNINST.EXE\"",
                     false, "(absent)"}),
    RowName());

// The fault is armed just before the write. In the kStoodBefore table write may also be empty, and
// such a row goes straight to the rollback.
struct WriteFailureRow {
    const char* name;
    std::function<int()> write;
    std::function<void()> fault;
};

void PrintTo(const WriteFailureRow& row, std::ostream* out) { *out << row.name; }

// Gives back a function instead of arming the fault at once, because the tables are built during
// static initialisation, before any test has set up its machine.
std::function<void()> Failing(const char* call, int nth)
{
    return [=] { winsim::FailCall(call, nth, ERROR_WRITE_FAULT); };
}

// A user without the right to create keys below the root's Software key.
std::function<void()> Refused(HKEY root)
{
    return [=] { winsim::FailCall(winsim::Fault("RegCreateKeyExA", ERROR_ACCESS_DENIED).FromThenOn().Below(root, "Software")); };
}

// The numbers follow the order of the writes: InstMode, InstPath, DataPath, then the GUID as the
// fourth. Moving a write moves the fault to another value. For the long paths, "C:\Program Files"
// and the company folder take 27 characters with their backslashes, so 250 more make 277; the data
// folder has 259 and the added backslash leaves no room for a NUL within MAX_PATH.
const WriteFailureRow kWriteFailures[] = {
    {"InstallKey", WriteInstallRecord, Failing("RegCreateKeyExA", 1)},
    {"InstMode", WriteInstallRecord, Failing("RegSetValueExA", 1)},
    {"InstPath", WriteInstallRecord, Failing("RegSetValueExA", 2)},
    {"DataPath", WriteInstallRecord, Failing("RegSetValueExA", 3)},
    {"Guid", WriteInstallRecord, Failing("RegSetValueExA", 4)},
    {"InstallFlush", WriteInstallRecord, Failing("RegFlushKey", 1)},
    {"CurrentUserRefused", WriteInstallRecord, Refused(HKEY_CURRENT_USER)},
    {"InstallDirTooLong", WriteInstallRecord, [] { RegistryRecordsTest::Set(SetupConfig.GameDir, std::string(250, 'g')); }},
    {"DataFolderTooLong", WriteInstallRecord,
     [] { RegistryRecordsTest::Set(LocalAppDataPath, "C:\\" + std::string(256, 'a')); }},
    {"UninstallKey", WriteUninstallRecord, Failing("RegCreateKeyExA", 1)},
    {"DisplayName", WriteUninstallRecord, Failing("RegSetValueExA", 1)},
    {"UninstallString", WriteUninstallRecord, Failing("RegSetValueExA", 2)},
    {"UninstallFlush", WriteUninstallRecord, Failing("RegFlushKey", 1)},
    {"LocalMachineRefused", WriteUninstallRecord, Refused(HKEY_LOCAL_MACHINE)},
    {"UninstallerPathTooLong", WriteUninstallRecord,
     [] { RegistryRecordsTest::Set(SetupConfig.UninstExe, std::string(240, 'u')); }},
};

class WriteFailureTest : public RegistryRecordsTest, public ::testing::WithParamInterface<WriteFailureRow> {};

// A write that fails halfway has already created its key and perhaps some values. The rollback has
// to know about them, although the write returned 0, and must leave neither key behind.
TEST_P(WriteFailureTest, EndsTheWriteWithZeroAndTheRollbackLeavesNoRecord)
{
    GameInstanceGuid = kGuid;
    // The GUID has to be set before the write, or the Guid row would have no fourth value to fail
    // on. Some faults change SetupConfig instead of arming a call, so the key names below are
    // built afterwards.
    GetParam().fault();
    EXPECT_EQ(GetParam().write(), 0);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
    UndoInstallLog(kUndoRegistrations);
    // The keys as this row's GameDir names them.
    const std::string game = std::string("Software\\Sanposoft\\") + SetupConfig.GameDir;
    const std::string uninstall = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + SetupConfig.GameDir;
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, game)) << "left after the rollback";
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, uninstall)) << "left after the rollback";
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteFailureTest, ::testing::ValuesIn(kWriteFailures), RowName());

// Both records are written on a machine that has neither, so the rollback must delete the keys
// themselves and the company key made on the way to them.
TEST_F(RegistryRecordsTest, RollbackDeletesTheRecordsThisRunCreated)
{
    GameInstanceGuid = kGuid;
    ASSERT_EQ(WriteInstallRecord(), 1);
    ASSERT_EQ(WriteUninstallRecord(), 1);
    UndoInstallLog(kUndoRegistrations);
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kGameKey));
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Sanposoft")) << "the company's key, made by the run";
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software")) << "what stood before stays";
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

// The company key exists before the run because another game's key lies below it. Only the game's
// own key may go.
TEST_F(RegistryRecordsTest, RollbackKeepsACompanyKeyHoldingAnotherGame)
{
    winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other", "InstPath", "D:\\Other");
    ASSERT_EQ(WriteInstallRecord(), 1);
    UndoInstallLog(kUndoRegistrations);
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, kGameKey));
    EXPECT_TRUE(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other"));
}

// Another user's installation of the game is listed in HKLM; this user's game key holds the
// game's own settings (System) from an earlier installation, and a DataPath of its own.
class RecordsStoodBeforeTest : public RegistryRecordsTest, public ::testing::WithParamInterface<WriteFailureRow> {
protected:
    // The snapshots come last, when all earlier values are in place; a value set after them would
    // look like something the rollback had left.
    void SetUp() override
    {
        RegistryRecordsTest::SetUp();
        winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "ほしかげさんぽみち！");
        winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", "\"D:\\Games\\Hoshi\\UNINST.EXE\"");
        winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "Publisher", "Sanposoft");
        winsim::SetRegistryString(HKEY_CURRENT_USER, kGameKey, "DataPath", "D:\\Saves\\");
        // A subkey the run does not write: a rollback that deleted the game key as a whole would
        // lose it and change the snapshot.
        winsim::SetRegistryValue(HKEY_CURRENT_USER, std::string(kGameKey) + "\\System", "Volume", REG_DWORD, {7, 0, 0, 0});
        uninstallBefore = Snapshot(HKEY_LOCAL_MACHINE, kUninstallKey);
        gameBefore = Snapshot(HKEY_CURRENT_USER, kGameKey);
    }
    std::string uninstallBefore, gameBefore;
};

// Each row writes the records as a run does (stopping where its fault makes one fail), or
// writes nothing when it has no write.
int WriteBothRecords()
{
    if (!WriteInstallRecord()) return 0;
    EXPECT_EQ(RegistryRecordsTest::Value(HKEY_CURRENT_USER, kGameKey, "DataPath"),
              "sz:C:\\Program Files\\Sanposoft\\Hoshi\\");
    int written = WriteUninstallRecord();
    // This also holds when the flush fails, since the flush follows the values.
    EXPECT_EQ(RegistryRecordsTest::Value(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
              "sz:\"C:\\Program Files\\Sanposoft\\Hoshi\\UNINST.EXE\"")
        << "overwritten meanwhile";
    return written;
}

// The first RegFlushKey belongs to the install record and the second to the uninstall entry. The
// third RegSetValueExA is DataPath, so that row rolls back with InstMode and InstPath already
// written and no uninstall entry begun.
const WriteFailureRow kStoodBefore[] = {
    {"RollbackBeforeAnyRecord", nullptr, [] {}},
    {"BothRecordsWritten", WriteBothRecords, [] {}},
    {"TheUninstallEntrysFlushFailed", WriteBothRecords, Failing("RegFlushKey", 2)},
    {"TheInstallRecordsDataPathFailed", WriteBothRecords, Failing("RegSetValueExA", 3)},
};

TEST_P(RecordsStoodBeforeTest, RollbackLeavesThem)
{
    GetParam().fault();
    GameInstanceGuid = kGuid;
    // An empty std::function tests false, and calling it would throw, so the row without a write
    // is skipped here.
    if (GetParam().write) GetParam().write();
    UndoInstallLog(kUndoRegistrations);
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kUninstallKey), uninstallBefore);
    EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, kGameKey), gameBefore);
    EXPECT_EQ(winsim::OpenRegistryKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, RecordsStoodBeforeTest, ::testing::ValuesIn(kStoodBefore), RowName());

// The rollback can restore only what was kept before the overwrite. At 2000 characters and a NUL
// the old DisplayName is too large for that, so the write must give up with 0 before touching it.
// It is checked after the write and again after the rollback.
TEST_F(RegistryRecordsTest, AnEarlierValueTooLargeToKeepIsNotOverwritten)
{
    const std::string big(2000, 'x');
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", big);
    EXPECT_EQ(WriteUninstallRecord(), 0);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "sz:" + big);
    UndoInstallLog(kUndoRegistrations);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "sz:" + big);
}

}  // namespace
