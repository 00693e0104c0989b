// Drives, free space, volume information and the well-known folders.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "paths.h"

using namespace winsim::detail;

namespace {

// "X:\" or "X:" -> 0..25; anything else (a folder path, a bad letter) -> -1.
int RootDrive(LPCSTR root)
{
    if (root == nullptr) return M().currentDir[0] - 'A';
    char letter = root[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || root[1] != ':') return -1;
    if (root[2] == '\0' || (root[2] == '\\' && root[3] == '\0') || (root[2] == '/' && root[3] == '\0'))
        return letter - 'A';
    return -1;
}

// Why a path is no folder to ask a drive about, as Wine answers: a missing last part is
// ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND, a file ERROR_DIRECTORY.
DWORD FolderError(const Location& where)
{
    if (where.error) return where.error;
    if (!where.exists) return ERROR_FILE_NOT_FOUND;
    if (!where.isDirectory) return ERROR_DIRECTORY;
    return 0;
}

// Copies text for the calls that return the length copied, or the size needed (terminator
// included) when the buffer is too small.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

Drive& CheckedDrive(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') throw std::invalid_argument("winsim: no drive letter");
    return M().drives[letter - 'A'];
}

void SetMedia(Drive& drive, const fs::path& hostFolder)
{
    drive.media = hostFolder;
    if (!hostFolder.empty()) fs::create_directories(hostFolder);
}

}  // namespace

UINT WINAPI GetDriveTypeA(LPCSTR rootPathName)
{
    int drive = RootDrive(rootPathName);
    if (drive >= 0) return M().drives[drive].type;
    // A folder below a root answers for its drive, as under Wine; anything else is no root.
    Location where = Resolve(rootPathName);
    if (where.error || !where.exists || !where.isDirectory) return DRIVE_NO_ROOT_DIR;
    return M().drives[where.drive].type;
}

DWORD WINAPI GetLogicalDrives()
{
    if (auto error = Faulted("GetLogicalDrives")) return Fail(*error, 0u);
    DWORD mask = 0;
    for (int i = 0; i < 26; ++i)
        if (M().drives[i].type != DRIVE_NO_ROOT_DIR) mask |= 1u << i;
    return mask;
}

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                                PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes)
{
    if (auto error = Faulted("GetDiskFreeSpaceExA")) return Fail(*error, FALSE);
    Location where = Resolve(directoryName ? directoryName : "\\");
    if (DWORD error = FolderError(where)) return Fail(error, FALSE);
    const Drive& drive = *where.driveInfo();
    if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = drive.freeBytes;
    if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = drive.totalBytes;
    if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = drive.freeBytes;
    return TRUE;
}

// The cluster form: 4096-byte clusters (8 sectors of 512 bytes), counts capped at 32 bits. Like
// the Ex form (and as Wine answers), it takes any folder of the drive, not only its root.
BOOL WINAPI GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                              LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters)
{
    if (auto error = Faulted("GetDiskFreeSpaceA")) return Fail(*error, FALSE);
    bool current = rootPathName == nullptr || strcmp(rootPathName, "\\") == 0;  // the current drive's root
    int index = RootDrive(current ? nullptr : rootPathName);
    if (index < 0) {
        Location where = Resolve(rootPathName);
        if (DWORD error = FolderError(where)) return Fail(error, FALSE);
        index = where.drive;
    }
    const Drive& drive = M().drives[index];
    if (drive.type == DRIVE_NO_ROOT_DIR) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (drive.media.empty()) return Fail(ERROR_NOT_READY, FALSE);
    auto clusters = [](uint64_t bytes) { return static_cast<DWORD>(std::min<uint64_t>(bytes / 4096, 0xFFFFFFFFu)); };
    if (sectorsPerCluster) *sectorsPerCluster = 8;
    if (bytesPerSector) *bytesPerSector = 512;
    if (numberOfFreeClusters) *numberOfFreeClusters = clusters(drive.freeBytes);
    if (totalNumberOfClusters) *totalNumberOfClusters = clusters(drive.totalBytes);
    return TRUE;
}

