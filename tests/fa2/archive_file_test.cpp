// The packer's container: what it writes, and what its reader refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "archive_file.h"
#include "test_data.h"

namespace {

// Each test packs a few in-memory files with WriteArchive, parses the bytes with ReadArchive and
// checks the entries, or the data EntryData returns for them, against the input. File supplies
// that input, with a fixed time unless a test gives its own. The refusal tests start from a valid
// image, copy it, overwrite one field by its byte offset and expect FormatError. The tests share
// no state, so they can run in any order.
fa2::PackFile File(const std::string &name, std::vector<uint8_t> data, uint64_t time = 0x01D5A1B2C3D4E5F6ull)
{
  return {name, std::move(data), time};
}

TEST(ArchiveFile, LaysOutEntriesOnSixteenByteBoundaries)
{
  // packedSize 17 and 0 before a third entry put its data at 16 + 32 + 0.
  std::vector<fa2::PackFile> files = {File("A.BIN", RandomBytes(17, 1)), File("EMPTY", {}),
                                      File("C.TXT", Bytes("third"), 42)};
  // Entries are stored as they are, so the choice of directory form may change only the header
  // flag and the directory's own bytes. The same offsets must hold in both passes.
  for (bool compressDirectory : {false, true}) {
    fa2::PackOptions options;
    options.store = true;
    options.compressDirectory = compressDirectory;
    std::vector<uint8_t> image = fa2::WriteArchive(files, options);
    // The length 4 is given because the last magic byte is a NUL, at which a plain C string would
    // end after three characters.
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), std::string("FA2\0", 4));
    EXPECT_EQ(Load32(image, kFaHeaderFlags), compressDirectory ? 1u : 0u);
    // The third entry's 5 bytes run from 48 to 53, and the directory starts at the next multiple
    // of sixteen, 64.
    EXPECT_EQ(Load32(image, kFaHeaderDirectoryOffset), 16u + 32u + 16u);
    EXPECT_EQ(Load32(image, kFaHeaderEntryCount), 3u);
    fa2::Archive a = fa2::ReadArchive(image);
    ASSERT_EQ(a.entries.size(), 3u);
    EXPECT_EQ(a.entries[0].dataOffset, 16u);
    // A.BIN ends at 16 + 17 = 33, which rounds up to 48. The empty entry takes no room there, so
    // the entry after it has the same offset.
    EXPECT_EQ(a.entries[1].dataOffset, 48u);
    EXPECT_EQ(a.entries[2].dataOffset, 48u);
    EXPECT_EQ(a.entries[1].packedSize, 0u);
    EXPECT_EQ(a.entries[2].name, "C.TXT");
    EXPECT_EQ(a.entries[2].fileTime, 42u);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(fa2::EntryData(a, a.entries[i]), files[i].data);
    // Filler between entries is zero bytes.
    for (size_t i = 33; i < 48; ++i) EXPECT_EQ(image[i], 0) << i;
  }
}

TEST(ArchiveFile, CompressesWhatGetsSmallerAndStoresTheRest)
{
  // The text is 13 * 400 = 5200 bytes of one repeated line and must pack to under 200. Random
  // bytes offer no gain, so that entry falls back to plain storage with packedSize equal to its
  // 3000 bytes.
  std::vector<fa2::PackFile> files = {File("TEXT.TXT", Repeat("update line\r\n", 400)),
                                      File("NOISE.BIN", RandomBytes(3000, 2))};
  for (fa2::Level level : {fa2::Level::fast, fa2::Level::optimal}) {
    fa2::PackOptions options;
    options.level = level;
    fa2::Archive a = fa2::ReadArchive(fa2::WriteArchive(files, options));
    EXPECT_TRUE(a.entries[0].compressed());
    EXPECT_LT(a.entries[0].packedSize, 200u);
    EXPECT_FALSE(a.entries[1].compressed());
    EXPECT_EQ(a.entries[1].packedSize, 3000u);
    EXPECT_EQ(fa2::EntryData(a, a.entries[0]), files[0].data);
    EXPECT_EQ(fa2::EntryData(a, a.entries[1]), files[1].data);
  }
}

TEST(ArchiveFile, FindsTheFirstEntryWithoutRegardToCase)
{
  std::vector<fa2::PackFile> files = {File("readme.txt", Bytes("first")), File("Other", Bytes("x"))};
  fa2::Archive a = fa2::ReadArchive(fa2::WriteArchive(files, {}));
  // This one is an ASSERT because the next line dereferences the result.
  ASSERT_NE(fa2::FindEntry(a, "README.TXT"), nullptr);
  // The entry keeps the spelling it was packed with, not that of the query.
  EXPECT_EQ(fa2::FindEntry(a, "README.TXT")->name, "readme.txt");
  EXPECT_EQ(fa2::FindEntry(a, "other")->name, "Other");
  EXPECT_EQ(fa2::FindEntry(a, "missing"), nullptr);
}

