// The checks of the update package the setup program carries: that the program can load it and
// its UPDATE.INI, and that each listed file can be written for the types it is listed for.
#include <algorithm>
#include <cstring>

#include <winsim/machine.h>

#include "archive/fa_archive.h"
#include "archive/update_stage.h"
#include "check.h"
#include "common/paths.h"
#include "common/state.h"
#include "config/ini.h"
#include "sjis.h"
#include "names.h"

namespace setupcheck {

namespace {

// A path on the simulated C: drive. The package's UPDATE.INI is unpacked to it through
// UpdateIniPath, and the line parser reads the same file back by its host path, so both must start
// from this one constant.
const char kUpdateIni[] = "C:\\WINDOWS\\TEMP\\UPDATE.INI";

}  // namespace

// Unpacks UPDATE.INI with the setup program's own archive routines, lets the program's own reader
// list the files once for each type, and holds those lists against the package's entries and
// against what each type installs. The program's routines work on globals such as CurrentArchive,
// UpdateIniPath and InstallType, so the steps depend on their order.
void DiscCheck::CheckPackage()
{
    // Sized before the first return, so that each type has a list, if an empty one, even when the
    // package cannot be read.
    updateFiles_.assign(types_.size(), {});
    if (!haveProgram_) return;
    std::string of = " (the update package of " + program_.source + ")";
    auto fatal = [&](const std::string& what, const char* box) {
        report_.Add(Severity::kError, "UPDATE.INI", 0, "", what + ": every installation fails at its end, and the player sees " +
                                                               Quote(box) + of);
    };
    if (program_.package.empty()) return fatal("no update package (resource UPDATE/102)", UpdateMissingText);
    FaArchive* archive = FaLoadArchive(program_.package.data(), static_cast<DWORD>(program_.package.size()));
    if (archive == nullptr) return fatal("the update package cannot be read", UpdateUnreadableText);
    // The archive calls below take no archive argument, so these globals must be set before the
    // first of them. The image points into the buffer of program_.package, which must not change
    // while entries are read.
    CurrentArchive = archive;
    CurrentArchiveImage = reinterpret_cast<const BYTE*>(program_.package.data());
    strcpy(UpdateIniPath, kUpdateIni);
    DWORD offset = 0;
    if (FaFindEntry("UPDATE.INI", &offset) == nullptr || !FaExtractEntry("UPDATE.INI", UpdateIniPath)) {
        GlobalFree(archive);
        CurrentArchive = nullptr;
        return fatal("the update package holds no UPDATE.INI that can be read", UpdateNoIniText);
    }
    // The parsed lines serve for line numbers and for finding unread keys; the values themselves
    // come from the program's readers and the profile call.
    IniLines ini(winsim::ReadHostFile(winsim::HostPathOf(kUpdateIni)));
    SilentMissingKeys = 1;  // as after SETUP.INI was loaded: UPDATE.INI's readers are silent
    overwriteOnly_ = ReadOverwriteOnly(UpdateIniPath) != 0;
    std::vector<std::vector<std::string>> lists(types_.size());
    for (int t = 0; t < static_cast<int>(types_.size()); ++t) {
        // ReadUpdateList gets only the path, so the type goes in through InstallType and the
        // result comes out in UpdateList. It is copied before the next turn calls the reader
        // again.
        InstallType = t;
        ReadUpdateList(UpdateIniPath);
        for (int i = 0; i < UpdateListCount; ++i) lists[t].push_back(UpdateList[i]);
    }
    updateFiles_ = lists;

    auto problem = [&](Severity severity, const std::string& key, const std::string& message) {
        report_.Add(severity, "UPDATE.INI", ini.LineOf("UPDATE", key), key, message + of);
    };
    int keys = 0;
    for (; keys < kUpdateFileSlots; ++keys) {
        char key[16], value[MAX_PATH] = "";
        snprintf(key, sizeof key, "UpdateFile%02i", keys);
        // The call returns the number of characters copied, so a missing key and an empty value
        // both end the list. With UpdateFile00, 01 and 03 present, keys stops at 2, and the loop
        // at the end reports 03.
        if (GetPrivateProfileStringA("UPDATE", key, "", value, sizeof value, UpdateIniPath) == 0) break;
        // The types the program's reader lists the key's file for, and the file as it lists it.
        std::string path = value, file;
        std::vector<int> types;
        // A value counts as listed either whole or without its first two characters: "xxA.DAT"
        // matches a listed "A.DAT". The size test keeps substr from throwing on a one-character
        // value and a two-character value from matching an empty name.
        for (int t = 0; t < static_cast<int>(lists.size()); ++t)
            for (const std::string& listed : lists[t])
                if (listed == path || (path.size() > 2 && listed == path.substr(2))) {
                    types.push_back(t);
                    file = listed;
                    break;
                }
        if (types.empty()) {
            problem(Severity::kWarning, key, Quote(value) + " is for no type of this disc, which has " +
                                                 std::to_string(types_.size()) + ": it is never written");
            continue;
        }
        // The checks that follow take the path as relative to the installation folder, so a path
        // that leaves it goes no further.
        if (!PathStaysBelow(file.c_str())) {
            problem(Severity::kError, key, Quote(file) + " leads out of the installation folder (\"..\", a drive or a "
                                                         "share): the installation of " + Types(types) + " fails at its "
                                                         "end, and the player sees " + Quote(UpdateWriteFailureText));
            continue;
        }
        // The package is searched by the bare file name: DATA\A.DAT is looked up as A.DAT, and so
        // is MAPS\A.DAT.
        std::string entry = LastComponent(file);
        if (FaFindEntry(entry.c_str(), &offset) == nullptr)
            problem(Severity::kError, key, "the package holds no entry " + Quote(entry) + ": the installation of " +
                                               Types(types) + " fails at its end, and the player sees " +
                                               Quote(FaMissingEntryText) + ", then " + Quote(UpdateWriteFailureText));
        // A missing entry does not end the turn, so a key with both a missing entry and a missing
        // folder gets both messages at once.
        std::string folder = ParentOf(file);
        std::vector<int> noFolder, neverWritten;
        for (int t : types) {
            bool isFolder = false;
            // An empty folder means the installation folder itself. isFolder is filled by Installs
            // and filled again on the next line, so folderThere has to be settled first.
            bool folderThere = folder.empty() || (Installs(t, folder, &isFolder, false) && isFolder);
            bool fileThere = Installs(t, file, &isFolder, false) && !isFolder;
            // Without OverwriteOnly a missing folder makes the write fail, which is an error. With
            // it only the file counts, and a missing one is merely passed over, hence the warning
            // below.
            if (!folderThere && !overwriteOnly_) noFolder.push_back(t);
            else if (overwriteOnly_ && !fileThere) neverWritten.push_back(t);
        }
        if (!noFolder.empty())
            problem(Severity::kError, key, Types(noFolder) + " install" + (noFolder.size() == 1 ? "s" : "") +
                                               " no folder " + Quote(folder) + " for " + Quote(file) +
                                               ", and the update makes none: the installation fails at its end, and the "
                                               "player sees " + Quote(UpdateWriteFailureText));
        if (!neverWritten.empty())
            problem(Severity::kWarning, key, Types(neverWritten) + " install" + (neverWritten.size() == 1 ? "s" : "") +
                                                 " no " + Quote(file) + ", and OverwriteOnly replaces installed files "
                                                 "only: it is never written there");
    }
    // Keys after the list's end are never read.
    int section = ini.SectionIndexOf("UPDATE");
    for (const IniLine& line : ini.Lines()) {
        if (line.kind != IniLine::kEntry || line.sectionIndex != section || section < 0) continue;
        // A key that occurs twice is looked at once, on the line LineOf gives for it.
        if (SameProfileName(line.key, "OverwriteOnly") || ini.LineOf("UPDATE", line.key) != line.number) continue;
        bool read = false;
        for (int k = 0; k < keys; ++k) {
            char key[16];
            // Names are built with two digits as the reader's keys are, so a key written
            // UpdateFile5 is not taken for UpdateFile05 and is reported.
            snprintf(key, sizeof key, "UpdateFile%02i", k);
            read = read || SameProfileName(line.key, key);
        }
        if (!read)
            report_.Add(Severity::kWarning, "UPDATE.INI", line.number, Display(line.key),
                        "not read: the list ends at its first missing key, UpdateFile" +
                            std::string(keys < 10 ? "0" : "") + std::to_string(keys) + ", and stops after UpdateFile15" + of);
    }
    InstallType = 0;
    GlobalFree(archive);
    CurrentArchive = nullptr;
}

}  // namespace setupcheck
