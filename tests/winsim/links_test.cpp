// Links on the simulated drives: a host symlink inside a drive's folder is a Windows link (a
// reparse point), and the calls that open, name and delete through handles answer as Windows
// does for links.
#include <cstring>
#include <functional>

#include "fixture.h"

namespace {

// What the uninstaller opens each object it deletes with.
const DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
// Sharing delete as well as read and write lets two handles on one entry coexist, even when one of
// them holds DELETE access. The test of pending deletion depends on it.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The first flag opens a link instead of its target, and the second is needed for a handle to any
// folder, a folder link included. On a plain file neither changes the result, so one pair serves
// every kind of entry.
const DWORD kItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// C:\Game is the folder the program trusts; C:\Elsewhere is what its links lead to.
//   C:\Game\real.txt, C:\Game\ro.txt (read-only), C:\Game\realdir\kept.txt, the empty C:\Game\empty
//   C:\Game\dirlink  -> C:\Elsewhere\d (holding inside.txt)
//   C:\Game\filelink -> C:\Elsewhere\f.txt
//   C:\Game\dangling -> nothing
//   C:\Game\todrive  -> D:\data.txt (another drive)
//   C:\Game\offdrive -> a host file no drive holds
class LinksTest : public WinsimTest {
protected:
    // Runs before each test and each table row, so a test may delete or change anything here
    // without affecting the next.
    void SetUp() override
    {
        // The reset has to come first: the files, drives and links below belong to the fresh
        // machine it leaves.
        WinsimTest::SetUp();
        Put("C:\\Game\\real.txt", "real");
        Put("C:\\Game\\ro.txt", "ro");
        ASSERT_TRUE(SetFileAttributesA("C:\\Game\\ro.txt", FILE_ATTRIBUTE_READONLY));
        Put("C:\\Game\\realdir\\kept.txt", "k");
        ASSERT_TRUE(CreateDirectoryA("C:\\Game\\empty", NULL));
        Put("C:\\Elsewhere\\d\\inside.txt", "inside");
        Put("C:\\Elsewhere\\f.txt", "target");
        fs::path drive = Folder("drive-d");
        WriteHostFile(drive / "data.txt", "d");
        // With this folder mounted as D:, the target of todrive has a Windows name, D:\data.txt.
        // The off-drive folder below is never mounted, so a handle to o.txt opens but asking for
        // its final path gives error 3.
        winsim::AddDrive('D', DRIVE_FIXED, drive);
        fs::path off = Folder("off-drive");
        WriteHostFile(off / "o.txt", "o");

        // Targets are written before their links, because Link looks at the target to choose the
        // kind of link. Made too early, dirlink would come out as a file link.
        Link("C:\\Game\\dirlink", winsim::HostPathOf("C:\\Elsewhere\\d"));
        Link("C:\\Game\\filelink", winsim::HostPathOf("C:\\Elsewhere\\f.txt"));
        Link("C:\\Game\\dangling", winsim::HostPathOf("C:\\Elsewhere\\none.txt"));
        Link("C:\\Game\\todrive", drive / "data.txt");
        Link("C:\\Game\\offdrive", off / "o.txt");
    }

    // A host symlink: how a link comes onto a simulated drive.
    static void Link(const std::string& windowsLink, const fs::path& target)
    {
        // is_directory is false for a target that does not exist, so dangling becomes a file link.
        // That is why the tables expect kFileLink for it.
        if (fs::is_directory(target)) fs::create_directory_symlink(target, winsim::HostPathOf(windowsLink));
        else fs::create_symlink(target, winsim::HostPathOf(windowsLink));
    }

    // Opens what exists and never creates. By default the handle is the link's own; pass flags
    // without FILE_FLAG_OPEN_REPARSE_POINT to reach the target. On failure the result is
    // INVALID_HANDLE_VALUE and the last error is left for the caller, who must also close a good
    // handle, since TearDown expects none open.
    static HANDLE Open(const char* path, DWORD flags = kItself, DWORD access = kDeleteAccess)
    {
        return CreateFileA(path, access, kShareAll, NULL, OPEN_EXISTING, flags, NULL);
    }

    // Asks about the entry itself, so a link whose target is gone still exists. That lets the
    // deletion tests check link and target separately. Any failure to read the attributes counts
    // as absent.
    static bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

