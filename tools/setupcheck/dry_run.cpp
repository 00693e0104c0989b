// The dry run: each installation type installed by the setup program itself, on a fresh
// simulated machine with the discs in its CD-ROM drive, the wizard played by a user who takes
// every default but the type; then what the run showed and left behind.
#include <algorithm>
#include <cstring>
#include <map>

#include <winsim/machine.h>

#include "app/startup.h"
#include "archive/update_stage.h"
#include "check.h"
#include "common/state.h"
#include "config/install_dir.h"
#include "install/game_explorer.h"
#include "install/install_log.h"
#include "install/installation.h"
#include "res/resource.h"
#include "sjis.h"
#include "names.h"

namespace setupcheck {

namespace {

const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// This folder is made on the machine, named in the registry and later searched for the game's
// links. All three must agree, or the listing finds nothing.
const char kPrograms[] = "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
// The user's local application data holds Microsoft\Windows on Windows and Wine alike: the play
// task's folders are made below it, and the installation's log names only those it made.
const char kLocalWindows[] = "C:\\Users\\User\\AppData\\Local\\Microsoft\\Windows";

// The player's machine: a 32-bit Windows with Game Explorer, its Program Files folder and the
// user's Start menu as the registry names them, room enough on C: for any game.
void PreparePlayersMachine()
{
    // 1ull << 40 is one TiB; the shift needs the 64-bit type, as a 32-bit int cannot be shifted by
    // 40.
    winsim::SetFreeSpace('C', 1ull << 40, 2ull << 40);
    winsim::SetRegistryString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files");
    CreateDirectoryA("C:\\Program Files", NULL);
    winsim::SetRegistryString(HKEY_CURRENT_USER, std::string(kCurrentVersion) + "\\Explorer\\Shell Folders", "Programs",
                              kPrograms);
    // CreateDirectoryA makes only the last folder of a path. These paths are several levels deep,
    // so they are made on the host side, with all their parents.
    fs::create_directories(winsim::HostPathOf(kPrograms));
    fs::create_directories(winsim::HostPathOf(kLocalWindows));
    winsim::InstallGameExplorer(true);
    winsim::SetModuleFileName(std::string(1, kDiscDrive) + ":\\SETUP.EXE");
    winsim::SetCurrentDirectory(std::string(1, kDiscDrive) + ":\\");
}

// The registry as lines "KEY" and "    NAME    TYPE    DATA", the way reg query shows it.
using RegistryLines = std::map<std::string, std::vector<std::string>>;

// Gives the type and data of one value as a single text, so that a change of either makes a
// different line. A string ends at its first NUL or at size, as registry strings need not be
// terminated. A REG_DWORD of another length than 4 falls through to the hex form: the bytes 01 02
// 03 give "REG_4    010203".
std::string ValueText(DWORD type, const std::vector<BYTE>& data, DWORD size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        return (type == REG_SZ ? "REG_SZ    " : "REG_EXPAND_SZ    ") +
               Display(std::string(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), size)));
    if (type == REG_DWORD && size == 4) {
        char text[32];
        // The bytes are stored lowest first: 2C 01 00 00 gives 0x12c. The top byte is made
        // unsigned so that its shift cannot run into the sign bit.
        snprintf(text, sizeof text, "REG_DWORD    0x%x", data[0] | data[1] << 8 | data[2] << 16 | unsigned(data[3]) << 24);
        return text;
    }
    std::string hex = type == REG_BINARY ? "REG_BINARY    " : "REG_" + std::to_string(type) + "    ";
    // High half first, then the low one: the byte 3F gives "3F".
    for (DWORD i = 0; i < size; ++i) hex += std::string(1, kDigits[data[i] >> 4]) + kDigits[data[i] & 15];
    return hex;
}

void ReadRegistry(HKEY root, const std::string& rootName, RegistryLines& lines)
{
    for (const winsim::RegistryKeyContents& key : winsim::RegistryTree(root)) {
        // Indexing the map makes the entry even for a key without values, so an empty key that the
        // run creates still shows up in the comparison.
        std::vector<std::string>& values = lines[rootName + (key.path.empty() ? "" : "\\" + Display(key.path))];
        for (const auto& value : key.values)
            values.push_back("    " + Display(value.name) + "    " + ValueText(value.type, value.bytes, value.bytes.size()));
    }
}

RegistryLines Registry()
{
    RegistryLines lines;
    ReadRegistry(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", lines);
    ReadRegistry(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", lines);
    return lines;
}

// Raises only the letters a to z and steps over both bytes of a double-byte character. In
// Shift-JIS the second byte can have the value of a small letter: 83 61 must stay as it is, while
// a lone 61 becomes 41. A lead byte at the very end just ends the loop.
std::string Upper(std::string text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i]))) ++i;
        else if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
    return text;
}

