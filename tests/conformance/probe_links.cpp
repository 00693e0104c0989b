// Links and the handle calls that delete without going through them: attributes of a folder
// link and a file link by path, by listing and by handle, final paths, deletion by disposition.
//
// Neither side can make a link from the probe (Wine's CreateSymbolicLinkA answers TRUE and makes
// nothing), so they are made before it runs, on the same names: by compare.sh in the Wine prefix,
// by PlantLinks on winsim. Below the probe's folder, in links\ (relative links, so that every
// target lies in the probe's folder too):
//   target\d\inside.txt "inside"    dirlink      -> target\d
//   target\f.txt        "target"    filelink     -> target\f.txt
//   target\del-d\x.txt  "x"         del-dirlink  -> target\del-d
//   target\del-f.txt    "x"         del-filelink -> target\del-f.txt
//   target\rm-d\x.txt   "x"         rm-dirlink   -> target\rm-d
//   target\rm-f.txt     "x"         rm-filelink  -> target\rm-f.txt
//   outlink -> o.txt "o" in a folder of the run outside every drive of winsim (under Wine the
//              root's drive Z: holds it); it is only ever opened to read its attributes.
// Everything this group deletes lies in links\ (under Wine a link's target goes in place of the
// link: still inside links\target).
#include "platform/win32.h"

#ifndef _WIN32
#include <winsim/machine.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>

#include "probe.h"

