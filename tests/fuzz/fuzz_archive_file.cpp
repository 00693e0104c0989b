// The fa2 tool's reader on any file: ReadArchive and EntryData either succeed or throw
// FormatError; nothing else, and no access outside the image. EntryBytes, decoding every entry
// into one buffer that is never cleared, gives the same bytes and the same failures.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  try {
    fa2::Archive a = fa2::ReadArchive(std::vector<uint8_t>(data, data + size));
    fa2::DecodeBuffer buffer;
    for (const fa2::Entry &e : a.entries) {
      if (e.fileSize > (1u << 20)) continue;  // the allocation, not the code, would be measured
      bool whole = true, viewed = true;
      std::vector<uint8_t> bytes;
      fa2::ByteSpan span{nullptr, 0};
      try {
        bytes = fa2::EntryData(a, e);
      } catch (const fa2::FormatError &) {
        whole = false;
      }
      try {
        span = fa2::EntryBytes(a, e, buffer);
      } catch (const fa2::FormatError &) {
        viewed = false;
      }
      if (whole != viewed) std::abort();
      if (whole && (span.size != bytes.size() || (span.size && std::memcmp(span.data, bytes.data(), span.size) != 0)))
        std::abort();
    }
  } catch (const fa2::FormatError &) {
  }
  return 0;
}
