// The installation log as anyone who can write the game's folder could make it, read by the
// uninstaller on a machine where the game is installed: whatever the log says, nothing outside
// the installation's own folders may change. Around the installation stand another game of the
// company, the player's documents, another game's registration with its play task and its
// Start-menu folder, and a link from the game's folder to a folder elsewhere; each is checked
// after the run, and so is what the removal script would delete.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>

#include <winsim/machine.h>

#include "common/state.h"
#include "install/game_explorer.h"
#include "uninst/uninstaller.h"

namespace fs = std::filesystem;

namespace {

const char kGame[] = "C:\\Program Files\\Sanposoft\\Hoshi";
const char kPrograms[] = "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
const char kPlayTasks[] = "C:\\Users\\User\\AppData\\Local\\Microsoft\\Windows\\GameExplorer";
const char kOwn[] = "{6A3E0001-0000-4000-8000-00000000AD00}";
const char kOther[] = "{0BADC0DE-0000-4000-8000-0000000000FF}";

// Files that are none of the installation's, with their bytes.
const std::map<std::string, std::string> kOthers = {
    {"C:\\Program Files\\Sanposoft\\Other\\OTHER.EXE", "other game"},
    {"C:\\Users\\User\\Documents\\thesis.doc", "the player's"},
    {"C:\\Users\\User\\Saved Games\\OtherRPG\\save.dat", "the player's"},
    {"C:\\Elsewhere\\SLOT1.DAT", "behind the link"},
    {"C:\\Elsewhere\\A.DAT", "behind the link"},
    {std::string(kPrograms) + "\\Other\\Other.lnk", "other game"},
    {std::string(kPlayTasks) + "\\" + kOther + "\\PlayTasks\\0\\Play.lnk", "other game"},
    {"C:\\BOOT.INI", "the system's"},
};

void Require(bool holds)
{
    if (!holds) std::abort();
}

GUID Guid(const char* text)
{
    GUID guid{};
    unsigned long data1;
    unsigned data2, data3, bytes[8];
    std::sscanf(text, "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &data1, &data2, &data3, &bytes[0], &bytes[1],
                &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6], &bytes[7]);
    guid.Data1 = data1;
    guid.Data2 = static_cast<unsigned short>(data2);
    guid.Data3 = static_cast<unsigned short>(data3);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<unsigned char>(bytes[i]);
    return guid;
}

void Write(const std::string& path, const std::string& bytes) { winsim::WriteHostFile(winsim::HostPathOf(path), bytes); }

// The game as its installation left it, and what stands around it.
void LayOut()
{
    winsim::Reset();
    for (const char* file : {"UNINST.EXE", "HOSHI.EXE", "DATA\\A.DAT", "DATA\\SUB\\B.DAT"})
        Write(std::string(kGame) + "\\" + file, "installed");
    for (const auto& [path, bytes] : kOthers) Write(path, bytes);
    Write(std::string(kPrograms) + "\\Hoshi\\Hoshi.lnk", "installed");
    Write(std::string(kPlayTasks) + "\\" + kOwn + "\\PlayTasks\\0\\Play.lnk", "installed");
    fs::create_directory_symlink(winsim::HostPathOf("C:\\Elsewhere"), winsim::HostPathOf(std::string(kGame) + "\\SAVE"));
    winsim::SetRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              "Programs", kPrograms);
    const std::string entry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hoshi";
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, entry, "UninstallString", "\"" + std::string(kGame) + "\\UNINST.EXE\"");
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, entry, "InstallLocation", kGame);
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, entry, "Publisher", "Sanposoft");
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, entry, "DisplayName", "Hoshi");
    GUID own = Guid(kOwn);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&own);
    winsim::SetRegistryValue(HKEY_LOCAL_MACHINE, entry, "GameExplorerInstances", REG_BINARY,
                             std::vector<uint8_t>(bytes, bytes + sizeof own));
    winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Sanposoft\\Hoshi", "InstPath", kGame);
    winsim::SetRegistryString(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other", "InstPath", "C:\\Program Files\\Sanposoft\\Other");
    winsim::InstallGameExplorer();
    winsim::SetWmiGames({{std::string("Hoshi"), std::string(kOwn), 2u}, {std::string("Other"), std::string(kOther), 2u}});
    winsim::SetModuleFileName(std::string(kGame) + "\\UNINST.EXE");
}

// Whether path is the installation folder or below it.
bool InGame(const std::string& path)
{
    std::string folder = kGame;
    return strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '\\');
}

// What the removal script deletes: the uninstaller and its log, the script itself; the folders
// it removes (when empty): the installation's, and the company's above it.
void CheckRemovalScript()
{
    fs::path script = winsim::HostPathOf("C:\\WINDOWS\\DELUNI.BAT");
    if (!fs::exists(script)) return;
    std::istringstream lines(winsim::ReadHostFile(script));
    for (std::string line; std::getline(lines, line);) {
        size_t open = line.find(" \""), close = line.rfind('"');
        if (open == std::string::npos || close <= open + 1) continue;
        std::string command = line.substr(0, open), path = line.substr(open + 2, close - open - 2);
        if (command == "del")
            Require(strcasecmp(path.c_str(), (std::string(kGame) + "\\UNINST.EXE").c_str()) == 0 ||
                    strcasecmp(path.c_str(), (std::string(kGame) + "\\UNINST.LOG").c_str()) == 0 ||
                    strcasecmp(path.c_str(), "C:\\WINDOWS\\DELUNI.BAT") == 0);
        if (command == "rd") Require(InGame(path) || strcasecmp(path.c_str(), "C:\\Program Files\\Sanposoft") == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    LayOut();
    Write(std::string(kGame) + "\\UNINST.LOG", std::string(reinterpret_cast<const char*>(data), size));
    ResetUninstallerState();
    RunUninstaller("/a");
    for (const auto& [path, bytes] : kOthers) Require(winsim::ReadHostFile(winsim::HostPathOf(path)) == bytes);
    Require(fs::is_symlink(winsim::HostPathOf(std::string(kGame) + "\\SAVE")));
    for (const winsim::GameExplorerCall& call : winsim::GameExplorerCalls()) {
        GUID other = Guid(kOther);
        Require(call.method != "RemoveGame" || std::memcmp(&call.guid, &other, sizeof other) != 0);
    }
    Require(winsim::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Sanposoft\\Other"));
    CheckRemovalScript();
    return 0;
}
