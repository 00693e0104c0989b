// The update stage over packages made for each test: which listed files are written where, what
// OverwriteOnly skips, and the message of each failure.
#include "archive/update_stage.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archive/fa_archive.h"
#include "archive_file.h"
#include "common/state.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "machine_fixture.h"

namespace {

const char kInstallDir[] = "C:\\Games\\Sanposoft\\Hoshi";
const uint64_t kTime = 0x01D7A5B4C3D2E1F0ull;

class UpdateStageTest : public MachineTest {
public:
    void SetUp() override
    {
        MachineTest::SetUp();
        CopyText(SetupConfig.CompanyName, "Sanposoft");
        CopyText(SetupConfig.GameDir, "Hoshi");
        CopyText(DestinationBase, "C:\\Games");
        SilentMissingKeys = 1;  // as LoadSetupConfig leaves it
        CreateDirectoryA("C:\\Games", NULL);
        CreateDirectoryA("C:\\Games\\Sanposoft", NULL);
        CreateDirectoryA(kInstallDir, NULL);
        CreateDirectoryA("C:\\Games\\Sanposoft\\Hoshi\\DATA", NULL);
    }
    static void CopyText(char* buffer, const char* text) { strcpy(buffer, text); }

    // A package of UPDATE.INI (given as its [UPDATE] lines) and the named files, as resource
    // UPDATE/102; entries compressed, or all stored.
    static void Package(const std::string& updateLines, const std::map<std::string, std::string>& files,
                        bool store = false)
    {
        std::vector<fa2::PackFile> pack;
        std::string ini = "[SETUP]\r\nGameDir=Hoshi\r\n[UPDATE]\r\n" + updateLines;
        pack.push_back({"UPDATE.INI", std::vector<uint8_t>(ini.begin(), ini.end()), kTime});
        for (const auto& [name, data] : files) pack.push_back({name, std::vector<uint8_t>(data.begin(), data.end()), kTime});
        fa2::PackOptions options;
        options.store = store;
        winsim::AddResource("UPDATE", 102, fa2::WriteArchive(pack, options));
    }
    static std::string Installed(const std::string& path)
    {
        fs::path host = winsim::HostPathOf(std::string(kInstallDir) + "\\" + path);
        return fs::exists(host) ? winsim::ReadHostFile(host) : "(absent)";
    }
};

// A payload long and repetitive enough to be stored compressed.
std::string Payload(const std::string& tag) { return tag + std::string(200, '.') + tag; }

TEST_F(UpdateStageTest, TheCarriedPackageWritesOnlyUpdateIni)
{
    std::string image = winsim::ReadHostFile(UPDATE_ARCHIVE_PATH);
    winsim::AddResource("UPDATE", 102, std::vector<uint8_t>(image.begin(), image.end()));
    EXPECT_EQ(ApplyUpdatePackage(), 1);
    EXPECT_STREQ(UpdateIniPath, "C:\\WINDOWS\\TEMP\\UPDATE.INI");
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(UpdateIniPath)), winsim::ReadHostFile(UPDATE_INI_PATH))
        << "the temporary folder's UPDATE.INI is the package's";
    EXPECT_TRUE(fs::is_empty(winsim::HostPathOf(std::string(kInstallDir) + "\\DATA"))) << "nothing else written";
    EXPECT_TRUE(BoxTexts().empty());
}

struct ListCase {
    const char* name;
    int installType;
    std::string lines;                          // the [UPDATE] section
    std::map<std::string, std::string> before;  // installed files before the stage
    std::map<std::string, std::string> after;   // files after it ("(absent)": none)
};

void PrintTo(const ListCase& row, std::ostream* out) { *out << row.name; }

// "表" is 0x95 0x5C: a name split at its trail byte would pick the entry X.DAT.
const ListCase kListCases[] = {
    {"AFileForEveryType", 0, "UpdateFile00=A.TXT\r\n", {}, {{"A.TXT", Payload("a")}}},
    {"TypePrefixNotThisTypeTheNextKeyStillRead", 0, "UpdateFile00=1,A.TXT\r\nUpdateFile01=B.TXT\r\n", {},
     {{"A.TXT", "(absent)"}, {"B.TXT", Payload("b")}}},
    {"TypePrefixOfThisType", 1, "UpdateFile00=1,A.TXT\r\n", {}, {{"A.TXT", Payload("a")}}},
    {"SubfolderEntryNamedByTheLastComponent", 0, "UpdateFile00=0,DATA\\B.TXT\r\n", {},
     {{"DATA\\B.TXT", Payload("b")}}},
    {"TrailByte5CIsNoSeparator", 0, "UpdateFile00=DATA\\表X.DAT\r\n", {},
     {{"DATA\\表X.DAT", Payload("hyo")}, {"DATA\\X.DAT", "(absent)"}}},
    {"UpdateFile00MissingEndsTheList", 0, "UpdateFile01=A.TXT\r\n", {}, {{"A.TXT", "(absent)"}}},
    {"SameNameInTwoFoldersBothTheFirstEntry", 0, "UpdateFile00=A.TXT\r\nUpdateFile01=DATA\\A.TXT\r\n", {},
     {{"A.TXT", Payload("a")}, {"DATA\\A.TXT", Payload("a")}}},
    {"OverwriteOnlySkipsMissingReplacesExisting", 0,
     "OverwriteOnly= +1\r\nUpdateFile00=A.TXT\r\nUpdateFile01=B.TXT\r\n", {{"B.TXT", "old"}},
     {{"A.TXT", "(absent)"}, {"B.TXT", Payload("b")}}},
    {"OverwriteOnlySkipsAFolderAtTheDestination", 0, "OverwriteOnly=1\r\nUpdateFile00=DATA\r\n", {}, {}},
    {"OverwriteOnly0IsOff", 0, "OverwriteOnly=0\r\nUpdateFile00=A.TXT\r\n", {}, {{"A.TXT", Payload("a")}}},
    {"OverwriteOnlyWithoutDigitsIsOff", 0, "OverwriteOnly=yes\r\nUpdateFile00=A.TXT\r\n", {},
     {{"A.TXT", Payload("a")}}},
};

