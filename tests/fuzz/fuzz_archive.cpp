// FaLoadArchive from memory on any image, then FaExtractEntry of every entry it holds, on the
// simulated machine: a damaged image must fail to load or extract, never read outside itself.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <winsim/machine.h>

#include "archive/fa_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // A fresh machine now and then: it records every box and call, which would pile up.
  static unsigned runs = 0;
  if (runs++ % 1000 == 0) winsim::Reset();
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  // A directory of more than 2048 entries only measures the allocator (a damaged count just
  // makes the block fail to be had on Windows); such images are left out.
  if (size >= 16 && (data[12] | data[13] << 8 | data[14] << 16 | uint32_t(data[15]) << 24) > 2048) return 0;
  std::unique_ptr<uint8_t[]> image(new uint8_t[size]);
  std::memcpy(image.get(), data, size);
  FaArchive *archive = FaLoadArchive(image.get(), DWORD(size));
  if (archive == NULL) return 0;
  CurrentArchive = archive;
  CurrentArchiveImage = image.get();
  const FaEntry *entries = FaEntries(archive);
  for (DWORD i = 0; i < archive->header.entryCount && i < 64; ++i) {
    // Entries claiming more than 64 KiB are skipped: the allocation, not the code, is the limit.
    // Extraction takes the first entry of a name, so that is the one to look at.
    DWORD first = 0;
    while (lstrcmpiA(entries[first].name, entries[i].name) != 0) ++first;
    if (entries[first].fileSize > (64u << 10)) continue;
    char name[kFaNameSize];
    std::memcpy(name, entries[i].name, kFaNameSize);  // loading checked its terminator
    // A damaged entry brings up at most one error box; the user closes it.
    if (winsim::UserStepsLeft() == 0) winsim::ScriptUser({winsim::Answer(IDOK)});
    FaExtractEntry(name, "C:\\OUT.BIN");
  }
  GlobalFree(archive);
  CurrentArchive = NULL;
  CurrentArchiveImage = NULL;
  return 0;
}