TEST(ArchiveFile, RefusesNamesTheProgramCannotFind)
{
  EXPECT_NO_THROW(fa2::WriteArchive({File("ABCDEFGHIJKLMN", {})}, {}));  // 14 bytes
  // The first list spells out its type because the element type of the outer braces is deduced
  // from it. The three refused cases are a name of 15 bytes, an empty name, and two names that
  // differ only in case.
  for (std::vector<fa2::PackFile> files : {std::vector<fa2::PackFile>{File("ABCDEFGHIJKLMNO", {})},
                                           {File("", {})},
                                           {File("Same.txt", {}), File("SAME.TXT", {})}})
    EXPECT_THROW(fa2::WriteArchive(files, {}), fa2::FormatError) << files.back().name;
}

TEST(ArchiveFile, ReaderRefusesDamagedArchives)
{
  // ONE.TXT is 14 * 50 = 700 bytes that compress well, so the image holds one compressed and one
  // plain entry.
  std::vector<fa2::PackFile> files = {File("ONE.TXT", Repeat("one two three ", 50)), File("TWO.BIN", RandomBytes(40, 3))};
  for (bool compressDirectory : {false, true}) {
    fa2::PackOptions options;
    options.compressDirectory = compressDirectory;
    const std::vector<uint8_t> good = fa2::WriteArchive(files, options);
    // The undamaged image has to load first, or the refusals below would prove nothing about the
    // damage.
    ASSERT_NO_THROW(fa2::ReadArchive(good));
    // Every truncation cuts the directory, which is the last thing in the archive.
    for (size_t n = 0; n < good.size(); ++n)
      EXPECT_THROW(fa2::ReadArchive(std::vector<uint8_t>(good.begin(), good.begin() + n)), fa2::FormatError) << n;

    std::vector<uint8_t> bad = good;
    bad[2] = 'X';
    EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "magic";
    // Starting again from the good image keeps each kind of damage on its own.
    bad = good;
    Put32(bad, kFaHeaderEntryCount, 3);
    EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "one entry more than the directory holds";
    if (compressDirectory) {
      bad = good;
      // The stream still decodes to two entries while the header leaves room for one.
      Put32(bad, kFaHeaderEntryCount, 1);
      EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "a directory decoding to more than its entries";
    }
  }
  // Plain directory: damage the entries themselves. TWO.BIN is stored plain (random bytes do not
  // shrink); its sizes must agree, or extracting it would read the filler after its data or write
  // the file cut short.
  const std::vector<uint8_t> good = fa2::WriteArchive(files, {});
  // Entries follow each other in the order the files were given, kFaEntrySize bytes apart, so this
  // is the offset of TWO.BIN's entry.
  const size_t dir = Load32(good, kFaHeaderDirectoryOffset), second = dir + kFaEntrySize;
  ASSERT_EQ(good[second + kFaEntryFlags], 0);
  struct Case {
    const char *what;
    size_t at;
    uint32_t value;
  };
  // 0x7FFFFFF0 plus the entry's data offset passes 0x7FFFFFFF, so it also catches a bounds check
  // done in signed 32-bit arithmetic. The sizes of 41 stay inside the image, since 40 bytes of
  // data are padded to 48. Only comparing the two sizes can refuse them.
  for (const Case &c : {Case{"data beyond the end", second + kFaEntryPackedSize, 0x7FFFFFF0},
                        Case{"plain entry longer than the archive", second + kFaEntryFileSize, 0x10000},
                        Case{"plain entry one byte longer than its data", second + kFaEntryFileSize, 41},
                        Case{"plain entry one byte shorter than its data", second + kFaEntryFileSize, 39},
                        Case{"plain entry's data one byte longer than its file", second + kFaEntryPackedSize, 41}}) {
    std::vector<uint8_t> bad = good;
    Put32(bad, c.at, c.value);
    EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << c.what;
  }
  std::vector<uint8_t> bad = good;
  // Filling the whole field leaves no NUL in it, so reading the name as a C string would run on
  // into the fields that follow.
  memset(&bad[dir + kFaEntryName], 'N', kFaNameSize);
  EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "name without terminator";
  bad = good;
  Put32(bad, dir + kFaEntryFileSize, Load32(good, dir + kFaEntryFileSize) + 1);  // a compressed entry one byte longer
  // The load has to succeed here: the claim of 701 bytes instead of 700 shows as wrong only when
  // EntryData decodes the stream.
  fa2::Archive a = fa2::ReadArchive(bad);
  EXPECT_THROW(fa2::EntryData(a, a.entries[0]), fa2::FormatError);
}

}  // namespace
