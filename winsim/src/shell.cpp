// The shell's file operations (SHFileOperationA): copy and delete of files and whole folders
// with the shell's rules, recorded, failing or cancelled where a fault row says.
#include <algorithm>
#include <cstring>

#include "paths.h"

using namespace winsim::detail;

namespace {

// The result when a folder would be copied into itself (the shell's DE_DESTSUBTREE).
const int kDestinationInsideSource = 0x76;

// Splits a list in which each name ends in a NUL and an empty name ends the whole: "a\0b\0\0"
// gives a and b. A null list gives no names; one without the closing second NUL would be read past
// its end.
std::vector<std::string> List(LPCSTR list)
{
    std::vector<std::string> names;
    for (const char* p = list; p != nullptr && *p != '\0'; p += strlen(p) + 1) names.push_back(p);
    return names;
}

// Drive 0 is A, so drive 2 with the parts x and y gives C:\x\y. Without parts the backslash is
// added, because a bare "C:" means the current folder of that drive, not its root.
std::string PathOf(int drive, const std::vector<std::string>& parts)
{
    std::string path = std::string(1, static_cast<char>('A' + drive)) + ":";
    for (const std::string& part : parts) path += "\\" + part;
    return parts.empty() ? path + "\\" : path;
}

std::string Child(const Location& folder, const std::string& name)
{
    std::vector<std::string> parts = folder.parts;
    parts.push_back(name);
    return PathOf(folder.drive, parts);
}

// The names are gathered in full before anything is returned, so a caller can delete the entries
// while it walks the result. An error while reading ends the list early instead of throwing.
std::vector<std::string> Children(const Location& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder.host, error), end; !error && it != end; it.increment(error))
        names.push_back(ProgramName(it->path().filename().string()));
    // The host lists a folder in no fixed order; sorting makes a stop after a number of items fall
    // on the same item every time.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Fold(a) < Fold(b); });
    return names;
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The progress of one operation, passed by reference through the whole recursion so that items
// count across all sources.
struct Run {
    int done = 0;
    int stopAfter = -1;    // a fault row's items: the operation stops before the next one
    DWORD stopError = 0;   // ERROR_CANCELLED: the user pressed Cancel
    bool stopped = false;
    // Before each item: has the operation been stopped by now?
    bool goOn()
    {
        // Checked only when another item is due: with stopAfter 2 the third item sets stopped,
        // while an operation of exactly two items ends normally.
        if (stopAfter >= 0 && done >= stopAfter) stopped = true;
        return !stopped;
    }
};

// Creates a folder and every folder on the way to it; 0 when it is there afterwards.
DWORD MakeChain(const Location& where)
{
    if (where.exists) return where.isDirectory ? 0 : ERROR_ALREADY_EXISTS;
    // A missing parent is no failure here, since the recursion below creates it.
    if (where.error && where.error != ERROR_PATH_NOT_FOUND) return where.error;
    // A root has no parent to create, and end() - 1 below needs at least one part.
    if (where.parts.empty()) return ERROR_PATH_NOT_FOUND;
    std::vector<std::string> parent(where.parts.begin(), where.parts.end() - 1);
    // Parents come first: for C:\a\b\c where only C:\a exists, the calls go up to C:\a, then make
    // b and then c.
    if (DWORD error = MakeChain(Resolve(PathOf(where.drive, parent).c_str()))) return error;
    return MakeDirectory(PathOf(where.drive, where.parts).c_str());
}

// True for the same path too. The added slash keeps the match to whole names, so /d/ab does not
// count as inside /d/a.
bool Inside(const fs::path& inner, const fs::path& outer)
{
    std::string a = Key(inner), b = Key(outer);
    return a == b || a.compare(0, b.size() + 1, b + "/") == 0;
}

