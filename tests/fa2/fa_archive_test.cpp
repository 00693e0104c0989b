// The program's FA2 container on the simulated machine: loading from memory and from a file,
// finding and writing entries, the free-space test, the destination rules, file times, and
// damaged images, which must fail to load or extract without reading outside them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <winsim/machine.h>

#include "archive/fa_archive.h"
#include "archive/lz_decode.h"
#include "archive_file.h"
#include "app/reset.h"
#include "common/state.h"
#include "machine_checks.h"
#include "test_data.h"

namespace {

// Archives are made by the packer's WriteArchive and then read by the program's own loader and
// extractor, so the two implementations are checked against each other. A test usually calls Pack,
// hands the image to Use, which sets the program's globals, and then calls FaExtractEntry, which
// finds the archive through those globals. Results are read back from the host file behind the
// Windows path and from the recorded message boxes. Failures come from patched image bytes or from
// winsim::FailCall, and answers to expected boxes must be scripted before the call that shows
// them. The fixture resets machine and program before each test and checks for leftovers after it.
constexpr uint64_t kTime = 0x01D7A5B4C3D2E1F0ull;

// A file that can't be opened gives an empty vector, just as an empty file does, so a caller that
// must tell them apart has to check for itself. Binary mode keeps CR LF pairs as they are.
std::vector<uint8_t> ReadHostFile(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fa2::PackFile File(const std::string &name, std::vector<uint8_t> data, uint64_t time = kTime)
{
  return {name, std::move(data), time};
}

// With the defaults, entries that shrink are compressed and the directory is plain, which lets
// tests patch directory fields at fixed offsets.
std::vector<uint8_t> Pack(const std::vector<fa2::PackFile> &files, bool store = false, bool compressDirectory = false)
{
  fa2::PackOptions options;
  options.store = store;
  options.compressDirectory = compressDirectory;
  return fa2::WriteArchive(files, options);
}

// Owns the image bytes and manages the program's CurrentArchive for the tests. A test can call Use
// several times; the earlier archive is released each time.
class FaArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    winsim::Reset();
    ResetProgramState();
  }
  // Nothing is left open but the loaded archive, which the program keeps until its process ends.
  void TearDown() override
  {
    // When CurrentArchive is null the list stays empty and nothing at all may be left over.
    std::vector<const void *> held;
    if (CurrentArchive) held.push_back(CurrentArchive);
    ExpectNothingOpenExcept(held);
  }

  // Loads image from memory as the update stage does; the image stays alive in image_.
  bool Use(std::vector<uint8_t> image)
  {
    // The bytes move into the member before the load because CurrentArchiveImage will point at
    // them, and the parameter is gone once this method returns.
    image_ = std::move(image);
    // Without this, a second load in the same test would leave the first archive's block behind
    // for TearDown to find.
    if (CurrentArchive) GlobalFree(CurrentArchive);
    CurrentArchive = FaLoadArchive(image_.data(), DWORD(image_.size()));
    // The pointer is set even when the load fails; only CurrentArchive tells whether there is an
    // archive to use.
    CurrentArchiveImage = image_.data();
    return CurrentArchive != NULL;
  }

  // Gives the texts in the order shown, so one comparison checks the number of boxes, their order
  // and their wording.
  std::vector<std::string> Boxes() const
  {
    std::vector<std::string> texts;
    for (const winsim::MessageBoxRecord &box : winsim::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  std::vector<uint8_t> Written(const std::string &windowsPath) const
  {
    return ReadHostFile(winsim::HostPathOf(windowsPath));
  }

  // Must stay unchanged while an archive is loaded, since CurrentArchiveImage points into it.
  std::vector<uint8_t> image_;
};

TEST_F(FaArchiveTest, LoadsTheCarriedUpdatePackageFromMemoryAndFromAFile)
{
  std::vector<uint8_t> image = ReadHostFile(UPDATE_ARCHIVE_PATH);
  // A missing package would read as an empty vector, so it is caught here with its path in the
  // message.
  ASSERT_FALSE(image.empty()) << UPDATE_ARCHIVE_PATH;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the loader opens the file.
  std::ofstream(winsim::HostPathOf("C:\\update.fa2"), std::ios::binary)
      .write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));

