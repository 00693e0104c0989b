// The FA2 archive container: a 16-byte header, the entries' data on 16-byte boundaries, and a
// directory of 32-byte entries (plain, or one compressed stream at the end of the archive).
#pragma once
#include "platform/win32.h"

enum {
    kFaHeaderSize = 16,
    kFaEntrySize = 32,
    kFaNameSize = 15,            // at most 14 bytes of name and its terminator
    kFaDirectoryCompressed = 0x01,  // header flags
    kFaEntryCompressed = 0x02       // entry flags
};

// Header and entries as they lie in the archive (little-endian, as on x86).
struct FaHeader {
    DWORD magic;            // "FA2" and a NUL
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

// A loaded archive: one block of the global heap holding the header copied unchanged, followed
// by entryCount entries in plain form. Whoever loaded it frees it with GlobalFree.
struct FaArchive {
    FaHeader header;
};

static_assert(sizeof(FaHeader) == kFaHeaderSize, "the header is 16 bytes in the archive");
static_assert(sizeof(FaEntry) == kFaEntrySize, "a directory entry is 32 bytes in the archive");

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
// entries, a name without its terminator. Shows no message.
FaArchive* FaLoadArchive(const void* source, DWORD imageSize);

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