    // The final path, or "error N".
    static std::string FinalPath(HANDLE handle, DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
    {
        char path[MAX_PATH];
        DWORD length = GetFinalPathNameByHandleA(handle, path, sizeof path, flags);
        if (length == 0) return "error " + std::to_string(GetLastError());
        // On success the returned length leaves out the terminator, so it has to equal strlen.
        EXPECT_EQ(length, strlen(path));
        return path;
    }

    // Only marks the entry for deletion, or takes the mark back when deleteIt is false. The entry
    // disappears when its last handle closes, so callers close before they check. The last error
    // stays readable after a failure.
    static BOOL Dispose(HANDLE handle, bool deleteIt = true)
    {
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = deleteIt ? TRUE : FALSE;
        return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    }

    static BOOL SetAttributes(HANDLE handle, DWORD attributes)
    {
        FILE_BASIC_INFO basic;
        // Zero in a time field means "leave it alone", so clearing the structure confines the
        // change to the attributes.
        memset(&basic, 0, sizeof basic);
        basic.FileAttributes = attributes;
        return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
};

// ---- attributes by path and by enumeration

struct EntryRow {
    const char* name;
    const char* path;
    // A signed type holds both outcomes: an attribute mask is positive, while a failure is stored
    // negated, such as -3 for ERROR_PATH_NOT_FOUND.
    long attributes;  // GetFileAttributesA, or minus the error
    DWORD found;      // FindFirstFileA's attributes (0: not found)
    DWORD size;       // and size (its error when it finds nothing)
    DWORD tag;        // and dwReserved0
};

// GoogleTest finds this by argument lookup, so it must stay in the row type's namespace. Without
// it a failing row would be printed as raw bytes.
void PrintTo(const EntryRow& row, std::ostream* out) { *out << row.name; }

// A link carries the directory bit or the archive bit according to what it was made for, plus the
// reparse bit. Code that tests the directory bit alone therefore takes a folder link for a real
// folder.
const DWORD kFolderLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
const DWORD kFileLink = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;

// Rows pair the two ways of asking about one entry, which may fail differently: below filelink the
// attributes call gives ERROR_PATH_NOT_FOUND but the search gives ERROR_INVALID_NAME. The FILELINK
// row also shows that case does not matter.
const EntryRow kEntries[] = {
    {"RealFolder", "C:\\Game\\realdir", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY, 0, 0},
    {"RealFile", "C:\\Game\\real.txt", FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE, 4, 0},
    {"FolderLink", "C:\\Game\\dirlink", kFolderLink, kFolderLink, 0, IO_REPARSE_TAG_SYMLINK},
    // A link has no size of its own; the target's 6 bytes are not its.
    {"FileLink", "C:\\Game\\FILELINK", kFileLink, kFileLink, 0, IO_REPARSE_TAG_SYMLINK},
    {"LinkToNothing", "C:\\Game\\dangling", kFileLink, kFileLink, 0, IO_REPARSE_TAG_SYMLINK},
    {"ThroughAFolderLink", "C:\\Game\\dirlink\\inside.txt", FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE, 6, 0},
    // A search below a file is refused as a bad name, as Wine refuses it.
    {"ThroughAFileLink", "C:\\Game\\filelink\\x", -ERROR_PATH_NOT_FOUND, 0, ERROR_INVALID_NAME, 0},
    {"Missing", "C:\\Game\\missing", -ERROR_FILE_NOT_FOUND, 0, ERROR_FILE_NOT_FOUND, 0},
};

class LinkEntries : public LinksTest, public ::testing::WithParamInterface<EntryRow> {};

TEST_P(LinkEntries, AttributesByPathAndInTheFolderListing)
{
    const EntryRow& row = GetParam();
    DWORD attributes = GetFileAttributesA(row.path);
    // The last error is read before any other call can replace it. For the missing file this
    // compares -2 with -ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(attributes == INVALID_FILE_ATTRIBUTES ? -static_cast<long>(GetLastError()) : static_cast<long>(attributes),
              row.attributes);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(row.path, &entry);
    // A real entry has at least one attribute bit here, so 0 is free to mean "not found", and size
    // then holds the search's error.
    if (row.found == 0) {
        EXPECT_EQ(find, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.size) << "the search's error";
        return;
    }
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << GetLastError();
    // The entry was filled in by the search and stays readable after the close. Closing before the
    // checks leaves no handle behind if one fails.
    FindClose(find);
    EXPECT_EQ(entry.dwFileAttributes, row.found);
    EXPECT_EQ(entry.nFileSizeLow, row.size);
    // Windows gives this field a meaning only when the reparse bit is set; the simulation is held
    // to 0 for everything that is not a link.
    EXPECT_EQ(entry.dwReserved0, row.tag);
}

INSTANTIATE_TEST_SUITE_P(Entries, LinkEntries, ::testing::ValuesIn(kEntries), RowName());

// ---- opening, the handle's attributes and its final path

struct OpenRow {
    const char* name;
    const char* path;
    DWORD flags;
    DWORD error;       // CreateFileA's failure, 0: it opens
    DWORD attributes;  // GetFileInformationByHandle's
    // When error is not 0 the test returns before reading this or attributes, so those rows leave
    // them empty.
    const char* finalPath;  // GetFinalPathNameByHandleA's, or "error N"
};

void PrintTo(const OpenRow& row, std::ostream* out) { *out << row.name; }

// The link rows come in pairs, opened as the link and followed to the target. In the row with
// other case, "." drops out, "realdir\.." cancels itself, and the result has the stored spelling
// C:\Game\real.txt. Without backup semantics a folder link is refused just like a folder, even
// when the link itself is asked for.
const OpenRow kOpens[] = {
    {"RealFile", "C:\\Game\\real.txt", kItself, 0, FILE_ATTRIBUTE_ARCHIVE, "\\\\?\\C:\\Game\\real.txt"},
    {"RealFileNamedInOtherCase", "c:\\GAME\\.\\realdir\\..\\REAL.TXT", 0, 0, FILE_ATTRIBUTE_ARCHIVE,
     "\\\\?\\C:\\Game\\real.txt"},
    {"RealFolder", "C:\\Game\\realdir", kItself, 0, FILE_ATTRIBUTE_DIRECTORY, "\\\\?\\C:\\Game\\realdir"},
    {"DriveRoot", "C:\\", FILE_FLAG_BACKUP_SEMANTICS, 0, FILE_ATTRIBUTE_DIRECTORY, "\\\\?\\C:\\"},
    {"FolderWithoutBackupSemantics", "C:\\Game\\realdir", 0, ERROR_ACCESS_DENIED, 0, ""},
    {"FolderLinkItself", "C:\\Game\\dirlink", kItself, 0, kFolderLink, "\\\\?\\C:\\Game\\dirlink"},
    {"FolderLinkItselfWithoutBackupSemantics", "C:\\Game\\dirlink", FILE_FLAG_OPEN_REPARSE_POINT,
     ERROR_ACCESS_DENIED, 0, ""},
    {"FolderLinkFollowed", "C:\\Game\\dirlink", FILE_FLAG_BACKUP_SEMANTICS, 0, FILE_ATTRIBUTE_DIRECTORY,
     "\\\\?\\C:\\Elsewhere\\d"},
    {"FileLinkItself", "C:\\Game\\filelink", kItself, 0, kFileLink, "\\\\?\\C:\\Game\\filelink"},
    {"FileLinkFollowed", "C:\\Game\\filelink", 0, 0, FILE_ATTRIBUTE_ARCHIVE, "\\\\?\\C:\\Elsewhere\\f.txt"},
    {"ThroughAFolderLink", "C:\\Game\\dirlink\\inside.txt", kItself, 0, FILE_ATTRIBUTE_ARCHIVE,
     "\\\\?\\C:\\Elsewhere\\d\\inside.txt"},
    {"LinkToNothingItself", "C:\\Game\\dangling", kItself, 0, kFileLink, "\\\\?\\C:\\Game\\dangling"},
    {"LinkToNothingFollowed", "C:\\Game\\dangling", 0, ERROR_FILE_NOT_FOUND, 0, ""},
    {"LinkToAnotherDrive", "C:\\Game\\todrive", 0, 0, FILE_ATTRIBUTE_ARCHIVE, "\\\\?\\D:\\data.txt"},
    {"LinkOutOfEveryDrive", "C:\\Game\\offdrive", 0, 0, FILE_ATTRIBUTE_ARCHIVE, "error 3"},
    {"Missing", "C:\\Game\\missing.txt", kItself, ERROR_FILE_NOT_FOUND, 0, ""},
    {"MissingFolder", "C:\\Game\\nodir\\x.txt", kItself, ERROR_PATH_NOT_FOUND, 0, ""},
};

class LinkOpens : public LinksTest, public ::testing::WithParamInterface<OpenRow> {};

// The attributes and the path both come from the handle, so they must agree on whether the link or
// its target was opened.
TEST_P(LinkOpens, TheHandleReadsWhatItReached)
{
    const OpenRow& row = GetParam();
    HANDLE handle = Open(row.path, row.flags);
    if (row.error != 0) {
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.error);
        return;
    }
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(GetFileInformationByHandle(handle, &information));
    EXPECT_EQ(information.dwFileAttributes, row.attributes);
    EXPECT_EQ(FinalPath(handle), row.finalPath);
    // The opened name is the target's too, not the link path given to CreateFileA. Here the two
    // name flags give the same text.
    EXPECT_EQ(FinalPath(handle, FILE_NAME_OPENED | VOLUME_NAME_DOS), row.finalPath);
    CloseHandle(handle);
}

INSTANTIATE_TEST_SUITE_P(Opens, LinkOpens, ::testing::ValuesIn(kOpens), RowName());

TEST_F(LinksTest, FinalPathKeepsTheProgramsNames)
{
    // Japanese names: code page 932 in the program (these literals), UTF-8 on the host.
    const char kName[] = "C:\\Game\\表紙フォルダ\\ソース.txt";
    ASSERT_TRUE(CreateDirectoryA("C:\\Game\\表紙フォルダ", NULL));
    // Created with no sharing, so this handle must be closed before Open asks for DELETE on the
    // same file.
    HANDLE made = CreateFileA(kName, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    HANDLE file = Open(kName);
    EXPECT_EQ(FinalPath(file), std::string("\\\\?\\") + kName);
    CloseHandle(file);
}

TEST_F(LinksTest, FinalPathLengthsAndFailures)
{
    HANDLE file = Open("C:\\Game\\real.txt");
    const std::string full = "\\\\?\\C:\\Game\\real.txt";
    char buffer[MAX_PATH];
    memset(buffer, 'x', sizeof buffer);
    // The full path is 20 characters. A buffer of 20 lacks room for the terminator and gets 21
    // back, while a buffer of 21 gets 20. A result larger than the buffer thus means "too small",
    // not success.
    EXPECT_EQ(GetFinalPathNameByHandleA(file, buffer, static_cast<DWORD>(full.size()), 0), full.size() + 1)
        << "too small by the terminator: the size needed, the terminator counted";
    EXPECT_EQ(buffer[0], 'x') << "nothing written";
    EXPECT_EQ(GetFinalPathNameByHandleA(file, NULL, 0, 0), full.size() + 1);
    EXPECT_EQ(GetFinalPathNameByHandleA(file, buffer, static_cast<DWORD>(full.size() + 1), 0), full.size());
    EXPECT_EQ(FinalPath(file, VOLUME_NAME_NONE), "\\Game\\real.txt");
    // FinalPath turns a failure into text: 87 is ERROR_INVALID_PARAMETER for a flag that is not
    // accepted, and 50 below is ERROR_NOT_SUPPORTED.
    EXPECT_EQ(FinalPath(file, 0x10), "error 87");
    EXPECT_EQ(FinalPath(file, VOLUME_NAME_GUID), "error 50") << "not simulated";

    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(GetFileInformationByHandle(file, &information));
    EXPECT_EQ(information.nFileSizeLow, 4u);
    EXPECT_EQ(information.nNumberOfLinks, 1u);
    EXPECT_EQ(information.dwVolumeSerialNumber, 0x1234ABCDu);
    // The checks that follow use the old value of this handle on purpose. Open nothing before they
    // are done, since a new handle could receive the same number.
    CloseHandle(file);

    // A closed handle, a search handle.
    EXPECT_EQ(FinalPath(file), "error 6");
    EXPECT_FALSE(GetFileInformationByHandle(file, &information));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("C:\\Game\\*", &entry);
    // A search handle is a live handle of another kind. The file calls must refuse it with error
    // 6, and only FindClose may end it.
    EXPECT_EQ(FinalPath(find), "error 6");
    EXPECT_FALSE(Dispose(find));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    FindClose(find);
}

// ---- deletion through the handle

struct DeletionRow {
    const char* name;
    const char* path;
    // Flags decide whether the link or its target is deleted, and access decides whether deletion
    // is allowed at all.
    DWORD flags, access;
    bool clearReadOnly;  // through the handle (FileBasicInfo) first, as the uninstaller does
    DWORD error;         // of the disposition; 0: it succeeds
    // For a link row these name both ends, so the row proves that one went and the other was
    // spared.
    std::vector<const char*> gone, kept;  // once the handle is closed
};

void PrintTo(const DeletionRow& row, std::ostream* out) { *out << row.name; }

// The two ro.txt rows differ only in clearing the attribute first, which turns ERROR_ACCESS_DENIED
// into success. A folder link is deleted although its target holds a file, while realdir is
// refused for its content.
const DeletionRow kDeletions[] = {
    {"File", "C:\\Game\\real.txt", kItself, kDeleteAccess, false, 0, {"C:\\Game\\real.txt"}, {}},
    {"ReadOnlyFile", "C:\\Game\\ro.txt", kItself, kDeleteAccess, false, ERROR_ACCESS_DENIED, {}, {"C:\\Game\\ro.txt"}},
    {"ReadOnlyClearedFirst", "C:\\Game\\ro.txt", kItself, kDeleteAccess, true, 0, {"C:\\Game\\ro.txt"}, {}},
    {"EmptyFolder", "C:\\Game\\empty", kItself, kDeleteAccess, true, 0, {"C:\\Game\\empty"}, {}},
    {"FolderNotEmpty", "C:\\Game\\realdir", kItself, kDeleteAccess, true, ERROR_DIR_NOT_EMPTY, {},
     {"C:\\Game\\realdir\\kept.txt"}},
    {"FolderLinkItself", "C:\\Game\\dirlink", kItself, kDeleteAccess, true, 0, {"C:\\Game\\dirlink"},
     {"C:\\Elsewhere\\d\\inside.txt"}},
    {"FileLinkItself", "C:\\Game\\filelink", kItself, kDeleteAccess, true, 0, {"C:\\Game\\filelink"},
     {"C:\\Elsewhere\\f.txt"}},
    // Without FILE_FLAG_OPEN_REPARSE_POINT the handle is the target's: that is what goes.
    {"FileLinkFollowed", "C:\\Game\\filelink", 0, kDeleteAccess, true, 0, {"C:\\Elsewhere\\f.txt"},
     {"C:\\Game\\filelink"}},
    {"WithoutDeleteAccess", "C:\\Game\\real.txt", kItself, FILE_READ_ATTRIBUTES, false, ERROR_ACCESS_DENIED, {},
     {"C:\\Game\\real.txt"}},
    {"DriveRoot", "C:\\", kItself, kDeleteAccess, false, ERROR_ACCESS_DENIED, {}, {"C:\\Game"}},
    {"CdRomFile", "Q:\\SETUP.INI", kItself, kDeleteAccess, false, ERROR_WRITE_PROTECT, {}, {"Q:\\SETUP.INI"}},
};

class LinkDeletions : public LinksTest, public ::testing::WithParamInterface<DeletionRow> {};

TEST_P(LinkDeletions, DispositionThenClose)
{
    // Every row gets the disc, though only CdRomFile uses it. It has to be mounted before the
    // row's path is opened.
    fs::path disc = Folder("disc");
    WriteHostFile(disc / "SETUP.INI", "[SETUP]");
    winsim::AddDrive('Q', DRIVE_CDROM, disc);
    const DeletionRow& row = GetParam();
    HANDLE handle = Open(row.path, row.flags, row.access);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    if (row.clearReadOnly) {
        // This needs FILE_WRITE_ATTRIBUTES on the handle, so a row that clears must ask for it in
        // access. On a folder it leaves the directory bit in place.
        ASSERT_TRUE(SetAttributes(handle, FILE_ATTRIBUTE_NORMAL)) << GetLastError();
    }
    // Clears what earlier calls left, so the error checked below can only come from the
    // disposition.
    SetLastError(0);
    EXPECT_EQ(Dispose(handle) != FALSE, row.error == 0);
    if (row.error != 0) {
        EXPECT_EQ(GetLastError(), row.error);
    }
    // Must come before the existence checks: a marked entry is still there while its handle is
    // open.
    CloseHandle(handle);
    for (const char* path : row.gone) EXPECT_FALSE(Exists(path)) << path << " should be gone";
    for (const char* path : row.kept) EXPECT_TRUE(Exists(path)) << path << " should stay";
}

INSTANTIATE_TEST_SUITE_P(Deletions, LinkDeletions, ::testing::ValuesIn(kDeletions), RowName());

TEST_F(LinksTest, DeletionWaitsForTheLastHandleAndCanBeTakenBack)
{
    ULARGE_INTEGER before, after;
    // Taken before anything is deleted. The later difference must be exactly the 4 bytes of
    // "real"; as the subtraction is unsigned, a loss of space would show as a huge number.
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &before, NULL, NULL));
    HANDLE first = Open("C:\\Game\\real.txt");
    // Asks for no DELETE access but shares it, which it must because the first handle already
    // holds DELETE.
    HANDLE second = Open("C:\\Game\\real.txt", 0, GENERIC_READ);
    ASSERT_TRUE(Dispose(first));
    CloseHandle(first);
    EXPECT_TRUE(Exists("C:\\Game\\real.txt")) << "the other handle still holds it";
    // The refused open returns no handle, so there is nothing to close here.
    EXPECT_EQ(Open("C:\\Game\\real.txt"), INVALID_HANDLE_VALUE) << "no new handle while its deletion is pending";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(second);
    EXPECT_FALSE(Exists("C:\\Game\\real.txt"));
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &after, NULL, NULL));
    EXPECT_EQ(after.QuadPart - before.QuadPart, 4u) << "its bytes are free again";

    HANDLE kept = Open("C:\\Game\\empty");
    ASSERT_TRUE(Dispose(kept));
    // Taking the mark back works only while the handle is open; the close would otherwise remove
    // the folder.
    ASSERT_TRUE(Dispose(kept, false));
    CloseHandle(kept);
    EXPECT_TRUE(Exists("C:\\Game\\empty"));
}

