/*
 * Takes Shift-JIS paths apart, compares and rejoins them, matches names against patterns, lists
 * folder trees and words counts for the report. The path functions build on PathComponents, which
 * steps over double-byte characters as a whole, so that a trail byte equal to a backslash is never
 * taken for a separator. Nothing is shared between calls; apart from the tree listing, which reads
 * folders through the Win32 find functions, results come from the arguments and the active code
 * page.
 */
#include "names.h"

#include <cstring>

#include "check.h"
#include "ini_lines.h"
#include "platform/win32.h"
#include "ui/install_sizes.h"

namespace setupcheck {

std::string DiscRoot(const std::string& relative) { return std::string(1, kDiscDrive) + ":\\" + relative; }

std::vector<std::string> PathComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // A trail byte in code page 932 may be 0x5C, the backslash: the bytes 0x95 0x5C are one
        // character and must not split the name. A lead byte at the very end has no partner and is
        // taken as a single byte.
        if (IsDBCSLeadByte(c) && i + 1 < path.size()) {
            part += path[i];
            part += path[++i];
        } else if (c == '\\' || c == '/') {
            // ".." is kept as a component, so callers can still see that a path climbs. "a\\.\b/"
            // gives "a" and "b".
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    // The last component has no separator behind it to push it.
    if (!part.empty() && part != ".") parts.push_back(part);
    return parts;
}

std::string Slashed(const std::string& path)
{
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // Pairs are copied untouched; changing a trail byte 0x5C to '/' would turn the character
        // into another one.
        if (IsDBCSLeadByte(c) && i + 1 < path.size()) {
            out += path[i];
            out += path[++i];
        } else {
            out += c == '\\' ? '/' : path[i];
        }
    }
    return out;
}

bool SamePath(const std::string& a, const std::string& b)
{
    std::vector<std::string> x = PathComponents(a), y = PathComponents(b);
    // Tested first because the loop indexes both lists by the length of x. ".." is not resolved,
    // so "a\..\b" and "b" differ.
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!SameProfileName(x[i], y[i])) return false;
    return true;
}

static std::string Join(const std::vector<std::string>& parts, size_t count)
{
    std::string out;
    // count must not exceed parts.size(); ParentOf passes one less than the size to leave out the
    // last component.
    for (size_t i = 0; i < count; ++i) out += (i ? "\\" : "") + parts[i];
    return out;
}

std::string ParentOf(const std::string& path)
{
    std::vector<std::string> parts = PathComponents(path);
    // The empty case is split off because size() - 1 would wrap round to a huge count.
    return parts.empty() ? std::string() : Join(parts, parts.size() - 1);
}

std::string LastComponent(const std::string& path)
{
    std::vector<std::string> parts = PathComponents(path);
    return parts.empty() ? std::string() : parts.back();
}

char ForbiddenCharacter(const char* name, const char* characters)
{
    // CharNextA moves by whole characters, so a trail byte is never tested. The cast keeps lead
    // bytes, negative where char is signed, from passing as control characters.
    for (const char* p = name; *p; p = CharNextA(p))
        if (strchr(characters, *p) || static_cast<unsigned char>(*p) < 0x20) return *p;
    return '\0';
}

std::string JoinedPath(const std::vector<std::string>& parts) { return Join(parts, parts.size()); }

std::string ReplacedExtension(const std::string& name, const std::string& extension)
{
    // Stays npos when there is no dot; substr then keeps the whole name and the extension is just
    // added: "UNINST" becomes "UNINST.LOG". Pass a name, not a path, as a dot in a folder's name
    // would count too.
    size_t dot = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(name[i]))) ++i;
        else if (name[i] == '.') dot = i;
    }
    return name.substr(0, dot) + extension;
}

// Recursive: each call settles the front of the pattern and hands the rest on.
bool WildcardMatches(const std::string& pattern, const std::string& name)
{
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        // The bound includes name.size(), so that '*' can also take the whole name or nothing.
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (WildcardMatches(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    // A name without a dot still matches "*.*": for "README" the star takes all six letters, and
    // ".*" against the empty rest is accepted here.
    if (name.empty()) return pattern == "*.*" || pattern == ".*";
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(name[0])) && name.size() > 1 ? 2 : 1;
    if (pattern[0] == '?') return WildcardMatches(pattern.substr(1), name.substr(step));
    size_t patternStep = IsDBCSLeadByte(static_cast<BYTE>(pattern[0])) && pattern.size() > 1 ? 2 : 1;
    if (!SameProfileName(pattern.substr(0, patternStep), name.substr(0, step))) return false;
    return WildcardMatches(pattern.substr(patternStep), name.substr(step));
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    // The first name is tested before the last, so a single name gets no " and ".
    for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string Types(const std::vector<int>& types)
{
    std::vector<std::string> numbers;
    for (int t : types) numbers.push_back(std::to_string(t));
    return (types.size() == 1 ? "type " : "types ") + Joined(numbers);
}

namespace {

void AddTree(const std::string& folder, const std::string& relative, std::vector<TreeEntry>& tree)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    // The folder is read to its end and the handle closed before going deeper, so no search stays
    // open during the recursion.
    std::vector<WIN32_FIND_DATAA> entries;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) entries.push_back(found);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    for (const WIN32_FIND_DATAA& entry : entries) {
        std::string path = relative.empty() ? entry.cFileName : relative + "\\" + entry.cFileName;
        bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 0 give 4294967296 bytes.
        tree.push_back(TreeEntry{path, isFolder, isFolder ? 0 : (uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow});
        if (isFolder) AddTree(folder + "\\" + entry.cFileName, path, tree);
    }
}

}  // namespace

std::vector<TreeEntry> TreeBelow(const std::string& folder)
{
    std::vector<TreeEntry> tree;
    AddTree(folder, "", tree);
    return tree;
}

std::string Bytes(unsigned long long count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string SizeFigure(unsigned long long count)
{
    if (count < 1000) return Bytes(count);
    char text[64] = "";
    FormatSize(static_cast<long long>(count), text, sizeof text);
    return Bytes(count) + " (" + text + ")";
}

}  // namespace setupcheck