// Each case with the package's entries compressed, and with them all stored.
class ListedFilesTest : public UpdateStageTest, public ::testing::WithParamInterface<std::tuple<ListCase, bool>> {};

TEST_P(ListedFilesTest, GoWhereTheirTypeAndPathSay)
{
    const ListCase& c = std::get<0>(GetParam());
    InstallType = c.installType;
    for (const auto& [path, data] : c.before)
        winsim::WriteHostFile(winsim::HostPathOf(std::string(kInstallDir) + "\\" + path), data);
    Package(c.lines, {{"A.TXT", Payload("a")}, {"B.TXT", Payload("b")}, {"表X.DAT", Payload("hyo")},
                      {"X.DAT", Payload("x")}, {"DATA", Payload("d")}},
            std::get<1>(GetParam()));
    EXPECT_EQ(ApplyUpdatePackage(), 1);
    for (const auto& [path, expected] : c.after) EXPECT_EQ(Installed(path), expected) << path;
    EXPECT_TRUE(BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, ListedFilesTest, ::testing::Combine(::testing::ValuesIn(kListCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ListCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Stored" : "_Compressed");
                         });

// Any program of the user can change the temporary folder's UPDATE.INI: the list is read from a
// copy in the installation folder, which goes again, and the files are written under temporary
// names moved into place, of which none is left.
TEST_F(UpdateStageTest, TheListComesFromACopyNoOtherProgramCanChange)
{
    Package("UpdateFile00=A.TXT\r\n", {{"A.TXT", Payload("a")}, {"B.TXT", Payload("b")}});
    winsim::OnFileWritten("C:\\WINDOWS\\TEMP\\UPDATE.INI", [] {
        winsim::WriteHostFile(winsim::HostPathOf("C:\\WINDOWS\\TEMP\\UPDATE.INI"),
                              "[UPDATE]\r\nUpdateFile00=B.TXT\r\nUpdateFile01=..\\..\\B.TXT\r\n");
    });
    ASSERT_EQ(ApplyUpdatePackage(), 1);
    EXPECT_EQ(Installed("A.TXT"), Payload("a"));
    EXPECT_EQ(Installed("B.TXT"), "(absent)") << "the changed list was not read";
    EXPECT_FALSE(fs::exists(winsim::HostPathOf("C:\\Games\\B.TXT")));
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(winsim::HostPathOf(kInstallDir)))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"A.TXT", "DATA"})) << "no copy of the list, no temporary file";
    EXPECT_TRUE(BoxTexts().empty());
}

// A write that fails at any point (a full disk, a run ended halfway) leaves an installed file as
// it was or whole: never cut, never empty. The rows fail each WriteFile of the stage in turn:
// UPDATE.INI in the temporary folder, its copy in the installation folder, the update file under
// its temporary name; the last row is past the stage's last write.
struct FailedWriteRow {
    const char* name;
    int nth;
    const char* box;  // nullptr: the stage completes
};

void PrintTo(const FailedWriteRow& row, std::ostream* out) { *out << row.name; }

const FailedWriteRow kFailedWrites[] = {
    {"UpdateIniInTheTemporaryFolder", 1, u8"SETUP|UPDATE.INI not found at UPDATE.FA2"},
    {"UpdateIniCopy", 2, u8"SETUP|UPDATE.INI not found at UPDATE.FA2"},
    {"UpdateFileUnderItsTemporaryName", 3, u8"SETUP|ファイルの書き込みに失敗しました"},
    {"PastTheLastWrite", 4, nullptr},
};

class FailedWriteTest : public UpdateStageTest, public ::testing::WithParamInterface<FailedWriteRow> {};

