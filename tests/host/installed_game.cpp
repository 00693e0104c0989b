/*
 * Installs a sample game on a simulated machine through the real install page, then runs the
 * uninstaller in the same test process as if it were a separate program. SetUp lays out a disc
 * behind Q: and loads its settings, and Install or InstallRolledBack drives the dialog with
 * scripted clicks. Uninstall first drops the setup state through NewProcess, because both programs
 * share the same globals. RunRemovalScript then carries out the batch file the uninstaller
 * started, so that Tree can show what is left. Scripted answers must be queued before the call
 * that consumes them.
 */
#include "installed_game.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "app/finish.h"
#include "app/reset.h"
#include "archive/fa_archive.h"
#include "archive_file.h"
#include "builtin_title.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "install_page.h"
#include "res/resource.h"
#include "uninst/uninstaller.h"

void InstalledGameTest::SetUp()
{
    MachineTest::SetUp();
    if (!HasDialogTemplate()) GTEST_SKIP() << "no setup.res: the MinGW resource compiler is missing";
    BeforeRun = nullptr;
    disc = Folder("disc");
    WriteFile(disc / "HOSHI.EXE", std::string(1000, 'h'));
    WriteFile(disc / "UNINST.EXE", std::string(300, 'u'));
    WriteFile(disc / "setup.dll", "gdf");
    WriteFile(disc / "README.TXT", "readme");
    WriteFile(disc / "DATA" / "SCENE01.DAT", "scene");
    WriteFile(disc / "DATA" / "BGM" / "TITLE.DAT", "title");
    winsim::AddDrive('Q', DRIVE_CDROM, disc);
    CreateDirectoryA("C:\\Program Files", NULL);
    winsim::SetRegistryString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
    MakeFolders(kPrograms);
    packaged = false;
    // Comes after AddDrive, since the settings are read back through Q:, which maps to the disc
    // folder.
    LoadDisc();
}

void InstalledGameTest::TearDown()
{
    BeforeRun = nullptr;
    MachineTest::TearDown();
}

void InstalledGameTest::LoadDisc(const std::vector<std::string>& changes)
{
    std::vector<std::string> all = {
        "GameDir=HoshikageSanpomichi",
        "GameClass=HOSHIKAGE_SANPO_CLASS",
        "InstallFiles0=DATA,HOSHI.EXE,UNINST.EXE,setup.dll,README.TXT",
        "InstallSize0=5000",
        "Shortcuts=2",
        "Shortcut0=HOSHI.EXE," BUILTIN_TITLE_TEXT ",HOSHI.EXE",
        "Shortcut1=http://www.sanposoft.example/,Sanposoft ホームページ",
    };
    // A test's changes follow the defaults, so "Shortcuts=0" reaches SetupIni after "Shortcuts=2".
    all.insert(all.end(), changes.begin(), changes.end());
    WriteFile(disc / "SETUP.INI", SetupIni(all));
    ResetProgramState();
    // The paths are filled in between the reset and the load: the reset starts the state afresh,
    // and the load needs to find SETUP.INI.
    CopyText(SourceRoot, sizeof SourceRoot, "Q:\\");
    CopyText(SetupIniPath, sizeof SetupIniPath, "Q:\\SETUP.INI");
    CopyText(WindowCaption, sizeof WindowCaption, BUILTIN_TITLE_TEXT " 修正セットアップ");
    ASSERT_EQ(LoadSetupConfig(), 1);
}

void InstalledGameTest::SetUpdatePackage(const std::string& updateIni,
                                         const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<fa2::PackFile> entries = {{"UPDATE.INI", std::vector<uint8_t>(updateIni.begin(), updateIni.end()), 0}};
    for (const auto& [name, bytes] : files) entries.push_back({name, std::vector<uint8_t>(bytes.begin(), bytes.end()), 0});
    winsim::AddResource("UPDATE", 102, fa2::WriteArchive(entries, {}));
    packaged = true;
}

// The dialog is modal, so the destination text passed as its parameter outlives every use the page
// makes of it.
static int RunInstallPage(std::vector<winsim::UserStep> steps, const std::string& destination)
{
    winsim::ScriptUser(steps);
    INT_PTR result = DialogBoxParamA(NULL, MAKEINTRESOURCEA(101), NULL, InstallPageProc,
                                     reinterpret_cast<LPARAM>(destination.c_str()));
    // The dialog's window is destroyed by now; a handle left here would be stale for the code that
    // runs next.
    SetupWindow = NULL;
    return static_cast<int>(result);
}

int InstalledGameTest::Install()
{
    // A package the test set itself is kept; otherwise a one-file default is made, which also sets
    // packaged, so a second run reuses it.
    if (!packaged) SetUpdatePackage("[UPDATE]\r\nUpdateFile00=DATA\\PATCH.DAT\r\n", {{"PATCH.DAT", "patch"}});
    return RunInstallPage({winsim::Click(IDOK), winsim::Click(IDOK)}, destination);
}

