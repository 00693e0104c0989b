// Windows paths on the simulated drives: parsing, case-insensitive resolution against the host
// folders, and the attribute and space bookkeeping that the file calls share.
#pragma once

#include <string>
#include <vector>

#include "machine_state.h"

namespace winsim::detail {

// Splits text at the given separators, double-byte aware (a Shift-JIS trail byte may be 0x5C).
std::vector<std::string> SplitComponents(const std::string& text, bool slashToo);

struct Location {
    DWORD error = 0;                 // set when the path cannot be resolved up to its last part
    int drive = -1;                  // 0 for A: ... 25 for Z:
    std::vector<std::string> parts;  // the components below the drive root, "." and ".." applied
    fs::path host;                   // host path; the last part as given when it does not exist
    bool exists = false;
    bool isDirectory = false;  // a folder, or a link to one
    bool isLink = false;       // the last part is a host symlink: a reparse point of its own
    Drive* driveInfo() const;
    std::string windowsPath() const;  // "C:\A\B", the root as "C:\"
};

// Resolves a Windows path. wildcards: the last component may hold '*' and '?'.
Location Resolve(const char* path, bool wildcards = false);

// A name crosses between the program and a host folder as Wine carries it: code page 932 in the
// program, UTF-8 on the host. A host name that is no UTF-8, or holds a character the code page
// lacks, reaches the program with '?' in its place, which no file can be opened by.
std::string HostName(const std::string& programName);
std::string ProgramName(const std::string& hostName);

// The name in folder `host` that equals `name` (the program's) case-insensitively (exact
// spelling preferred); the host's spelling of it.
std::optional<std::string> FindEntry(const fs::path& host, const std::string& name);

DWORD AttributesOf(const Location& where);
// The attributes of the entry at a host path (a key): a folder, a link itself, on a read-only
// medium or not.
DWORD AttributesAt(const std::string& key, bool isDirectory, bool isLink, bool readOnlyMedium);
// The entry's identity on the host, the key of the attribute table and of the handles: the
// folders on the way with their links resolved, and the last name as it is (a link stays
// itself), so that one entry reached through different links has one key.
std::string Key(const fs::path& host);
// The drive whose medium holds a key and the path below its root ("\A\B", the root "\"),
// or nullopt when no drive does. Of media inside one another the innermost holds it.
std::optional<std::pair<int, std::string>> DrivePathOf(const std::string& key);
bool HostReadOnly(const fs::path& host);
void SetHostReadOnly(const fs::path& host, bool readOnly);
// Is any open handle on this host file refusing the given sharing? (Handles for the attributes
// alone refuse nothing.)
bool OpenWithout(const std::string& hostPath, DWORD share);
uint64_t HostSize(const fs::path& host);
// Takes bytes from (positive) or gives them back to (negative) the drive's free space; false
// when there is not enough.
bool Reserve(int drive, int64_t bytes);

// Windows' wildcard match of a name ('*', '?', case-insensitive, "*.*" matching any name).
bool Matches(const char* pattern, const char* name);

// The file operations without fault injection, for the calls built on them (the shell's copy
// and delete): 0 or the error.
DWORD CopyFileEntry(LPCSTR existingName, LPCSTR newName, bool failIfExists);
DWORD DeleteFileEntry(LPCSTR fileName);
DWORD MakeDirectory(LPCSTR pathName);
DWORD RemoveDirectoryEntry(LPCSTR pathName);
// Whole-file reads and writes for the COM objects that keep their data in a file (shell links,
// Internet shortcuts): the checks of CreateFileA and WriteFile, no fault injection.
DWORD ReadWholeFile(LPCSTR fileName, std::string* bytes);
DWORD WriteWholeFile(LPCSTR fileName, const std::string& bytes);

}  // namespace winsim::detail