// Copies one file or, depth first, a folder with its contents. The first error ends the whole
// copy, and what was copied until then stays.
int CopyTree(const std::string& source, const std::string& target, Run& run)
{
    if (!run.goOn()) return static_cast<int>(run.stopError);
    Location from = Resolve(source.c_str());
    Location to = Resolve(target.c_str());
    if (to.error && to.error != ERROR_PATH_NOT_FOUND) return static_cast<int>(to.error);
    if (from.isDirectory) {
        // Must come before the folder is made: copying C:\a to C:\a\b would otherwise find the new
        // b among the children of a and descend without end.
        if (Inside(to.host, from.host)) return kDestinationInsideSource;
        if (DWORD error = MakeChain(to)) return static_cast<int>(error);
        // A folder is an item of its own, counted before its contents: a folder with two files
        // makes three items.
        ++run.done;
        Location made = Resolve(target.c_str());
        for (const std::string& name : Children(from))
            if (int error = CopyTree(Child(from, name), Child(made, name), run)) return error;
        return 0;
    }
    std::vector<std::string> parent(to.parts.begin(), to.parts.end() - (to.parts.empty() ? 0 : 1));
    if (DWORD error = MakeChain(Resolve(PathOf(to.drive, parent).c_str()))) return static_cast<int>(error);
    // Looked up again, because the first lookup may have been made before the parent folder
    // existed.
    to = Resolve(target.c_str());
    if (to.exists && to.isDirectory) return ERROR_ACCESS_DENIED;
    std::string file = Fold(from.windowsPath());
    CallSite site;
    site.file = &file;
    // A fault can hit this one source file. The target's parent folder has been made by then and
    // remains, but the file is not counted as done.
    if (const winsim::Fault* unreadable = FaultedAt("SHFileOperationA", site)) return static_cast<int>(unreadable->error);
    // Without confirmation the shell replaces a read-only file too.
    if (to.exists && !to.driveInfo()->readOnly) SetHostReadOnly(to.host, false);
    if (DWORD error = CopyFileEntry(source.c_str(), target.c_str(), false)) return static_cast<int>(error);
    ++run.done;
    return 0;
}

// Contents go before their folder, so the folder is the last item counted: stopping after two
// items in a folder with two files leaves it there, empty.
int DeleteTree(const std::string& path, Run& run)
{
    if (!run.goOn()) return static_cast<int>(run.stopError);
    Location where = Resolve(path.c_str());
    // A link goes itself: the shell neither enters a folder link nor touches what a link leads to.
    if (where.isDirectory) {
        if (!where.isLink)
            for (const std::string& name : Children(where))
                if (int error = DeleteTree(Child(where, name), run)) return error;
        if (DWORD error = RemoveDirectoryEntry(path.c_str())) return static_cast<int>(error);
    } else {
        if (where.isLink) M().attributes.erase(Key(where.host));  // its read-only mark
        else if (!where.driveInfo()->readOnly) SetHostReadOnly(where.host, false);
        if (DWORD error = DeleteFileEntry(path.c_str())) return static_cast<int>(error);
    }
    ++run.done;
    return 0;
}

// The sources with their wildcards expanded; false when one does not exist.
bool ExpandSources(const std::vector<std::string>& list, std::vector<std::string>* sources, bool* several)
{
    *several = list.size() > 1;
    // All sources are checked before the caller copies or deletes anything, so one missing name
    // fails the operation with nothing changed.
    for (const std::string& source : list) {
        std::vector<std::string> pieces = SplitComponents(source, true);
        // Only the last component is treated as a pattern. A pattern sets several even when it
        // matches a single file, so that file is copied into the destination folder under its own
        // name.
        if (!HasWildcards(pieces.back())) {
            Location where = Resolve(source.c_str());
            if (!where.exists) return false;
            sources->push_back(PathOf(where.drive, where.parts));
            continue;
        }
        *several = true;
        Location folder = Resolve(source.substr(0, source.size() - pieces.back().size()).c_str());
        if (!folder.exists || !folder.isDirectory) return false;
        for (const std::string& name : Children(folder))
            if (Matches(pieces.back().c_str(), name.c_str())) sources->push_back(Child(folder, name));
    }
    // An empty list, or patterns that match nothing, also count as not found.
    return !sources->empty();
}

int Copy(const SHFILEOPSTRUCTA& op, const std::vector<std::string>& sources, bool several, Run& run)
{
    std::vector<std::string> targets = List(op.pTo);
    // Sources and targets pair up by position, counted after wildcard expansion. If the counts
    // differ, the flag has no effect and only the first target is used.
    if ((op.fFlags & FOF_MULTIDESTFILES) && targets.size() == sources.size()) {
        for (size_t i = 0; i < sources.size(); ++i)
            if (int error = CopyTree(sources[i], targets[i], run)) return error;
        return 0;
    }
    // Without a target the current folder is used. One lookup serves all sources, since the loop
    // takes only the drive and parts from it, and these stay right when the first copy creates the
    // folder.
    Location destination = Resolve(targets.empty() ? "." : targets[0].c_str());
    if (destination.error && destination.error != ERROR_PATH_NOT_FOUND) return static_cast<int>(destination.error);
    // Into an existing folder, or into a folder made for several sources, each goes by its own
    // name; a single source copied to a name that does not exist becomes that name.
    bool intoFolder = several || (destination.exists && destination.isDirectory);
    for (const std::string& source : sources) {
        Location from = Resolve(source.c_str());
        std::string target = intoFolder ? Child(destination, ProgramName(from.host.filename().string()))
                                        : PathOf(destination.drive, destination.parts);
        if (int error = CopyTree(source, target, run)) return error;
    }
    return 0;
}

}  // namespace

