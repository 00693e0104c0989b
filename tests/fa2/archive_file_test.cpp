// The packer's container: what it writes, and what its reader refuses.
#include <gtest/gtest.h>

#include "archive_file.h"
#include "test_data.h"

namespace {

fa2::PackFile File(const std::string &name, std::vector<uint8_t> data, uint64_t time = 0x01D5A1B2C3D4E5F6ull)
{
  return {name, std::move(data), time};
}

uint32_t Load32(const std::vector<uint8_t> &v, size_t at)
{
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t(v[at + 3]) << 24;
}

void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

TEST(ArchiveFile, LaysOutEntriesOnSixteenByteBoundaries)
{
  // packedSize 17 and 0 before a third entry put its data at 16 + 32 + 0.
  std::vector<fa2::PackFile> files = {File("A.BIN", RandomBytes(17, 1)), File("EMPTY", {}),
                                      File("C.TXT", Bytes("third"), 42)};
  for (bool compressDirectory : {false, true}) {
    fa2::PackOptions options;
    options.store = true;
    options.compressDirectory = compressDirectory;
    std::vector<uint8_t> image = fa2::WriteArchive(files, options);
    EXPECT_EQ(Load32(image, 0), fa2::kMagic);
    EXPECT_EQ(Load32(image, 4), compressDirectory ? 1u : 0u);
    EXPECT_EQ(Load32(image, 8), 16u + 32u + 16u);
    EXPECT_EQ(Load32(image, 12), 3u);
    fa2::Archive a = fa2::ReadArchive(image);
    ASSERT_EQ(a.entries.size(), 3u);
    EXPECT_EQ(a.entries[0].dataOffset, 16u);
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
  ASSERT_NE(fa2::FindEntry(a, "README.TXT"), nullptr);
  EXPECT_EQ(fa2::FindEntry(a, "README.TXT")->name, "readme.txt");
  EXPECT_EQ(fa2::FindEntry(a, "other")->name, "Other");
  EXPECT_EQ(fa2::FindEntry(a, "missing"), nullptr);
}

TEST(ArchiveFile, RefusesNamesTheProgramCannotFind)
{
  EXPECT_NO_THROW(fa2::WriteArchive({File("ABCDEFGHIJKLMN", {})}, {}));  // 14 bytes
  for (std::vector<fa2::PackFile> files : {std::vector<fa2::PackFile>{File("ABCDEFGHIJKLMNO", {})},
                                           {File("", {})},
                                           {File("Same.txt", {}), File("SAME.TXT", {})}})
    EXPECT_THROW(fa2::WriteArchive(files, {}), fa2::FormatError) << files.back().name;
}

TEST(ArchiveFile, ReaderRefusesDamagedArchives)
{
  std::vector<fa2::PackFile> files = {File("ONE.TXT", Repeat("one two three ", 50)), File("TWO.BIN", RandomBytes(40, 3))};
  for (bool compressDirectory : {false, true}) {
    fa2::PackOptions options;
    options.compressDirectory = compressDirectory;
    const std::vector<uint8_t> good = fa2::WriteArchive(files, options);
    ASSERT_NO_THROW(fa2::ReadArchive(good));
    // Every truncation cuts the directory, which is the last thing in the archive.
    for (size_t n = 0; n < good.size(); ++n)
      EXPECT_THROW(fa2::ReadArchive(std::vector<uint8_t>(good.begin(), good.begin() + n)), fa2::FormatError) << n;

    std::vector<uint8_t> bad = good;
    bad[2] = 'X';
    EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "magic";
    bad = good;
    Put32(bad, 12, 3);
    EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "one entry more than the directory holds";
    if (compressDirectory) {
      bad = good;
      Put32(bad, 12, 1);
      EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "a directory decoding to more than its entries";
    }
  }
  // Plain directory: damage the entries themselves.
  const std::vector<uint8_t> good = fa2::WriteArchive(files, {});
  const size_t dir = Load32(good, 8);
  std::vector<uint8_t> bad = good;
  for (size_t i = 0; i < 15; ++i) bad[dir + i] = 'N';
  EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "name without terminator";
  bad = good;
  Put32(bad, dir + 32 + 28, 0x7FFFFFFF);
  Put32(bad, dir + 32 + 24, 0x7FFFFFFF);
  EXPECT_THROW(fa2::ReadArchive(bad), fa2::FormatError) << "data beyond the end";
  bad = good;
  Put32(bad, dir + 24, Load32(good, dir + 24) + 1);  // a compressed entry one byte longer
  fa2::Archive a = fa2::ReadArchive(bad);
  EXPECT_THROW(fa2::EntryData(a, a.entries[0]), fa2::FormatError);
}

}  // namespace
