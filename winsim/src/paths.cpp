// Path resolution: Windows paths ("X:\...", "\...", relative, "/" or "\" separators, "." and
// "..") mapped onto the host folder behind each drive, each component matched
// case-insensitively against the real entries. Names are code page 932 in the program and UTF-8
// on the host, as Wine keeps them.
#include "paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace winsim::detail {

// Separators leave empty pieces behind: "\A\" gives "", "A" and "", and an empty text gives one
// empty piece. Apply skips these, while GetFullPathNameA reads an empty last piece as a final
// separator.
std::vector<std::string> SplitComponents(const std::string& text, bool slashToo)
{
    std::vector<std::string> parts;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte takes the next byte along unexamined, so a trail byte of 0x5C never splits a
        // name. A lead byte at the very end has no partner and is handled as a plain byte.
        if (IsLead(c) && i + 1 < text.size()) {
            current += text[i];
            current += text[++i];
        } else if (c == '\\' || (slashToo && c == '/')) {
            parts.push_back(current);
            current.clear();
        } else {
            current += text[i];
        }
    }
    parts.push_back(current);
    return parts;
}

// The pointer leads into the machine's own drive table, so changes through it are lasting. It is
// null while no drive has been chosen.
Drive* Location::driveInfo() const { return drive < 0 ? nullptr : &M().drives[drive]; }

