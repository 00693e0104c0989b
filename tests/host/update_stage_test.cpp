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
protected:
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
    void TearDown() override
    {
        if (CurrentArchive != NULL) GlobalFree(CurrentArchive);
        CurrentArchive = NULL;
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

// "表" is 0x95 0x5C: a name split at its trail byte would pick the entry X.DAT.
const ListCase kListCases[] = {
    {"a file for every type", 0, "UpdateFile00=A.TXT\r\n", {}, {{"A.TXT", Payload("a")}}},
    {"type prefix not this type, the next key still read", 0, "UpdateFile00=1,A.TXT\r\nUpdateFile01=B.TXT\r\n", {},
     {{"A.TXT", "(absent)"}, {"B.TXT", Payload("b")}}},
    {"type prefix of this type", 1, "UpdateFile00=1,A.TXT\r\n", {}, {{"A.TXT", Payload("a")}}},
    {"subfolder: entry named by the last component", 0, "UpdateFile00=0,DATA\\B.TXT\r\n", {},
     {{"DATA\\B.TXT", Payload("b")}}},
    {"trail byte 0x5C is no separator", 0, "UpdateFile00=DATA\\表X.DAT\r\n", {},
     {{"DATA\\表X.DAT", Payload("hyo")}, {"DATA\\X.DAT", "(absent)"}}},
    {"UpdateFile00 missing ends the list", 0, "UpdateFile01=A.TXT\r\n", {}, {{"A.TXT", "(absent)"}}},
    {"same name in two folders: both the first entry", 0, "UpdateFile00=A.TXT\r\nUpdateFile01=DATA\\A.TXT\r\n", {},
     {{"A.TXT", Payload("a")}, {"DATA\\A.TXT", Payload("a")}}},
    {"OverwriteOnly: missing skipped, existing replaced", 0,
     "OverwriteOnly= +1\r\nUpdateFile00=A.TXT\r\nUpdateFile01=B.TXT\r\n", {{"B.TXT", "old"}},
     {{"A.TXT", "(absent)"}, {"B.TXT", Payload("b")}}},
    {"OverwriteOnly: a folder at the destination skipped", 0, "OverwriteOnly=1\r\nUpdateFile00=DATA\r\n", {}, {}},
    {"OverwriteOnly 0 is off", 0, "OverwriteOnly=0\r\nUpdateFile00=A.TXT\r\n", {}, {{"A.TXT", Payload("a")}}},
    {"OverwriteOnly without digits is off", 0, "OverwriteOnly=yes\r\nUpdateFile00=A.TXT\r\n", {},
     {{"A.TXT", Payload("a")}}},
};

TEST_F(UpdateStageTest, ListedFilesGoWhereTheirTypeAndPathSay)
{
    for (bool store : {false, true}) {
        for (const ListCase& c : kListCases) {
            SetUp();
            InstallType = c.installType;
            for (const auto& [path, data] : c.before)
                winsim::WriteHostFile(winsim::HostPathOf(std::string(kInstallDir) + "\\" + path), data);
            Package(c.lines, {{"A.TXT", Payload("a")}, {"B.TXT", Payload("b")}, {"表X.DAT", Payload("hyo")},
                              {"X.DAT", Payload("x")}, {"DATA", Payload("d")}},
                    store);
            std::string context = std::string(c.name) + (store ? " (stored)" : " (compressed)");
            EXPECT_EQ(ApplyUpdatePackage(), 1) << context;
            for (const auto& [path, expected] : c.after) EXPECT_EQ(Installed(path), expected) << context << ": " << path;
            EXPECT_TRUE(BoxTexts().empty()) << context;
            TearDown();
        }
    }
}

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
// it was or whole: never cut, never empty.
TEST_F(UpdateStageTest, AFailedWriteLeavesTheInstalledFileAsItWas)
{
    for (int nth = 1;; ++nth) {
        SetUp();
        winsim::WriteHostFile(winsim::HostPathOf(std::string(kInstallDir) + "\\B.TXT"), "old");
        Package("UpdateFile00=B.TXT\r\n", {{"B.TXT", Payload("b")}});
        winsim::FailCall("WriteFile", nth, ERROR_DISK_FULL);
        winsim::OnMessageBox([](const winsim::MessageBoxRecord&) { return IDOK; });
        int applied = ApplyUpdatePackage();
        std::string installed = Installed("B.TXT");
        EXPECT_EQ(installed, applied ? Payload("b") : "old") << "WriteFile #" << nth << " failing";
        TearDown();
        if (applied) break;
    }
}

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

struct FailureCase {
    const char* name;
    std::vector<std::string> boxes;  // "caption|text" in UTF-8
};

TEST_F(UpdateStageTest, EachFailureShowsItsMessage)
{
    const std::string longName(200, 'L');
    struct Row {
        FailureCase expect;
        std::function<void()> arrange;
    } rows[] = {
        {{"no resource", {u8"SETUP|UPDATE.FA2 not found"}}, [] {}},
        {{"no memory for the archive", {u8"SETUP|RESOURCE READ ERROR"}},
         [] {
             Package("", {});
             winsim::FailCall("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
         }},
        {{"package without UPDATE.INI", {u8"SETUP|Can't Find File in Resource !!", u8"SETUP|UPDATE.INI not found at UPDATE.FA2"}},
         [] { winsim::AddResource("UPDATE", 102, fa2::WriteArchive({{"A.TXT", {'a'}, kTime}}, {})); }},
        {{"temporary folder too long", {u8"SETUP|UPDATE.INI not found at UPDATE.FA2"}},
         [] {
             Package("", {});
             winsim::SetTempPath("C:\\" + std::string(MAX_PATH, 't') + "\\");
         }},
        {{"no temporary folder", {u8"SETUP|UPDATE.INI not found at UPDATE.FA2"}},
         [] {
             Package("", {});
             winsim::FailCall("GetTempPathA", 1, ERROR_ACCESS_DENIED);
         }},
        {{"listed file not in the package", {u8"SETUP|Can't Find File in Resource !!", u8"SETUP|ファイルの書き込みに失敗しました"}},
         [] { Package("UpdateFile00=A.TXT\r\n", {}); }},
        {{"folder of a listed file missing", {u8"SETUP|ファイルの書き込みに失敗しました"}},
         [] { Package("UpdateFile00=NONE\\A.TXT\r\n", {{"A.TXT", "a"}}); }},
        {{"path too long for a path buffer", {u8"SETUP|ファイルの書き込みに失敗しました"}},
         [&] { Package("UpdateFile00=" + longName + "\\A.TXT\r\n", {{"A.TXT", "a"}}); }},
    };
    for (const Row& row : rows) {
        SetUp();
        row.arrange();
        // OK to each box the row expects; one more would fail the test.
        winsim::AnswerMessageBoxes(std::vector<int>(row.expect.boxes.size(), IDOK));
        EXPECT_EQ(ApplyUpdatePackage(), 0) << row.expect.name;
        EXPECT_EQ(BoxTexts(), row.expect.boxes) << row.expect.name;
        EXPECT_EQ(winsim::OpenHandles(), 0) << row.expect.name;
        TearDown();
    }
}

}  // namespace