// Returns 0 or an error code. Each call with a non-null op is recorded at the end, failed ones
// included; the look runs earlier, before any file is touched, and sees the result still at 0.
int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA op)
{
    if (op == nullptr) return ERROR_INVALID_PARAMETER;
    Machine& m = M();
    winsim::ShellOperationRecord record{op->hwnd, op->wFunc, List(op->pFrom), List(op->pTo), op->fFlags, 0, false, false};
    op->fAnyOperationsAborted = FALSE;
    if (m.shellOperationLook) {
        auto look = m.shellOperationLook;  // the look may replace itself
        look(record);
    }
    const winsim::Fault* fault = FaultFor("SHFileOperationA");
    // A fault without a positive item count fails the call before any work. With items 2, two
    // items are really processed and the third gets the error.
    if (fault != nullptr && fault->items <= 0) {
        record.result = static_cast<int>(fault->error);
        record.aborted = fault->error == ERROR_CANCELLED;
    } else {
        Run run;
        if (fault != nullptr) {
            run.stopAfter = fault->items;
            run.stopError = fault->error;
        }
        std::vector<std::string> sources;
        bool several = false;
        if (!ExpandSources(record.from, &sources, &several)) {
            record.result = ERROR_FILE_NOT_FOUND;
        } else if (op->wFunc == FO_COPY) {
            record.result = Copy(*op, sources, several, run);
        } else if (op->wFunc == FO_DELETE) {
            // The first failure ends the loop; later sources stay untouched, and run carries the
            // item count from one source to the next.
            for (const std::string& source : sources)
                if ((record.result = DeleteTree(source, run)) != 0) break;
        } else {
            record.result = ERROR_CALL_NOT_IMPLEMENTED;  // moves and renames are not simulated yet
        }
        // Aborted needs both a stop that really took place and ERROR_CANCELLED; a stop with
        // another error is an ordinary failure.
        record.aborted = run.stopped && run.stopError == ERROR_CANCELLED;
    }
    op->fAnyOperationsAborted = record.aborted ? TRUE : FALSE;
    record.errorShown = record.result != 0 && !record.aborted && !(op->fFlags & FOF_NOERRORUI);
    m.shellOperations.push_back(record);
    return record.result;
}

BOOL WINAPI SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create)
{
    if (auto error = Faulted("SHGetSpecialFolderPathA")) return Fail(*error, FALSE);
    if (path == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    Machine& m = M();
    // The flag has to go before the comparisons and the lookup, which use the plain number.
    // Whether a missing folder is created depends on the create argument alone.
    csidl &= ~CSIDL_FLAG_CREATE;
    std::string folder = csidl == CSIDL_WINDOWS ? m.windowsDir : csidl == CSIDL_SYSTEM ? m.windowsDir + "\\system32" : "";
    auto known = m.specialFolders.find(csidl);
    // A folder set through SetSpecialFolder wins over the two built-in defaults.
    if (known != m.specialFolders.end()) folder = known->second;
    // The terminator must fit too, so at most MAX_PATH - 1 characters pass; the caller's buffer is
    // expected to hold MAX_PATH.
    if (folder.empty() || folder.size() >= MAX_PATH) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
    Location where = Resolve(folder.c_str());
    if (!where.exists) {
        if (!create) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
        if (DWORD error = MakeChain(where)) return Fail(error, FALSE);
    }
    // Reached only on success, so a failed call leaves the caller's buffer as it was.
    memcpy(path, folder.c_str(), folder.size() + 1);
    return TRUE;
}

namespace winsim {

void SetSpecialFolder(int csidl, const std::string& path) { detail::M().specialFolders[csidl] = path; }

// This is the live list, not a copy: later operations append to it, which can invalidate
// references to its elements.
const std::vector<ShellOperationRecord>& ShellOperations() { return detail::M().shellOperations; }

// There is one look at a time; setting another replaces it, and an empty function turns it off.
void OnShellOperation(std::function<void(const ShellOperationRecord&)> look)
{
    detail::M().shellOperationLook = std::move(look);
}

}  // namespace winsim