BOOL WINAPI GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                                  LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize)
{
    if (auto error = Faulted("GetVolumeInformationA")) return Fail(*error, FALSE);
    int index = RootDrive(rootPathName);
    if (index < 0 || (rootPathName && rootPathName[2] == '\0')) return Fail(ERROR_INVALID_NAME, FALSE);
    const Drive& drive = M().drives[index];
    if (drive.type == DRIVE_NO_ROOT_DIR) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (drive.media.empty()) return Fail(ERROR_NOT_READY, FALSE);
    const char* system = drive.type == DRIVE_CDROM ? "CDFS" : drive.type == DRIVE_REMOVABLE ? "FAT" : "NTFS";
    if (volumeNameBuffer && CopyOut(drive.label, volumeNameBuffer, volumeNameSize) > drive.label.size())
        return Fail(ERROR_BAD_LENGTH, FALSE);
    if (fileSystemNameBuffer && CopyOut(system, fileSystemNameBuffer, fileSystemNameSize) > strlen(system))
        return Fail(ERROR_BAD_LENGTH, FALSE);
    if (volumeSerialNumber) *volumeSerialNumber = drive.serial;
    if (maximumComponentLength) *maximumComponentLength = 255;
    if (fileSystemFlags)
        *fileSystemFlags = drive.readOnly ? FILE_READ_ONLY_VOLUME : FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    return TRUE;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyOut(M().windowsDir, buffer, size); }

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    return CopyOut(M().windowsDir + "\\system32", buffer, size);
}

DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    if (auto error = Faulted("GetTempPathA")) return Fail(*error, 0u);
    return CopyOut(M().tempPath, buffer, bufferLength);
}

DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size)
{
    // As Wine and Windows XP answer: a name that does not fit fills all size bytes with no
    // terminator, the result is size and the last error says the buffer was too small. (Vista
    // and later terminate the cut name; a caller must take a result of size as a failure
    // either way.)
    const std::string& name = M().moduleFileName;
    if (fileName == nullptr || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER, 0u);
    if (name.size() < size) {
        memcpy(fileName, name.c_str(), name.size() + 1);
        return static_cast<DWORD>(name.size());
    }
    memcpy(fileName, name.data(), size);
    return Fail(ERROR_INSUFFICIENT_BUFFER, size);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    return CopyOut(M().currentDir, buffer, bufferLength);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR pathName)
{
    if (auto error = Faulted("SetCurrentDirectoryA")) return Fail(*error, FALSE);
    Location where = Resolve(pathName);
    if (where.error) return Fail(where.error, FALSE);
    if (!where.exists) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
    if (!where.isDirectory) return Fail(ERROR_DIRECTORY, FALSE);
    M().currentDir = where.windowsPath();
    return TRUE;
}

namespace winsim {

void AddDrive(char letter, UINT type, const fs::path& hostFolder)
{
    Drive& drive = CheckedDrive(letter);
    drive = Drive();
    drive.type = type;
    SetMedia(drive, hostFolder);
    drive.freeBytes = type == DRIVE_CDROM ? 0 : 10ull << 30;
    drive.totalBytes = type == DRIVE_CDROM ? 650ull << 20 : 100ull << 30;
    drive.readOnly = type == DRIVE_CDROM;  // a disc cannot be written
    drive.serial = 0x10000000u + static_cast<DWORD>(&drive - &M().drives[0]);
}

void SetDriveMedia(char letter, const fs::path& hostFolder) { SetMedia(CheckedDrive(letter), hostFolder); }

void SetFreeSpace(char letter, uint64_t freeBytes, uint64_t totalBytes)
{
    Drive& drive = CheckedDrive(letter);
    drive.freeBytes = freeBytes;
    drive.totalBytes = totalBytes;
}

void SetDriveReadOnly(char letter, bool readOnly) { CheckedDrive(letter).readOnly = readOnly; }

void SetVolumeLabel(char letter, const std::string& label) { CheckedDrive(letter).label = label; }

fs::path HostPathOf(const std::string& windowsPath)
{
    Location where = Resolve(windowsPath.c_str());
    if (where.drive < 0 || where.host.empty()) return fs::path();
    return where.host;
}

void SetWindowsDirectory(const std::string& path) { M().windowsDir = path; }
void SetTempPath(const std::string& path) { M().tempPath = path; }
void SetModuleFileName(const std::string& path) { M().moduleFileName = path; }

void SetCurrentDirectory(const std::string& path)
{
    if (!SetCurrentDirectoryA(path.c_str())) throw std::invalid_argument("winsim::SetCurrentDirectory: no such folder: " + path);
}

}  // namespace winsim
