// Small helpers for the Shift-JIS paths and texts of a disc.
#pragma once
#include <string>
#include <vector>

namespace setupcheck {

// A path on the simulated disc drive: its root joined with a relative path.
std::string DiscRoot(const std::string& relative);

// The components of a relative path, split at '\' and '/' (never at a trail byte), without
// empty and "." components.
std::vector<std::string> PathComponents(const std::string& path);

// The path with '\' written '/', for a file of a host folder.
std::string Slashed(const std::string& path);

// Paths compared as Windows compares file names: components alike without regard to the case
// of ASCII letters.
bool SamePath(const std::string& a, const std::string& b);

// The part of path before its last component ("" for a single component).
std::string ParentOf(const std::string& path);
// Its last component.
std::string LastComponent(const std::string& path);

// The first character of name that is among these (a single-byte character of its own, never
// a trail byte), or '\0'; control characters always count.
char ForbiddenCharacter(const char* name, const char* characters);

// Components joined with '\\'.
std::string JoinedPath(const std::vector<std::string>& parts);
// The name with its extension (from its last '.') replaced: "UNINST.EXE" to "UNINST.LOG".
std::string ReplacedExtension(const std::string& name, const std::string& extension);
// Windows' match of a file name against a pattern of * and ? (ASCII letters in any case; a
// double-byte character is one character).
bool WildcardMatches(const std::string& pattern, const std::string& name);

// "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string>& names);
// "type 1", "types 0 and 2".
std::string Types(const std::vector<int>& types);

// A folder or file below a folder of the simulated machine: its path relative to that folder,
// and a file's size.
struct TreeEntry {
    std::string path;
    bool folder;
    unsigned long long size;
};
// Every folder and file below folder, each folder before what it holds.
std::vector<TreeEntry> TreeBelow(const std::string& folder);

// "1 byte", "123 bytes".
std::string Bytes(unsigned long long count);
// Bytes, and from 1000 on the size as the type page shows it: "1210 bytes (1.18 KB)".
std::string SizeFigure(unsigned long long count);

}  // namespace setupcheck