TEST_F(LinksTest, AHandleWithoutDeleteSharingHoldsItsEntry)
{
    // Leaving out FILE_SHARE_DELETE is the point: both Open, with its DELETE access, and a rename
    // need it, so both fail with ERROR_SHARING_VIOLATION until this handle closes.
    HANDLE held = CreateFileA("C:\\Game\\realdir", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(winsim::OpenHandles(), 1) << "a folder's handle counts like any other";
    EXPECT_EQ(Open("C:\\Game\\realdir"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA("C:\\Game\\realdir", "C:\\Game\\moved"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);

    // A handle for the attributes alone takes no part in sharing.
    held = CreateFileA("C:\\Game\\realdir", FILE_READ_ATTRIBUTES, 0, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle shares nothing, yet the move succeeds, because a handle that asked for attributes
    // alone is not weighed against others.
    EXPECT_TRUE(MoveFileA("C:\\Game\\realdir", "C:\\Game\\moved"));
    CloseHandle(held);
}

TEST_F(LinksTest, BasicInformationThroughTheHandle)
{
    // Read-only set and cleared on a file, and on a link itself (the target keeps its own).
    HANDLE file = Open("C:\\Game\\real.txt");
    // The new set replaces the old one: real.txt had the archive bit and afterwards has exactly
    // read-only and hidden.
    ASSERT_TRUE(SetAttributes(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA("C:\\Game\\real.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetAttributes(file, 0)) << "0 leaves them as they are";
    EXPECT_EQ(GetFileAttributesA("C:\\Game\\real.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    FILE_BASIC_INFO basic;
    memset(&basic, 0, sizeof basic);
    // The 64-bit time is read back in two halves, 0x01C08D9B high and 0x6C3E6E73 low.
    // FileAttributes stays 0 here, which leaves the read-only and hidden bits alone.
    basic.LastWriteTime.QuadPart = 0x01C08D9B6C3E6E73ll;
    ASSERT_TRUE(SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic));
    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(GetFileInformationByHandle(file, &information));
    EXPECT_EQ(information.ftLastWriteTime.dwHighDateTime, 0x01C08D9Bu);
    EXPECT_EQ(information.ftLastWriteTime.dwLowDateTime, 0x6C3E6E73u);
    // A size of 8 is smaller than the structure, so the call must be refused before it uses any
    // field.
    EXPECT_FALSE(SetFileInformationByHandle(file, FileBasicInfo, &basic, 8));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetFileInformationByHandle(file, FileRenameInfo, &basic, sizeof basic)) << "not simulated";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(file);

    // Opened with the default flags, so the change lands on the link and not on f.txt.
    HANDLE link = Open("C:\\Game\\filelink");
    ASSERT_TRUE(SetAttributes(link, FILE_ATTRIBUTE_READONLY));
    CloseHandle(link);
    // Archive was replaced, but the reparse bit stays: it says what the entry is and cannot be
    // cleared as an attribute.
    EXPECT_EQ(GetFileAttributesA("C:\\Game\\filelink"),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(GetFileAttributesA("C:\\Elsewhere\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // The link's own read-only bit blocks this, although the target is writable.
    EXPECT_FALSE(DeleteFileA("C:\\Game\\filelink"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // The file is still read-only, but that does not prevent this open or cause the refusal below;
    // the rights asked for at opening do.
    HANDLE reading = Open("C:\\Game\\real.txt", 0, FILE_READ_ATTRIBUTES);
    EXPECT_FALSE(SetAttributes(reading, FILE_ATTRIBUTE_NORMAL)) << "no FILE_WRITE_ATTRIBUTES";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reading);
}

// ---- the calls by path on links

struct PathCallRow {
    const char* name;
    // Stored as a function because the table is built before any test runs, while the call needs
    // the machine that SetUp prepares.
    std::function<BOOL()> call;
    DWORD error;  // 0: it succeeds
    std::vector<const char*> gone, kept;
};

void PrintTo(const PathCallRow& row, std::ostream* out) { *out << row.name; }

// Deletes a path with everything below it, without dialogs. Returns 0 on success; a failure is
// reported in the result, not through GetLastError.
int ShellDelete(const char* path)
{
    // pFrom is a list that ends with an empty name, so it needs two NULs: one is appended here and
    // c_str() supplies the other. The string must live until the operation returns.
    std::string list = std::string(path) + '\0';
    SHFILEOPSTRUCTA operation;
    memset(&operation, 0, sizeof operation);
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    return SHFileOperationA(&operation);
}

// The kind of link decides which call removes it: DeleteFileA for a file link, RemoveDirectoryA
// for a folder link, with an error for the wrong pairing. The shell row checks that deleting a
// tree removes the links in it without descending into their targets; that tree also holds the
// read-only ro.txt.
const PathCallRow kPathCalls[] = {
    {"DeleteFileOnAFileLink", [] { return DeleteFileA("C:\\Game\\filelink"); }, 0, {"C:\\Game\\filelink"},
     {"C:\\Elsewhere\\f.txt"}},
    {"DeleteFileOnAFolderLink", [] { return DeleteFileA("C:\\Game\\dirlink"); }, ERROR_ACCESS_DENIED, {},
     {"C:\\Game\\dirlink", "C:\\Elsewhere\\d\\inside.txt"}},
    {"RemoveDirectoryOnAFolderLink", [] { return RemoveDirectoryA("C:\\Game\\dirlink"); }, 0, {"C:\\Game\\dirlink"},
     {"C:\\Elsewhere\\d\\inside.txt"}},
    {"RemoveDirectoryOnAFileLink", [] { return RemoveDirectoryA("C:\\Game\\filelink"); }, ERROR_DIRECTORY, {},
     {"C:\\Game\\filelink", "C:\\Elsewhere\\f.txt"}},
    {"DeleteFileThroughAFolderLink", [] { return DeleteFileA("C:\\Game\\dirlink\\inside.txt"); }, 0,
     {"C:\\Elsewhere\\d\\inside.txt"}, {"C:\\Game\\dirlink"}},
    {"ShellDeleteOfTheFolderHoldingLinks", [] { return ShellDelete("C:\\Game") == 0 ? TRUE : FALSE; }, 0,
     {"C:\\Game"}, {"C:\\Elsewhere\\d\\inside.txt", "C:\\Elsewhere\\f.txt"}},
};

class LinkPathCalls : public LinksTest, public ::testing::WithParamInterface<PathCallRow> {};

TEST_P(LinkPathCalls, RemoveTheLinkItself)
{
    const PathCallRow& row = GetParam();
    // As above, the error is cleared so that a stale one cannot satisfy a row that expects
    // failure.
    SetLastError(0);
    EXPECT_EQ(row.call() != FALSE, row.error == 0);
    if (row.error != 0) {
        EXPECT_EQ(GetLastError(), row.error);
    }
    for (const char* path : row.gone) EXPECT_FALSE(Exists(path)) << path << " should be gone";
    for (const char* path : row.kept) EXPECT_TRUE(Exists(path)) << path << " should stay";
}

INSTANTIATE_TEST_SUITE_P(Calls, LinkPathCalls, ::testing::ValuesIn(kPathCalls), RowName());

// ---- the Vista calls looked up at run time, and their faults

using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
using SetInformationCall = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// Calls both functions through looked-up pointers, then removes their names. The pointer types
// must match the real signatures and the WINAPI convention, as the casts hide any mismatch from
// the compiler.
TEST_F(LinksTest, TheVistaCallsAreFoundByNameUnlessTakenAway)
{
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    auto finalPath = reinterpret_cast<FinalPathCall>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetFinalPathNameByHandleA")));
    auto setInformation =
        reinterpret_cast<SetInformationCall>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetFileInformationByHandle")));
    ASSERT_NE(finalPath, nullptr);
    ASSERT_NE(setInformation, nullptr);
    HANDLE file = Open("C:\\Game\\real.txt");
    char path[MAX_PATH];
    // 20 is the length of \\?\C:\Game\real.txt without its terminator.
    EXPECT_EQ(finalPath(file, path, sizeof path, 0), 20u);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    EXPECT_TRUE(setInformation(file, FileDispositionInfo, &disposition, sizeof disposition));
    CloseHandle(file);
    EXPECT_FALSE(Exists("C:\\Game\\real.txt"));

    // An older Windows: kernel32.dll without them.
    winsim::RemoveExports("kernel32.dll", {"GetFinalPathNameByHandleA", "SetFileInformationByHandle"});
    // The module handle from before the removal is reused, so the change must show on an already
    // loaded library.
    EXPECT_EQ(GetProcAddress(kernel, "GetFinalPathNameByHandleA"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(kernel, "SetFileInformationByHandle"), nullptr);
    EXPECT_NE(GetProcAddress(kernel, "GetDiskFreeSpaceExA"), nullptr) << "the others stay";
    FreeLibrary(kernel);
}

struct CallFaultRow {
    const char* name;
    const char* call;
    // Must make the call named above exactly once per use, because the fault is counted in calls.
    std::function<bool(HANDLE)> succeeds;
};

void PrintTo(const CallFaultRow& row, std::ostream* out) { *out << row.name; }

const CallFaultRow kFaults[] = {
    {"FinalPath", "GetFinalPathNameByHandleA",
     [](HANDLE h) {
         char path[MAX_PATH];
         return GetFinalPathNameByHandleA(h, path, sizeof path, 0) != 0;
     }},
    {"Information", "GetFileInformationByHandle",
     [](HANDLE h) {
         BY_HANDLE_FILE_INFORMATION information;
         return GetFileInformationByHandle(h, &information) != FALSE;
     }},
    {"Disposition", "SetFileInformationByHandle",
     [](HANDLE h) {
         // FALSE keeps the file: the row succeeds twice, and TRUE would leave it marked for
         // deletion.
         FILE_DISPOSITION_INFO disposition = {FALSE};
         return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
     }},
};

class LinkFaults : public LinksTest, public ::testing::WithParamInterface<CallFaultRow> {};

// Traced: the first call succeeds, the second fails with ERROR_GEN_FAILURE, and the third succeeds
// on the same handle, so a fault neither repeats nor damages the handle.
TEST_P(LinkFaults, TheSecondCallFailsOnce)
{
    const CallFaultRow& row = GetParam();
    HANDLE file = Open("C:\\Game\\real.txt");
    winsim::FailCall(row.call, 2, ERROR_GEN_FAILURE);
    EXPECT_TRUE(row.succeeds(file));
    // Cleared so that the error read next must have been set by the failing call.
    SetLastError(0);
    EXPECT_FALSE(row.succeeds(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_TRUE(row.succeeds(file));
    CloseHandle(file);
}

INSTANTIATE_TEST_SUITE_P(Calls, LinkFaults, ::testing::ValuesIn(kFaults), RowName());

}  // namespace
