// The check of a disc set: SETUP.INI read by the program's own loader on a simulated machine
// with the first disc in a CD-ROM drive, every fault it finds, and what each installation type
// would copy from the discs; then the checks of what the program accepts but a player would not
// want. The dry run (dry_run.cpp) installs each type with the program itself.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/setup_config.h"
#include "ini_lines.h"
#include "program.h"
#include "report.h"

namespace setupcheck {

namespace fs = std::filesystem;

// The drive letter the simulated machine puts the discs in.
constexpr char kDiscDrive = 'Q';

// What a type leaves below the installation folder, as the copy makes it: a file item keeps its
// path, a folder item goes in under its own name with everything below it.
struct InstalledEntry {
    std::string path;  // relative to the installation folder, Shift-JIS, '\' between components
    bool folder = false;
    uint64_t size = 0;
    int item = -1;     // the InstallFiles item it comes from; -1: the update package
};

struct TypeContents {
    std::vector<InstalledEntry> entries;
    uint64_t bytes = 0;      // of the copied files
    bool itemsMissing = false;
};

class DiscCheck {
public:
    DiscCheck(std::vector<std::string> discs, SetupProgram program, Report& report);

    // Reads the discs and SETUP.INI; false (with *why) when the check cannot run.
    bool Prepare(std::string* why);
    // Every check of the discs and SETUP.INI, into the report.
    void Run();
    // Installs each type with the program on a fresh simulated machine; writes what each left.
    void DryRun(std::ostream& out);

    // ---- used by the checks
    const SetupConfigRecord& Config() const { return config_; }
    const IniLines& Ini() const { return *ini_; }
    int LineOf(const std::string& key) const { return ini_->LineOf("SETUP", key); }
    // The folder of the disc that holds check file n, or -1 (none or more than one).
    int FolderOfDisc(int disc) const;
    // "disc 2 (disc2/MOVIE/OPENING.DAT)" and the like, for a file of a disc folder.
    std::string Where(int folder, const std::string& relative) const;
    std::string DiscName(int folder) const;
    // For a name the disc lacks: a note when the folder holds it under its UTF-8 name instead.
    std::string Utf8NameNote(int folder, const std::string& relative) const;

private:
    // Puts a disc folder into the simulated drive.
    void Insert(int folder) const;
    void FreshMachine() const;
    void LoadConfig();
    std::string RawValue(const std::string& key) const;

    void CheckFileForm();
    void CheckLoaderFaults();
    void CheckKeysNotRead();
    void CheckValues();
    void CheckLists();
    void CheckTitle();
    void CheckDiscs();
    void CheckItems();
    void CheckTypeContents();
    void CheckSizes();
    void CheckBitmaps();
    void CheckDirectX();
    void CheckPackage();

    void DryRunType(int type, std::ostream& out);
    void ReportMissingItem(int type, int folder, const std::string& item);
    void AddItemContents(int type, int item, const std::string& path, bool folder);
    void WalkFolder(const std::string& discPath, const std::string& installed, int item, TypeContents& type) const;
    // Whether the type leaves that file or folder: copied, or (withUpdates) from the update package.
    bool Installs(int type, const std::string& relative, bool* isFolder = nullptr, bool withUpdates = true) const;

    std::vector<std::string> discs_;
    SetupProgram program_;
    Report& report_;

    std::string setupIni_;  // the bytes of the first disc's SETUP.INI
    std::unique_ptr<IniLines> ini_;
    SetupConfigRecord config_{};
    bool loaded_ = false;
    std::vector<std::pair<std::string, std::string>> faults_;  // key, box text (the loader's)
    std::map<std::pair<int, std::string>, std::string> missingItemBoxes_;  // (type, item): box
    std::vector<std::pair<std::string, int>> keysRead_;      // key, buffer size
    std::vector<std::set<int>> discsOfFolder_;               // check files each folder holds
    std::vector<TypeContents> types_;
    // The update package's files for each type, once read (CheckPackage).
    std::vector<std::vector<std::string>> updateFiles_;
    bool overwriteOnly_ = false;
};

}  // namespace setupcheck