std::string ButtonsOf(UINT style)
{
    static const char* const kButtons[] = {"OK", "OK,CANCEL", "ABORT,RETRY,IGNORE", "YES,NO,CANCEL", "YES,NO", "RETRY,CANCEL"};
    // The low four bits hold the box type, MB_OK being 0 and MB_RETRYCANCEL 5, so the table's
    // order is fixed by the Windows constants. DefaultAnswer has its rows in the same order.
    UINT type = style & 0xF;
    return type < 6 ? kButtons[type] : "OK";
}

// The answer of a player who takes the box's default button.
int DefaultAnswer(UINT style)
{
    // Rows shorter than three are filled with 0, which is no button's ID and so marks a button the
    // box does not have.
    static const int kAnswers[][3] = {{IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
    // Bits 8 to 11 hold the default button, counted from 0. MB_YESNO with MB_DEFBUTTON2 is 0x104:
    // type 4, button 1, so the answer is IDNO. MB_OKCANCEL with MB_DEFBUTTON3 is 0x201, finds a 0
    // in its row and falls back to the first button, IDOK.
    UINT type = style & 0xF, button = (style >> 8) & 0xF;
    if (type >= 6) return IDOK;
    int answer = button < 3 ? kAnswers[type][button] : 0;
    return answer != 0 ? answer : kAnswers[type][0];
}

std::string AnswerName(int answer)
{
    switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "CANCEL";
    case IDYES: return "YES";
    case IDNO: return "NO";
    case IDABORT: return "ABORT";
    case IDRETRY: return "RETRY";
    case IDIGNORE: return "IGNORE";
    }
    return std::to_string(answer);
}

std::string GuidText(const GUID& guid)
{
    // A GUID in braces takes 38 characters and a terminator, so 40 is enough. They are all ASCII,
    // which lets the loop below narrow them one by one.
    WCHAR wide[40];
    if (StringFromGUID2(guid, wide, 40) == 0) return "?";
    std::string text;
    for (int i = 0; wide[i]; ++i) text += static_cast<char>(wide[i]);
    return text;
}

// The shell operations that failed or were cancelled.
void ListShellFailures(std::ostream& out)
{
    for (const winsim::ShellOperationRecord& operation : winsim::ShellOperations()) {
        // Both fields are tested, since an operation with result 0 may still have been cancelled.
        if (operation.result == 0 && !operation.aborted) continue;
        out << "  shell " << (operation.function == FO_COPY ? "copy" : "operation") << " of "
            << Quote(operation.from.empty() ? "" : operation.from[0]) << ": "
            << (operation.aborted ? "cancelled" : "failed, error " + std::to_string(operation.result))
            << (operation.errorShown ? ", with the shell's error window" : "") << "\n";
    }
}

// Everything below the installation folder; the bytes of the game's files, and in *logBytes
// those of the uninstaller's log.
unsigned long long ListInstallationFolder(std::ostream& out, unsigned long long* logBytes)
{
    char installDir[MAX_PATH];
    // When no folder can be built, "?" takes its place, so this part of the listing is still
    // printed.
    if (!BuildInstallDir(installDir)) strcpy(installDir, "?");
    std::vector<TreeEntry> files = TreeBelow(installDir);
    // Sorted without regard to case, so that the listing does not depend on the order in which the
    // folders are walked.
    std::sort(files.begin(), files.end(), [](const TreeEntry& a, const TreeEntry& b) { return Upper(a.path) < Upper(b.path); });
    // The uninstaller's log, which the run writes beside the uninstaller last, is no part of the
    // game that InstallSize measures: a few dozen bytes for each file, on top of it.
    char log[MAX_PATH];
    // An empty name equals no listed file. Without a log path, every file therefore counts toward
    // the game's size.
    if (!InstallLogPathFor(log, SetupConfig.UninstExe)) log[0] = '\0';
    unsigned long long bytes = 0;
    *logBytes = 0;
    out << "  installation folder " << Display(installDir) << (files.empty() ? ": nothing there" : ":") << "\n";
    for (const TreeEntry& file : files) {
        if (file.folder) out << "    folder " << Display(file.path) << "\n";
        else out << "    file " << Display(file.path) << " " << file.size << "\n";
        // Folders are listed but add nothing to either sum.
        if (file.folder) continue;
        if (Upper(file.path) == Upper(log)) *logBytes = file.size;
        else bytes += file.size;
    }
    return bytes;
}

// The keys and values the run added to the registry.
void ListRegistryWritten(const RegistryLines& before, std::ostream& out)
{
    // Takes a second snapshot and prints only what differs from the first. The walk goes over the
    // new one, so it shows keys and values that were added or changed.
    RegistryLines after = Registry();
    out << "  registry:" << (after == before ? " nothing written" : "") << "\n";
    for (const auto& [name, values] : after) {
        auto old = before.find(name);
        if (old != before.end() && old->second == values) continue;
        out << "    " << name << "\n";
        // A line holds name, type and data together, so a value whose data changed is not found
        // among the old lines and is printed with its new data.
        for (const std::string& value : values)
            if (old == before.end() || std::find(old->second.begin(), old->second.end(), value) == old->second.end())
                out << "    " << value << "\n";
    }
}

// The game's folder of the Start menu: its shortcuts with what they lead to.
void ListStartMenu(const std::string& gameDir, std::ostream& out)
{
    std::string startMenu = std::string(kPrograms) + "\\" + gameDir;
    std::vector<TreeEntry> links = TreeBelow(startMenu);
    out << "  start menu " << Display(startMenu) << (links.empty() ? ": nothing there" : ":") << "\n";
    for (const TreeEntry& link : links) {
        // Paths from TreeBelow are relative to the folder searched. The full path is needed to
        // read a link, and the profile call further down would look for a bare name in the Windows
        // folder.
        std::string path = startMenu + "\\" + link.path;
        if (auto shellLink = winsim::ReadShellLink(path))
            out << "    link " << Display(link.path) << ": target " << Quote(shellLink->path) << " icon "
                << Quote(shellLink->iconPath) << "," << shellLink->iconIndex << " description "
                << Quote(shellLink->description) << "\n";
        else if (link.path.size() > 4 && Upper(link.path.substr(link.path.size() - 4)) == ".URL") {
            // Starts out empty and is read with an empty default, so a file without a URL key is
            // listed with an empty address. The length test before it also keeps size() - 4 from
            // wrapping around on short names.
            char url[kTextSize] = "";
            GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof url, path.c_str());
            out << "    url " << Display(link.path) << ": " << Quote(url) << "\n";
        } else {
            out << "    " << (link.folder ? "folder " : "file ") << Display(link.path) << "\n";
        }
    }
}

