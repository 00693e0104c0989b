// Files, folders, drives and enumeration on the simulated machine.
#include <cstring>
#include <fstream>

#include "fixture.h"

namespace {

// Adds nothing to WinsimTest. It gives these tests a suite name of their own and CreateFileTest a
// plain fixture to combine with a parameter.
class FilesTest : public WinsimTest {};

// Attributes of a path, or the error as a negative number, to compare both in one table.
long AttributesOrError(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    // Attribute values are small positive bit sets, so a negated error can't be mistaken for one:
    // a missing file (error 2) gives -2, a folder gives 16. GetLastError is read straight after
    // the failed call, before another call can replace it.
    return attributes == INVALID_FILE_ATTRIBUTES ? -static_cast<long>(GetLastError()) : static_cast<long>(attributes);
}

TEST_F(FilesTest, PathsResolveCaseInsensitivelyWithEitherSeparator)
{
    Put("C:\\Games\\Hoshi\\DATA.BIN", "1234");
    Put("C:\\Games\\ｈｏｓｈｉ.txt", "");
    winsim::AddDrive('Q', DRIVE_CDROM, fs::path());  // no disc
    // Set in a different case from the folder above. The relative rows of the table,
    // "Hoshi\data.bin" and "C:Hoshi\data.bin", resolve only because of this call.
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\GAMES"));

    struct Case {
        const char* path;
        long expected;
    };
    // The errors tell where the lookup stopped: a missing last name is FILE_NOT_FOUND, while a
    // missing folder before it is PATH_NOT_FOUND. Dots are resolved as text: in
    // "C:\Games\.\x\..\Hoshi\\DATA.BIN" the "." goes, "x\.." cancels out although there is no
    // folder x, and the doubled separator counts as one.
    const Case cases[] = {
        {"C:\\Games\\Hoshi\\DATA.BIN", FILE_ATTRIBUTE_ARCHIVE},
        {"c:\\games\\HOSHI\\data.bin", FILE_ATTRIBUTE_ARCHIVE},
        {"C:/Games/Hoshi/data.bin", FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\Games\\.\\x\\..\\Hoshi\\\\DATA.BIN", FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\Games\\Hoshi\\DATA.BIN.", FILE_ATTRIBUTE_ARCHIVE},  // trailing dots are dropped
        {"Hoshi\\data.bin", FILE_ATTRIBUTE_ARCHIVE},              // relative to the current folder
        {"C:Hoshi\\data.bin", FILE_ATTRIBUTE_ARCHIVE},            // same, on the current drive
        {"\\Games\\Hoshi", FILE_ATTRIBUTE_DIRECTORY},             // from the current drive's root
        {"..\\..\\..", FILE_ATTRIBUTE_DIRECTORY},                 // never above the root
        {"C:\\", FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\Games\\Hoshi\\nothing", -ERROR_FILE_NOT_FOUND},
        {"C:\\Games\\Missing\\DATA.BIN", -ERROR_PATH_NOT_FOUND},
        {"C:\\Games\\Hoshi\\DATA.BIN\\x", -ERROR_PATH_NOT_FOUND},  // a file is no folder
        {"C:\\Games\\Hoshi\\DATA.BIN\\", -ERROR_PATH_NOT_FOUND},
        {"C:\\Games\\Hoshi\\", FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\Games\\ＨＯＳＨＩ.TXT", FILE_ATTRIBUTE_ARCHIVE},  // full-width letters have cases too
        {"Z:\\x", -ERROR_PATH_NOT_FOUND},
        {"Q:\\SETUP.INI", -ERROR_NOT_READY},
        {"C:\\a|b", -ERROR_INVALID_NAME},
        {"C:\\a*", -ERROR_INVALID_NAME},
        {"", -ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(AttributesOrError(c.path), c.expected) << c.path;

    // 3 + 260 = 263 characters, over the limit of MAX_PATH (260) even before the terminator. The
    // length error has to win over the plain "not found" that a shorter unknown name would give.
    std::string tooLong = "C:\\" + std::string(MAX_PATH, 'a');
    EXPECT_EQ(AttributesOrError(tooLong.c_str()), -ERROR_FILENAME_EXCED_RANGE);
}

// "表" is 0x95 0x5C and "ソ" 0x83 0x5C in Shift-JIS: their trail bytes are backslashes that must
// not split a name, and the names reach the host as the same bytes.
// A name is code page 932 in the program and UTF-8 on the host, as Wine keeps it, so that a
// folder laid out on Linux (or a disc image made from one) reads as it does under Wine.
TEST_F(FilesTest, ShiftJisNamesStayWholeAndReachTheHostInUtf8)
{
    Put("C:\\表\\ソフト.TXT", "x");
    // The u8 literals name the same file in the host's encoding, so this looks past the simulated
    // calls and checks the conversion itself. Drive C is the folder "C" under the host root.
    EXPECT_TRUE(fs::exists(winsim::HostRoot() / "C" / u8"表" / u8"ソフト.TXT"));
    EXPECT_EQ(AttributesOrError("C:\\表\\ソフト.txt"), FILE_ATTRIBUTE_ARCHIVE);

    // The whole name ends in the byte 0x5C. A parser that goes byte by byte would take it for a
    // trailing separator and cut the character in half.
    ASSERT_TRUE(CreateDirectoryA("C:\\表\\ソ", NULL)) << LastErrorText();
    EXPECT_TRUE(fs::is_directory(winsim::HostRoot() / "C" / u8"表" / u8"ソ"));

    WIN32_FIND_DATAA entry;
    // The search converts in both directions: the folder and pattern go to the host's encoding,
    // and the name found comes back in code page 932 for the comparison below.
    HANDLE find = FindFirstFileA("C:\\表\\ソフト.*", &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(entry.cFileName, "ソフト.TXT");
    FindClose(find);
}

// A host name that is no UTF-8 (Shift-JIS bytes), or that holds a character code page 932
// lacks, reaches the program with '?' in its place: no file of the program's is named so.
TEST_F(FilesTest, HostNamesWithoutACodePageFormReadWithQuestionMarks)
{
    // The files are made directly on the host, because a program that passes code page 932 names
    // could not create these two.
    fs::create_directories(winsim::HostRoot() / "C" / "D");
    std::ofstream(winsim::HostRoot() / "C" / "D" / "\x95\x5C.DAT") << "s";   // 表 in Shift-JIS bytes
    std::ofstream(winsim::HostRoot() / "C" / "D" / u8"\u2603.DAT") << "u";  // a snowman
    // The program's name has the very bytes of the first host file, but it is converted to UTF-8
    // before the lookup. A match here would mean that raw bytes were compared.
    EXPECT_EQ(AttributesOrError("C:\\D\\表.DAT"), -ERROR_FILE_NOT_FOUND);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("C:\\D\\*", &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do names.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    // The snowman is one character and gives one mark; the two stray bytes 0x95 0x5C give two. The
    // order is that of the converted names, '.' before '?': by host bytes, 0x95 would come before
    // the snowman's 0xE2.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "?.DAT", "??.DAT"}));
}

// One CreateFileA call and its expected result. The error is compared on success too, since some
// dispositions report through it whether the file was there before.
struct DispositionRow {
    const char* name;
    const char* path;
    DWORD access, disposition;
    DWORD error;  // after the call: 0, ERROR_ALREADY_EXISTS on success, or the failure
    bool opens;
    const char* contentAfter;  // of C:\old.txt ("old" before)
};

// GoogleTest finds this overload through the namespace of the row's type, so it must stay beside
// the struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const DispositionRow& row, std::ostream* out) { *out << row.name; }

// Existing files are reported in two ways: OPEN_ALWAYS and CREATE_ALWAYS succeed with
// ERROR_ALREADY_EXISTS, while CREATE_NEW fails with ERROR_FILE_EXISTS. Rows that name another path
// still expect "old", which shows that the call left C:\old.txt alone.
const DispositionRow kDispositions[] = {
    {"OpenExisting", "C:\\old.txt", GENERIC_READ, OPEN_EXISTING, NO_ERROR, true, "old"},
    {"OpenMissing", "C:\\new.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, false, "old"},
    {"CreateInAMissingFolder", "C:\\nodir\\new.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND, false, "old"},
    {"CreateNewOverAFile", "C:\\old.txt", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS, false, "old"},
    {"OpenAlwaysAnExistingFile", "C:\\old.txt", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ALREADY_EXISTS, true, "old"},
    {"CreateAlwaysEmptiesAnExistingFile", "C:\\old.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, true, ""},
    {"OpenAlwaysMakesANewFile", "C:\\made.txt", GENERIC_WRITE, OPEN_ALWAYS, NO_ERROR, true, "old"},
    {"ReadOnlyFileForReading", "C:\\locked.txt", GENERIC_READ, OPEN_EXISTING, NO_ERROR, true, "old"},
    {"ReadOnlyFileForWriting", "C:\\locked.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED, false, "old"},
    {"ReadOnlyFileReplaced", "C:\\locked.txt", GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED, false, "old"},
    {"AFolder", "C:\\WINDOWS", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED, false, "old"},
    {"CdRomFileForReading", "Q:\\SETUP.INI", GENERIC_READ, OPEN_EXISTING, NO_ERROR, true, "old"},
    {"CdRomFileForWriting", "Q:\\SETUP.INI", GENERIC_WRITE, OPEN_EXISTING, ERROR_WRITE_PROTECT, false, "old"},
    {"NewFileOnACdRom", "Q:\\NEW.TXT", GENERIC_WRITE, CREATE_NEW, ERROR_WRITE_PROTECT, false, "old"},
};

// FilesTest carries no parameter, so the parameter interface is mixed in beside it, and GetParam()
// then yields one row for each run.
class CreateFileTest : public FilesTest, public ::testing::WithParamInterface<DispositionRow> {};

TEST_P(CreateFileTest, DispositionsAndRefusals)
{
    Put("C:\\old.txt", "old");
    Put("C:\\locked.txt", "ro");
    // Set after Put has written the content, since the attribute makes later opening for writing
    // fail.
    ASSERT_TRUE(SetFileAttributesA("C:\\locked.txt", FILE_ATTRIBUTE_READONLY));
    fs::path disc = Folder("disc");
    WriteHostFile(disc / "SETUP.INI", "[SETUP]");
    winsim::AddDrive('Q', DRIVE_CDROM, disc);

    const DispositionRow& c = GetParam();
    // A value that no row expects. Rows with NO_ERROR therefore pass only if a successful
    // CreateFileA resets the last error itself, and the others only if it sets one.
    SetLastError(12345);
    HANDLE file = CreateFileA(c.path, c.access, FILE_SHARE_READ, NULL, c.disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    // Checked before CloseHandle, which could change the last error.
    EXPECT_EQ(GetLastError(), c.error);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Read from the host once the handle is closed. Nothing is written through the handle, so the
    // "" expected for CREATE_ALWAYS shows that opening alone empties the file.
    EXPECT_EQ(ReadHostFile(winsim::HostPathOf("C:\\old.txt")), c.contentAfter);
}

INSTANTIATE_TEST_SUITE_P(Calls, CreateFileTest, ::testing::ValuesIn(kDispositions), RowName());

TEST_F(FilesTest, ReadWriteSeekAndSize)
{
    HANDLE file = CreateFileA("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, NULL));
    EXPECT_EQ(done, 10u);
    // The file is 10 bytes long, and 4 back from its end is position 6, the new position that the
    // call returns.
    EXPECT_EQ(SetFilePointer(file, -4, NULL, FILE_END), 6u);
    char buffer[8] = {};
    // Asks for 8 bytes where 4 are left. A short read is a success, and only the count tells how
    // much of the buffer is valid, hence the string built from buffer and done.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, NULL));
    EXPECT_EQ(std::string(buffer, done), "6789");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, NULL));  // at the end: success, nothing
    EXPECT_EQ(done, 0u);
    // A target before the start of the file is refused. The return value 0xFFFFFFFF can also be
    // the low half of a valid position, so callers need the error code to be certain.
    EXPECT_EQ(SetFilePointer(file, -1, NULL, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

    // Starts as something other than 0, so that the check below proves the call wrote the high
    // half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);
    // The failed seek left ERROR_NEGATIVE_SEEK behind, so this holds only if GetFileSize clears
    // the last error when it succeeds.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 10);
    ASSERT_TRUE(CloseHandle(file));

    // The handle value is stale after the first close. Both a second close and a read through it
    // must fail instead of reaching some other object.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(file, buffer, 1, &done, NULL));

    HANDLE reader = CreateFileA("C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    // The access asked for at opening belongs to the handle: the file itself is writable, but this
    // handle was opened with GENERIC_READ alone.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
}

TEST_F(FilesTest, SharingModesAreEnforced)
{
    Put("C:\\shared.txt", "abc");
    HANDLE first = CreateFileA("C:\\shared.txt", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The other spelling matters: sharing has to be tracked for the file and not for the text of
    // the path. This open passes because each side reads and lets the other read.
    HANDLE reader = CreateFileA("C:\\SHARED.TXT", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // Refused because the first handle shares reading but not writing. The new handle's own share
    // mode would allow the first one.
    EXPECT_EQ(CreateFileA("C:\\shared.txt", GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Deleting needs FILE_SHARE_DELETE from every open handle, which the first one did not grant.
    EXPECT_FALSE(DeleteFileA("C:\\shared.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(first);
    // Succeeds only when no handle is left on the file, so it also shows that the refused open
    // above did not leave one behind.
    EXPECT_TRUE(DeleteFileA("C:\\shared.txt"));
}

TEST_F(FilesTest, WritesTakeFreeSpaceAndFailWhenItRunsOut)
{
    // 100 bytes free of 1000 in total, small enough for one write to cross the limit.
    winsim::SetFreeSpace('C', 100, 1000);
    HANDLE file = CreateFileA("C:\\big.bin", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    std::string bytes(101, 'b');
    // Not 0, so that the failed write has to reset the count itself.
    DWORD done = 1;
    // One byte more than is free. The write is all or nothing: no 100-byte part is stored, which
    // is why the next write of exactly 100 still fits.
    EXPECT_FALSE(WriteFile(file, bytes.data(), 101, &done, NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(WriteFile(file, bytes.data(), 100, &done, NULL));
    CloseHandle(file);

    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, &total, &free));
    EXPECT_EQ(available.QuadPart, 0u);
    EXPECT_EQ(total.QuadPart, 1000u);
    // The copy needs another 100 bytes and none are free, so copying counts against the same space
    // as WriteFile.
    EXPECT_FALSE(CopyFileA("C:\\big.bin", "C:\\copy.bin", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // Deleting gives the 100 bytes back, as the next query shows.
    EXPECT_TRUE(DeleteFileA("C:\\big.bin"));
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\WINDOWS", &available, NULL, NULL));
    EXPECT_EQ(available.QuadPart, 100u);
    // Any folder of the drive, in both forms; missing or file paths fail as Wine fails them.
    DWORD sectors, sectorBytes, freeClusters, totalClusters;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\WINDOWS\\", &sectors, &sectorBytes, &freeClusters, &totalClusters));
    Put("C:\\file.txt", "f");
    const struct {
        const char* path;
        DWORD error;
    } failures[] = {{"C:\\nothing\\", ERROR_FILE_NOT_FOUND}, {"C:\\nothing\\deeper\\", ERROR_PATH_NOT_FOUND},
                    {"C:\\file.txt", ERROR_DIRECTORY}};
    for (const auto& f : failures) {
        // Cleared before each of the two calls, so that the second can't pass on the error the
        // first one left.
        SetLastError(0);
        EXPECT_FALSE(GetDiskFreeSpaceExA(f.path, &available, NULL, NULL)) << f.path;
        EXPECT_EQ(GetLastError(), f.error) << f.path;
        SetLastError(0);
        EXPECT_FALSE(GetDiskFreeSpaceA(f.path, &sectors, &sectorBytes, &freeClusters, &totalClusters)) << f.path;
        EXPECT_EQ(GetLastError(), f.error) << f.path;
    }
}

TEST_F(FilesTest, FindEnumeratesMatchingEntriesInNameOrder)
{
    // The mixed case makes the order visible: ignoring case gives A.TXT, b.txt, c.dat, Sub,
    // whereas plain byte order would put "Sub" before "b.txt".
    Put("C:\\Dir\\b.txt", "bb");
    Put("C:\\Dir\\A.TXT", "a");
    Put("C:\\Dir\\c.dat", "ccc");
    Put("C:\\Dir\\Sub\\inner.txt", "");
    Put("C:\\top.txt", "");

    struct Case {
        const char* pattern;
        std::vector<std::string> names;  // empty: the search fails with error
        DWORD error;
    };
    const Case cases[] = {
        {"C:\\Dir\\*", {".", "..", "A.TXT", "b.txt", "c.dat", "Sub"}, 0},
        {"C:\\Dir\\*.*", {".", "..", "A.TXT", "b.txt", "c.dat", "Sub"}, 0},
        {"C:\\dir\\*.TXT", {"A.TXT", "b.txt"}, 0},
        {"C:\\Dir\\?.dat", {"c.dat"}, 0},
        {"C:\\Dir\\??.dat", {}, ERROR_FILE_NOT_FOUND},
        {"C:\\Dir\\sub", {"Sub"}, 0},
        {"C:\\*", {"Dir", "top.txt", "WINDOWS"}, 0},  // no "." or ".." in a root
        {"C:\\Dir\\x*", {}, ERROR_FILE_NOT_FOUND},
        {"C:\\Nothing\\*", {}, ERROR_PATH_NOT_FOUND},
        {"C:\\Dir\\", {}, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAA entry;
        std::vector<std::string> names;
        HANDLE find = FindFirstFileA(c.pattern, &entry);
        // A failed search leaves names empty, so the comparison after the branches catches both a
        // search that should have failed and one that should have found something.
        if (find == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), c.error) << c.pattern;
        } else {
            do names.push_back(entry.cFileName);
            while (FindNextFileA(find, &entry));
            // FindNextFileA returns FALSE for a real failure as well; this error is what marks a
            // normal end of the list.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES)) << c.pattern;
            EXPECT_TRUE(FindClose(find));
        }
        EXPECT_EQ(names, c.names) << c.pattern;
    }

    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("C:\\Dir\\c.dat", &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(entry.nFileSizeLow, 3u);
    EXPECT_EQ(entry.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // The high half counts steps of about seven minutes from 1601, so any present-day time makes
    // it nonzero; 0 would mean the field was not filled in.
    EXPECT_NE(entry.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(find);
    find = FindFirstFileA("C:\\Dir\\S*", &entry);
    EXPECT_EQ(entry.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(find);
}

TEST_F(FilesTest, AttributesCopyMoveAndDelete)
{
    fs::path disc = Folder("disc");
    WriteHostFile(disc / "GAME" / "HOSHI.EXE", "exe");
    winsim::AddDrive('Q', DRIVE_CDROM, disc);
    // Files on a disc are read-only, and so are their copies.
    EXPECT_EQ(GetFileAttributesA("Q:\\GAME\\HOSHI.EXE"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(CreateDirectoryA("C:\\Game", NULL));
    EXPECT_FALSE(CreateDirectoryA("C:\\game", NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(CopyFileA("Q:\\GAME\\HOSHI.EXE", "C:\\Game\\HOSHI.EXE", TRUE));
    EXPECT_EQ(ReadHostFile(winsim::HostPathOf("C:\\Game\\HOSHI.EXE")), "exe");
    // The last argument TRUE means "fail if it exists", so the copy made just above now stands in
    // the way.
    EXPECT_FALSE(CopyFileA("Q:\\GAME\\HOSHI.EXE", "C:\\Game\\HOSHI.EXE", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // The copy took over the disc file's read-only attribute, and that blocks deletion until it is
    // cleared.
    EXPECT_FALSE(DeleteFileA("C:\\Game\\HOSHI.EXE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // FILE_ATTRIBUTE_NORMAL stands for no other attributes. It takes away read-only and archive
    // together, and without this step the replacing move and the deletion further down would be
    // refused.
    ASSERT_TRUE(SetFileAttributesA("C:\\Game\\HOSHI.EXE", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\Game\\HOSHI.EXE"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributesA("C:\\Game\\HOSHI.EXE", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA("C:\\Game\\HOSHI.EXE"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // The file is read-only too, but the drive's write protection is reported first: WRITE_PROTECT
    // and not the ACCESS_DENIED seen for the copy on C.
    EXPECT_FALSE(DeleteFileA("Q:\\GAME\\HOSHI.EXE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_PROTECT));

    Put("C:\\Game\\other.dat", "o");
    // MoveFileA does not replace an existing target. The next call does so only through
    // MOVEFILE_REPLACE_EXISTING.
    EXPECT_FALSE(MoveFileA("C:\\Game\\other.dat", "C:\\Game\\HOSHI.EXE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(MoveFileExA("C:\\Game\\other.dat", "C:\\Game\\HOSHI.EXE", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHostFile(winsim::HostPathOf("C:\\Game\\HOSHI.EXE")), "o");
    ASSERT_TRUE(MoveFileA("C:\\Game", "C:\\Moved"));

    EXPECT_FALSE(RemoveDirectoryA("C:\\Moved"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA("C:\\Moved\\HOSHI.EXE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    // The file came along with the renamed folder, and removing it empties the folder for
    // RemoveDirectoryA.
    ASSERT_TRUE(DeleteFileA("C:\\Moved\\hoshi.exe"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\Moved"));
    // The folder is gone as well by now, so the error is about the path and not about the file.
    EXPECT_FALSE(DeleteFileA("C:\\Moved\\hoshi.exe"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, TempFileNamesAreNewEmptyFilesInTheFolder)
{
    Put("C:\\Games\\KEEP.TXT", "kept");
    // 0x10005 & 0xFFFF = 5. The tick is set by hand so that the generated names are known
    // beforehand.
    winsim::SetTick(0x10005);
    char first[MAX_PATH], second[MAX_PATH];
    // Three letters of the prefix are used, "UPDATE" becoming "UPD", followed by the number in
    // hexadecimal and ".TMP".
    EXPECT_EQ(GetTempFileNameA("C:\\Games", "UPDATE", 0, first), 5u) << "the tick's low 16 bits";
    EXPECT_STREQ(first, "C:\\Games\\UPD5.TMP");
    EXPECT_EQ(GetFileAttributesA(first), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE)) << "created, empty";
    // The folder's trailing backslash must not be doubled in the result. The tick still gives 5,
    // and since that file exists the number goes up to 6.
    EXPECT_EQ(GetTempFileNameA("C:\\Games\\", "UPD", 0, second), 6u) << "the next number: UPD5.TMP is taken";
    EXPECT_STREQ(second, "C:\\Games\\UPD6.TMP");
    // The files are created in order to reserve their names, and the handles used for that have to
    // be closed again.
    EXPECT_EQ(winsim::OpenHandles(), 0);

    // A number of its own only makes the name.
    EXPECT_EQ(GetTempFileNameA("C:\\Games", "X", 0xABC, first), 0xABCu);
    EXPECT_STREQ(first, "C:\\Games\\XABC.TMP");
    EXPECT_EQ(GetFileAttributesA(first), INVALID_FILE_ATTRIBUTES);

    // No folder, a read-only drive, a folder too long for the name.
    winsim::AddDrive('Q', DRIVE_CDROM, Folder("disc"));
    // The last folder is 3 + 244 = 247 characters. With a separator, up to 12 characters of name
    // and the terminator it would need 260 + 1 = 261, one over MAX_PATH. It does not exist either,
    // so the length must be checked before the folder is looked up.
    const struct {
        std::string folder;
        DWORD error;
    } failures[] = {{"C:\\Missing", ERROR_DIRECTORY},
                    {"Q:\\", ERROR_WRITE_PROTECT},
                    {"C:\\" + std::string(MAX_PATH - 16, 'f'), ERROR_BUFFER_OVERFLOW}};
    for (const auto& failure : failures) {
        EXPECT_EQ(GetTempFileNameA(failure.folder.c_str(), "UPD", 0, first), 0u) << failure.folder;
        EXPECT_EQ(GetLastError(), failure.error) << failure.folder;
    }
}

TEST_F(FilesTest, AnotherProgramActsOnceAFileIsWritten)
{
    int runs = 0;
    // Registered in lower case although the program opens the file in another spelling. The
    // callback captures runs by reference and writes straight to the host path, so it closes no
    // simulated handle and does not set itself off again.
    winsim::OnFileWritten("c:\\games\\list.ini", [&] {
        ++runs;
        winsim::WriteHostFile(winsim::HostPathOf("C:\\Games\\LIST.INI"), "changed");
    });
    // Another file, which is then opened and closed, must not trigger the callback.
    Put("C:\\Games\\OTHER.INI", "");
    HANDLE reading = CreateFileA("C:\\Games\\OTHER.INI", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    CloseHandle(reading);
    HANDLE file = CreateFileA("C:\\Games\\LIST.INI", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(file, "mine", 4, &written, NULL);
    EXPECT_EQ(runs, 0) << "not while the program writes";
    // Closing the handle that wrote is the trigger. The callback comes after the program's own
    // data, so "changed" replaces "mine".
    CloseHandle(file);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(winsim::ReadHostFile(winsim::HostPathOf("C:\\Games\\LIST.INI")), "changed");
    reading = CreateFileA("C:\\Games\\LIST.INI", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    CloseHandle(reading);
    EXPECT_EQ(runs, 1) << "a handle that only read wrote nothing";
}

TEST_F(FilesTest, FileTimesRoundTrip)
{
    HANDLE file = CreateFileA("C:\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    // The fields are year, month, weekday, day, hour, minute, second and milliseconds: 15 July
    // 2008, 12:34:56. The weekday 0 is ignored in the conversion. A whole second survives on hosts
    // that store times more coarsely than 100 ns.
    SYSTEMTIME when = {2008, 7, 0, 15, 12, 34, 56, 0};
    FILETIME time;
    ASSERT_TRUE(SystemTimeToFileTime(&when, &time));
    // NULL leaves the creation and access times as they are.
    ASSERT_TRUE(SetFileTime(file, NULL, NULL, &time));
    FILETIME written;
    ASSERT_TRUE(GetFileTime(file, NULL, NULL, &written));
    EXPECT_EQ(CompareFileTime(&written, &time), 0);
    CloseHandle(file);
    WIN32_FIND_DATAA entry;
    // The entry is filled in by the search itself, so the handle can be closed at once. This reads
    // the time through the folder listing, after the file's handle was closed.
    FindClose(FindFirstFileA("C:\\t.txt", &entry));
    EXPECT_EQ(CompareFileTime(&entry.ftLastWriteTime, &time), 0);
}

// The times an archive entry may carry, from 1601 to every bit set, given to SetFileTime on a
// file whose three times are an ordinary one: as Wine answers them (the conformance probe's
// filetime cases). What the host keeps of a valid extreme depends on its file system, which
// may move it to its own earliest or latest time: only the side of the Unix epoch is certain.
enum class TimeOutcome { Exact, Early, Late, Kept, Refused };

struct TimeCase {
    const char* name;
    // A FILETIME as a single number: steps of 100 ns since the start of 1601.
    uint64_t units;
    TimeOutcome outcome;
};

void PrintTo(const TimeCase& row, std::ostream* out) { *out << row.name; }

class FileTimeExtremes : public WinsimTest, public ::testing::WithParamInterface<TimeCase> {};

// The low half comes first in FILETIME, and the cast drops the upper bits: 0x01C08D9B6C3E6E73
// becomes low 0x6C3E6E73 and high 0x01C08D9B.
FILETIME Time(uint64_t units) { return FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)}; }
// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Units(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

TEST_P(FileTimeExtremes, SetThenRead)
{
    const TimeCase& c = GetParam();
    const uint64_t before = 0x01C08D9B6C3E6E73ull;  // 2001-02-03 04:05:06.7890123
    const uint64_t unixEpoch = 116444736000000000ull;
    HANDLE file = CreateFileA("C:\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << LastErrorText();
    FILETIME first = Time(before), time = Time(c.units);
    // Gives the file a known time first. Without it the Kept and Refused rows would have nothing
    // to compare with.
    ASSERT_TRUE(SetFileTime(file, &first, &first, &first));

    SetLastError(0);
    BOOL set = SetFileTime(file, &time, &time, &time);
    // Kept counts as success: the call returns TRUE and changes nothing. Only Refused rows return
    // FALSE.
    EXPECT_EQ(set != FALSE, c.outcome != TimeOutcome::Refused);
    if (!set) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    FILETIME accessed, written;
    ASSERT_TRUE(GetFileTime(file, NULL, &accessed, &written));
    CloseHandle(file);
    // Both were set from the same value, so they must agree even where the host moved an extreme
    // to its own limit.
    EXPECT_EQ(Units(accessed), Units(written));
    // Early and Late accept a range because the host may move the value. Kept and Refused share a
    // check, as both leave the earlier time in place; the return value above tells them apart.
    switch (c.outcome) {
    case TimeOutcome::Exact: EXPECT_EQ(Units(written), c.units); break;
    case TimeOutcome::Early: EXPECT_LE(Units(written), unixEpoch); break;
    case TimeOutcome::Late: EXPECT_GT(Units(written), 0x01DB000000000000ull); break;  // after 2024
    case TimeOutcome::Kept:
    case TimeOutcome::Refused: EXPECT_EQ(Units(written), before); break;
    }
}

// Read as a signed number, a time with the top bit set is negative and refused. The exception is
// all bits set, which like 0 means "leave this time alone". The rows sit on both sides of these
// borders.
INSTANTIATE_TEST_SUITE_P(
    Times, FileTimeExtremes,
    ::testing::Values(TimeCase{"Ordinary", 0x01A2B4C000000000ull, TimeOutcome::Exact},
                      TimeCase{"FirstUnitAfter1601", 1, TimeOutcome::Early},
                      TimeCase{"ZeroKeepsTheTime", 0, TimeOutcome::Kept},
                      TimeCase{"HighestWithTheTopBitClear", 0x7FFFFFFFFFFFFFFFull, TimeOutcome::Late},
                      TimeCase{"TopBitAlone", 0x8000000000000000ull, TimeOutcome::Refused},
                      TimeCase{"JustAboveTheTopBit", 0x8000000000000001ull, TimeOutcome::Refused},
                      TimeCase{"MinusTwo", 0xFFFFFFFFFFFFFFFEull, TimeOutcome::Refused},
                      TimeCase{"AllBitsKeepTheTime", 0xFFFFFFFFFFFFFFFFull, TimeOutcome::Kept}),
    RowName());

TEST_F(FilesTest, FullPathNamesFromTheTextAndTheCurrentFolder)
{
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    struct Case {
        const char* path;
        const char* full;
        const char* filePart;  // nullptr: none
    };
    // The result is built from the text without looking at the disk, so the letters keep the case
    // they were given in. "C:x" starts from the current folder of C, while D has none set and
    // "D:x" starts from its root.
    const Case cases[] = {
        {"C:\\SETUP.EXE", "C:\\SETUP.EXE", "SETUP.EXE"},
        {"c:\\a\\.\\b\\..\\setup.exe", "c:\\a\\setup.exe", "setup.exe"},
        {"Q:\\DISC\\", "Q:\\DISC\\", nullptr},   // the drive need not exist
        {"TEMP\\x", "C:\\WINDOWS\\TEMP\\x", "x"},
        {"\\x", "C:\\x", "x"},
        {"C:x", "C:\\WINDOWS\\x", "x"},
        {"D:x", "D:\\x", "x"},
        {"C:\\表", "C:\\表", "表"},       // 0x95 0x5C: its trail byte is no separator
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        // A pointer that is neither null nor valid, so that the row expecting nullptr passes only
        // if the call writes it.
        char* filePart = reinterpret_cast<char*>(1);
        // On success the length excludes the terminator. The test stops here on a mismatch, before
        // it reads the buffer or filePart.
        ASSERT_EQ(GetFullPathNameA(c.path, sizeof buffer, buffer, &filePart), strlen(c.full)) << c.path;
        EXPECT_STREQ(buffer, c.full) << c.path;
        if (c.filePart) EXPECT_STREQ(filePart, c.filePart) << c.path;
        else EXPECT_EQ(filePart, nullptr) << c.path;
    }
    char small[5];
    // When the buffer is too small the terminator is counted: 12 characters + 1 = 13.
    EXPECT_EQ(GetFullPathNameA("C:\\SETUP.EXE", sizeof small, small, NULL), 13u) << "the size needed";
}

TEST_F(FilesTest, DrivesAndWellKnownFolders)
{
    winsim::AddDrive('Q', DRIVE_CDROM, fs::path());
    winsim::AddDrive('A', DRIVE_REMOVABLE, Folder("floppy"));
    struct Case {
        const char* root;
        UINT type;
    };
    // An empty CD-ROM drive still has its type. A folder answers for its drive, but only if it
    // exists.
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED}, {"c:\\", DRIVE_FIXED},        {"Q:\\", DRIVE_CDROM},
        {"A:\\", DRIVE_REMOVABLE}, {"Z:\\", DRIVE_NO_ROOT_DIR}, {"C:\\WINDOWS\\", DRIVE_FIXED},  // a folder: its drive
        {"C:\\nothing\\", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
    // One bit for each drive letter, counted from A: A is bit 0, C bit 2 and Q bit 16.
    EXPECT_EQ(GetLogicalDrives(), (1u << 0) | (1u << 2) | (1u << 16));

    char buffer[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
    // The path has 10 characters, so 10 bytes leave no room for the terminator.
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 10), 11u);  // too small: the size needed
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 16u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\TEMP\\");
    EXPECT_EQ(GetFileAttributesA(buffer), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    EXPECT_EQ(GetModuleFileNameA(NULL, buffer, sizeof buffer), 12u);
    EXPECT_STREQ(buffer, "C:\\SETUP.EXE");
    // The filler shows how far the next call writes: the sixth byte must still be 'x', so neither
    // a terminator nor more of the name was put there.
    memset(buffer, 'x', sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(NULL, buffer, 5), 5u);  // cut, not terminated, the size returned
    EXPECT_EQ(std::string(buffer, 6), "C:\\SEx") << "expected five bytes of the name and nothing more";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 3u);
    EXPECT_STREQ(buffer, "C:\\");
    // A path from the root of the current drive. The folder is reported back in the spelling given
    // here, and without the closing backslash that a drive's root keeps.
    ASSERT_TRUE(SetCurrentDirectoryA("\\windows\\temp"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 15u);
    EXPECT_STREQ(buffer, "C:\\windows\\temp");

    // Special folders exist once asked for with creation.
    EXPECT_FALSE(SHGetSpecialFolderPathA(NULL, buffer, CSIDL_LOCAL_APPDATA, FALSE));
    ASSERT_TRUE(SHGetSpecialFolderPathA(NULL, buffer, CSIDL_LOCAL_APPDATA, TRUE));
    EXPECT_STREQ(buffer, "C:\\Users\\User\\AppData\\Local");
    EXPECT_EQ(GetFileAttributesA(buffer), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    winsim::SetSpecialFolder(CSIDL_LOCAL_APPDATA, "");
    EXPECT_FALSE(SHGetSpecialFolderPathA(NULL, buffer, CSIDL_LOCAL_APPDATA, TRUE));

    DWORD serial = 0;
    char system[16];
    EXPECT_FALSE(GetVolumeInformationA("Q:\\", NULL, 0, &serial, NULL, NULL, system, sizeof system));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    // Puts a disc into the drive that was added empty, so the same query that just failed with
    // NOT_READY can now succeed.
    winsim::SetDriveMedia('Q', Folder("disc"));
    winsim::SetVolumeLabel('Q', "HOSHIKAGE");
    char label[16];
    ASSERT_TRUE(GetVolumeInformationA("Q:\\", label, sizeof label, &serial, NULL, NULL, system, sizeof system));
    EXPECT_STREQ(label, "HOSHIKAGE");
    EXPECT_STREQ(system, "CDFS");
}

}  // namespace
