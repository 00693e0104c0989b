// The layout of an FA2 archive: the one definition that the setup program, the fa2 tool and the
// tests read and write archives by. All integers are little-endian; all sizes and offsets are
// unsigned 32-bit values.
//
//   offset 0            the header, kFaHeaderSize bytes
//   offset 16           the data area: each entry's data in directory order, entry 0 at
//                       kFaDataStart, every later one at the start of the one before plus
//                       FaDataSpan(its packedSize); the filler up to that boundary is never read
//   directoryOffset     the directory: entryCount entries of kFaEntrySize bytes, or (header flag
//                       kFaDirectoryCompressed) one compressed stream that runs to the end of the
//                       archive and decodes to exactly those entries
//
// An entry stored plain has packedSize equal to fileSize: its data are the file. An archive in
// which the two differ for such an entry is damaged, and both readers refuse it whole, because
// either size taken alone would read outside the entry's data or write a file cut short.
#pragma once

enum {
    // The header: offsets of its fields.
    kFaHeaderMagic = 0,            // the bytes 46 41 32 00, "FA2" and a NUL
    kFaHeaderFlags = 4,            // bit kFaDirectoryCompressed; no other bit is examined
    kFaHeaderDirectoryOffset = 8,  // where the directory starts, from the start of the archive
    kFaHeaderEntryCount = 12,      // number of directory entries
    kFaHeaderSize = 16,

    kFaMagic = 0x00324146,         // the magic read as a little-endian 32-bit value
    kFaDirectoryCompressed = 0x01, // header flag: the directory is one compressed stream

    kFaDataStart = 16,             // the data of entry 0
    kFaDataAlignment = 16,         // every entry's data start on a boundary of this many bytes

    // A directory entry: offsets of its fields.
    kFaEntryName = 0,              // ANSI (code page 932), NUL-terminated and NUL-padded
    kFaNameSize = 15,              // the name's field; its terminator lies within it
    kFaMaxNameLength = 14,         // so a name has at most this many bytes
    kFaEntryFlags = 15,            // bit kFaEntryCompressed; no other bit is examined
    kFaEntryFileTime = 16,         // a FILETIME, low 32 bits first: all three times of the file
    kFaEntryFileSize = 24,         // the file's size; for a compressed entry what its data decode to
    kFaEntryPackedSize = 28,       // bytes of data in the data area, filler not counted
    kFaEntrySize = 32,

    kFaEntryCompressed = 0x02      // entry flag: the entry's data are one compressed stream
};

// The fields follow one another without gaps and fill their records exactly.
static_assert(kFaHeaderFlags == kFaHeaderMagic + 4 && kFaHeaderDirectoryOffset == kFaHeaderFlags + 4 &&
                  kFaHeaderEntryCount == kFaHeaderDirectoryOffset + 4 && kFaHeaderSize == kFaHeaderEntryCount + 4,
              "the header is four 32-bit fields");
static_assert(kFaNameSize == kFaMaxNameLength + 1 && kFaEntryFlags == kFaEntryName + kFaNameSize &&
                  kFaEntryFileTime == kFaEntryFlags + 1 && kFaEntryFileSize == kFaEntryFileTime + 8 &&
                  kFaEntryPackedSize == kFaEntryFileSize + 4 && kFaEntrySize == kFaEntryPackedSize + 4,
              "an entry is the name, a flag byte, a FILETIME and two 32-bit sizes");
static_assert(kFaDataStart == kFaHeaderSize && kFaDataStart % kFaDataAlignment == 0 &&
                  (kFaDataAlignment & (kFaDataAlignment - 1)) == 0,
              "the data area follows the header, on a power-of-two boundary");

// The room an entry of packedSize bytes takes in the data area: its data and the filler up to
// the next boundary. An entry of packedSize 0 takes none.
inline unsigned long long FaDataSpan(unsigned long long packedSize)
{
    return (packedSize + (kFaDataAlignment - 1)) & ~(unsigned long long)(kFaDataAlignment - 1);
}