// The calls to Game Explorer, the game instance and its play task.
void ListGameExplorer(std::ostream& out)
{
    const std::vector<winsim::GameExplorerCall>& games = winsim::GameExplorerCalls();
    if (games.empty()) out << "  game explorer: nothing registered\n";
    for (const winsim::GameExplorerCall& call : games) {
        char result[16];
        snprintf(result, sizeof result, "0x%08X", static_cast<unsigned>(call.result));
        out << "  game explorer: " << call.method << " \"" << call.definitionPath << "\" \"" << call.installDirectory
            << "\" for the " << (call.scope == 2 ? "current user" : "scope " + std::to_string(call.scope)) << ": "
            << (call.result == S_OK ? std::string("S_OK") : result) << "\n";
    }
    static const GUID kNone = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    // GameInstanceGuid is a global that the run leaves behind. While it is all zero there is no
    // game instance to look up, and both the instance and its play task are left out. A GUID has
    // no padding, so comparing its bytes is exact.
    if (memcmp(&GameInstanceGuid, &kNone, sizeof kNone) != 0) {
        char appData[MAX_PATH];
        SHGetSpecialFolderPathA(NULL, appData, CSIDL_LOCAL_APPDATA, FALSE);
        // The play task lies in a folder named after the instance's GUID, below the user's local
        // application data, so it can be found only once the GUID is known.
        std::string task = std::string(appData) + "\\Microsoft\\Windows\\GameExplorer\\" + GuidText(GameInstanceGuid) +
                           "\\PlayTasks\\0\\Play.lnk";
        out << "  game instance " << GuidText(GameInstanceGuid) << "\n";
        if (auto link = winsim::ReadShellLink(task))
            out << "  play task " << Display(task) << ": target " << Quote(link->path) << " icon " << Quote(link->iconPath)
                << "," << link->iconIndex << " description " << Quote(link->description) << "\n";
        else
            out << "  play task: none\n";
    }
}

