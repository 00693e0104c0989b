#include "archive_file.h"

#include <algorithm>
#include <cstring>

#include "archive/lz_decode.h"

namespace fa2 {
namespace {

uint32_t Load32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void Store32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::vector<uint8_t> DecodeExactly(const uint8_t *stream, size_t streamSize, uint32_t size, const char *what)
{
  if (size > uint64_t(kLzMaxExpansion) * streamSize)
    throw FormatError(std::string(what) + ": " + std::to_string(streamSize) + " compressed bytes cannot make " +
                      std::to_string(size));
  std::vector<uint8_t> out(size);
  unsigned decoded = 0;
  if (!LzDecode(out.data(), size, stream, unsigned(streamSize), &decoded))
    throw FormatError(std::string(what) + ": damaged compressed data");
  if (decoded != size)
    throw FormatError(std::string(what) + ": decodes to " + std::to_string(decoded) + " bytes, not " +
                      std::to_string(size));
  return out;
}

}  // namespace

bool SameName(const std::string &a, const std::string &b)
{
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

Archive ReadArchive(std::vector<uint8_t> image)
{
  Archive a;
  if (image.size() < kHeaderSize) throw FormatError("truncated: " + std::to_string(image.size()) + " bytes, no header");
  if (image.size() > 0xFFFFFFFFu) throw FormatError("larger than 4 GiB");
  if (Load32(image.data()) != kMagic) throw FormatError("not an FA2 archive (wrong magic)");
  a.flags = Load32(&image[4]);
  a.directoryOffset = Load32(&image[8]);
  uint32_t count = Load32(&image[12]);
  if (a.directoryOffset > image.size())
    throw FormatError("truncated: directory offset " + std::to_string(a.directoryOffset) + " beyond the end (" +
                      std::to_string(image.size()) + " bytes)");
  uint64_t dirSize = uint64_t(count) * kEntrySize;
  size_t available = image.size() - a.directoryOffset;
  std::vector<uint8_t> directory;
  if (a.flags & kDirectoryCompressed) {
    if (dirSize > 0xFFFFFFFFu - kHeaderSize) throw FormatError("entry count " + std::to_string(count) + " too large");
    directory = DecodeExactly(&image[a.directoryOffset], available, uint32_t(dirSize), "directory");
  } else {
    if (dirSize > available)
      throw FormatError("truncated: the directory of " + std::to_string(count) + " entries needs " +
                        std::to_string(dirSize) + " bytes, " + std::to_string(available) + " remain");
    directory.assign(image.begin() + a.directoryOffset, image.begin() + a.directoryOffset + dirSize);
  }
  uint64_t offset = kHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *d = &directory[size_t(i) * kEntrySize];
    Entry e;
    const void *nul = std::memchr(d, 0, kMaxNameBytes + 1);
    if (!nul) throw FormatError("entry " + std::to_string(i) + ": name without terminator");
    e.name.assign(reinterpret_cast<const char *>(d), static_cast<const uint8_t *>(nul) - d);
    e.flags = d[15];
    e.fileTime = Load32(d + 16) | uint64_t(Load32(d + 20)) << 32;
    e.fileSize = Load32(d + 24);
    e.packedSize = Load32(d + 28);
    e.dataOffset = offset;
    uint64_t used = e.compressed() ? e.packedSize : std::max(e.packedSize, e.fileSize);
    if (offset + used > image.size())
      throw FormatError("entry " + e.name + ": data at " + std::to_string(offset) + ".." + std::to_string(offset + used) +
                        " beyond the end (" + std::to_string(image.size()) + " bytes)");
    if (!e.compressed() && e.packedSize != e.fileSize)
      throw FormatError("entry " + e.name + ": stored plain with packed size " + std::to_string(e.packedSize) +
                        " and file size " + std::to_string(e.fileSize));
    offset += (uint64_t(e.packedSize) + 15) & ~uint64_t(15);
    a.entries.push_back(std::move(e));
  }
  a.image = std::move(image);
  return a;
}

std::vector<uint8_t> EntryData(const Archive &archive, const Entry &e)
{
  const uint8_t *data = archive.image.data() + e.dataOffset;
  if (!e.compressed()) return std::vector<uint8_t>(data, data + e.fileSize);
  return DecodeExactly(data, e.packedSize, e.fileSize, ("entry " + e.name).c_str());
}

const Entry *FindEntry(const Archive &archive, const std::string &name)
{
  for (const Entry &e : archive.entries)
    if (SameName(e.name, name)) return &e;
  return nullptr;
}

std::vector<uint8_t> WriteArchive(const std::vector<PackFile> &files, const PackOptions &options)
{
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string &n = files[i].name;
    if (n.empty()) throw FormatError("an entry needs a name");
    if (n.size() > kMaxNameBytes)
      throw FormatError("name " + n + " has " + std::to_string(n.size()) + " bytes; at most " +
                        std::to_string(kMaxNameBytes) + " fit");
    if (n.find('\0') != std::string::npos) throw FormatError("name with a NUL byte");
    for (size_t j = 0; j < i; ++j)
      if (SameName(files[j].name, n)) throw FormatError("name " + n + " given twice (letter case does not count)");
    if (files[i].data.size() > 0xFFFFFFFFu) throw FormatError(n + ": larger than 4 GiB");
  }
  std::vector<uint8_t> out(kHeaderSize, 0);
  std::vector<uint8_t> directory;
  for (const PackFile &f : files) {
    std::vector<uint8_t> packed;
    uint8_t flags = 0;
    if (!options.store) {
      packed = Compress(f.data.data(), f.data.size(), options.level);
      if (packed.size() < f.data.size()) flags = kEntryCompressed;
    }
    const std::vector<uint8_t> &stored = flags ? packed : f.data;
    out.insert(out.end(), stored.begin(), stored.end());
    out.resize((out.size() + 15) & ~size_t(15), 0);
    size_t at = directory.size();
    directory.resize(at + kEntrySize, 0);
    std::memcpy(&directory[at], f.name.data(), f.name.size());
    directory[at + 15] = flags;
    Store32(directory, at + 16, uint32_t(f.fileTime));
    Store32(directory, at + 20, uint32_t(f.fileTime >> 32));
    Store32(directory, at + 24, uint32_t(f.data.size()));
    Store32(directory, at + 28, uint32_t(stored.size()));
  }
  uint32_t flags = 0;
  if (options.compressDirectory) {
    directory = Compress(directory.data(), directory.size(), options.level);
    flags |= kDirectoryCompressed;
  }
  if (out.size() + directory.size() > 0xFFFFFFFFu) throw FormatError("the archive would exceed 4 GiB");
  Store32(out, 0, kMagic);
  Store32(out, 4, flags);
  Store32(out, 8, uint32_t(out.size()));
  Store32(out, 12, uint32_t(files.size()));
  out.insert(out.end(), directory.begin(), directory.end());
  return out;
}

}  // namespace fa2
