#include "machine_fixture.h"

#include <algorithm>

#include "app/reset.h"

void MachineTest::SetUp()
{
    winsim::Reset();
    ResetProgramState();
    // The dialog template as setup.exe carries it.
    if (HasDialogTemplate()) winsim::AddResourceFile(SETUP_RES_FILE);
}

fs::path MachineTest::AddDisc(char letter, const std::string& setupIni)
{
    fs::path disc = Folder(std::string("disc-") + letter);
    WriteFile(disc / "SETUP.INI", setupIni);
    WriteFile(disc / "GAME" / "HOSHI.EXE", std::string(100, 'x'));
    winsim::AddDrive(letter, DRIVE_CDROM, disc);
    return disc;
}

bool MachineTest::HasDialogTemplate() { return !std::string(SETUP_RES_FILE).empty(); }

std::vector<std::string> MachineTest::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const winsim::MessageBoxRecord& box : winsim::MessageBoxes())
        texts.push_back(winsim::ToUtf8(box.caption) + "|" + winsim::ToUtf8(box.text));
    return texts;
}

std::string SetupIni(const std::vector<std::string>& changes)
{
    std::vector<std::string> lines = {
        "CompanyName=Sanposoft",
        "GameTitle=ほしかげさんぽみち！",
        "GameDir=HoshikageSanpomichi",
        "GameExe=HOSHI.EXE",
        "UninstExe=UNINST.EXE",
        "SetupBmp=SETUP1.BMP,SETUP2.BMP",
        "InstallSelects=1",
        "InstallTitle0=標準インストール",
        "InstallFiles0=GAME",
        "InstallSize0=1000",
        "Shortcuts=0",
    };
    for (const std::string& change : changes) {
        std::string key = change.substr(0, change.find('='));
        auto same = [&](const std::string& line) { return line.compare(0, key.size() + 1, key + "=") == 0; };
        auto found = std::find_if(lines.begin(), lines.end(), same);
        if (change.find('=') == std::string::npos) {
            if (found != lines.end()) lines.erase(found);
        } else if (found != lines.end()) {
            *found = change;
        } else {
            lines.push_back(change);
        }
    }
    std::string text = "[SETUP]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
