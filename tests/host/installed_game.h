// A machine on which the sample game is installed by the real installation run, for the tests of
// the installation log and the uninstaller: the disc in Q:, the install page's Next, the
// completion page's 完了. Then the uninstaller runs as a program of its own would: the program's
// state reset, its module file the installed UNINST.EXE.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "machine_fixture.h"

class InstalledGameTest : public MachineTest {
protected:
    static constexpr const char* kInstallDir = "C:\\Program Files\\Sanposoft\\HoshikageSanpomichi";
    static constexpr const char* kCompanyDir = "C:\\Program Files\\Sanposoft";
    static constexpr const char* kStartMenu =
        "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\HoshikageSanpomichi";
    static constexpr const char* kRecordKey = "Software\\Sanposoft\\HoshikageSanpomichi";
    static constexpr const char* kUninstallKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HoshikageSanpomichi";

    void SetUp() override;
    void TearDown() override;

    // The disc's SETUP.INI with these changes (see SetupIni), loaded as start-up loads it.
    void LoadDisc(const std::vector<std::string>& changes = {});
    // The update package the setup program carries: UPDATE.INI's text and the files it holds.
    void SetUpdatePackage(const std::string& updateIni,
                                 const std::vector<std::pair<std::string, std::string>>& files);
    // Runs the installation into destination (C:\Program Files unless a test changes it): the
    // dialog's result, 0 on the completion page.
    int Install();
    // Runs an installation that fails: its boxes answered OK (as many as boxes says), then the abort
    // cleanup's. The dialog's result.
    int InstallRolledBack(int boxes);

    // The program's state as a new process starts with it, the machine as it is. The setup
    // program's process has ended: the update archive it held until then goes with it.
    static void NewProcess();
    // Runs the uninstaller (the installed one, or the program file given) as its own process
    // would run, answering its boxes in turn; its exit code. The boxes it showed are BoxTexts()
    // afterwards.
    int Uninstall(const std::string& arguments, std::vector<int> answers, const std::string& program = Installed("UNINST.EXE"));
    // The removal script the uninstaller started last (C:\WINDOWS\DELUNI.BAT unless another's
    // stood), as its command line names it; "" when none was started.
    static std::string RemovalScript();
    // What that script does once the uninstaller has ended: its del and rd lines, carried out.
    void RunRemovalScript();

    static std::string Installed(const std::string& relative) { return std::string(kInstallDir) + "\\" + relative; }
    // Every file and folder below a folder, by its path below it, sorted ("DATA\", "DATA\A.DAT").
    static std::vector<std::string> Tree(const std::string& folder);

    fs::path disc;
    bool packaged = false;
    std::string destination = "C:\\Program Files";
};

// An installation log's lines, edited by a test as someone who can write the game's folder would:
// the End line counts the entries anew.
void EditLog(const std::string& log, const std::function<void(std::vector<std::string>& lines)>& edit);