// Needs a chosen drive, since the letter is counted from 'A'. The names keep the caller's
// spelling; the spelling found on the host is only in the host member.
std::string Location::windowsPath() const
{
    std::string path(1, static_cast<char>('A' + drive));
    path += ":";
    for (const std::string& part : parts) path += "\\" + part;
    if (parts.empty()) path += "\\";
    return path;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows drops trailing dots and spaces from each name ("FILE." is "FILE").
std::string StripTrailing(const std::string& name)
{
    // "A. ." becomes "A", and a name of nothing but dots and blanks becomes empty. Going byte by
    // byte is enough here, because a Shift-JIS trail byte is 0x40 or higher and so is neither a
    // dot nor a blank.
    size_t end = name.size();
    while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
    return name.substr(0, end);
}

bool ValidName(const std::string& name, bool wildcards)
{
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // The trail byte is skipped because it may have the value of a refused character, such as
        // 0x7C, the '|'.
        if (IsLead(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|') return false;
        if (!wildcards && (c == '*' || c == '?')) return false;
    }
    return true;
}

// Applies the components of a path to the parts so far. False for a name Windows refuses.
bool Apply(std::vector<std::string>& parts, const std::string& text, bool wildcards)
{
    // Changes parts in place: {"A", "B"} with "..\C" becomes {"A", "C"}. On failure the pieces
    // before the refused one have already been applied.
    std::vector<std::string> pieces = SplitComponents(text, true);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        bool last = i + 1 == pieces.size();
        // A leading separator is only an empty piece here and does not go back to the root. For a
        // rooted path the caller must therefore pass empty parts.
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            // At the root ".." has nothing to remove and stays there.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        std::string name = StripTrailing(piece);
        if (name.empty()) continue;
        // Wildcards count only in the very last piece. "A*\" ends in an empty piece, so its star
        // is refused even when wildcards are allowed.
        if (!ValidName(name, wildcards && last)) return false;
        parts.push_back(name);
    }
    return true;
}

int DriveIndex(char letter)
{
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

}  // namespace

static bool Ascii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string HostName(const std::string& programName)
{
    return Ascii(programName) ? programName : winsim::ToUtf8(programName);
}

// The length of the UTF-8 sequence at text[at], or 0 when none begins there.
static size_t SequenceAt(const std::string& text, size_t at)
{
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

std::string ProgramName(const std::string& hostName)
{
    if (Ascii(hostName) && hostName.find('\\') == std::string::npos) return hostName;
    std::string name;
    for (size_t at = 0; at < hostName.size();) {
        size_t length = SequenceAt(hostName, at);
        std::string character = length ? winsim::ToShiftJis(hostName.substr(at, length)) : "?";
        // A backslash in a host name is no separator in the program's.
        if (character.empty() || character.find('?') != std::string::npos || character == "\\") character = "?";
        name += character;
        at += length ? length : 1;
    }
    return name;
}

std::optional<std::string> FindEntry(const fs::path& host, const std::string& name)
{
    std::error_code error;
    std::string spelt = HostName(name);
    if (fs::exists(host / spelt, error)) return spelt;  // the host is case-sensitive: exact spelling
    std::string folded = Fold(name);
    for (fs::directory_iterator it(host, error), end; !error && it != end; it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (Fold(ProgramName(entry)) == folded) return entry;
    }
    return std::nullopt;
}

Location Resolve(const char* path, bool wildcards)
{
    Location where;
    Machine& m = M();
    if (path == nullptr || *path == '\0') {
        where.error = ERROR_PATH_NOT_FOUND;
        return where;
    }
    std::string text = path;
    if (text.size() >= MAX_PATH) {
        where.error = ERROR_FILENAME_EXCED_RANGE;
        return where;
    }
    Location current;
    current.drive = DriveIndex(m.currentDir[0]);
    Apply(current.parts, m.currentDir.substr(2), false);

    std::string rest;
    if (text.size() >= 2 && DriveIndex(text[0]) >= 0 && text[1] == ':') {
        where.drive = DriveIndex(text[0]);
        rest = text.substr(2);
        // "X:name" is relative to the current folder when X: is the current drive.
        if ((rest.empty() || !IsSeparator(rest[0])) && where.drive == current.drive) where.parts = current.parts;
    } else if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        where.error = ERROR_BAD_PATHNAME;  // network paths: no network here
        return where;
    } else {
        where.drive = current.drive;
        rest = text;
        if (!IsSeparator(text[0])) where.parts = current.parts;
    }
    if (!Apply(where.parts, rest, wildcards)) {
        where.error = ERROR_INVALID_NAME;
        return where;
    }

    const Drive& drive = m.drives[where.drive];
    if (drive.type == DRIVE_NO_ROOT_DIR) {
        where.error = ERROR_PATH_NOT_FOUND;
        return where;
    }
    if (drive.media.empty()) {
        where.error = ERROR_NOT_READY;
        return where;
    }
    where.host = drive.media;
    if (where.parts.empty()) {
        where.exists = where.isDirectory = true;
        return where;
    }
    for (size_t i = 0; i < where.parts.size(); ++i) {
        bool last = i + 1 == where.parts.size();
        std::optional<std::string> entry;
        if (!where.error) entry = FindEntry(where.host, where.parts[i]);
        where.host /= entry ? *entry : HostName(where.parts[i]);
        if (entry && !last && !fs::is_directory(where.host)) entry.reset();
        if (!entry) {
            if (!last) where.error = ERROR_PATH_NOT_FOUND;
            continue;
        }
        if (last && !where.error) {
            where.exists = true;
            where.isDirectory = fs::is_directory(where.host);
            where.isLink = fs::is_symlink(where.host);
        }
    }
    // "FILE\" names a folder; a file of that name is no folder on the way.
    if (where.exists && !where.isDirectory && IsSeparator(text.back())) {
        where.exists = false;
        where.error = ERROR_PATH_NOT_FOUND;
    }
    return where;
}

std::string Key(const fs::path& host)
{
    fs::path normal = host.lexically_normal();
    std::error_code error;
    fs::path folder = fs::weakly_canonical(normal.parent_path(), error);
    if (error || normal.filename().empty()) return normal.string();
    return (folder / normal.filename()).string();
}

std::optional<std::pair<int, std::string>> DrivePathOf(const std::string& key)
{
    std::optional<std::pair<int, std::string>> best;
    size_t bestLength = 0;
    for (int drive = 0; drive < 26; ++drive) {
        const Drive& d = M().drives[drive];
        if (d.type == DRIVE_NO_ROOT_DIR || d.media.empty()) continue;
        std::error_code error;
        std::string root = fs::weakly_canonical(d.media, error).string();
        if (error) continue;
        bool inside = key == root || (key.size() > root.size() && key.compare(0, root.size(), root) == 0 &&
                                      key[root.size()] == '/');
        if (!inside || (best && root.size() <= bestLength)) continue;
        std::string below = key.substr(root.size());
        std::replace(below.begin(), below.end(), '/', '\\');
        best = std::make_pair(drive, below.empty() ? std::string("\\") : below);
        bestLength = root.size();
    }
    return best;
}

bool HostReadOnly(const fs::path& host)
{
    // Only the owner's write bit decides. A file whose status cannot be read counts as writable.
    std::error_code error;
    fs::perms perms = fs::status(host, error).permissions();
    return !error && (perms & fs::perms::owner_write) == fs::perms::none;
}

void SetHostReadOnly(const fs::path& host, bool readOnly)
{
    // Failures are not reported; a caller that must know can ask HostReadOnly afterwards.
    std::error_code error;
    fs::permissions(host, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add, error);
    if (!readOnly) fs::permissions(host, fs::perms::owner_write, fs::perm_options::add, error);
}

DWORD AttributesAt(const std::string& key, bool isDirectory, bool isLink, bool readOnlyMedium)
{
    Machine& m = M();
    auto stored = m.attributes.find(key);
    if (isLink) {
        // A link is a reparse point with attributes of its own, read-only among them (the
        // host keeps no permissions on a symlink): a file link starts as an archive.
        DWORD own = stored != m.attributes.end() ? stored->second : isDirectory ? 0 : FILE_ATTRIBUTE_ARCHIVE;
        DWORD attributes = FILE_ATTRIBUTE_REPARSE_POINT | (own & ~FILE_ATTRIBUTE_NORMAL);
        if (isDirectory) attributes |= FILE_ATTRIBUTE_DIRECTORY;
        if (readOnlyMedium) attributes |= FILE_ATTRIBUTE_READONLY;
        return attributes;
    }
    if (isDirectory) {
        DWORD extra = stored == m.attributes.end() ? 0 : stored->second;
        return FILE_ATTRIBUTE_DIRECTORY | (extra & ~FILE_ATTRIBUTE_NORMAL);
    }
    DWORD attributes = stored == m.attributes.end() ? FILE_ATTRIBUTE_ARCHIVE : stored->second;
    // Every file on a read-only medium (a CD-ROM) reports itself read-only.
    if (HostReadOnly(key) || readOnlyMedium) attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes & ~FILE_ATTRIBUTE_NORMAL) attributes &= ~FILE_ATTRIBUTE_NORMAL;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD AttributesOf(const Location& where)
{
    return AttributesAt(Key(where.host), where.isDirectory, where.isLink, where.driveInfo()->readOnly);
}

bool OpenWithout(const std::string& hostPath, DWORD share)
{
    for (const auto& [value, object] : M().handles) {
        auto* file = dynamic_cast<FileObject*>(object.get());
        // A handle for the attributes alone takes no part in sharing.
        const DWORD shared = GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | DELETE;
        if (file != nullptr && file->hostPath == hostPath && (file->access & shared) && (file->share & share) != share)
            return true;
    }
    return false;
}

uint64_t HostSize(const fs::path& host)
{
    std::error_code error;
    uint64_t size = fs::file_size(host, error);
    // On failure file_size gives the largest possible value, which would upset any space count, so
    // 0 is returned instead.
    return error ? 0 : size;
}

bool Reserve(int drive, int64_t bytes)
{
    Drive& d = M().drives[drive];
    if (bytes > 0) {
        // Nothing is taken when the request does not fit, so a refused call needs no undoing.
        if (static_cast<uint64_t>(bytes) > d.freeBytes) return false;
        d.freeBytes -= bytes;
    } else {
        // Giving back stops at the drive's size: with 100 in total and 90 free, returning 20
        // leaves 100.
        d.freeBytes = std::min(d.totalBytes, d.freeBytes + static_cast<uint64_t>(-bytes));
    }
    return true;
}

}  // namespace winsim::detail