TEST_P(FailedWriteTest, LeavesTheInstalledFileAsItWas)
{
    const FailedWriteRow& row = GetParam();
    winsim::WriteHostFile(winsim::HostPathOf(std::string(kInstallDir) + "\\B.TXT"), "old");
    Package("UpdateFile00=B.TXT\r\n", {{"B.TXT", Payload("b")}});
    winsim::FailCall("WriteFile", row.nth, ERROR_DISK_FULL);
    if (row.box) winsim::ScriptUser({winsim::Answer(IDOK)});
    EXPECT_EQ(ApplyUpdatePackage(), row.box ? 0 : 1);
    EXPECT_EQ(Installed("B.TXT"), row.box ? "old" : Payload("b"));
    EXPECT_EQ(BoxTexts(), row.box ? std::vector<std::string>{row.box} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Writes, FailedWriteTest, ::testing::ValuesIn(kFailedWrites), RowName());

TEST_F(UpdateStageTest, ReplacedFileTakesTheEntryTime)
{
    winsim::WriteHostFile(winsim::HostPathOf(std::string(kInstallDir) + "\\B.TXT"), "old");
    SetFileAttributesA("C:\\Games\\Sanposoft\\Hoshi\\B.TXT", FILE_ATTRIBUTE_READONLY);
    Package("OverwriteOnly=1\r\nUpdateFile00=B.TXT\r\n", {{"B.TXT", Payload("b")}});
    ASSERT_EQ(ApplyUpdatePackage(), 1);
    EXPECT_EQ(Installed("B.TXT"), Payload("b")) << "a read-only file is replaced too";
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA("C:\\Games\\Sanposoft\\Hoshi\\B.TXT", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ((uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime, kTime);
}

TEST_F(UpdateStageTest, SixteenKeysAtMost)
{
    std::string lines;
    for (int i = 0; i <= 16; ++i) lines += "UpdateFile" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=F" + std::to_string(i) + ".TXT\r\n";
    std::map<std::string, std::string> files;
    for (int i = 0; i <= 16; ++i) files["F" + std::to_string(i) + ".TXT"] = "f";
    Package(lines, files);
    ASSERT_EQ(ApplyUpdatePackage(), 1);
    EXPECT_EQ(Installed("F15.TXT"), "f");
    EXPECT_EQ(Installed("F16.TXT"), "(absent)") << "UpdateFile16 is never read";
}

struct FailureRow {
    const char* name;
    std::vector<std::string> boxes;  // "caption|text" in UTF-8
    std::function<void()> arrange;
};

void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

const std::string kLongName(200, 'L');
const FailureRow kFailures[] = {
    {"NoResource", {u8"SETUP|UPDATE.FA2 not found"}, [] {}},
    {"NoMemoryForTheArchive", {u8"SETUP|RESOURCE READ ERROR"},
     [] {
         UpdateStageTest::Package("", {});
         winsim::FailCall("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
     }},
    {"PackageWithoutUpdateIni", {u8"SETUP|Can't Find File in Resource !!", u8"SETUP|UPDATE.INI not found at UPDATE.FA2"},
     [] { winsim::AddResource("UPDATE", 102, fa2::WriteArchive({{"A.TXT", {'a'}, kTime}}, {})); }},
    {"TemporaryFolderTooLong", {u8"SETUP|UPDATE.INI not found at UPDATE.FA2"},
     [] {
         UpdateStageTest::Package("", {});
         winsim::SetTempPath("C:\\" + std::string(MAX_PATH, 't') + "\\");
     }},
    {"NoTemporaryFolder", {u8"SETUP|UPDATE.INI not found at UPDATE.FA2"},
     [] {
         UpdateStageTest::Package("", {});
         winsim::FailCall("GetTempPathA", 1, ERROR_ACCESS_DENIED);
     }},
    {"ListedFileNotInThePackage", {u8"SETUP|Can't Find File in Resource !!", u8"SETUP|ファイルの書き込みに失敗しました"},
     [] { UpdateStageTest::Package("UpdateFile00=A.TXT\r\n", {}); }},
    {"FolderOfAListedFileMissing", {u8"SETUP|ファイルの書き込みに失敗しました"},
     [] { UpdateStageTest::Package("UpdateFile00=NONE\\A.TXT\r\n", {{"A.TXT", "a"}}); }},
    {"PathTooLongForAPathBuffer", {u8"SETUP|ファイルの書き込みに失敗しました"},
     [] { UpdateStageTest::Package("UpdateFile00=" + kLongName + "\\A.TXT\r\n", {{"A.TXT", "a"}}); }},
};

class UpdateFailureTest : public UpdateStageTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(UpdateFailureTest, ShowsItsMessage)
{
    GetParam().arrange();
    // OK to each box the row expects; one more would fail the test.
    winsim::ScriptUser(std::vector<winsim::UserStep>(GetParam().boxes.size(), winsim::Answer(IDOK)));
    EXPECT_EQ(ApplyUpdatePackage(), 0);
    EXPECT_EQ(BoxTexts(), GetParam().boxes);
    EXPECT_EQ(winsim::OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, UpdateFailureTest, ::testing::ValuesIn(kFailures), RowName());

}  // namespace
