// Loading FA2 archives and writing their entries out. The archive in setup.exe is ours, but a
// damaged copy of the program must not make it read or write outside its buffers, so every
// offset and size from the archive is checked against the archive's size when it is loaded;
// extraction then only meets entries that lie within their archive.
#include "archive/fa_archive.h"

#include <string.h>

#include "archive/lz_decode.h"
#include "common/disk_space.h"
#include "common/errors.h"
#include "common/state.h"
#include "common/text.h"

FaArchive* CurrentArchive;
const BYTE* CurrentArchiveImage;

// The largest directory a 32-bit size can describe beside its header.
static const DWORD kFaMaxEntries = (0xFFFFFFFFu - kFaHeaderSize) / kFaEntrySize;

FaEntry* FaEntries(FaArchive* archive)
{
    return reinterpret_cast<FaEntry*>(reinterpret_cast<BYTE*>(archive) + kFaHeaderSize);
}

// Every entry's data lie within the archive's archiveSize bytes and every name ends within its
// field. A plain entry is written as its fileSize bytes from the data area, so these must be its
// packedSize bytes exactly: more would take the filler and the next entry's data, fewer would
// write the file cut short. Extraction then never reads beyond the image or the entry.
static int FaEntriesSound(FaArchive* archive, unsigned long long archiveSize)
{
    FaEntry* entries = FaEntries(archive);
    unsigned long long offset = kFaDataStart;
    for (DWORD i = 0; i < archive->header.entryCount; ++i) {
        const FaEntry* entry = &entries[i];
        if (memchr(entry->name, '\0', kFaNameSize) == NULL) return 0;
        if (entry->flags & kFaEntryCompressed) {
            if (entry->fileSize > (unsigned long long)kLzMaxExpansion * entry->packedSize) return 0;
        } else if (entry->fileSize != entry->packedSize) {
            return 0;
        }
        if (offset + entry->packedSize > archiveSize) return 0;
        offset += FaDataSpan(entry->packedSize);
    }
    return 1;
}

// Decodes a compressed directory into the entries' place; it must fill them exactly.
static int FaDecodeDirectory(FaArchive* archive, const BYTE* stream, DWORD streamSize)
{
    DWORD expected = archive->header.entryCount * kFaEntrySize;
    unsigned int decoded = 0;
    if (!LzDecode(reinterpret_cast<unsigned char*>(FaEntries(archive)), expected, stream, streamSize, &decoded))
        return 0;
    return decoded == expected;
}

// streamSize: the bytes a compressed directory has, which bound what it can decode to.
static FaArchive* FaAllocateArchive(const FaHeader* header, DWORD streamSize)
{
    if (header->entryCount > kFaMaxEntries) return NULL;
    if ((header->flags & kFaDirectoryCompressed) &&
        (unsigned long long)header->entryCount * kFaEntrySize > (unsigned long long)kLzMaxExpansion * streamSize)
        return NULL;
    FaArchive* archive = static_cast<FaArchive*>(
        GlobalAlloc(GMEM_FIXED, kFaHeaderSize + header->entryCount * kFaEntrySize));
    if (archive != NULL) memcpy(&archive->header, header, kFaHeaderSize);
    return archive;
}

static int ReadExactly(HANDLE file, void* buffer, DWORD size)
{
    DWORD got = 0;
    return ReadFile(file, buffer, size, &got, NULL) && got == size;
}

// Reads the directory that starts at the file position into archive; fileSize bounds it.
static int FaReadDirectory(HANDLE file, FaArchive* archive, DWORD fileSize)
{
    const FaHeader* header = &archive->header;
    if (!(header->flags & kFaDirectoryCompressed))
        return ReadExactly(file, FaEntries(archive), header->entryCount * kFaEntrySize);
    DWORD streamSize = fileSize - header->directoryOffset;
    BYTE* stream = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, streamSize ? streamSize : 1));
    if (stream == NULL) return 0;
    int ok = ReadExactly(file, stream, streamSize) && FaDecodeDirectory(archive, stream, streamSize);
    GlobalFree(stream);
    return ok;
}

static FaArchive* FaLoadArchiveFile(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return NULL;
    FaArchive* archive = NULL;
    FaHeader header;
    DWORD sizeHigh = 0;
    DWORD fileSize = GetFileSize(file, &sizeHigh);
    int ok = fileSize != INVALID_FILE_SIZE && sizeHigh == 0 && ReadExactly(file, &header, sizeof header) &&
             header.magic == kFaMagic &&
             header.directoryOffset <= fileSize &&
             SetFilePointer(file, (LONG)header.directoryOffset, NULL, FILE_BEGIN) == header.directoryOffset;
    // A plain directory that the file cannot hold is refused before its block is taken.
    if (ok && !(header.flags & kFaDirectoryCompressed))
        ok = header.entryCount <= (fileSize - header.directoryOffset) / kFaEntrySize;
    if (ok) archive = FaAllocateArchive(&header, fileSize - header.directoryOffset);
    ok = archive != NULL && FaReadDirectory(file, archive, fileSize) && FaEntriesSound(archive, fileSize);
    CloseHandle(file);
    if (!ok && archive != NULL) {
        GlobalFree(archive);
        archive = NULL;
    }
    return archive;
}