// The update stage's files and the programs the run started.
void ListUpdate(std::ostream& out)
{
    // An empty UpdateIniPath is read as a run that did not get as far as the update.
    out << "  update: " << (UpdateIniPath[0] ? "UPDATE.INI written to " + Display(UpdateIniPath) : "not reached") << "\n";
    for (int i = 0; i < UpdateListCount; ++i) {
        char path[MAX_PATH];
        // The path is looked at only if BuildInstallPath succeeded, since the buffer holds nothing
        // usable otherwise.
        bool written = BuildInstallPath(path, UpdateList[i]) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
        out << "    update file " << Display(UpdateList[i]) << (written ? "" : ": not written") << "\n";
    }
    for (const winsim::ProcessRecord& process : winsim::Processes())
        out << "  started " << Display(process.commandLine) << "\n";
}

}  // namespace

// Makes one run for each type SETUP.INI offers. Where there is no program to run, or it refuses
// SETUP.INI, the output says why and no run is made.
void DiscCheck::DryRun(std::ostream& out)
{
    if (!haveProgram_) {
        out << "dry run: not made, since there is no setup program to run (the first disc has no SETUP.EXE that can be read)\n";
        return;
    }
    if (!loaded_) {
        out << "dry run: not made, since the setup program refuses this SETUP.INI\n";
        return;
    }
    if (config_.InstallSelects <= 0) out << "dry run: SETUP.INI offers no installation type\n";
    for (int t = 0; t < config_.InstallSelects; ++t) {
        DryRunType(t, out);
        // Flushed after each type, so that the problems of a run are written before the next run's
        // heading.
        report_.Flush(out);
    }
}

