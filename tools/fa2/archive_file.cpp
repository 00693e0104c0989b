/*
 * Turns an FA2 image into a list of entries, hands out their contents, and builds new images from
 * files. ReadArchive does the bounds checks once; EntryData and EntryBytes then index the image
 * without repeating them, so an entry must be used with the archive it came from. No data offset
 * is stored in the directory: reader and writer both walk from kFaDataStart in directory order,
 * advancing by FaDataSpan, so the two walks must stay in step. Compressed data passes
 * CheckExpansion before memory is taken and must then decode to the exact size. Bad input ends in
 * a FormatError.
 */
#include "archive_file.h"

#include <algorithm>
#include <cstring>

#include "archive/lz_decode.h"

namespace fa2 {
namespace {

// Reads little-endian whatever the host's byte order. The cast on the top byte keeps a value of
// 0x80 or more from being shifted into the sign bit of an int.
uint32_t Load32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void Store32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
  // Overwrites four bytes that must already exist; the vector is not grown here.
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Decodes into out, which has room for size bytes, exactly size bytes or throws.
void DecodeExactlyInto(uint8_t *out, const uint8_t *stream, size_t streamSize, uint32_t size, const std::string &what)
{
  unsigned decoded = 0;
  // The cast loses nothing: the stream is part of an image that ReadArchive limits to 32-bit
  // sizes.
  if (!LzDecode(out, size, stream, unsigned(streamSize), &decoded)) throw FormatError(what + ": damaged compressed data");
  if (decoded != size)
    throw FormatError(what + ": decodes to " + std::to_string(decoded) + " bytes, not " + std::to_string(size));
}

// A size that the stream cannot decode to is refused before any memory is taken for it.
void CheckExpansion(size_t streamSize, uint32_t size, const std::string &what)
{
  // The product is taken in 64 bits so that it cannot wrap. An empty stream passes only with size
  // 0.
  if (size > uint64_t(kLzMaxExpansion) * streamSize)
    throw FormatError(what + ": " + std::to_string(streamSize) + " compressed bytes cannot make " +
                      std::to_string(size));
}

std::vector<uint8_t> DecodeExactly(const uint8_t *stream, size_t streamSize, uint32_t size, const std::string &what)
{
  CheckExpansion(streamSize, size, what);
  std::vector<uint8_t> out(size);
  DecodeExactlyInto(out.data(), stream, streamSize, size, what);
  return out;
}

}  // namespace

bool SameName(const std::string &a, const std::string &b)
{
  // The sizes must be compared first, because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

Archive ReadArchive(std::vector<uint8_t> image)
{
  Archive a;
  if (image.size() < kFaHeaderSize) throw FormatError("truncated: " + std::to_string(image.size()) + " bytes, no header");
  if (image.size() > 0xFFFFFFFFu) throw FormatError("larger than 4 GiB");
  if (Load32(&image[kFaHeaderMagic]) != kFaMagic) throw FormatError("not an FA2 archive (wrong magic)");
  a.flags = Load32(&image[kFaHeaderFlags]);
  a.directoryOffset = Load32(&image[kFaHeaderDirectoryOffset]);
  uint32_t count = Load32(&image[kFaHeaderEntryCount]);
  if (a.directoryOffset > image.size())
    throw FormatError("truncated: directory offset " + std::to_string(a.directoryOffset) + " beyond the end (" +
                      std::to_string(image.size()) + " bytes)");
  // A 32-bit product could wrap for a huge count and make a short directory look sufficient.
  uint64_t dirSize = uint64_t(count) * kFaEntrySize;
  size_t available = image.size() - a.directoryOffset;
  std::vector<uint8_t> directory;
  if (a.flags & kFaDirectoryCompressed) {
    if (dirSize > 0xFFFFFFFFu - kFaHeaderSize) throw FormatError("entry count " + std::to_string(count) + " too large");
    directory = DecodeExactly(&image[a.directoryOffset], available, uint32_t(dirSize), "directory");
  } else {
    if (dirSize > available)
      throw FormatError("truncated: the directory of " + std::to_string(count) + " entries needs " +
                        std::to_string(dirSize) + " bytes, " + std::to_string(available) + " remain");
    directory.assign(image.begin() + a.directoryOffset, image.begin() + a.directoryOffset + dirSize);
  }
  uint64_t offset = kFaDataStart;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *d = &directory[size_t(i) * kFaEntrySize];
    Entry e;
    const char *name = reinterpret_cast<const char *>(d + kFaEntryName);
    // The search is limited to the name field, so a name without a terminator cannot run into the
    // fields or entries after it.
    const void *nul = std::memchr(name, 0, kFaNameSize);
    if (!nul) throw FormatError("entry " + std::to_string(i) + ": name without terminator");
    e.name.assign(name, static_cast<const char *>(nul) - name);
    e.flags = d[kFaEntryFlags];
    e.fileTime = Load32(d + kFaEntryFileTime) | uint64_t(Load32(d + kFaEntryFileTime + 4)) << 32;
    e.fileSize = Load32(d + kFaEntryFileSize);
    e.packedSize = Load32(d + kFaEntryPackedSize);
    e.dataOffset = offset;
    // A plain entry's file is its data: other sizes would read past them or cut the file short.
    if (!e.compressed() && e.packedSize != e.fileSize)
      throw FormatError("entry " + e.name + ": stored plain with packed size " + std::to_string(e.packedSize) +
                        " and file size " + std::to_string(e.fileSize));
    // The sum is 64 bits wide, so a packedSize near 4 GiB cannot wrap around and pass.
    if (offset + e.packedSize > image.size())
      throw FormatError("entry " + e.name + ": data at " + std::to_string(offset) + ".." +
                        std::to_string(offset + e.packedSize) + " beyond the end (" + std::to_string(image.size()) +
                        " bytes)");
    offset += FaDataSpan(e.packedSize);
    a.entries.push_back(std::move(e));
  }
  a.image = std::move(image);
  return a;
}

std::vector<uint8_t> EntryData(const Archive &archive, const Entry &e)
{
  const uint8_t *data = archive.image.data() + e.dataOffset;
  // For a plain entry ReadArchive has made fileSize equal to packedSize, the size it checked
  // against the image.
  if (!e.compressed()) return std::vector<uint8_t>(data, data + e.fileSize);
  return DecodeExactly(data, e.packedSize, e.fileSize, "entry " + e.name);
}

uint8_t *DecodeBuffer::Reserve(size_t size)
{
  if (size > capacity_) {
    data_.reset();  // the old block goes before the new one is taken
    // If the allocation below throws, the buffer is left empty with capacity 0, so a later call
    // does not take the freed block for usable room.
    capacity_ = 0;
    data_.reset(new uint8_t[size]);  // default-initialised: not cleared
    capacity_ = size;
  }
  return data_.get();
}

ByteSpan EntryBytes(const Archive &archive, const Entry &e, DecodeBuffer &buffer)
{
  const uint8_t *data = archive.image.data() + e.dataOffset;
  if (!e.compressed()) return {data, e.fileSize};
  const std::string what = "entry " + e.name;
  // Must come before Reserve, or an impossible fileSize would already have grown the buffer.
  CheckExpansion(e.packedSize, e.fileSize, what);
  uint8_t *out = buffer.Reserve(e.fileSize);
  DecodeExactlyInto(out, data, e.packedSize, e.fileSize, what);
  return {out, e.fileSize};
}

const Entry *FindEntry(const Archive &archive, const std::string &name)
{
  // The result points into archive.entries and is valid only while that vector is unchanged.
  for (const Entry &e : archive.entries)
    if (SameName(e.name, name)) return &e;
  return nullptr;
}

std::vector<uint8_t> WriteArchive(const std::vector<PackFile> &files, const PackOptions &options)
{
  // All names and sizes are checked before any file is compressed. The size limit also keeps the
  // 32-bit casts in the directory records exact.
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string &n = files[i].name;
    if (n.empty()) throw FormatError("an entry needs a name");
    if (n.size() > kFaMaxNameLength)
      throw FormatError("name " + n + " has " + std::to_string(n.size()) + " bytes; at most " +
                        std::to_string(kFaMaxNameLength) + " fit");
    if (n.find('\0') != std::string::npos) throw FormatError("name with a NUL byte");
    for (size_t j = 0; j < i; ++j)
      if (SameName(files[j].name, n)) throw FormatError("name " + n + " given twice (letter case does not count)");
    if (files[i].data.size() > 0xFFFFFFFFu) throw FormatError(n + ": larger than 4 GiB");
  }
  // Leaves the space before the data zeroed; the header fields are filled in at the end, once the
  // directory's offset is known.
  std::vector<uint8_t> out(kFaDataStart, 0);
  std::vector<uint8_t> directory;
  for (const PackFile &f : files) {
    std::vector<uint8_t> packed;
    uint8_t flags = 0;
    if (!options.store) {
      packed = Compress(f.data.data(), f.data.size(), options.level);
      // On a tie the entry stays plain. An empty file does too, since its stream is 5 bytes for
      // the end code alone.
      if (packed.size() < f.data.size()) flags = kFaEntryCompressed;
    }
    const std::vector<uint8_t> &stored = flags ? packed : f.data;
    size_t data = out.size();
    out.resize(data + size_t(FaDataSpan(stored.size())), 0);  // the filler is zero bytes
    std::copy(stored.begin(), stored.end(), out.begin() + ptrdiff_t(data));
    size_t at = directory.size();
    // The zero fill ends the name, which is copied without a terminator.
    directory.resize(at + kFaEntrySize, 0);
    std::memcpy(&directory[at + kFaEntryName], f.name.data(), f.name.size());
    directory[at + kFaEntryFlags] = flags;
    Store32(directory, at + kFaEntryFileTime, uint32_t(f.fileTime));
    Store32(directory, at + kFaEntryFileTime + 4, uint32_t(f.fileTime >> 32));
    Store32(directory, at + kFaEntryFileSize, uint32_t(f.data.size()));
    Store32(directory, at + kFaEntryPackedSize, uint32_t(stored.size()));
  }
  uint32_t flags = 0;
  if (options.compressDirectory) {
    // Kept even if it comes out longer, unlike an entry. The reader gets the decoded size from the
    // entry count.
    directory = Compress(directory.data(), directory.size(), options.level);
    flags |= kFaDirectoryCompressed;
  }
  if (out.size() + directory.size() > 0xFFFFFFFFu) throw FormatError("the archive would exceed 4 GiB");
  Store32(out, kFaHeaderMagic, kFaMagic);
  Store32(out, kFaHeaderFlags, flags);
  // Must run before the directory is appended: until then out.size() is the directory's offset.
  Store32(out, kFaHeaderDirectoryOffset, uint32_t(out.size()));
  Store32(out, kFaHeaderEntryCount, uint32_t(files.size()));
  out.insert(out.end(), directory.begin(), directory.end());
  return out;
}

}  // namespace fa2
