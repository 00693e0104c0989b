// The FA2 archive container: loading an archive's header and directory, and writing its entries
// out. The layout is archive/fa_format.h.
#pragma once
#include <stddef.h>

#include "archive/fa_format.h"
#include "platform/win32.h"

// Header and entries as they lie in the archive (little-endian, as on x86).
struct FaHeader {
    DWORD magic;            // kFaMagic
    DWORD flags;
    DWORD directoryOffset;
    DWORD entryCount;
};

struct FaEntry {
    char name[kFaNameSize];
    BYTE flags;
    FILETIME fileTime;
    DWORD fileSize;
    DWORD packedSize;
};

static_assert(sizeof(FaHeader) == kFaHeaderSize && offsetof(FaHeader, magic) == kFaHeaderMagic &&
                  offsetof(FaHeader, flags) == kFaHeaderFlags &&
                  offsetof(FaHeader, directoryOffset) == kFaHeaderDirectoryOffset &&
                  offsetof(FaHeader, entryCount) == kFaHeaderEntryCount,
              "FaHeader is the header as it lies in the archive");
static_assert(sizeof(FaEntry) == kFaEntrySize && offsetof(FaEntry, name) == kFaEntryName &&
                  offsetof(FaEntry, flags) == kFaEntryFlags && offsetof(FaEntry, fileTime) == kFaEntryFileTime &&
                  offsetof(FaEntry, fileSize) == kFaEntryFileSize &&
                  offsetof(FaEntry, packedSize) == kFaEntryPackedSize,
              "FaEntry is a directory entry as it lies in the archive");

// A loaded archive: one block of the global heap holding the header copied unchanged, followed
// by entryCount entries in plain form. Whoever loaded it frees it with GlobalFree.
struct FaArchive {
    FaHeader header;
};

// The loaded update archive and the memory image it was loaded from; FaExtractEntry reads the
// entries' data from the image. Set by the update stage, kept until the process ends.
extern FaArchive* CurrentArchive;
extern const BYTE* CurrentArchiveImage;

// Forgets the update archive, as at start-up (the block of a loaded one belongs to the process
// that loaded it).
void ResetArchiveState();

FaEntry* FaEntries(FaArchive* archive);

// With imageSize 0, source is the path of an archive file; otherwise it points to an archive
// image of imageSize bytes, which is only read. Returns the loaded archive, or NULL when the
// archive cannot be read, is not an FA2 archive, or is damaged: a directory or an entry's data
// that do not lie within the archive, a compressed directory that does not decode to exactly its
// entries, a name without its terminator, an entry stored plain whose two sizes differ. Shows no
// message.
FaArchive* FaLoadArchive(const void* source, DWORD imageSize);

// The first entry of CurrentArchive named entryName (compared without regard to case), and where
// its data start in the archive's image; NULL when there is none.
FaEntry* FaFindEntry(const char* entryName, DWORD* dataOffset);
// The box FaExtractEntry shows for an entry that is not there.
extern const char FaMissingEntryText[];

// Writes the entry of CurrentArchive named entryName (compared without regard to case; the first
// such entry) to destinationPath, with the entry's file time as all three file times. Returns 1
// when written. Returns 0 with a message when there is no such entry, too little free space on
// the destination's drive, or no memory; 0 without one when a folder stands at the destination,
// the entry's data are damaged, or the file cannot be written completely.
int FaExtractEntry(const char* entryName, const char* destinationPath);

// The bytes of a resource of module (owned by the module, never freed), their count in outSize.
// NULL, with outSize untouched, when the resource is missing, empty or cannot be loaded.
const void* GetResourceBytes(HMODULE module, LPCSTR resourceName, LPCSTR resourceType, DWORD* outSize);

// Creates path anew and writes size bytes of data in one write; when fileTime is given, sets the
// creation, last-access and last-write times to it. 1 when all of that succeeded. A file that was
// created but could not be completed is left in place.
int WriteFileWithTime(const char* path, const void* data, DWORD size, const FILETIME* fileTime);