namespace {

// DELETE is for the disposition, FILE_READ_ATTRIBUTES for reading the information and
// FILE_WRITE_ATTRIBUTES for setting the basic information. It is the default access of Open, so a
// case about a missing right passes its own mask.
const DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
// FILE_SHARE_DELETE matters as soon as two handles of one file are open: a handle that holds
// DELETE access keeps out another open that does not share deletion.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The first flag opens a link instead of following it; the second is what lets CreateFileA give a
// handle to a folder. Together they serve a file, a folder and either kind of link.
const DWORD kItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// ProbeLinks sets it before any probe runs. At appends to it directly and Shown cuts its last
// character off, so both rely on the backslash.
std::string ProbeRoot;  // the probe's folder, with a final backslash

std::string At(const std::string& relative) { return ProbeRoot + "links\\" + relative; }

std::string Hex(unsigned long value)
{
    // Enough for a DWORD: "0x", eight digits and the terminator take 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// Reads the thread's last error at the moment it is called, so no other system call may come
// between the failure and this. Callers set the error to 0 beforehand, so "error=0" means a call
// that failed without giving a code.
std::string Error() { return "error=" + std::to_string(GetLastError()); }
// The call under test is written as the argument, so it has finished before Error reads the code
// it left.
std::string Result(BOOL ok) { return ok ? std::string("ok") : Error(); }

bool Same(const std::string& a, const std::string& b)
{
    // Case is ignored because a final path may spell a folder in another case than the probe was
    // given. The sizes go first because lstrcmpiA stops at a null character.
    return a.size() == b.size() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

void Write(const std::string& relative, const char* bytes)
{
    // The share mode is 0, so the handle has to be closed before the file is opened again by a
    // probe. CREATE_ALWAYS empties a file left from before.
    HANDLE file = CreateFileA(At(relative).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, NULL);
    CloseHandle(file);
}

// A final path as the probe shows it: from the probe's folder on ("<probe>\links\real.txt"), or
// the drive alone for a path elsewhere (it differs between machines).
std::string Shown(const std::string& path)
{
    const std::string dos = "\\\\?\\";
    std::string folder = ProbeRoot.substr(0, ProbeRoot.size() - 1);
    if (path.compare(0, dos.size(), dos) == 0) {
        std::string rest = path.substr(dos.size());
        // With ProbeRoot "C:\p\", folder is "C:\p", and "\\?\C:\p\links\real.txt" becomes
        // "<probe>\links\real.txt". The output then does not depend on where the probe's folder
        // lies.
        if (rest.size() > folder.size() && Same(rest.substr(0, folder.size()), folder)) return "<probe>" + rest.substr(folder.size());
        return rest.substr(0, 2) + " outside the probe's folder";
    }
    // Cutting two characters takes off the drive, so ProbeRoot has to start with a drive letter
    // and a colon: "C:\p" gives "\p".
    std::string volumeLess = folder.substr(2);  // "\users\...": VOLUME_NAME_NONE
    if (path.size() > volumeLess.size() && Same(path.substr(0, volumeLess.size()), volumeLess))
        return "<probe without its drive>" + path.substr(volumeLess.size());
    return "elsewhere";
}

std::string FinalPath(HANDLE handle, DWORD flags)
{
    char path[MAX_PATH + 8];
    // A known filling keeps old stack contents from passing for a path the call wrote.
    std::memset(path, 0xCC, sizeof path);
    SetLastError(0);
    DWORD length = GetFinalPathNameByHandleA(handle, path, MAX_PATH, flags);
    if (length == 0) return Error();
    // On success the length leaves out the terminator; for a buffer that is too small it is the
    // size needed. From MAX_PATH up there is therefore no path to show.
    if (length >= MAX_PATH) return "too long " + std::to_string(length);
    // The returned length is shown only when it disagrees with the text: 25 returned for 24
    // characters adds " (length 25)".
    return Shown(path) + (length == std::strlen(path) ? "" : " (length " + std::to_string(length) + ")");
}

// The caller closes the handle, and checks for INVALID_HANDLE_VALUE where the open may fail. The
// last error is cleared first, so Error can be asked right after a refusal.
HANDLE Open(const std::string& relative, DWORD flags, DWORD access = kDeleteAccess)
{
    SetLastError(0);
    return CreateFileA(At(relative).c_str(), access, kShareAll, NULL, OPEN_EXISTING, flags, NULL);
}

// What a handle reads: its attributes and its final path; or the failure to open.
std::string Opened(const std::string& relative, DWORD flags, DWORD access = kDeleteAccess)
{
    HANDLE handle = Open(relative, flags, access);
    if (handle == INVALID_HANDLE_VALUE) return "invalid " + Error();
    BY_HANDLE_FILE_INFORMATION information;
    // A failure here does not end the line: the final path is still asked for, so both answers of
    // the same handle are seen.
    std::string text = GetFileInformationByHandle(handle, &information)
                           ? "attributes=" + Hex(information.dwFileAttributes)
                           : "information " + Error();
    text += " final=" + FinalPath(handle, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    return text;
}

// Only marks the object, or takes the mark back when deleteIt is false; the object goes when its
// handles are closed. Callers therefore close the handle before they ask There.
BOOL Dispose(HANDLE handle, bool deleteIt)
{
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    SetLastError(0);
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

BOOL SetAttributes(HANDLE handle, DWORD attributes)
{
    FILE_BASIC_INFO basic;
    // In FILE_BASIC_INFO a zero time means "leave as it is", so only the attributes change. Zero
    // attributes mean the same, which is why read-only is cleared with FILE_ATTRIBUTE_NORMAL and
    // not with 0.
    std::memset(&basic, 0, sizeof basic);
    basic.FileAttributes = attributes;
    SetLastError(0);
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

// Asks by path. On Windows this reads a link's own attributes, so a link can be "there" whatever
// became of its target.
std::string There(const std::string& relative)
{
    return GetFileAttributesA(At(relative).c_str()) != INVALID_FILE_ATTRIBUTES ? "there" : "gone";
}

// Listed in its folder: an entry whose deletion is pending still is.
std::string Listed(const std::string& relative)
{
    WIN32_FIND_DATAA data;
    // A full name without wildcards makes this a lookup in the parent folder; the entry itself
    // need not be opened, which a pending deletion could refuse.
    HANDLE find = FindFirstFileA(At(relative).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return "not listed";
    FindClose(find);
    return "listed";
}

// name goes into the result's key, path is below links\. The "through-file" and "through-filelink"
// paths use a file as if it were a folder; "missing" and "missing-folder" set a missing last part
// against a missing folder on the way, for which Windows has different error codes.
const struct Entry {
    const char* name;
    const char* path;
} kEntries[] = {
    {"realdir", "realdir"},           {"realfile", "real.txt"},       {"dirlink", "dirlink"},
    {"filelink", "filelink"},         {"through-dirlink", "dirlink\\inside.txt"},
    {"through-filelink", "filelink\\x"}, {"through-file", "real.txt\\x"},
    {"missing", "missing.txt"}, {"missing-folder", "nodir\\x.txt"},
};

void ProbeEntries()
{
    for (const Entry& e : kEntries) {
        SetLastError(0);
        DWORD attributes = GetFileAttributesA(At(e.path).c_str());
        Line(std::string("links.attributes.") + e.name,
             std::string(e.path) + " -> " + (attributes == INVALID_FILE_ATTRIBUTES ? "invalid " + Error() : Hex(attributes)));
        WIN32_FIND_DATAA data;
        SetLastError(0);
        // The listing is a second source for the attributes: it answers from the folder's entry,
        // where the call above answers from the path.
        HANDLE find = FindFirstFileA(At(e.path).c_str(), &data);
        std::string found = find == INVALID_HANDLE_VALUE
                                ? "invalid " + Error()
                                : Hex(data.dwFileAttributes) + " size=" + std::to_string(data.nFileSizeLow);
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        Line(std::string("links.find.") + e.name, std::string(e.path) + " -> " + found);
        Line(std::string("links.open.") + e.name, std::string(e.path) + " itself -> " + Opened(e.path, kItself));
        // Without FILE_FLAG_OPEN_REPARSE_POINT the same path is followed, so for a link the
        // attributes and final path should be the target's; for a plain file or folder both lines
        // should agree.
        Line(std::string("links.follow.") + e.name,
             std::string(e.path) + " followed -> " + Opened(e.path, FILE_FLAG_BACKUP_SEMANTICS));
    }
    Line("links.open.realdir-plain", "realdir without backup semantics -> " + Opened("realdir", 0, GENERIC_READ));
    // A link to a folder counts as a folder itself, so opening the link alone does not do away
    // with the need for backup semantics.
    Line("links.open.dirlink-without-backup-semantics",
         "dirlink itself without backup semantics -> " + Opened("dirlink", FILE_FLAG_OPEN_REPARSE_POINT));
    Line("links.follow.outlink", "outlink followed -> " + Opened("outlink", 0, FILE_READ_ATTRIBUTES));
    // The path climbs out of links\, comes back as LINKS, enters REALDIR and leaves it again, so
    // it ends at links\real.txt. The final path shows whether dots and case are put right.
    Line("links.open.other-case", "LINKS\\.\\REALDIR\\..\\REAL.TXT -> " +
                                      Opened("..\\LINKS\\.\\REALDIR\\..\\REAL.TXT", kItself));
}

void ProbeFinalPathForms()
{
    HANDLE handle = Open("real.txt", kItself);
    char path[MAX_PATH + 8];
    DWORD full = GetFinalPathNameByHandleA(handle, path, MAX_PATH, 0);
    // The first call has filled the buffer with a path. It is filled anew so that 0xCC in its
    // first byte afterwards proves the short call wrote nothing.
    std::memset(path, 0xCC, sizeof path);
    SetLastError(0);
    DWORD small = GetFinalPathNameByHandleA(handle, path, 5, 0);
    // The size is given relative to the full length, so the line is the same wherever the folder
    // lies: with a full length of 40, an answer of 40 reads "length" and 41 "length+1".
    std::string count = small == full ? "length" : small == full + 1 ? "length+1" : std::to_string(small);
    Line("links.final.small-buffer", "size 5 -> " + count + " " + Error() +
                                         (static_cast<unsigned char>(path[0]) == 0xCC ? " nothing written" : " written"));
    Line("links.final.opened", "FILE_NAME_OPENED -> " + FinalPath(handle, FILE_NAME_OPENED | VOLUME_NAME_DOS));
    Line("links.final.no-volume", "VOLUME_NAME_NONE -> " + FinalPath(handle, VOLUME_NAME_NONE));
    CloseHandle(handle);
    BY_HANDLE_FILE_INFORMATION information;
    SetLastError(0);
    Line("links.invalid-handle",
         "final " + FinalPath(INVALID_HANDLE_VALUE, 0) + ", information " +
             Result(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &information)) + ", disposition " +
             Result(Dispose(INVALID_HANDLE_VALUE, true)));
    handle = Open("real.txt", kItself);
    FILE_BASIC_INFO basic;
    std::memset(&basic, 0, sizeof basic);
    SetLastError(0);
    // Eight bytes are fewer than the structure has. The fields are all zero, so nothing would
    // change even if the call took them.
    std::string shortBuffer = Result(SetFileInformationByHandle(handle, FileBasicInfo, &basic, 8));
    SetLastError(0);
    std::string noClass =
        Result(SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(99), &basic, sizeof basic));
    Line("links.information.refused", "basic information in 8 bytes -> " + shortBuffer + ", class 99 -> " + noClass);
    CloseHandle(handle);

    // Looks the two functions up by name at run time, as a program that does not import them
    // would. FreeLibrary below gives back the reference taken here.
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    std::string found;
    for (const char* name : {"GetFinalPathNameByHandleA", "SetFileInformationByHandle"})
        found += std::string(" ") + name + (GetProcAddress(kernel, name) ? " found" : " missing");
    FreeLibrary(kernel);
    Line("links.getprocaddress", "kernel32.dll:" + found);
}

// One deletion through a handle of an object made for it in links\del: what the calls answer,
// then whether the object is there once the handle is closed.
void ProbeDeletions()
{
    CreateDirectoryA(At("del").c_str(), NULL);
    auto file = [](const char* name) { Write(std::string("del\\") + name, "x"); };
    auto line = [](const char* name, const std::string& text) { Line(std::string("links.delete.") + name, text); };

    file("f.txt");
    HANDLE h = Open("del\\f.txt", kItself);
    std::string text = "dispose " + Result(Dispose(h, true));
    CloseHandle(h);
    line("file", text + ", closed: " + There("del\\f.txt"));

    file("ro.txt");
    // Set only after Write has made the file, which is opened there for writing. The first attempt
    // shows what read-only does to the disposition, the second clears it and disposes through one
    // handle.
    SetFileAttributesA(At("del\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    h = Open("del\\ro.txt", kItself);
    text = "dispose " + Result(Dispose(h, true));
    CloseHandle(h);
    line("readonly", text + ", closed: " + There("del\\ro.txt"));
    h = Open("del\\ro.txt", kItself);
    text = "clear read-only " + Result(SetAttributes(h, FILE_ATTRIBUTE_NORMAL));
    text += ", dispose " + Result(Dispose(h, true));
    CloseHandle(h);
    line("readonly-cleared", text + ", closed: " + There("del\\ro.txt"));

    CreateDirectoryA(At("del\\full").c_str(), NULL);
    file("full\\x.txt");
    h = Open("del\\full", kItself);
    text = "dispose " + Result(Dispose(h, true));
    CloseHandle(h);
    line("folder-not-empty", text + ", closed: " + There("del\\full"));
    // The file goes before its folder, since RemoveDirectoryA takes only an empty one.
    DeleteFileA(At("del\\full\\x.txt").c_str());
    RemoveDirectoryA(At("del\\full").c_str());

    CreateDirectoryA(At("del\\empty").c_str(), NULL);
    h = Open("del\\empty", kItself);
    text = "dispose " + Result(Dispose(h, true));
    CloseHandle(h);
    line("empty-folder", text + ", closed: " + There("del\\empty"));

    file("keep.txt");
    // This handle can read attributes but lacks DELETE, so the refusal is about the handle's
    // access and not about the file. The next handle has the right, sets the mark and takes it
    // back before closing.
    h = Open("del\\keep.txt", kItself, FILE_READ_ATTRIBUTES);
    text = "dispose without DELETE access " + Result(Dispose(h, true));
    CloseHandle(h);
    h = Open("del\\keep.txt", kItself);
    text += ", dispose " + Result(Dispose(h, true));
    text += ", take it back " + Result(Dispose(h, false));
    CloseHandle(h);
    line("taken-back", text + ", closed: " + There("del\\keep.txt"));
    DeleteFileA(At("del\\keep.txt").c_str());

    file("two.txt");
    HANDLE first = Open("del\\two.txt", kItself);
    // Opened before the mark is set, because a file whose deletion is pending may refuse new
    // handles. It keeps the file alive after the first handle is closed.
    HANDLE second = Open("del\\two.txt", 0, GENERIC_READ);
    text = "dispose " + Result(Dispose(first, true));
    CloseHandle(first);
    // Listed and not There: reading attributes by path can fail for a file whose deletion is
    // pending, which would read as "gone" too early.
    text += ", first closed: " + Listed("del\\two.txt");
    HANDLE third = Open("del\\two.txt", 0, GENERIC_READ);
    text += ", opened again: " + (third == INVALID_HANDLE_VALUE ? "invalid " + Error() : std::string("handle"));
    if (third != INVALID_HANDLE_VALUE) CloseHandle(third);
    CloseHandle(second);
    line("last-handle", text + ", both closed: " + There("del\\two.txt"));

    file("held.txt");
    // Shares reading only, so the DELETE access that Open asks for next conflicts with it.
    HANDLE held = CreateFileA(At("del\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE deleting = Open("del\\held.txt", kItself);
    Line("links.sharing", "DELETE access to a file held without FILE_SHARE_DELETE -> " +
                              (deleting == INVALID_HANDLE_VALUE ? "invalid " + Error() : std::string("handle")));
    if (deleting != INVALID_HANDLE_VALUE) CloseHandle(deleting);
    CloseHandle(held);
    DeleteFileA(At("del\\held.txt").c_str());

    CreateDirectoryA(At("del\\heldfolder").c_str(), NULL);
    held = CreateFileA(At("del\\heldfolder").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    SetLastError(0);
    text = Result(MoveFileA(At("del\\heldfolder").c_str(), At("del\\movedfolder").c_str()));
    CloseHandle(held);
    Line("links.move-held-folder", "move a folder held without FILE_SHARE_DELETE -> " + text);
    // Puts the folder back if the first move went through; if it did not, this fails and changes
    // nothing. Either way the second case starts from heldfolder.
    MoveFileA(At("del\\movedfolder").c_str(), At("del\\heldfolder").c_str());
    // A handle with attribute access alone takes no part in Windows' sharing checks, so this move
    // may answer otherwise than the one above.
    held = CreateFileA(At("del\\heldfolder").c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    SetLastError(0);
    text = Result(MoveFileA(At("del\\heldfolder").c_str(), At("del\\movedfolder").c_str()));
    CloseHandle(held);
    Line("links.move-folder-held-for-attributes",
         "move a folder held for its attributes alone without FILE_SHARE_DELETE -> " + text);
    // Either name may be left, depending on how the second move went, so both are tried. The last
    // call removes del only if every case has cleaned up.
    RemoveDirectoryA(At("del\\heldfolder").c_str());
    RemoveDirectoryA(At("del\\movedfolder").c_str());
    RemoveDirectoryA(At("del").c_str());
}

// Deletion of the links made for it: through a handle of the link itself, and by path.
void ProbeLinkDeletions()
{
    // The handle is checked here because the links are made outside the probe and may be missing.
    // Link and target are both reported, which tells which of the two the deletion reached.
    HANDLE h = Open("del-filelink", kItself);
    std::string text = h == INVALID_HANDLE_VALUE ? "invalid " + Error() : "dispose " + Result(Dispose(h, true));
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    Line("links.delete.filelink", "del-filelink itself: " + text + ", closed: link " + There("del-filelink") +
                                      ", target " + There("target\\del-f.txt"));
    h = Open("del-dirlink", kItself);
    text = h == INVALID_HANDLE_VALUE ? "invalid " + Error() : "dispose " + Result(Dispose(h, true));
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    Line("links.delete.dirlink", "del-dirlink itself: " + text + ", closed: link " + There("del-dirlink") +
                                     ", target " + There("target\\del-d\\x.txt"));
    SetLastError(0);
    text = Result(DeleteFileA(At("rm-filelink").c_str()));
    Line("links.deletefile.filelink",
         "DeleteFileA rm-filelink -> " + text + ", link " + There("rm-filelink") + ", target " + There("target\\rm-f.txt"));
    SetLastError(0);
    // The target holds x.txt, so asking for that file shows whether the removal stayed with the
    // link.
    text = Result(RemoveDirectoryA(At("rm-dirlink").c_str()));
    Line("links.removedirectory.dirlink", "RemoveDirectoryA rm-dirlink -> " + text + ", link " + There("rm-dirlink") +
                                              ", target " + There("target\\rm-d\\x.txt"));
}

}  // namespace

// Has to run before ProbeLinks, on a folder without these links: the symlink calls throw when the
// name already exists.
void PlantLinks(const std::string& probeFolder)
{
#ifndef _WIN32
    // The host side of what compare.sh makes in the Wine prefix (above).
    namespace fs = std::filesystem;
    fs::path links = winsim::HostPathOf(probeFolder + "links");
    fs::create_directories(links / "target" / "d");
    winsim::WriteHostFile(links / "target" / "d" / "inside.txt", "inside");
    winsim::WriteHostFile(links / "target" / "f.txt", "target");
    for (const char* kind : {"del", "rm"}) {
        std::string name = kind;
        winsim::WriteHostFile(links / "target" / (name + "-d") / "x.txt", "x");
        winsim::WriteHostFile(links / "target" / (name + "-f.txt"), "x");
        // The target is stored as relative text and resolved from the folder the link lies in:
        // links/del-dirlink with "target/del-d" leads to links/target/del-d.
        fs::create_directory_symlink("target/" + name + "-d", links / (name + "-dirlink"));
        fs::create_symlink("target/" + name + "-f.txt", links / (name + "-filelink"));
    }
    fs::create_directory_symlink("target/d", links / "dirlink");
    fs::create_symlink("target/f.txt", links / "filelink");
    fs::path outside = winsim::HostFolder("outside");
    winsim::WriteHostFile(outside / "o.txt", "o");
    fs::create_symlink(outside / "o.txt", links / "outlink");
#else
    (void)probeFolder;
#endif
}

void ProbeLinks(const std::string& probeFolder)
{
    // Comes first because every path below is built from it.
    ProbeRoot = probeFolder;
    // One target and one link stand for the whole set. When they are missing this is only
    // reported, and the probes still run and show their failures.
    DWORD target = GetFileAttributesA(At("target\\f.txt").c_str());
    DWORD link = GetFileAttributesA(At("filelink").c_str());
    Line("links.setup", std::string("the links made before the run: ") +
                            (target != INVALID_FILE_ATTRIBUTES && link != INVALID_FILE_ATTRIBUTES ? "there" : "missing"));
    CreateDirectoryA(At("realdir").c_str(), NULL);
    Write("realdir\\kept.txt", "k");
    Write("real.txt", "real");
    ProbeEntries();
    ProbeFinalPathForms();
    ProbeDeletions();
    // Uses up the del- and rm- links, so they have to be made anew before another run on the same
    // folder.
    ProbeLinkDeletions();
    DeleteFileA(At("realdir\\kept.txt").c_str());
    RemoveDirectoryA(At("realdir").c_str());
    DeleteFileA(At("real.txt").c_str());
}
