// The fa2 tool's reader on any file: ReadArchive and EntryData either succeed or throw
// FormatError; nothing else, and no access outside the image.
#include <cstdint>
#include <vector>

#include "archive_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  try {
    fa2::Archive a = fa2::ReadArchive(std::vector<uint8_t>(data, data + size));
    for (const fa2::Entry &e : a.entries) {
      if (e.fileSize > (1u << 20)) continue;  // the allocation, not the code, would be measured
      try {
        fa2::EntryData(a, e);
      } catch (const fa2::FormatError &) {
      }
    }
  } catch (const fa2::FormatError &) {
  }
  return 0;
}
