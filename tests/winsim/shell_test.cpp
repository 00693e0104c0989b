// The shell's copy and delete: where copies go, folders on the way, cancel and failures.
#include <cstring>

#include "fixture.h"

namespace {

class ShellTest : public WinsimTest {
protected:
    void SetUp() override
    {
        WinsimTest::SetUp();
        fs::path disc = Folder("disc");
        WriteHostFile(disc / "GAME" / "HOSHI.EXE", "exe");
        WriteHostFile(disc / "GAME" / "DATA" / "A.DAT", "aaaa");
        WriteHostFile(disc / "README.TXT", "read me");
        WriteHostFile(disc / "NOTES.TXT", "notes");
        winsim::AddDrive('Q', DRIVE_CDROM, disc);
    }

    // One operation as the program makes it: lists ended by a second NUL.
    static int Run(UINT function, const std::string& from, const std::string& to, WORD flags, BOOL* aborted = nullptr)
    {
        std::string fromList = from + '\0', toList = to + '\0';
        SHFILEOPSTRUCTA op;
        memset(&op, 0, sizeof op);
        op.wFunc = function;
        op.pFrom = fromList.c_str();
        op.pTo = to.empty() ? NULL : toList.c_str();
        op.fFlags = flags;
        op.fAnyOperationsAborted = 7;
        int result = SHFileOperationA(&op);
        if (aborted) *aborted = op.fAnyOperationsAborted;
        return result;
    }

