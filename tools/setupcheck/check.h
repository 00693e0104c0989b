// The check of a disc set: SETUP.INI read by the program's own loader on a simulated machine
// with the first disc in a CD-ROM drive, every fault it finds, and what each installation type
// would copy from the discs; then the checks of what the program accepts but a player would not
// want. The dry run (dry_run.cpp) installs each type with the program itself.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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

// A fault that setup.exe stops at before the wizard: the key, its kind (common/errors.h), the box.
struct StopFault {
    std::string key;
    int kind;
    std::string text;
};

class DiscCheck {
public:
    // The check follows the first disc's own SETUP.EXE, or the setup.exe given (--setup).
    DiscCheck(std::vector<std::string> discs, std::optional<SetupProgram> given, Report& report);

    // Reads the discs, their SETUP.EXE and SETUP.INI; false (with *why) when the check cannot run.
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
    // For a name the disc lacks: a note when the folder holds it under its Shift-JIS bytes instead.
    std::string ShiftJisNameNote(int folder, const std::string& relative) const;

private:
    // Puts a disc folder into the simulated drive.
    void Insert(int folder) const;
    void FreshMachine() const;
    void ReadDiscProgram();
    void LoadConfig();
    std::string RawValue(const std::string& key) const;
    std::string LoaderFaultWhat(const StopFault& fault) const;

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
    void CheckUninstallFiles();
    void CheckNames(int type, const std::string& item, int folder);

    void DryRunType(int type, std::ostream& out);
    void ReportMissingItem(int type, int folder, const std::string& item);
    void AddItemContents(int type, int item, const std::string& path, bool folder);
    void WalkFolder(const std::string& discPath, const std::string& installed, int item, TypeContents& type) const;
    // Whether the type leaves that file or folder: copied, or (withUpdates) from the update package.
    bool Installs(int type, const std::string& relative, bool* isFolder = nullptr, bool withUpdates = true) const;

    std::vector<std::string> discs_;
    std::optional<SetupProgram> given_;
    SetupProgram program_;
    bool haveProgram_ = false;  // the check follows a setup.exe (without one: no title, package or dry run)
    Report& report_;

    std::string setupIni_;  // the bytes of the first disc's SETUP.INI
    std::unique_ptr<IniLines> ini_;
    SetupConfigRecord config_{};
    bool loaded_ = false;
    // The faults that stop setup.exe before the wizard, in the order it meets them: the loader's,
    // then the items the size pass misses. The player sees the first one's box.
    std::vector<StopFault> faults_;
    std::map<std::pair<int, std::string>, size_t> missingItemFaults_;  // (type, item): its fault
    std::map<int, std::string> firstCopyFailure_;  // type: the item whose copy fails first
    // What the player meets first, for the words of the faults after it.
    std::string FirstFaultNote(size_t index) const;
    std::vector<std::pair<std::string, int>> keysRead_;      // key, buffer size
    std::vector<std::set<int>> discsOfFolder_;               // check files each folder holds
    std::vector<TypeContents> types_;
    // The update package's files for each type, once read (CheckPackage).
    std::vector<std::vector<std::string>> updateFiles_;
    bool overwriteOnly_ = false;
    std::set<std::string> namesChecked_;  // the folder items whose names were looked at
};

}  // namespace setupcheck