int InstalledGameTest::InstallRolledBack(int boxes)
{
    if (!packaged) SetUpdatePackage("[UPDATE]\r\nUpdateFile00=DATA\\PATCH.DAT\r\n", {{"PATCH.DAT", "patch"}});
    std::vector<winsim::UserStep> steps = {winsim::Click(IDOK)};
    for (int i = 0; i < boxes; ++i) steps.push_back(winsim::Answer(IDOK));
    int result = RunInstallPage(steps, destination);
    // Scripted separately because the cleanup runs after the dialog has returned.
    winsim::ScriptUser({winsim::Answer(IDOK)});  // インストールが中断されました
    RunAbortCleanup();
    return result;
}

void InstalledGameTest::NewProcess()
{
    // Freed before the pointer is cleared, or the block could no longer be reached; the null check
    // allows a call with no archive loaded.
    if (CurrentArchive != NULL) GlobalFree(CurrentArchive);
    CurrentArchive = NULL;
    ResetProgramState();
    ResetUninstallerState();
}

int InstalledGameTest::Uninstall(const std::string& arguments, std::vector<int> answers, const std::string& program)
{
    NewProcess();
    winsim::SetModuleFileName(program);
    std::vector<winsim::UserStep> steps;
    for (int answer : answers) steps.push_back(winsim::Answer(answer));
    winsim::ScriptUser(steps);
    return RunUninstaller(arguments.c_str());
}

std::string InstalledGameTest::RemovalScript()
{
    // Searches from the newest process back. For "C:\WINDOWS\DELUNI.BAT" in its quotes, 23
    // characters, substr(1, 21) gives the bare path. The length test also keeps size() - 5 from
    // wrapping around.
    for (auto p = winsim::Processes().rbegin(); p != winsim::Processes().rend(); ++p)
        if (p->commandLine.size() > 6 && p->commandLine.compare(p->commandLine.size() - 5, 5, ".BAT\"") == 0)
            return p->commandLine.substr(1, p->commandLine.size() - 2);
    return "";
}

void InstalledGameTest::RunRemovalScript()
{
    std::istringstream script(winsim::ReadHostFile(winsim::HostPathOf(RemovalScript())));
    for (std::string line; std::getline(script, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t open = line.find(" \""), close = line.rfind('"');
        // Skips lines without a quoted path; close equal to open + 1 means the only quote is the
        // opening one.
        if (open == std::string::npos || close <= open + 1) continue;
        std::string command = line.substr(0, open), path = line.substr(open + 2, close - open - 2);
        // A batch file writes a literal percent sign doubled, so 50%%.DAT names the file 50%.DAT.
        for (size_t at; (at = path.find("%%")) != std::string::npos;) path.erase(at, 1);
        if (command == "del") DeleteFileA(path.c_str());
        // Removes only an empty folder, so the script's order counts: contents first, then the
        // folder.
        if (command == "rd") RemoveDirectoryA(path.c_str());
    }
}

std::vector<std::string> InstalledGameTest::Tree(const std::string& folder)
{
    std::vector<std::string> out;
    fs::path root = winsim::HostPathOf(folder);
    // A missing folder gives the same empty list as an empty one.
    if (!fs::exists(root)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(entry.path(), root).string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        out.push_back(relative + (entry.is_directory() ? "\\" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void EditLog(const std::string& log, const std::function<void(std::vector<std::string>& lines)>& edit)
{
    std::istringstream in(winsim::ReadHostFile(winsim::HostPathOf(log)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The old End line is dropped before the edit, so the callback sees neither it nor any
        // carriage return.
        if (line.rfind("End\t", 0) != 0) lines.push_back(line);
    }
    edit(lines);
    static const char* const kHeader[] = {"UNINSTALL LOG", "GameTitle", "CompanyName", "GameDir", "GameExe",
                                          "GameClass", "UninstExe", "Destination", "AdditionalUninstallFile"};
    int entries = 0;
    std::string text;
    for (const std::string& line : lines) {
        // Without a tab, find gives npos and the whole line is the tag, as for "UNINSTALL LOG".
        std::string tag = line.substr(0, line.find('\t'));
        // Adds 1 for a tag outside the header list: nine header lines and three others end in
        // "End", a tab and 3. An empty line counts too.
        entries += std::find(std::begin(kHeader), std::end(kHeader), tag) == std::end(kHeader);
        text += line + "\r\n";
    }
    winsim::WriteHostFile(winsim::HostPathOf(log), text + "End\t" + std::to_string(entries) + "\r\n");
}