// Sets up the machine, scripts the player, calls RunSetup in this same process, then prints what
// is left and reports at most one problem. The listings read the simulated machine and the
// program's globals, so they have to come before the next type starts afresh.
void DiscCheck::DryRunType(int t, std::ostream& out)
{
    std::string key = "InstallFiles" + std::to_string(t);
    out << "dry run of type " << t << " " << Quote(config_.InstallTitle[t]) << " (" << key
        << "), on a simulated 32-bit Windows with Game Explorer, the first disc in CD-ROM drive " << kDiscDrive << ":\n";
    FreshMachine();
    Insert(0);
    PreparePlayersMachine();
    // Taken after the preparations, so that the keys of the machine itself are not listed as
    // written by the run.
    RegistryLines before = Registry();

    // Every box answered as a player would: the disc asked for put in the drive, any other box
    // with its default button, a box that keeps coming back given up after a few times.
    std::vector<std::string> boxLines;
    // lastBox is the text of the previous box, for counting repeats. lastBoxes gathers the texts
    // that go into the error message if the run fails.
    std::string lastBox, lastBoxes;
    int repeats = 0;
    bool refusedDisc = false;
    auto player = [&](const winsim::MessageBoxRecord& box) {
        std::string line = "  box " + Quote(box.caption) + ": " + Quote(box.text) + " [" + ButtonsOf(box.style) + "]";
        // Counts how often the same text has come back without another box between: three equal
        // boxes give 0, 1 and 2.
        repeats = box.text == lastBox ? repeats + 1 : 0;
        lastBox = box.text;
        int answer = DefaultAnswer(box.style);
        std::string note;
        char text[kTextSize];
        // The prompts are built with the program's own formatters and compared whole, so this code
        // needs no copy of their wording.
        FormatMediumPrompt(text, sizeof text);
        // Cancelled at once. The note being set also skips the search for a disc and the rule for
        // repeated boxes below, and refusedDisc picks the message at the end.
        if (box.text == text) {
            answer = IDCANCEL;
            refusedDisc = true;
            note = ": the setup does not take the disc";
        }
        for (int n = 0; n < kDiscCount && note.empty(); ++n) {
            FormatDiscPrompt(text, sizeof text, n);
            if (box.text != text) continue;
            int folder = FolderOfDisc(n);
            // A disc is put in for the first and the second prompt in a row (repeats 0 and 1); the
            // third means that it did not help, and is cancelled. Without this limit the setup and
            // the player could go on forever.
            if (folder < 0 || repeats >= 2) {
                answer = IDCANCEL;
                note = ", for no disc " + std::to_string(n) + " is among the folders given";
            } else {
                // The disc must be in the drive before the answer is returned, because the setup
                // goes on as soon as the box closes.
                Insert(folder);
                note = ", with " + DiscName(folder) + " (" + discs_[folder] + ") put in the drive";
            }
        }
        // Applies to boxes that ask for no disc: the fourth equal one in a row gets Cancel instead
        // of its default. A box with only an OK button has no Cancel, so it keeps OK.
        if (repeats >= 3 && note.empty()) answer = (box.style & 0xF) == MB_OK ? IDOK : IDCANCEL;
        boxLines.push_back(line + " -> " + AnswerName(answer) + note);
        // A disc put in as asked is no trouble; every other box is part of the story of a failure.
        if (answer != IDOK || note.find("put in the drive") == std::string::npos)
            lastBoxes += (lastBoxes.empty() ? "" : ", then ") + Quote(box.text);
        return answer;
    };
    // The clicks go through the wizard in order: one OK, the button of type t, then three more.
    // IDC_SELECT0 + t needs the IDs of the type buttons to follow each other without gaps.
    winsim::ScriptUser({winsim::AnswerEveryBox(player), winsim::Click(IDOK), winsim::Click(IDC_SELECT0 + t),
                        winsim::Click(IDOK), winsim::Click(IDOK), winsim::Click(IDOK)});

    // Stays -1 when RunSetup throws, and is printed as such in the last line of the listing.
    int exitCode = -1;
    std::string stopped;
    try {
        exitCode = RunSetup("");
    } catch (const winsim::ScriptError&) {
        stopped = "stops";
    } catch (const std::exception& e) {
        stopped = std::string("breaks off: ") + e.what();
    }
    // The script's player holds references to locals of this function, so it must not be called
    // after they are gone.
    winsim::DropUserScript();  // the player's part ends with the run
    const std::vector<winsim::DialogRecord>& dialogs = winsim::Dialogs();
    std::string page;
    // The text of the last dialog's page tells the maintainer of the disc where a stopped run got
    // stuck. It stays empty if no dialog was opened.
    if (!dialogs.empty()) page = winsim::Control(dialogs.back().window, IDC_INFO).text;
    // An exit code of 1 alone is not enough: the run must not have thrown, and the last dialog
    // must have ended with result 0.
    bool completed = stopped.empty() && exitCode == 1 && !dialogs.empty() && dialogs.back().ended && dialogs.back().result == 0;

    for (const std::string& line : boxLines) out << line << "\n";
    ListShellFailures(out);
    unsigned long long logBytes = 0;
    unsigned long long bytes = ListInstallationFolder(out, &logBytes);
    ListRegistryWritten(before, out);
    ListStartMenu(config_.GameDir, out);
    ListGameExplorer(out);
    ListUpdate(out);

    // Read from the configuration the run itself loaded. The 64-bit type lets it be compared with
    // the measured bytes, and bytes - size is worked out only where bytes is larger: 1500 against
    // 1000 is short by 500.
    unsigned long long size = SetupConfig.InstallSize[t];
    out << "  size: " << SizeFigure(bytes) << " below the installation folder"
        << (logBytes ? " (and the uninstaller's log, " + Bytes(logBytes) + ")" : "") << "; InstallSize" << t << " "
        << SizeFigure(size) << (size >= bytes ? ": enough" : ": short by " + Bytes(bytes - size)) << "\n";
    out << "  " << (completed ? "completed" : "not completed") << ", exit code " << exitCode << "\n";

    std::string what = "the installation of type " + std::to_string(t) + " does not complete in the dry run: ";
    // The order of these tests matters. A refused disc also leaves the run incomplete, so it is
    // asked about first, or the general message would hide the cause. The size is judged only for
    // a completed run, since one that broke off leaves too few files to measure.
    if (refusedDisc)
        report_.Error(LineOf("GameTitle"), "GameTitle",
                      "the dry run's setup program (" + program_.source + ", title " + Quote(program_.title) +
                          ") does not take this disc");
    else if (!stopped.empty())
        report_.Error(LineOf(key), key, what + "it " + stopped + " on the page that says " + Quote(page) +
                                            (lastBoxes.empty() ? "" : ", after " + lastBoxes));
    else if (!completed)
        report_.Error(LineOf(key), key, what + "it is broken off (exit code " + std::to_string(exitCode) + ")" +
                                            (lastBoxes.empty() ? "" : ", and the player sees " + lastBoxes));
    else if (bytes > size) {
        std::string sizeKey = "InstallSize" + std::to_string(t);
        // An earlier check may have reported this InstallSize key already; the same key is then
        // not reported a second time here.
        bool told = std::any_of(report_.Problems().begin(), report_.Problems().end(),
                                [&](const Problem& p) { return p.key == sizeKey; });
        // LineOf gives 0 for a key that is not in SETUP.INI. The warning then points to the type's
        // InstallFiles line and calls the size "measured as", since there is no written figure to
        // quote.
        int line = LineOf(sizeKey);
        if (!told)
            report_.Warning(line ? line : LineOf(key), sizeKey,
                            (line ? "" : "measured as ") + Bytes(size) + ", but the installation of type " + std::to_string(t) + " leaves " +
                                Bytes(bytes) + " below the installation folder (the update package's files too)");
    }
}

}  // namespace setupcheck