  // A size of 0 makes the first argument a path; any other size makes it an image in memory. The
  // path differs in case from the file just written, which Windows file names allow.
  FaArchive *fromFile = FaLoadArchive("C:\\UPDATE.FA2", 0);
  ASSERT_TRUE(Use(image));
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(CurrentArchive->header.entryCount, 1u);
  FaEntry *entry = FaEntries(CurrentArchive);
  EXPECT_STREQ(entry->name, "UPDATE.INI");
  EXPECT_EQ(entry->flags, kFaEntryCompressed);
  EXPECT_EQ(entry->fileSize, 136u);
  // Both forms hold the header unchanged and the same entries.
  EXPECT_EQ(0, memcmp(fromFile, CurrentArchive, kFaHeaderSize + kFaEntrySize));
  EXPECT_EQ(0, memcmp(fromFile, image.data(), kFaHeaderSize));
  // This archive never became CurrentArchive, so TearDown would count it as a leftover if it
  // stayed allocated.
  GlobalFree(fromFile);

  ASSERT_EQ(FaExtractEntry("update.ini", "C:\\WINDOWS\\TEMP\\UPDATE.INI"), 1);
  // The literals of this file are Shift-JIS, as the program's texts are.
  std::vector<uint8_t> ini = Written("C:\\WINDOWS\\TEMP\\UPDATE.INI");
  EXPECT_EQ(std::string(ini.begin(), ini.end()),
            "[SETUP]\r\nCompanyName=Sanposoft\r\nGameTitle=ほしかげさんぽみち！\r\n"
            "GameClass=HOSHIKAGE_SANPO_CLASS\r\nGameDir=HoshikageSanpomichi\r\n[UPDATE]\r\n");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaArchiveTest, FindsEntriesByNameAndWritesTheirData)
{
  // 20 * 300 = 6000 repetitive bytes, which the packer compresses, while the 15 bytes of the third
  // entry stay plain. The flag checks at the end of the loop confirm that both ways of extracting
  // were used.
  const std::vector<uint8_t> text = Repeat("line of the update\r\n", 300);
  const std::vector<uint8_t> third = Bytes("the third entry");
  for (bool compressDirectory : {false, true}) {
    SCOPED_TRACE(compressDirectory ? "compressed directory" : "plain directory");
    // Seventeen bytes and an empty entry before the third: its data start at 16 + 32 + 0.
    ASSERT_TRUE(Use(Pack({File("first.bin", RandomBytes(17, 1)), File("empty", {}), File("third.txt", third),
                          File("readme.txt", text)},
                         false, compressDirectory)));
    EXPECT_EQ(FaEntries(CurrentArchive)[1].packedSize, 0u);
    EXPECT_EQ(0, memcmp(image_.data() + 48, third.data(), third.size()));
    struct Case {
      const char *entry;
      std::vector<uint8_t> expected;
    };
    // The queries differ in case from the packed names. All three write to the same path, and the
    // empty entry comes after the 6000-byte one, so old contents left in the file would show.
    for (const Case &c : {Case{"THIRD.TXT", third}, Case{"ReadMe.Txt", text}, Case{"EMPTY", {}}}) {
      ASSERT_EQ(FaExtractEntry(c.entry, "C:\\out.dat"), 1) << c.entry;
      EXPECT_EQ(Written("C:\\out.dat"), c.expected) << c.entry;
    }
    EXPECT_TRUE(FaEntries(CurrentArchive)[3].flags & kFaEntryCompressed);
    EXPECT_FALSE(FaEntries(CurrentArchive)[2].flags & kFaEntryCompressed);
  }
  // Two entries whose names differ only in case (the packer refuses to make them, so the second
  // name is patched in): either form finds the first.
  std::vector<uint8_t> image = Pack({File("readme.txt", Bytes("first")), File("XXXXXX.XXX", Bytes("second"))});
  const size_t dir = Load32(image, kFaHeaderDirectoryOffset);
  // The placeholder has the same 10 characters as the new name, so its terminator stays in place
  // and no other field changes.
  memcpy(&image[dir + kFaEntrySize + kFaEntryName], "README.TXT", 10);
  ASSERT_TRUE(Use(image));
  // The second spelling matches the second entry exactly, yet the first entry must still win: the
  // search takes the earliest match, not the closest.
  for (const char *name : {"readme.txt", "README.TXT"}) {
    ASSERT_EQ(FaExtractEntry(name, "C:\\out.dat"), 1) << name;
    EXPECT_EQ(Written("C:\\out.dat"), Bytes("first")) << name;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaArchiveTest, MissingEntryAndEmptyArchiveShowTheMessage)
{
  // One answer is queued for each of the two boxes, before the loop that brings them up.
  winsim::ScriptUser({winsim::Answer(IDOK), winsim::Answer(IDOK)});
  for (std::vector<fa2::PackFile> files : {std::vector<fa2::PackFile>{}, {File("a.txt", Bytes("a"))}}) {
    ASSERT_TRUE(Use(Pack(files)));
    // An archive without entries is valid and loads with a count of 0; only the lookup in it
    // fails.
    EXPECT_EQ(CurrentArchive->header.entryCount, files.size());
    EXPECT_EQ(FaExtractEntry("UPDATE.INI", "C:\\UPDATE.INI"), 0);
  }
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Can't Find File in Resource !!", "Can't Find File in Resource !!"}));
  EXPECT_EQ(winsim::MessageBoxes()[0].caption, "SETUP");
}

TEST_F(FaArchiveTest, FreeSpaceOfExactlyTheFileSizeIsEnough)
{
  ASSERT_TRUE(Use(Pack({File("data.bin", RandomBytes(1000, 5))})));
  winsim::SetFreeSpace('C', 1000, 1u << 30);
  EXPECT_EQ(FaExtractEntry("data.bin", "C:\\data.bin"), 1);
  // Setting the space again makes the second case independent of whatever the first extraction
  // used.
  winsim::SetFreeSpace('C', 999, 1u << 30);
  winsim::ScriptUser({winsim::Answer(IDOK)});
  // A new name is needed because the first extraction left data.bin behind, which would spoil the
  // check that no file is made.
  EXPECT_EQ(FaExtractEntry("data.bin", "C:\\again.bin"), 0);
  EXPECT_FALSE(std::filesystem::exists(winsim::HostPathOf("C:\\again.bin")));
  // The message gives the shortfall, 1000 - 999 = 1 byte, not the size of the file.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ディスク容量が足りません。C: ドライブに 1 バイトの空き容量が必要です"});
}

TEST_F(FaArchiveTest, ReplacesFilesButLeavesAFolderAlone)
{
  ASSERT_TRUE(Use(Pack({File("a.txt", Bytes("new contents"))})));
  std::ofstream(winsim::HostPathOf("C:\\a.txt")) << "old";
  // A read-only file can't be opened for writing on Windows, so the extractor has to deal with the
  // attribute before it can replace the file.
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(FaExtractEntry("a.txt", "C:\\a.txt"), 1);
  EXPECT_EQ(Written("C:\\a.txt"), Bytes("new contents"));
  EXPECT_FALSE(GetFileAttributesA("C:\\a.txt") & FILE_ATTRIBUTE_READONLY);

  ASSERT_TRUE(CreateDirectoryA("C:\\folder", NULL));
  EXPECT_EQ(FaExtractEntry("a.txt", "C:\\folder"), 0);
  EXPECT_TRUE(GetFileAttributesA("C:\\folder") & FILE_ATTRIBUTE_DIRECTORY);
  // No folder is made on the way.
  EXPECT_EQ(FaExtractEntry("a.txt", "C:\\missing\\a.txt"), 0);
  // Both failed destinations return 0 without a box, unlike a missing entry or a full disk.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaArchiveTest, WrittenFileCarriesTheEntryTimeThreeTimes)
{
  ASSERT_TRUE(Use(Pack({File("t.txt", Bytes("time"), kTime)})));
  ASSERT_EQ(FaExtractEntry("t.txt", "C:\\t.txt"), 1);
  HANDLE h = CreateFileA("C:\\t.txt", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME times[3] = {};
  ASSERT_TRUE(GetFileTime(h, &times[0], &times[1], &times[2]));
  CloseHandle(h);
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. For
  // kTime the halves are 0x01D7A5B4 and 0xC3D2E1F0.
  for (const FILETIME &t : times) EXPECT_EQ(t.dwLowDateTime | uint64_t(t.dwHighDateTime) << 32, kTime);
}

// One row for each system call that is made to fail during an extraction, with the box the user
// should then see.
struct CallFailure {
  const char *name;
  const char *call;
  const char *box;  // nullptr: none
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const CallFailure &row, std::ostream *out) { *out << row.name; }

// Only the failed allocation is reported to the user; the three file calls just make
// FaExtractEntry return 0.
const CallFailure kCallFailures[] = {
    {"NoMemoryForTheDecodedEntry", "GlobalAlloc", "Can't Allocate Memory !!"},
    {"FileCannotBeCreated", "CreateFileA", nullptr},
    {"FileCannotBeWritten", "WriteFile", nullptr},
    {"TimeCannotBeSet", "SetFileTime", nullptr},
};

class ExtractFailureTest : public FaArchiveTest, public ::testing::WithParamInterface<CallFailure> {};

TEST_P(ExtractFailureTest, FailsTheExtraction)
{
  // 9000 repetitive bytes make a compressed entry, which needs a buffer to decode into, so the
  // GlobalAlloc row has a call to fail.
  ASSERT_TRUE(Use(Pack({File("big.txt", Repeat("abc", 3000))})));
  // The failure is set up after Use because loading allocates too, and the first GlobalAlloc to
  // follow must be the one inside the extraction.
  winsim::FailCall(GetParam().call, 1, ERROR_ACCESS_DENIED);
  if (GetParam().box) winsim::ScriptUser({winsim::Answer(IDOK)});
  EXPECT_EQ(FaExtractEntry("big.txt", "C:\\big.txt"), 0);
  EXPECT_EQ(Boxes(), GetParam().box ? std::vector<std::string>{GetParam().box} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Calls, ExtractFailureTest, ::testing::ValuesIn(kCallFailures), RowName());

TEST_F(FaArchiveTest, NoMemoryForTheDirectoryFailsTheLoad)
{
  std::vector<uint8_t> image = Pack({File("big.txt", Repeat("abc", 3000))});
  // The loader is called directly here, so its null result leaves CurrentArchive as it was.
  winsim::FailCall("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(FaLoadArchive(image.data(), DWORD(image.size())), nullptr);
}

TEST_F(FaArchiveTest, LoadingFromAFileFailsCleanly)
{
  std::vector<uint8_t> good = Pack({File("x.txt", Bytes("xyz"))});
  auto put = [](const char *path, const std::vector<uint8_t> &bytes) {
    std::ofstream(winsim::HostPathOf(path), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  };
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[0] = 'X';
  put("C:\\magic.fa2", wrongMagic);
  // Ten bytes end inside the header, whereas the next file has a whole header and loses only the
  // last byte of its directory.
  put("C:\\short.fa2", std::vector<uint8_t>(good.begin(), good.begin() + 10));
  put("C:\\cut.fa2", std::vector<uint8_t>(good.begin(), good.end() - 1));
  for (const char *path : {"C:\\none.fa2", "C:\\magic.fa2", "C:\\short.fa2", "C:\\cut.fa2"})
    EXPECT_EQ(FaLoadArchive(path, 0), nullptr) << path;
  // Each of the failures above, including those after the file was opened, must have closed its
  // handle.
  EXPECT_EQ(winsim::OpenHandles(), 0);
}

// Damage that shows in the sizes, offsets, names or directory must fail the load; damage that only
// decoding an entry reveals must fail the extraction. The cuts start at 1 byte because a size of 0
// would make the loader take the image for a path.
TEST_F(FaArchiveTest, DamagedImagesFailToLoadOrExtract)
{
  const std::vector<uint8_t> plain = Pack({File("one.txt", Repeat("one two ", 40)), File("two.bin", RandomBytes(40, 9))});
  const std::vector<uint8_t> packedDir = Pack({File("one.txt", Repeat("one two ", 40))}, false, true);
  const uint32_t dir = Load32(plain, kFaHeaderDirectoryOffset);
  const uint32_t second = dir + kFaEntrySize;  // two.bin, stored plain: random bytes do not shrink
  // The cases below with sizes 39 and 41 mean something only if this entry is plain and 40 bytes
  // long, so both facts are checked first.
  ASSERT_EQ(plain[second + kFaEntryFlags], 0);
  ASSERT_EQ(Load32(plain, second + kFaEntryFileSize), 40u);
  // Every cut of the image loses part of the directory, the last thing in it.
  for (const std::vector<uint8_t> &good : {plain, packedDir})
    for (size_t n = 1; n < good.size(); ++n)
      EXPECT_EQ(FaLoadArchive(good.data(), DWORD(n)), nullptr) << "cut to " << n;

  struct Case {
    const char *what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  // Copies a good image and changes one 32-bit field, so a case that loads after all points to a
  // single missing check.
  auto damaged = [&](const char *what, const std::vector<uint8_t> &from, size_t at, uint32_t value) {
    std::vector<uint8_t> v = from;
    Put32(v, at, value);
    cases.push_back({what, v});
  };
  damaged("directory offset past the end", plain, kFaHeaderDirectoryOffset, uint32_t(plain.size() + 1));
  damaged("one entry more than the image holds", plain, kFaHeaderEntryCount, 3);
  // At 32 bytes an entry, 0x08000000 * 32 is 2^32, which wraps to 0 in 32 bits and would make the
  // directory seem to fit.
  damaged("a count whose directory would overflow", plain, kFaHeaderEntryCount, 0x08000000);
  // The stream decodes to one entry. A count of 0 leaves no room for it, and the count of 2 in the
  // next case leaves half the directory unfilled.
  damaged("compressed directory decoding to more than its entries", packedDir, kFaHeaderEntryCount, 0);
  damaged("compressed directory decoding to fewer than its entries", packedDir, kFaHeaderEntryCount, 2);
  damaged("entry data past the end", plain, second + kFaEntryPackedSize, 0x7FFFFFF0);
  damaged("plain entry longer than the image", plain, second + kFaEntryFileSize, 0x10000);
  // A plain entry is written as its data; sizes that differ would take the filler after them
  // (still inside the image) or write the file cut short.
  damaged("plain entry one byte longer than its data", plain, second + kFaEntryFileSize, 41);
  damaged("plain entry one byte shorter than its data", plain, second + kFaEntryFileSize, 39);
  damaged("plain entry whose data are one byte longer than its file", plain, second + kFaEntryPackedSize, 41);
  // kLzMaxExpansion bounds how many bytes one stream byte can produce, so packed * kLzMaxExpansion
  // is the largest believable size. One more is refused at load, before anything is allocated or
  // decoded for the entry.
  const uint32_t packed = Load32(plain, dir + kFaEntryPackedSize);
  damaged("compressed entry claiming more than its stream can make", plain, dir + kFaEntryFileSize,
          packed * kLzMaxExpansion + 1);
  // The count is worked out from the length of the whole image, but the directory's stream is only
  // its last part, so the stream can't make that many 32-byte entries.
  damaged("compressed directory claiming more than its stream can make", packedDir, kFaHeaderEntryCount,
          uint32_t(packedDir.size()) * kLzMaxExpansion / 32);
  std::vector<uint8_t> noTerminator = plain;
  memset(&noTerminator[dir + kFaEntryName], 'N', kFaNameSize);
  cases.push_back({"name without terminator", noTerminator});
  // Each failed load leaves CurrentArchive null, so the next pass has nothing to free.
  for (const Case &c : cases) EXPECT_FALSE(Use(c.image)) << c.what;

  // A compressed entry whose stream is damaged, or does not make exactly fileSize bytes, is not
  // written at all.
  std::vector<uint8_t> longer = plain;
  // The claim becomes 321 bytes instead of 320, still within the expansion bound, so the load
  // accepts it and only the extraction can notice.
  Put32(longer, dir + kFaEntryFileSize, Load32(plain, dir + kFaEntryFileSize) + 1);
  ASSERT_TRUE(Use(longer));
  EXPECT_EQ(FaExtractEntry("one.txt", "C:\\one.txt"), 0);
  // The destination must not exist even as a partial file, although the stream itself decodes
  // without damage.
  EXPECT_FALSE(std::filesystem::exists(winsim::HostPathOf("C:\\one.txt")));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaArchiveTest, ResourceBytes)
{
  winsim::AddResource("UPDATE", 102, {1, 2, 3});
  winsim::AddResource("UPDATE", 103, {});
  // 77 is an arbitrary marker that shows whether a call wrote the size.
  DWORD size = 77;
  const BYTE *bytes = static_cast<const BYTE *>(GetResourceBytes(NULL, MAKEINTRESOURCEA(102), "UPDATE", &size));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(bytes[2], 3);
  size = 77;
  EXPECT_EQ(GetResourceBytes(NULL, MAKEINTRESOURCEA(101), "UPDATE", &size), nullptr);
  // A resource that exists but holds no bytes is reported like a missing one.
  EXPECT_EQ(GetResourceBytes(NULL, MAKEINTRESOURCEA(103), "UPDATE", &size), nullptr);
  // Here the resource is found and the failure comes only when it is loaded.
  winsim::FailCall("LoadResource", 1, ERROR_RESOURCE_DATA_NOT_FOUND);
  EXPECT_EQ(GetResourceBytes(NULL, MAKEINTRESOURCEA(102), "UPDATE", &size), nullptr);
  // The marker was set before the three failing calls, so this shows that none of them touched the
  // caller's size.
  EXPECT_EQ(size, 77u);
}

}  // namespace
