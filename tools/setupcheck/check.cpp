/*
 * Mounts the folders of a disc set in a simulated CD-ROM drive, runs the program's own SETUP.INI
 * loader and size pass there, and keeps what they read and complain about for the checks. Prepare
 * must succeed first: it settles which setup program to follow, then fills the configuration, the
 * fault list and the table of check files per folder, from which Run's checks work. The simulated
 * machine and the program's globals are shared state, so what a path on the drive means depends on
 * the folder inserted last. The small functions near the end turn folders and faults into wording
 * for the report.
 */
#include "check.h"

#include <cstring>

#include <winsim/machine.h>

#include "app/reset.h"
#include "common/errors.h"
#include "common/state.h"
#include "config/ini.h"
#include "sjis.h"
#include "names.h"
#include "ui/install_sizes.h"

namespace setupcheck {

namespace {

// Where the watched load puts what it sees: the program's watches are plain function pointers.
std::vector<StopFault>* faultsSeen = nullptr;
std::vector<std::pair<std::string, int>>* keysSeen = nullptr;

// Dereferences faultsSeen untested, so LoadConfig sets the pointer before it installs the watch.
// The fault keeps its own copies of key and text.
void SeeFault(const char* key, int kind, const char* text) { faultsSeen->push_back(StopFault{key, kind, text}); }
void SeeKey(const char* key, int size) { keysSeen->emplace_back(key, size); }

// Stops at one character, so "disc1//" becomes "disc1" but "/" stays the root.
std::string TrimSlashes(std::string name)
{
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

}  // namespace

// The report is held by reference and must outlive this object.
DiscCheck::DiscCheck(std::vector<std::string> discs, std::optional<SetupProgram> given, Report& report)
    : discs_(std::move(discs)), given_(std::move(given)), report_(report)
{
    for (std::string& name : discs_) name = TrimSlashes(name);
}

// Leaves the drive empty, so a caller has to Insert a folder before it uses any path on the disc.
void DiscCheck::FreshMachine() const
{
    winsim::Reset();
    ResetProgramState();
    if (haveProgram_) LoadProgram(program_);
    winsim::AddDrive(kDiscDrive, DRIVE_CDROM, fs::path());
}

void DiscCheck::Insert(int folder) const { winsim::SetDriveMedia(kDiscDrive, fs::absolute(discs_[folder])); }

bool DiscCheck::Prepare(std::string* why)
{
    for (const std::string& disc : discs_) {
        std::error_code error;
        fs::directory_iterator listing(disc, error);
        if (error || !fs::is_directory(disc)) {
            *why = disc + ": not a folder that can be read" + (error ? " (" + error.message() + ")" : "");
            return false;
        }
    }
    // This first machine serves only to find SETUP.EXE through the drive. haveProgram_ is still
    // false here, so a second fresh machine is needed after ReadDiscProgram to have the program
    // loaded.
    FreshMachine();
    Insert(0);
    ReadDiscProgram();
    FreshMachine();
    Insert(0);
    DWORD attributes = GetFileAttributesA(DiscRoot("SETUP.INI").c_str());
    // A folder named SETUP.INI counts as missing too.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *why = discs_[0] + ": no SETUP.INI (the first folder given is the disc that holds it)";
        return false;
    }
    try {
        setupIni_ = winsim::ReadHostFile(winsim::HostPathOf(DiscRoot("SETUP.INI")));
    } catch (const std::exception& e) {
        *why = discs_[0] + "/SETUP.INI cannot be read (" + e.what() + ")";
        return false;
    }
    // LineOf reads through ini_, so this comes before anything that reports a line.
    ini_ = std::make_unique<IniLines>(setupIni_);
    LoadConfig();
    return true;
}

// The setup program the check follows: the first disc's SETUP.EXE, which the player starts, or
// the one given, which must then be the disc's.
void DiscCheck::ReadDiscProgram()
{
    std::string shown = discs_[0] + "/SETUP.EXE";
    fs::path file = winsim::HostPathOf(DiscRoot("SETUP.EXE"));
    std::error_code error;
    bool there = fs::is_regular_file(file, error);
    if (there) shown = discs_[0] + "/" + file.filename().string();
    auto problem = [&](const std::string& message) { report_.Add(Severity::kError, "SETUP.EXE", 0, "", message); };
    if (!there)
        problem("the first disc (" + discs_[0] + ") has no SETUP.EXE: the player has no setup to start" +
                (given_ ? "" : ", and the check follows no setup program: its title, its update package and the dry run "
                               "are not checked (scripts/make-discs.sh puts the game's setup.exe there)"));
    // A given program is followed even when the disc's differs or is absent; that only adds an
    // error to the report.
    if (given_) {
        program_ = *given_;
        haveProgram_ = true;
        if (there && winsim::ReadHostFile(file) != winsim::ReadHostFile(program_.source))
            problem(shown + " is not " + program_.source + ", which the check follows: the player starts the disc's");
        return;
    }
    // Not fatal: Prepare goes on with haveProgram_ false, and SETUP.INI is still checked.
    if (!there) return;
    try {
        program_ = ReadSetupExe(file.string(), shown);
        haveProgram_ = true;
    } catch (const std::exception& e) {
        problem(std::string(e.what()) + ": the player cannot start it, and the check follows no setup program");
    }
}

// SETUP.INI read by the program's loader and its items checked by the program's size pass, with
// the disc in the drive as the program finds it, every fault taken down instead of shown.
void DiscCheck::LoadConfig()
{
    strcpy(SourceRoot, DiscRoot("").c_str());
    strcpy(SetupIniPath, DiscRoot("SETUP.INI").c_str());
    faultsSeen = &faults_;
    keysSeen = &keysRead_;
    FaultWatch = SeeFault;
    KeyReadWatch = SeeKey;
    loaded_ = LoadSetupConfig() == 1;
    // Only the loader's reads belong in keysRead_, while the fault watch stays on for the size
    // pass.
    KeyReadWatch = nullptr;
    // Marks where the size pass begins in faults_: with two loader faults, its first one has index
    // 2.
    size_t loaderFaults = faults_.size();
    MeasureInstallSizes();
    FaultWatch = nullptr;
    // A copy by value, so resetting the program's state later does not change it.
    config_ = SetupConfig;
    // The size pass names each missing item of a single-disc type; the item check says where.
    for (size_t f = loaderFaults; f < faults_.size(); ++f)
        for (int t = 0; t < config_.InstallSelects; ++t)
            for (int j = 0; j < kInstallFileSlots && config_.InstallFiles[t][j][0]; ++j)
                if (faults_[f].key == "InstallFiles" + std::to_string(t) &&
                    faults_[f].text.find(std::string("\"") + config_.InstallFiles[t][j] + "\"") != std::string::npos)
                    missingItemFaults_.emplace(std::make_pair(t, std::string(config_.InstallFiles[t][j])), f);

    // Which check files each folder holds.
    discsOfFolder_.assign(discs_.size(), {});
    // A folder may hold several check files: one with those of discs 0 and 2 gets the set {0, 2}.
    // Discs without a configured check file are skipped.
    for (size_t f = 0; f < discs_.size(); ++f) {
        Insert(static_cast<int>(f));
        for (int n = 0; n < kDiscCount; ++n)
            if (config_.DiskCheckFile[n][0] != '\0' &&
                GetFileAttributesA(DiscRoot(config_.DiskCheckFile[n]).c_str()) != INVALID_FILE_ATTRIBUTES)
                discsOfFolder_[f].insert(n);
    }
    // SetupIniPath lies on the drive, so RawValue needs the first disc back in it.
    Insert(0);
}

int DiscCheck::FolderOfDisc(int disc) const
{
    int found = -1;
    for (size_t f = 0; f < discsOfFolder_.size(); ++f) {
        if (!discsOfFolder_[f].count(disc)) continue;
        // A second match makes the disc ambiguous. With the sets {0, 1} and {1}, disc 0 gives
        // folder 0 and disc 1 gives -1.
        if (found >= 0) return -1;
        found = static_cast<int>(f);
    }
    return found;
}

std::string DiscCheck::DiscName(int folder) const
{
    // The set is in ascending order, so this takes the lowest number other than 0: {0, 2} is
    // called "disc 2", and only {0} alone "disc 0".
    for (int n : discsOfFolder_[folder])
        if (n != 0) return "disc " + std::to_string(n);
    if (!discsOfFolder_[folder].empty()) return "disc 0";
    return folder == 0 ? "the first disc" : "disc folder " + discs_[folder];
}

std::string DiscCheck::Where(int folder, const std::string& relative) const
{
    return DiscName(folder) + " (" + discs_[folder] + "/" + Display(Slashed(relative)) + ")";
}

std::string DiscCheck::ShiftJisNameNote(int folder, const std::string& relative) const
{
    std::string bytes = Slashed(relative);
    // When conversion for display changes nothing, both spellings are the same and there is
    // nothing to note.
    if (Display(bytes) == bytes || !fs::exists(fs::path(discs_[folder]) / bytes)) return "";
    return " (the folder holds it under its Shift-JIS bytes, but a folder's names are UTF-8, as Wine and a disc "
           "image made from the folder read them: name it in UTF-8)";
}

std::string DiscCheck::FirstFaultNote(size_t index) const
{
    const StopFault& fault = faults_[index];
    if (index == 0) return "setup.exe stops before the wizard, and the player sees " + Quote(fault.text);
    const StopFault& first = faults_[0];
    // A line of 0 means the key has none to show, and the note leaves it out.
    int line = LineOf(first.key);
    return "once the faults before it are mended (setup.exe stops first at " + first.key +
           (line ? ", line " + std::to_string(line) : "") + "), setup.exe stops here before the wizard, and the player "
           "sees " + Quote(fault.text);
}

// A missing key and an empty value both come back as "", and a value too long for the buffer is
// cut.
std::string DiscCheck::RawValue(const std::string& key) const
{
    std::vector<char> buffer(65536, '\0');
    GetPrivateProfileStringA("SETUP", key.c_str(), "", buffer.data(), static_cast<DWORD>(buffer.size()), SetupIniPath);
    return buffer.data();
}

void DiscCheck::Run()
{
    CheckFileForm();
    CheckLoaderFaults();
    CheckKeysNotRead();
    CheckValues();
    CheckLists();
    CheckTitle();
    CheckDiscs();
    CheckItems();
    CheckPackage();
    CheckTypeContents();
    CheckUninstallFiles();
    CheckSizes();
    CheckBitmaps();
    CheckDirectX();
}

}  // namespace setupcheck