// The magic of an image is not looked at: the image is the program's own resource.
static FaArchive* FaLoadArchiveImage(const BYTE* image, DWORD imageSize)
{
    if (imageSize < kFaHeaderSize) return NULL;
    FaHeader header;
    memcpy(&header, image, sizeof header);
    if (header.directoryOffset > imageSize) return NULL;
    const BYTE* directory = image + header.directoryOffset;
    DWORD available = imageSize - header.directoryOffset;
    int compressed = (header.flags & kFaDirectoryCompressed) != 0;
    if (!compressed && header.entryCount > available / kFaEntrySize) return NULL;
    FaArchive* archive = FaAllocateArchive(&header, available);
    if (archive == NULL) return NULL;
    int ok = 1;
    if (compressed)
        ok = FaDecodeDirectory(archive, directory, available);
    else
        memcpy(FaEntries(archive), directory, header.entryCount * kFaEntrySize);
    if (!ok || !FaEntriesSound(archive, imageSize)) {
        GlobalFree(archive);
        return NULL;
    }
    return archive;
}

FaArchive* FaLoadArchive(const void* source, DWORD imageSize)
{
    if (imageSize == 0) return FaLoadArchiveFile(static_cast<const char*>(source));
    return FaLoadArchiveImage(static_cast<const BYTE*>(source), imageSize);
}

const char FaMissingEntryText[] = "Can't Find File in Resource !!";

FaEntry* FaFindEntry(const char* entryName, DWORD* dataOffset)
{
    if (CurrentArchive == NULL) return NULL;
    FaEntry* entries = FaEntries(CurrentArchive);
    unsigned long long offset = kFaDataStart;
    for (DWORD i = 0; i < CurrentArchive->header.entryCount; ++i) {
        if (lstrcmpiA(entries[i].name, entryName) == 0) {
            *dataOffset = (DWORD)offset;
            return &entries[i];
        }
        offset += FaDataSpan(entries[i].packedSize);
    }
    return NULL;
}

// 1 when the drive of destinationPath (its first two characters, such as "C:") has at least
// needed bytes free for the caller. A drive that cannot be queried (a path without a drive
// letter, for one) is not refused here: writing the file is then the test.
static int FaCheckFreeSpace(const char* destinationPath, DWORD needed)
{
    char root[3];
    CopyText(root, sizeof root, destinationPath);
    unsigned long long available = 0, total = 0;
    if (!QueryDiskFreeSpace(root, &available, &total, NULL)) return 1;
    if (available >= needed) return 1;
    char text[kTextSize];
    FormatText(text, sizeof text, "ディスク容量が足りません。%s ドライブに %i バイトの空き容量が必要です",
               root, (int)(needed - (DWORD)available));
    ShowSetupError(text);
    return 0;
}

int FaExtractEntry(const char* entryName, const char* destinationPath)
{
    DWORD dataOffset = 0;
    FaEntry* entry = FaFindEntry(entryName, &dataOffset);
    if (entry == NULL || CurrentArchiveImage == NULL) {
        ShowSetupError(FaMissingEntryText);
        return 0;
    }
    if (!FaCheckFreeSpace(destinationPath, entry->fileSize)) return 0;

    const BYTE* data = CurrentArchiveImage + dataOffset;
    BYTE* decoded = NULL;
    if (entry->flags & kFaEntryCompressed) {
        decoded = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, entry->fileSize ? entry->fileSize : 1));
        if (decoded == NULL) {
            ShowSetupError("Can't Allocate Memory !!");
            return 0;
        }
        // A stream that does not decode to exactly fileSize bytes would leave part of the file
        // undefined: such an entry is not written at all.
        unsigned int size = 0;
        if (!LzDecode(decoded, entry->fileSize, data, entry->packedSize, &size) || size != entry->fileSize) {
            GlobalFree(decoded);
            return 0;
        }
        data = decoded;
    }

    int result = 0;
    DWORD attributes = GetFileAttributesA(destinationPath);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // CREATE_ALWAYS fails on a read-only file; the update replaces it all the same.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesA(destinationPath, FILE_ATTRIBUTE_NORMAL);
        result = WriteFileWithTime(destinationPath, data, entry->fileSize, &entry->fileTime);
    }
    if (decoded != NULL) GlobalFree(decoded);
    return result;
}

const void* GetResourceBytes(HMODULE module, LPCSTR resourceName, LPCSTR resourceType, DWORD* outSize)
{
    HRSRC resource = FindResourceA(module, resourceName, resourceType);
    if (resource == NULL) return NULL;
    DWORD size = SizeofResource(module, resource);
    if (size == 0) return NULL;
    HGLOBAL loaded = LoadResource(module, resource);
    if (loaded == NULL) return NULL;
    const void* bytes = LockResource(loaded);
    if (bytes == NULL) return NULL;
    *outSize = size;
    return bytes;
}

int WriteFileWithTime(const char* path, const void* data, DWORD size, const FILETIME* fileTime)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    int ok = WriteFile(file, data, size, &written, NULL) && written == size;
    if (ok && fileTime != NULL) ok = SetFileTime(file, fileTime, fileTime, fileTime) != 0;
    CloseHandle(file);
    return ok;
}
