/*
 * Checks the creation of a folder with its missing parents, and the byte comparison with an
 * explicit length. The path cases are rows of a table that one parameterised test runs on a fresh
 * simulated machine, comparing the returned Windows error code, where 0 means success. Paths are
 * Shift-JIS, so a byte 0x5C may be the second half of a character instead of a separator.
 */
#include "common/files.h"

#include <cstring>
#include <string>

#include "machine_fixture.h"

namespace {

class CreateDirectoryChainTest : public MachineTest {};

struct ChainCase {
    const char* name;
    const char* path;
    int expected;
    const char* folderAfter;  // a folder that must exist afterwards, or nullptr
};

// GoogleTest finds this through the type's namespace and prints the row's name in place of its raw
// bytes.
void PrintTo(const ChainCase& row, std::ostream* out) { *out << row.name; }

// "表" is 0x95 0x5C in Shift-JIS: its trail byte must not be taken for a separator.
const ChainCase kChainCases[] = {
    {"Empty", "", ERROR_BAD_PATHNAME, nullptr},
    {"AnExistingFolder", "C:\\WINDOWS", ERROR_ALREADY_EXISTS, "C:\\WINDOWS"},
    {"AFile", "C:\\a.txt", ERROR_FILE_EXISTS, nullptr},
    {"ThreeNewFolders", "C:\\Games\\Sanposoft\\Hoshi", 0, "C:\\Games\\Sanposoft\\Hoshi"},
    {"EndingInABackslash", "C:\\Games\\Tasks\\0\\", 0, "C:\\Games\\Tasks\\0"},
    {"TrailByte5CIsNoSeparator", "C:\\表\\データ", 0, "C:\\表\\データ"},
};

class ChainTest : public CreateDirectoryChainTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, ResultAndFoldersForEachKindOfPath)
{
    const ChainCase& c = GetParam();
    // The file stands in every row, though just the AFile row names it: a file in the place of the
    // folder gives a different error from a folder already there.
    WriteFile(winsim::HostPathOf("C:\\a.txt"), "x");
    EXPECT_EQ(CreateDirectoryChain(NULL, c.path), c.expected);
    if (c.folderAfter != nullptr) {
        EXPECT_EQ(GetFileAttributesA(c.folderAfter) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY))
            << c.folderAfter << " must be a folder";
    }
    // The trail byte 0x5C made no folder of the lead byte alone.
    EXPECT_EQ(GetFileAttributesA("C:\\\x95"), INVALID_FILE_ATTRIBUTES) << "no folder named by a lead byte";
}

INSTANTIATE_TEST_SUITE_P(Paths, ChainTest, ::testing::ValuesIn(kChainCases), RowName());

TEST_F(CreateDirectoryChainTest, RefusesAPathNoFolderCallTakesWhole)
{
    // Three characters and MAX_PATH (260) more make 263, longer than the ANSI folder calls accept.
    std::string path = "C:\\" + std::string(MAX_PATH, 'n');
    EXPECT_EQ(CreateDirectoryChain(NULL, path.c_str()), ERROR_FILENAME_EXCED_RANGE);
    // The length has to be checked before the first folder is made, or a refused path would leave
    // some of its parents behind.
    EXPECT_EQ(winsim::CallCount("CreateDirectoryA"), 0) << "nothing created for a path that does not fit";
}

TEST(BytesEqual, ComparesExactlyCountBytes)
{
    // The third row reads the terminator of its first string as the seventh byte, which differs
    // from the slash. A count of 0 compares nothing and so gives equal.
    struct Case {
        const char* a;
        const char* b;
        size_t count;
        int expected;
    } cases[] = {
        {"http://x", "http://", 7, 1},
        {"HTTP://x", "http://", 7, 0},   // case matters
        {"http:/", "http://", 7, 0},
        {"a\0b", "a\0c", 3, 0},          // a NUL does not end the comparison
        {"a\0b", "a\0b", 3, 1},
        {"x", "y", 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesEqual(c.a, c.b, c.count), c.expected) << "'" << c.a << "' / '" << c.b << "' over " << c.count;
}

}  // namespace
