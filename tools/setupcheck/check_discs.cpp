// The checks of the discs: which folder is which disc, every item of every type on its disc and
// what the type therefore installs, the files the setup must find among them, the sizes, the
// splash bitmaps and the DirectX folder.
#include <algorithm>
#include <cstring>

#include <winsim/machine.h>

#include "check.h"
#include "common/paths.h"
#include "common/state.h"
#include "install/game_explorer.h"
#include "install/installation.h"
#include "sjis.h"
#include "names.h"
#include "ui/dialog_bitmap.h"
#include "ui/install_sizes.h"

namespace setupcheck {

namespace {

// The default destination on a 64-bit Windows, where the 32-bit setup reads Program Files as
// this longer folder: the longest the default ever makes the paths.
const char kDefaultBase[] = "C:\\Program Files (x86)";
// A path the program builds holds both its terminators in MAX_PATH bytes: 258 bytes, for a file
// item and for each file of a folder item alike, since the installation notes every file it
// copies in its log with the same buffers (measured under Wine: cases/install-path-limit.case).
constexpr size_t kProgramPathLimit = MAX_PATH - 2;

std::string TypeName(const SetupConfigRecord& config, int t)
{
    return "type " + std::to_string(t) + " (" + Quote(config.InstallTitle[t]) + ")";
}

}  // namespace

// Works from discsOfFolder_, which tells for each disc folder the discs whose check files it
// holds, so that must be filled first. It runs two passes: one over the disc numbers, asking which
// folder answers for each, and one over the items, asking whether their disc can be asked for.
void DiscCheck::CheckDiscs()
{
    std::vector<std::string> folders;
    for (const std::string& disc : discs_) folders.push_back(disc);
    std::set<int> used;
    // A type's item list ends at its first empty slot, so slots behind a gap do not count. A
    // DiskCheckFile for a disc that no item stands on is therefore passed by below.
    for (int t = 0; t < config_.InstallSelects; ++t)
        for (int j = 0; j < kInstallFileSlots && config_.InstallFiles[t][j][0]; ++j) used.insert(config_.InstallFileDisc[t][j]);
    // FormatDiscPrompt is given a buffer and a disc number but no configuration, so the global one
    // is set to the configuration under check before the first call.
    SetupConfig = config_;
    for (int n = 0; n < kDiscCount; ++n) {
        if (config_.DiskCheckFile[n][0] == '\0' || !used.count(n)) continue;
        std::string key = "DiskCheckFile" + std::to_string(n);
        // One folder may hold the check files of several discs, and one check file may lie in
        // several folders. Exactly one folder for a disc is the sound case and stays silent. With
        // none the disc cannot be found, and with two or more it cannot be told apart.
        std::vector<std::string> holding;
        for (size_t f = 0; f < discs_.size(); ++f)
            if (discsOfFolder_[f].count(n)) holding.push_back(discs_[f]);
        char prompt[kTextSize];
        FormatDiscPrompt(prompt, sizeof prompt, n);
        if (holding.empty())
            report_.Error(LineOf(key), key, Quote(config_.DiskCheckFile[n]) + " is on none of the disc folders given (" +
                                                Joined(folders) + "): the setup asks for disc " + std::to_string(n) +
                                                " until it finds it, and the player sees " + Quote(prompt));
        else if (holding.size() > 1)
            report_.Error(LineOf(key), key, Quote(config_.DiskCheckFile[n]) + " is on " + Joined(holding) +
                                                ": with any of them in the drive the setup takes it for disc " + std::to_string(n));
    }
    for (int t = 0; t < config_.InstallSelects; ++t) {
        // Within a type, a disc number is reported once, at the first item that uses it. Items on
        // discs 0, 2 and 2 with no DiskCheckFile2 give one error, naming the second item.
        std::set<int> reported;
        std::string key = "InstallFiles" + std::to_string(t);
        for (int j = 0; j < kInstallFileSlots && config_.InstallFiles[t][j][0]; ++j) {
            int n = config_.InstallFileDisc[t][j];
            // The insert has to come last: the tests before it cut the condition short, so a
            // number enters the set only when it is about to be reported. Disc 0 is let through
            // without a check file.
            if (n == 0 || config_.DiskCheckFile[n][0] != '\0' || !reported.insert(n).second) continue;
            report_.Error(LineOf(key), key, "item " + Quote(config_.InstallFiles[t][j]) + " is on disc " + std::to_string(n) +
                                                ", but DiskCheckFile" + std::to_string(n) + " is not set: the setup "
                                                "never asks for disc " + std::to_string(n) + " and copies the item from "
                                                "whichever disc is in the drive");
        }
    }
    for (size_t f = 1; f < discs_.size(); ++f)
        if (discsOfFolder_[f].empty())
            report_.Warning(0, "", "disc folder " + discs_[f] + " holds none of the DiskCheckFile files, so the setup never "
                                                                "asks for it and nothing was checked on it");
}

// Adds what lies below a folder on the disc, renamed to where it is installed. With installed
// "bgm", an entry "a.ogg" becomes "bgm\a.ogg". The item's index goes along with each entry, and
// the sizes add to the total that CheckSizes compares later.
void DiscCheck::WalkFolder(const std::string& discPath, const std::string& installed, int item, TypeContents& type) const
{
    for (const TreeEntry& entry : TreeBelow(discPath)) {
        type.entries.push_back(InstalledEntry{installed + "\\" + entry.path, entry.folder, entry.size, item});
        type.bytes += entry.size;
    }
}

// An item that is not where the type's copy will look for it: the box the player meets, at the
// start for a single-disc type (the size pass looks), else when the copy comes to it.
void DiscCheck::ReportMissingItem(int t, int folder, const std::string& item)
{
    std::string key = "InstallFiles" + std::to_string(t);
    char box[kTextSize];
    FormatCopyFailure(box, sizeof box, t, item.c_str());
    // Faults already found at the start are looked up by type and item together, since the same
    // item may be missing for two types. The value found is the index FirstFaultNote takes.
    auto atStart = missingItemFaults_.find({t, item});
    std::string consequence;
    if (atStart != missingItemFaults_.end()) {
        consequence = FirstFaultNote(atStart->second);
    } else {
        // emplace leaves an existing entry alone, so each type keeps the first item reported this
        // way. With a.dat and b.dat both missing, a.dat is where the copy fails, and b.dat is told
        // as what fails once a.dat is mended. This relies on CheckItems calling in list order.
        auto first = firstCopyFailure_.emplace(t, item).first;
        consequence = first->second == item
                          ? "the installation of " + TypeName(config_, t) + " fails there, and the player sees " + Quote(box)
                          : "once " + Quote(first->second) + " is mended, the installation of " + TypeName(config_, t) +
                                " fails here, and the player sees " + Quote(box);
    }
    report_.Error(LineOf(key), key, Quote(item) + " is not on " + Where(folder, item) + ShiftJisNameNote(folder, item) +
                                        "; " + consequence);
}

// What item j of type t puts below the installation folder, copied from the disc in the drive.
void DiscCheck::AddItemContents(int t, int j, const std::string& item, bool folder)
{
    TypeContents& type = types_[t];
    // Remembers where this item's entries begin, so that the search for the longest path further
    // down looks at them alone and not at those of earlier items.
    size_t before = type.entries.size();
    // A folder item loses the folders above it, while a file item keeps its whole path. The folder
    // "data\bgm" is installed as "bgm", but the file "data\sub\read.txt" stays where it is and
    // adds "data\sub" and then "data" as folders. The Installs test keeps a folder shared by
    // several files from being entered again.
    if (folder) {
        std::string name = LastComponent(item);
        type.entries.push_back(InstalledEntry{name, true, 0, j});
        WalkFolder(DiscRoot(item), name, j, type);
    } else {
        // The copy makes the folders on the way to a file item.
        for (std::string parent = ParentOf(item); !parent.empty(); parent = ParentOf(parent))
            if (!Installs(t, parent)) type.entries.push_back(InstalledEntry{parent, true, 0, j});
        uint64_t size = GetItemSize(DiscRoot(item).c_str());
        type.entries.push_back(InstalledEntry{item, false, size, j});
        type.bytes += size;
    }
    // The longest path the item puts below the default destination.
    std::string base = std::string(kDefaultBase) + "\\" + config_.CompanyName + "\\" + config_.GameDir + "\\";
    std::string longest;
    for (size_t e = before; e < type.entries.size(); ++e)
        if (type.entries[e].path.size() > longest.size()) longest = type.entries[e].path;
    size_t limit = kProgramPathLimit;
    // A path of exactly 258 bytes still fits; 259 gives the warning. Since the longest path alone
    // is tested, an item gives at most one warning however many of its files are too long.
    if (base.size() + longest.size() <= limit) return;
    std::string key = "InstallFiles" + std::to_string(t);
    char box[kTextSize];
    FormatCopyFailure(box, sizeof box, t, item.c_str());
    report_.Warning(LineOf(key), key, Quote(item) + " installs " + Quote(base + longest) + ", " +
                                          Bytes(base.size() + longest.size()) + " long, past the " + std::to_string(limit) +
                                          " a path may hold there: in the default folder the copy fails, and the "
                                          "player sees " + Quote(box));
}

// Fills types_, which Installs, CheckTypeContents and CheckSizes read, so it has to run before
// them. For each type it replays the copy in list order, changing discs as the setup would, and
// notes what each item installs.
void DiscCheck::CheckItems()
{
    SetupConfig = config_;
    // The maximum keeps a negative InstallSelects from turning into a huge unsigned count.
    // Assigning also drops what an earlier run left.
    types_.assign(std::max(config_.InstallSelects, 0), TypeContents());
    for (int t = 0; t < config_.InstallSelects; ++t) {
        std::string key = "InstallFiles" + std::to_string(t);
        int current = 0;  // the folder in the drive: the first disc, then the last one asked for
        for (int j = 0; j < kInstallFileSlots && config_.InstallFiles[t][j][0]; ++j) {
            std::string item = config_.InstallFiles[t][j];
            int n = config_.InstallFileDisc[t][j];
            // Comes before any look at the disc, so a path that leads outside is not followed.
            // Such an item adds no entry, and itemsMissing marks the type's byte total as
            // incomplete.
            if (!PathStaysBelow(item.c_str())) {
                char box[kTextSize];
                FormatCopyFailure(box, sizeof box, t, item.c_str());
                report_.Error(LineOf(key), key, "item " + Quote(item) + " leads out of the disc and out of the "
                                                    "installation folder (\"..\", a drive or a share): the "
                                                    "installation refuses to copy it, and the player sees " + Quote(box));
                types_[t].itemsMissing = true;
                continue;
            }
            // An item whose disc has no check file causes no change of disc, so it is looked for
            // in the folder used last. With items on discs 0, 1 and 2 and no DiskCheckFile2, the
            // third item is sought in the folder of disc 1.
            if (config_.DiskCheckFile[n][0] != '\0') {
                current = FolderOfDisc(n);
                if (current < 0) {
                    types_[t].itemsMissing = true;  // its disc is not there (reported with the disc)
                    // Goes back to the first folder, because a negative index must not reach
                    // Insert or discs_ when a later item has no check file of its own.
                    current = 0;
                    continue;
                }
            }
            Insert(current);
            DWORD attributes = GetFileAttributesA(DiscRoot(item).c_str());
            // The failure value has to be ruled out before the folder bit is tested:
            // INVALID_FILE_ATTRIBUTES has all bits set, so a missing item would pass for a folder.
            if (attributes != INVALID_FILE_ATTRIBUTES) {
                AddItemContents(t, j, item, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
                if (attributes & FILE_ATTRIBUTE_DIRECTORY) CheckNames(t, item, current);
                continue;
            }
            types_[t].itemsMissing = true;
            types_[t].entries.push_back(InstalledEntry{item, false, 0, j});  // as if there, for the checks after
            ReportMissingItem(t, current, item);
        }
    }
    // Leaves the first disc in the drive, whichever one the last item needed.
    Insert(0);
}

// Tells whether a type puts the given path below the installation folder. A type number out of
// range installs nothing. AddItemContents calls this while the type is still being filled, so the
// answer covers the entries made so far.
bool DiscCheck::Installs(int type, const std::string& relative, bool* isFolder, bool withUpdates) const
{
    if (type < 0 || type >= static_cast<int>(types_.size())) return false;
    // Answering true keeps later checks from adding faults that follow from a refused list.
    // *isFolder is not written on this path nor when nothing is found, so a caller should give it
    // a value beforehand.
    if (config_.InstallFiles[type][0][0] == '\0') return true;  // no items: the loader refused the list
    for (const InstalledEntry& entry : types_[type].entries)
        if (SamePath(entry.path, relative)) {
            if (isFolder) *isFolder = entry.folder;
            return true;
        }
    // updateFiles_ may have fewer elements than types_, so its size is tested on its own. Paths in
    // it count as files.
    if (withUpdates && type < static_cast<int>(updateFiles_.size()))
        for (const std::string& path : updateFiles_[type])
            if (SamePath(path, relative)) {
                if (isFolder) *isFolder = false;
                return true;
            }
    return false;
}

void DiscCheck::CheckTypeContents()
{
    std::vector<std::string> webLike;
    for (int t = 0; t < static_cast<int>(types_.size()); ++t) {
        std::string key = "InstallFiles" + std::to_string(t);
        if (config_.InstallFiles[t][0][0] == '\0') continue;
        if (config_.GameExe[0] && !Installs(t, config_.GameExe))
            report_.Error(LineOf(key), key, TypeName(config_, t) + " installs no " + Quote(config_.GameExe) +
                                                " (GameExe): its shortcut, its Game Explorer play task and every later "
                                                "start of the setup lead to a game that is not there");
        if (config_.UninstExe[0] && !Installs(t, config_.UninstExe))
            report_.Error(LineOf(key), key, TypeName(config_, t) + " installs no " + Quote(config_.UninstExe) +
                                                " (UninstExe): the uninstall entry in Windows' list of programs names a "
                                                "program that is not there");
        if (!Installs(t, "setup.dll"))
            report_.Warning(LineOf(key), key, TypeName(config_, t) + " installs no \"setup.dll\", the game definition "
                                                                     "Game Explorer reads: on a Windows with Game Explorer "
                                                                     "the registration is skipped, and the player sees " +
                                                  Quote(GameExplorerSkipText));
    }
    for (int s = 0; s < config_.Shortcuts; ++s) {
        std::string key = "Shortcut" + std::to_string(s);
        const char* target = config_.Shortcut[s][0];
        if (target[0] == '\0' || strncmp(target, "http://", 7) == 0) continue;
        // The types are gathered first, so that a shortcut gives one report naming the types
        // concerned and not one for each type.
        std::vector<int> lacking, lackingIcon;
        for (int t = 0; t < static_cast<int>(types_.size()); ++t) {
            if (!Installs(t, target)) lacking.push_back(t);
            if (config_.Shortcut[s][2][0] && !Installs(t, config_.Shortcut[s][2])) lackingIcon.push_back(t);
        }
        std::string hint = strstr(target, "://") ? " (a web shortcut is made only for a target beginning with \"http://\", "
                                                   "in lower case; this one is taken for a file below the installation folder)"
                                                 : "";
        if (!lacking.empty())
            report_.Error(LineOf(key), key, "the target " + Quote(target) + " is not installed by " + Types(lacking) +
                                                ": there the Start-menu shortcut " + Quote(config_.Shortcut[s][1]) +
                                                " leads nowhere" + hint);
        if (!lackingIcon.empty())
            report_.Warning(LineOf(key), key, "the icon file " + Quote(config_.Shortcut[s][2]) + " is not installed by " +
                                                  Types(lackingIcon) + ": there the shortcut shows no icon of its own");
        // The character test is reached only if the name stays below the folder. Both slashes are
        // in its set, so a name such as "Game\Manual" stays below but is still reported.
        // ForbiddenCharacter's zero result means that nothing was found.
        if (!PathStaysBelow(config_.Shortcut[s][1]))
            report_.Error(LineOf(key), key, "the name " + Quote(config_.Shortcut[s][1]) + " leads out of the "
                                                "Start-menu folder (\"..\", a drive or a share): the shortcut is not "
                                                "made");
        else if (char c = ForbiddenCharacter(config_.Shortcut[s][1], "\\/:*?\"<>|"))
            report_.Warning(LineOf(key), key, "the name " + Quote(config_.Shortcut[s][1]) + " holds " +
                                                  Quote(std::string(1, c)) + ", which no file name may hold: the "
                                                  "shortcut is not made");
    }
    // The second part of ExecApp is what must be installed, by each type, since any of them may be
    // the one chosen. The program in the first part is not looked for here.
    if (config_.ExecApp[0][0] && config_.ExecApp[1][0]) {
        std::vector<int> lacking;
        for (int t = 0; t < static_cast<int>(types_.size()); ++t)
            if (!Installs(t, config_.ExecApp[1])) lacking.push_back(t);
        if (!lacking.empty())
            report_.Error(LineOf("ExecApp"), "ExecApp",
                          Quote(config_.ExecApp[1]) + ", the file the follow-up program " + Quote(config_.ExecApp[0]) +
                              " is given, is not installed by " + Types(lacking));
    }
    for (const char* key : {"CompanyName", "GameDir"}) {
        const char* name = std::string(key) == "GameDir" ? config_.GameDir : config_.CompanyName;
        if (!PathStaysBelow(name)) {
            report_.Error(LineOf(key), key, Quote(name) + " leads out of the folder the player chooses (\"..\", a "
                                                          "drive or a share): the destination page refuses every "
                                                          "folder, and the player sees " + Quote(InvalidPathText));
            continue;
        }
        // Unlike the set for shortcut names, this one leaves out both slashes, so a nested name
        // such as "Brand\Game" is accepted.
        if (char c = ForbiddenCharacter(name, ":*?\"<>|"))
            report_.Error(LineOf(key), key, Quote(name) + " holds " + Quote(std::string(1, c)) +
                                                ", which no folder name may hold: no installation can make the folder");
    }
}

// The names below a folder item as the setup gets them from the disc: UTF-8 on the host, code
// page 932 in the program. A name that is no UTF-8, or holds a character the code page lacks,
// reaches the program as '?' there, a name no file has.
void DiscCheck::CheckNames(int type, const std::string& item, int folder)
{
    fs::path root = winsim::HostPathOf(DiscRoot(item));
    // The key is the host path, so the same folder name on two discs counts as two folders. The
    // report carries the InstallFiles key of the first type that lists the folder.
    if (!namesChecked_.insert(root.string()).second) return;  // an item of several types: once
    std::string key = "InstallFiles" + std::to_string(type);
    std::error_code error;
    std::vector<fs::path> paths;  // in name order, for a report that reads the same each time
    // The error_code forms are used because the plain ones throw. If a folder cannot be read, the
    // walk ends and the names gathered so far are still checked.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        paths.push_back(it->path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        // The last component is enough: a folder below the item has its own entry in the list, so
        // a bad folder name is reported once and not again for each file in it.
        std::string name = path.filename().string();
        bool utf8 = IsUtf8(name);
        // An empty result from ToShiftJis stands for a name that cannot be converted. It cannot be
        // confused with a good one, since no entry has an empty name.
        if (utf8 && !ToShiftJis(name).empty()) continue;
        std::string shown = HostShown(fs::relative(path, fs::path(discs_[folder])).string());
        report_.Error(LineOf(key), key,
                      Quote(item) + " holds " + discs_[folder] + "/" + shown + ", whose name " +
                          (utf8 ? "has a character that code page 932, the setup's, lacks"
                                : "is no UTF-8 (Shift-JIS bytes?), while a folder's names are UTF-8, as Wine and a disc "
                                  "image made from the folder read them") +
                          ": the setup gets the name with '?' in it, which no file has, and cannot name that file");
    }
}

// AdditionalUninstallFiles as the uninstaller takes them: a pattern (* or ?) in the last
// component only; never the uninstaller itself or its log, which it removes on its own.
void DiscCheck::CheckUninstallFiles()
{
    int line = LineOf("AdditionalUninstallFiles");
    // The log is taken to lie beside the uninstaller under the same name, so UNINST.EXE gives
    // UNINST.LOG. Without a UninstExe both lists are empty and match no entry below.
    std::vector<std::string> own = PathComponents(config_.UninstExe), log = own;
    if (!log.empty()) log.back() = ReplacedExtension(log.back(), ".LOG");
    for (int i = 0; i < config_.AdditionalUninstallFileCount && i < kUninstallFileSlots; ++i) {
        std::string entry = config_.AdditionalUninstallFiles[i];
        std::vector<std::string> parts = PathComponents(entry);
        bool folderPattern = false;
        // Written as p + 1 < size because size() - 1 would wrap round to a huge number for an
        // entry with no components.
        for (size_t p = 0; p + 1 < parts.size(); ++p) folderPattern = folderPattern || parts[p].find_first_of("*?") != std::string::npos;
        if (folderPattern) {
            report_.Error(line, "AdditionalUninstallFiles",
                          "item " + std::to_string(i + 1) + ", " + Quote(entry) + ", has a wildcard in a folder's name: the "
                          "uninstaller takes * and ? in the last component only, and passes this item by");
            continue;
        }
        // An entry hits the file only at the same depth, with the same folders and a last
        // component that matches. For UNINST.EXE in the game folder, "*.LOG" hits the log, while
        // "data\*.EXE" hits neither. The uninstaller comes first, and the break ends the search
        // there, so "*" gives one warning and not two.
        for (const auto* file : {&own, &log}) {
            if (parts.empty() || parts.size() != file->size()) continue;
            bool same = true;
            for (size_t p = 0; p + 1 < parts.size(); ++p) same = same && SameProfileName(parts[p], (*file)[p]);
            if (!same || !WildcardMatches(parts.back(), file->back())) continue;
            report_.Warning(line, "AdditionalUninstallFiles",
                            "item " + std::to_string(i + 1) + ", " + Quote(entry) + ", " +
                                (parts.back().find_first_of("*?") == std::string::npos ? "names " : "matches ") +
                                (file == &own ? "the uninstaller " : "the uninstaller's log ") + Quote(JoinedPath(*file)) +
                                ", which the uninstaller removes on its own once it is done, never by this list");
            break;
        }
    }
}

void DiscCheck::CheckSizes()
{
    for (int t = 0; t < static_cast<int>(types_.size()); ++t) {
        const TypeContents& type = types_[t];
        // With an item missing, the byte total is too low to compare with anything, and the
        // missing item has been reported already.
        if (type.itemsMissing || type.entries.empty()) continue;
        unsigned long long size = config_.InstallSize[t];
        // Only a figure that is too small is reported. One larger than the copy asks for more free
        // space than needed but does not let a copy run out of room.
        if (size >= type.bytes) continue;
        std::string key = "InstallSize" + std::to_string(t);
        std::string copies = TypeName(config_, t) + " copies " + SizeFigure(type.bytes);
        int line = LineOf(key);
        // Three cases are told apart: a size given in SETUP.INI, none given for a type on several
        // discs, and none given for a type the setup measured itself. Without the key there is no
        // line of its own, so the last two point at the type's InstallFiles line.
        if (line != 0)
            report_.Warning(line, key, Bytes(size) + ", but " + copies + ": the free-space check lets an installation "
                                                                         "begin that the drive cannot hold");
        else if (config_.InstallMultiDisc[t])
            report_.Warning(LineOf("InstallFiles" + std::to_string(t)), key,
                            "missing, and a type on more than one disc is not measured: its radio button reads 0 bytes "
                            "and no free space is asked for, while " + copies + "; give " + key + "=" +
                                std::to_string(type.bytes));
        else
            report_.Warning(LineOf("InstallFiles" + std::to_string(t)), key,
                            "measured as " + Bytes(size) + ", but " + copies + ": the measure passes over names that "
                                                                               "begin with \".\", which the copy takes; "
                                                                               "give " + key + "=" + std::to_string(type.bytes));
    }
}

void DiscCheck::CheckBitmaps()
{
    // The bitmaps are looked for on the first disc, so it must be in the drive before DiscRoot's
    // paths are opened.
    Insert(0);
    // SetupBmpLast is an index and not a count, hence the <= here and the + 1 in the text: a value
    // of 2 means three bitmaps, "one of 3 at random".
    for (int n = 0; n <= config_.SetupBmpLast && n < kSetupBmpSlots && config_.SetupBmp[n][0]; ++n) {
        std::string name = config_.SetupBmp[n], path = DiscRoot(name);
        char box[kTextSize];
        FormatBitmapFailure(box, sizeof box, path.c_str());
        std::string when = config_.SetupBmpLast > 0 ? "when the dialog picks it (one of " +
                                                          std::to_string(config_.SetupBmpLast + 1) + " at random), "
                                                    : "";
        DWORD size = 0;
        void* file = ReadWholeFile(path.c_str(), &size);
        if (file == nullptr) {
            report_.Error(LineOf("SetupBmp"), "SetupBmp", Quote(name) + " is not on " + Where(0, name) +
                                                              ShiftJisNameNote(0, name) + ": " + when +
                                                              "the setup stops, and the player sees " + Quote(box));
            continue;
        }
        int shown = CanShowDialogBitmap(file, size);
        // The buffer from ReadWholeFile belongs to this method. It is freed before the report, so
        // both outcomes of the test release it; a null result has already left the loop round.
        GlobalFree(file);
        if (!shown)
            report_.Error(LineOf("SetupBmp"), "SetupBmp",
                          Quote(name) + " on " + Where(0, name) + " is no picture the dialog can show, which takes an "
                                        "uncompressed Windows bitmap: " + when + "the setup stops, and the player sees " +
                              Quote(box));
    }
}

void DiscCheck::CheckDirectX()
{
    if (config_.DirectXSetupFlags == 0) return;
    Insert(0);
    DWORD attributes = GetFileAttributesA(DiscRoot("directx").c_str());
    // A plain file named "directx" does not count: the folder bit is needed too.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    report_.Warning(LineOf("InstallDirectX"), "InstallDirectX",
                    "the welcome page offers DirectX, but the first disc has no folder \"directx\" beside SETUP.EXE, "
                    "where the setup looks for DirectX's redistributable: a player who ticks the box gets a "
                    "\"DirectX Setup Failed\" box");
}

}  // namespace setupcheck
