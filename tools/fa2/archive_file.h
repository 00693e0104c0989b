// The publisher's side of the FA2 container: reading an archive image with every offset and size
// checked, and writing one from a list of files.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/fa_format.h"
#include "lz_encode.h"

namespace fa2 {

// A damaged or unreadable archive, or an input the format cannot hold; what() says what.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Entry {
  std::string name;       // as stored (code page 932)
  uint8_t flags = 0;
  uint64_t fileTime = 0;  // Windows FILETIME: 100 ns since 1601-01-01 UTC
  uint32_t fileSize = 0;
  uint32_t packedSize = 0;
  uint64_t dataOffset = 0;
  bool compressed() const { return flags & kFaEntryCompressed; }
};

struct Archive {
  uint32_t flags = 0;
  uint32_t directoryOffset = 0;
  std::vector<Entry> entries;
  std::vector<uint8_t> image;
};

// Parses an archive image: the magic, the directory (plain or compressed, decoding to exactly
// its entries), every name terminated within its field, every entry's data within the image,
// and packedSize equal to fileSize for every entry stored plain.
Archive ReadArchive(std::vector<uint8_t> image);

// The entry's file contents, decoded when compressed; throws when its stream is damaged or does
// not decode to exactly fileSize bytes.
std::vector<uint8_t> EntryData(const Archive &archive, const Entry &entry);

// Storage that entries are decoded into, kept from one entry to the next so that its pages are
// touched once, and never cleared first: a decode that succeeds has written every byte it hands
// back.
class DecodeBuffer {
 public:
  uint8_t *Reserve(size_t size);  // room for size bytes; what it held before is not kept

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};

struct ByteSpan {
  const uint8_t *data;
  size_t size;
};

// The same contents without a copy: a plain entry's bytes in the image, or a compressed entry
// decoded into buffer (valid until the buffer's next use). Throws as EntryData does.
ByteSpan EntryBytes(const Archive &archive, const Entry &entry, DecodeBuffer &buffer);

// The first entry whose name equals name without regard to ASCII letter case (as the setup
// program finds it), or nullptr.
const Entry *FindEntry(const Archive &archive, const std::string &name);

struct PackFile {
  std::string name;  // code page 932, at most 14 bytes
  std::vector<uint8_t> data;
  uint64_t fileTime = 0;
};

struct PackOptions {
  Level level = Level::optimal;
  bool store = false;               // no entry compressed
  bool compressDirectory = false;
};

// Lays out an archive. An entry is stored plain when compression would not make it smaller.
// Throws on a name that is empty, too long, or equal to an earlier one without regard to case.
std::vector<uint8_t> WriteArchive(const std::vector<PackFile> &files, const PackOptions &options);

bool SameName(const std::string &a, const std::string &b);

}  // namespace fa2