    static std::string Content(const std::string& windowsPath) { return ReadHostFile(winsim::HostPathOf(windowsPath)); }
    static bool Exists(const std::string& windowsPath) { return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES; }
};

const WORD kCopyFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;

struct CopyCase {
    const char* name;
    const char* from;
    const char* to;
    std::vector<std::string> expected;  // files that exist afterwards
};

void PrintTo(const CopyCase& row, std::ostream* out) { *out << row.name; }

const CopyCase kCopyCases[] = {
    // A folder copied to a name that does not exist becomes that folder; folders on the way are made.
    {"FolderToANewName", "Q:\\GAME", "C:\\Games\\Sanpo\\Hoshi",
     {"C:\\Games\\Sanpo\\Hoshi\\HOSHI.EXE", "C:\\Games\\Sanpo\\Hoshi\\DATA\\A.DAT"}},
    // Copied to an existing folder it goes inside.
    {"FolderIntoAFolder", "Q:\\GAME", "C:\\WINDOWS", {"C:\\WINDOWS\\GAME\\HOSHI.EXE", "C:\\WINDOWS\\GAME\\DATA\\A.DAT"}},
    // A file to an existing folder goes inside; to a new name it becomes that name.
    {"FileIntoAFolder", "Q:\\README.TXT", "C:\\WINDOWS", {"C:\\WINDOWS\\README.TXT"}},
    {"FileToANewName", "Q:\\README.TXT", "C:\\Doc\\Read.txt", {"C:\\Doc\\Read.txt"}},
    // Several sources go into the destination, made as a folder.
    {"WildcardIntoANewFolder", "Q:\\*.TXT", "C:\\Texts", {"C:\\Texts\\NOTES.TXT", "C:\\Texts\\README.TXT"}},
};

class ShellCopyTest : public ShellTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(ShellCopyTest, GoesWhereTheShellPutsIt)
{
    const CopyCase& c = GetParam();
    EXPECT_EQ(Run(FO_COPY, c.from, c.to, kCopyFlags), 0);
    for (const std::string& file : c.expected) EXPECT_TRUE(Exists(file)) << file;
    const winsim::ShellOperationRecord& last = winsim::ShellOperations().back();
    EXPECT_EQ(last.function, static_cast<UINT>(FO_COPY));
    EXPECT_EQ(last.from, std::vector<std::string>{c.from});
    EXPECT_EQ(last.to, std::vector<std::string>{c.to});
    EXPECT_EQ(last.flags, kCopyFlags);
}

INSTANTIATE_TEST_SUITE_P(Copies, ShellCopyTest, ::testing::ValuesIn(kCopyCases), RowName());

TEST_F(ShellTest, CopiesOffADiscAreReadOnlyAndAreReplacedWithoutConfirmation)
{
    ASSERT_EQ(Run(FO_COPY, "Q:\\*.TXT", "C:\\Texts", kCopyFlags), 0);
    EXPECT_EQ(Content("C:\\Texts\\NOTES.TXT"), "notes");
    EXPECT_TRUE(GetFileAttributesA("C:\\Texts\\NOTES.TXT") & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Run(FO_COPY, "Q:\\README.TXT", "C:\\Texts\\NOTES.TXT", kCopyFlags), 0);
    EXPECT_EQ(Content("C:\\Texts\\NOTES.TXT"), "read me");
}

TEST_F(ShellTest, FailuresStopTheOperation)
{
    BOOL aborted = 7;
    EXPECT_EQ(Run(FO_COPY, "Q:\\NOTHING", "C:\\Game", kCopyFlags, &aborted), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(winsim::ShellOperations().back().errorShown);
    EXPECT_EQ(Run(FO_COPY, "C:\\WINDOWS", "C:\\WINDOWS\\TEMP\\W", kCopyFlags | FOF_NOERRORUI), 0x76);  // into itself
    EXPECT_FALSE(winsim::ShellOperations().back().errorShown);

    // Entries go in name order: DATA\A.DAT (4 bytes) fits, HOSHI.EXE (3) no longer does.
    winsim::SetFreeSpace('C', 5, 1000);
    EXPECT_EQ(Run(FO_COPY, "Q:\\GAME", "C:\\Game", kCopyFlags), ERROR_DISK_FULL);
    EXPECT_TRUE(Exists("C:\\Game\\DATA\\A.DAT"));
    EXPECT_FALSE(Exists("C:\\Game\\HOSHI.EXE"));

    winsim::FailCall("SHFileOperationA", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Run(FO_COPY, "Q:\\GAME", "C:\\Other", kCopyFlags), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Exists("C:\\Other"));
    EXPECT_TRUE(winsim::ShellOperations().back().errorShown);
}

TEST_F(ShellTest, CancelInTheProgressWindowAfterSomeItems)
{
    // Cancel after two items: the folders Game and Game\DATA are made, no file is copied.
    BOOL aborted = 7;
    winsim::FailCall(winsim::Fault("SHFileOperationA", ERROR_CANCELLED).Items(2));
    EXPECT_EQ(Run(FO_COPY, "Q:\\GAME", "C:\\Game", kCopyFlags, &aborted), ERROR_CANCELLED);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(Exists("C:\\Game\\DATA"));
    EXPECT_FALSE(Exists("C:\\Game\\DATA\\A.DAT"));
    EXPECT_FALSE(Exists("C:\\Game\\HOSHI.EXE"));
    EXPECT_FALSE(winsim::ShellOperations().back().errorShown);
    // Another error after as many items is a failure with the shell's error window.
    winsim::FailCall(winsim::Fault("SHFileOperationA", ERROR_READ_FAULT).Items(1));
    EXPECT_EQ(Run(FO_COPY, "Q:\\GAME", "C:\\Game2", kCopyFlags, &aborted), ERROR_READ_FAULT);
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(Exists("C:\\Game2"));
    EXPECT_FALSE(Exists("C:\\Game2\\DATA"));
    EXPECT_TRUE(winsim::ShellOperations().back().errorShown);
}

TEST_F(ShellTest, AFileTheDiscCannotGiveFailsEveryCopyThatReachesIt)
{
    // The copy stops there, after what came before it, with the error window for a file item
    // and without it for a folder item (FOF_NOERRORUI).
    BOOL aborted = 7;
    winsim::FailCall(winsim::Fault("SHFileOperationA", ERROR_READ_FAULT).AtFile("q:\\game\\hoshi.exe").FromThenOn());
    EXPECT_EQ(Run(FO_COPY, "Q:\\GAME", "C:\\Game", kCopyFlags | FOF_NOERRORUI, &aborted), ERROR_READ_FAULT);
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(Exists("C:\\Game\\DATA\\A.DAT")) << "copied before the unreadable file";
    EXPECT_FALSE(Exists("C:\\Game\\HOSHI.EXE"));
    EXPECT_FALSE(winsim::ShellOperations().back().errorShown);
    EXPECT_EQ(Run(FO_COPY, "Q:\\README.TXT", "C:\\Game\\README.TXT", kCopyFlags), 0) << "other files still copy";
    EXPECT_EQ(Run(FO_COPY, "Q:\\GAME\\HOSHI.EXE", "C:\\Game\\HOSHI.EXE", kCopyFlags), ERROR_READ_FAULT);
    EXPECT_TRUE(winsim::ShellOperations().back().errorShown);
}

TEST_F(ShellTest, DeleteRemovesWholeFolders)
{
    ASSERT_EQ(Run(FO_COPY, "Q:\\GAME", "C:\\Games\\Hoshi", kCopyFlags), 0);  // read-only copies
    const WORD flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    EXPECT_EQ(Run(FO_DELETE, "C:\\Games\\Hoshi", "", flags), 0);
    EXPECT_FALSE(Exists("C:\\Games\\Hoshi"));
    EXPECT_TRUE(Exists("C:\\Games"));
    EXPECT_EQ(Run(FO_DELETE, "C:\\Games\\Hoshi", "", flags), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Run(FO_DELETE, "Q:\\GAME", "", flags), ERROR_WRITE_PROTECT);
    EXPECT_TRUE(Exists("Q:\\GAME\\HOSHI.EXE"));
}

}  // namespace