using namespace winsim::detail;

// The full form of a path, made from the text and the current folder alone: nothing on the
// drives is looked at. A final separator is kept.
DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    // Cleared first, so it stays null on failure, for a buffer that is too small and for a path
    // that ends as a folder.
    if (filePart) *filePart = nullptr;
    if (fileName == nullptr || *fileName == '\0') return Fail(ERROR_INVALID_NAME, 0u);
    std::string text = fileName;
    const std::string& current = M().currentDir;
    int drive = DriveIndex(current[0]);
    std::vector<std::string> parts;
    std::string rest = text;
    if (text.size() >= 2 && DriveIndex(text[0]) >= 0 && text[1] == ':') {
        rest = text.substr(2);
        bool relative = rest.empty() || !IsSeparator(rest[0]);
        // Must compare before the next line replaces drive with the letter from the text.
        if (relative && DriveIndex(text[0]) == drive) Apply(parts, current.substr(2), false);
        drive = DriveIndex(text[0]);
    } else if (!IsSeparator(text[0])) {
        Apply(parts, current.substr(2), false);
    }
    if (!Apply(parts, rest, true)) return Fail(ERROR_INVALID_NAME, 0u);
    // The drive letter as the text spells it; a trail byte 0x5C at the end is no separator.
    bool named = text.size() >= 2 && text[1] == ':';
    std::string full(1, named ? text[0] : static_cast<char>('A' + drive));
    full += ":";
    for (const std::string& part : parts) full += "\\" + part;
    // The root has no parts and needs its separator; otherwise an empty last piece shows that the
    // text ended in one.
    bool folder = parts.empty() || SplitComponents(text, true).back().empty();
    if (folder) full += "\\";
    // Too small a buffer gives the size with the terminator, success the length without it. "C:\A"
    // needs 5 bytes: a buffer of 4 returns 5 and is left untouched, a buffer of 5 returns 4.
    if (buffer == nullptr || bufferLength <= full.size()) return static_cast<DWORD>(full.size() + 1);
    memcpy(buffer, full.c_str(), full.size() + 1);
    // The last name, found by its length: a Shift-JIS trail byte may be a backslash.
    if (filePart && !folder) *filePart = buffer + full.size() - parts.back().size();
    return static_cast<DWORD>(full.size());
}
