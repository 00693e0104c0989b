// The uninstaller deletes, as an administrator, what the log in the game's folder lists. Tried
// here as someone who can write that folder would: a log that names another folder, entries of
// another game's registration, links planted below the installation's folders. Its bearings come
// from the installation's uninstall entry; nothing outside the installation's folders goes, and
// nothing through a link.
#include "uninst/uninstaller.h"

#include <tuple>

#include "builtin_title.h"
#include "common/guid_text.h"
#include "install/game_explorer.h"
#include "install/install_log.h"
#include "installed_game.h"

namespace {

using Lines = std::vector<std::string>;

void SetLine(Lines& lines, const std::string& tag, const std::string& value)
{
    for (std::string& line : lines)
        if (line.rfind(tag + "\t", 0) == 0) line = tag + "\t" + value;
}

class UninstallerBearingsTest : public InstalledGameTest {};

// ---- a log that names another folder

struct OtherFolder {
    const char* name;
    const char* destination;  // where the game is installed
    std::vector<std::pair<std::string, std::string>> header;  // the changed header lines
    Lines entries;            // added to the log
    Lines outside;            // files of others that the entries name
};

void PrintTo(const OtherFolder& row, std::ostream* out) { *out << row.name; }

class LogNamingAnotherFolderTest : public InstalledGameTest, public ::testing::WithParamInterface<OtherFolder> {};

TEST_P(LogNamingAnotherFolderTest, IsRefusedAndNothingOutsideGoes)
{
    const OtherFolder& c = GetParam();
    destination = c.destination;
    ASSERT_EQ(Install(), 0);
    for (const std::string& file : c.outside) WriteFile(winsim::HostPathOf(file), "not the game's");
    const std::string folder = destination + "\\Sanposoft\\HoshikageSanpomichi";
    EditLog(folder + "\\UNINST.LOG", [&](Lines& lines) {
        for (const auto& [tag, value] : c.header) SetLine(lines, tag, value);
        lines.insert(lines.end(), c.entries.begin(), c.entries.end());
    });
    EXPECT_EQ(Uninstall("/a", {}, folder + "\\UNINST.EXE"), kFilesLeft) << "the log is not the installation's";
    for (const std::string& file : c.outside) EXPECT_TRUE(Exists(file)) << file;
    EXPECT_TRUE(Exists(folder + "\\HOSHI.EXE")) << "without a log of its own, no file goes";
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "the records go as without a log";
}

INSTANTIATE_TEST_SUITE_P(, LogNamingAnotherFolderTest, ::testing::Values(
    // The uninstaller one folder down: the "installation folder" is the company's.
    OtherFolder{"TheCompanyFolder", "C:\\Program Files",
                {{"Destination", "C:\\"}, {"CompanyName", "Program Files"}, {"GameDir", "Sanposoft"},
                 {"UninstExe", "HoshikageSanpomichi\\UNINST.EXE"}},
                {"File\tOther\\OTHER.EXE", "Folder\tOther"},
                {"C:\\Program Files\\Sanposoft\\Other\\OTHER.EXE"}},
    // Installed in the player's documents, which every program of the player can write.
    OtherFolder{"TheProfileAroundTheDocuments", "C:\\Users\\User\\Documents",
                {{"Destination", "C:\\"}, {"CompanyName", "Users"}, {"GameDir", "User"},
                 {"UninstExe", "Documents\\Sanposoft\\HoshikageSanpomichi\\UNINST.EXE"}},
                {"File\tDocuments\\thesis.doc", "File\tSaved Games\\OtherRPG\\save.dat"},
                {"C:\\Users\\User\\Documents\\thesis.doc", "C:\\Users\\User\\Saved Games\\OtherRPG\\save.dat"}}),
    RowName());

// ---- another game's registration

const char kLog[] = "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\UNINST.LOG";
const char kRecord[] = "Software\\Sanposoft\\HoshikageSanpomichi";
const char kOtherGame[] = "{0BADC0DE-0000-4000-8000-0000000000FF}";
const char kExplorer[] = "C:\\Users\\User\\AppData\\Local\\Microsoft\\Windows\\GameExplorer";
const char kOwnGame[] = "{6A3E0001-0000-4000-8000-00000000AD00}";  // the GUID winsim's AddGame writes first

struct OtherRegistration {
    const char* name;
    std::function<void()> point;  // how the uninstaller is pointed at the other game
};

void PrintTo(const OtherRegistration& row, std::ostream* out) { *out << row.name; }

std::string Text(const GUID& guid)
{
    char text[40];
    return GuidText(text, sizeof text, &guid) ? text : "(none)";
}

class AnotherGamesRegistrationTest : public InstalledGameTest, public ::testing::WithParamInterface<OtherRegistration> {};

TEST_P(AnotherGamesRegistrationTest, StaysWithItsPlayTask)
{
    winsim::InstallGameExplorer();
    winsim::SetWmiGames({{std::string("Other RPG"), std::string(kOtherGame), 2u}});
    const std::string otherTask = std::string(kExplorer) + "\\" + kOtherGame + "\\PlayTasks\\0\\Play.lnk";
    WriteFile(winsim::HostPathOf(otherTask), "the other game's play task");
    GameExplorerAvailable = 1;
    ASSERT_EQ(Install(), 0);
    GetParam().point();
    Uninstall("/a", {});
    for (const winsim::GameExplorerCall& call : winsim::GameExplorerCalls()) {
        if (call.method != "RemoveGame") continue;
        EXPECT_EQ(Text(call.guid), kOwnGame);
    }
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(otherTask)), "the other game's play task");
    EXPECT_FALSE(Exists(std::string(kExplorer) + "\\" + kOwnGame)) << "the installation's own goes";
}

INSTANTIATE_TEST_SUITE_P(, AnotherGamesRegistrationTest, ::testing::Values(
    OtherRegistration{"EntriesOfTheLog",
                      [] {
                          const std::string task = std::string("Microsoft\\Windows\\GameExplorer\\") + kOtherGame;
                          EditLog(kLog, [&](Lines& lines) {
                              lines.push_back(std::string("Game\t") + kOtherGame);
                              lines.push_back("PlayTaskLink\t" + task + "\\PlayTasks\\0\\Play.lnk");
                              lines.push_back("PlayTaskFolder\t" + task + "\\PlayTasks\\0");
                          });
                      }},
    OtherRegistration{"TheRecordWithoutALog",
                      [] {
                          DeleteFileA(kLog);
                          GUID other;
                          ParseGuidText(kOtherGame, &other);
                          const BYTE* bytes = reinterpret_cast<const BYTE*>(&other);
                          winsim::SetRegistryValue(HKEY_CURRENT_USER, kRecord, "GUIDGameExplorerInstall", REG_BINARY,
                                                   std::vector<uint8_t>(bytes, bytes + sizeof other));
                      }}),
    RowName());

// ---- links below the installation's folders

const char kElsewhere[] = "C:\\Elsewhere";

struct PlantedLink {
    const char* name;
    std::vector<std::string> changes;  // of SETUP.INI
    const char* link;                  // a folder made a link to C:\Elsewhere (or a file to a file there)
    Lines elsewhere;                   // what C:\Elsewhere holds, below it
    bool fileLink;
};

void PrintTo(const PlantedLink& row, std::ostream* out) { *out << row.name; }

// Each link on Windows Vista and later, which the uninstaller asks for the path its handle
// reached, and on an older Windows, which has no such call: there it goes by the paths'
// attributes alone.
class PlantedLinkTest : public InstalledGameTest,
                        public ::testing::WithParamInterface<std::tuple<PlantedLink, bool>> {};

TEST_P(PlantedLinkTest, IsNeitherEnteredNorRemoved)
{
    const PlantedLink& c = std::get<0>(GetParam());
    if (std::get<1>(GetParam()))
        winsim::RemoveExports("kernel32.dll", {"GetFinalPathNameByHandleA", "SetFileInformationByHandle"});
    LoadDisc(c.changes);
    ASSERT_EQ(Install(), 0);
    for (const std::string& file : c.elsewhere) WriteFile(winsim::HostPathOf(std::string(kElsewhere) + "\\" + file), "theirs");
    fs::path link = winsim::HostPathOf(c.link);
    fs::remove_all(link);
    if (c.fileLink) {
        fs::create_symlink(winsim::HostPathOf(std::string(kElsewhere) + "\\" + c.elsewhere[0]), link);
    } else {
        fs::create_directory_symlink(winsim::HostPathOf(kElsewhere), link);
    }

    EXPECT_EQ(Uninstall("/a", {}), kUninstalled) << "the rest of the installation goes";
    RunRemovalScript();
    for (const std::string& file : c.elsewhere)
        EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf(std::string(kElsewhere) + "\\" + file)), "theirs") << file;
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays, and the folder holding it";
    EXPECT_FALSE(winsim::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

const PlantedLink kPlantedLinks[] = {
    {"ASaveFolderTheListNames", {"AdditionalUninstallFiles=SAVE\\*.DAT,SAVE"},
     "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\SAVE", {"SLOT1.DAT", "NOTES.TXT"}, false},
    {"AFolderTheInstallationMade", {},
     "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\DATA\\BGM", {"TITLE.DAT"}, false},
    {"AFileTheInstallationMade", {},
     "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi\\HOSHI.EXE", {"PRECIOUS.TXT"}, true},
    {"TheStartMenuFolder", {},
     "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\HoshikageSanpomichi",
     {BUILTIN_TITLE_TEXT ".lnk", "Sanposoft ホームページ.url"}, false},
};

INSTANTIATE_TEST_SUITE_P(, PlantedLinkTest, ::testing::Combine(::testing::ValuesIn(kPlantedLinks), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<PlantedLink, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "BeforeVista" : "");
                         });

// ---- the folders above the installation folder

// A destination the installation made goes with the last of what it holds: the uninstall entry
// counts its folders.
TEST_F(UninstallerBearingsTest, TheDestinationsFoldersTheInstallationMadeGo)
{
    destination = "C:\\Games\\New";
    ASSERT_EQ(Install(), 0);
    const std::string folder = "C:\\Games\\New\\Sanposoft\\HoshikageSanpomichi";
    EXPECT_EQ(Uninstall("/a", {}, folder + "\\UNINST.EXE"), kUninstalled);
    RunRemovalScript();
    EXPECT_FALSE(Exists("C:\\Games"));
}

// A log's word that the installation made the folders above the company's is not enough.
TEST_F(UninstallerBearingsTest, ALogClaimingMoreFoldersAboveLeavesThem)
{
    ASSERT_EQ(Install(), 0);
    EditLog(kLog, [](Lines& lines) {
        for (std::string& line : lines)
            if (line.rfind("OuterFolder\t", 0) == 0) line = "OuterFolder\t3";
    });
    EXPECT_EQ(Uninstall("/a", {}), kUninstalled);
    const std::string script = winsim::ReadHostFile(winsim::HostPathOf("C:\\WINDOWS\\DELUNI.BAT"));
    EXPECT_NE(script.find("rd \"C:\\Program Files\\Sanposoft\"\r\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("rd \"C:\\Program Files\"\r\n"), std::string::npos) << script;
}

}  // namespace
