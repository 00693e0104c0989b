// Files and folders: CreateFileA and the handle calls, attributes, times, delete, move, copy and
// FindFirstFileA enumeration, on the host folders behind the simulated drives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "paths.h"

using namespace winsim::detail;

namespace {

const DWORD kReadAccess = GENERIC_READ | GENERIC_ALL;
const DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL;
const DWORD kDeleteAccess = DELETE | GENERIC_ALL;
const DWORD kSharedAccess = kReadAccess | kWriteAccess | kDeleteAccess;
const DWORD kAttributeWriteAccess = FILE_WRITE_ATTRIBUTES | GENERIC_WRITE | GENERIC_ALL;
// FILE_ATTRIBUTE_READONLY is left out because a file carries it on the host, through
// SetHostReadOnly. Only a folder has it stored in the attribute table, by SetFileAttributesA.
const DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

// Turns an errno value into a last-error code. Codes not listed, 0 among them, become
// ERROR_GEN_FAILURE, so a failed host call never comes out as success.
DWORD HostError(int error)
{
    switch (error) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    default: return ERROR_GEN_FAILURE;
    }
}

// The checks every call that changes a file shares: the path resolves, the medium is writable.
DWORD WritableLocation(const Location& where)
{
    // Tested first, so the drive is asked about only for a path that resolved.
    if (where.error) return where.error;
    if (where.driveInfo()->readOnly) return ERROR_WRITE_PROTECT;
    return 0;
}

// Would a new handle with this access and sharing clash with a handle already open? Only
// handles with access to the data or DELETE take part: one for the attributes alone neither
// refuses nor is refused.
bool SharingClash(const std::string& hostPath, DWORD access, DWORD share)
{
    if (!(access & kSharedAccess)) return false;
    for (const auto& [value, object] : M().handles) {
        auto* file = dynamic_cast<FileObject*>(object.get());
        if (file == nullptr || file->hostPath != hostPath || !(file->access & kSharedAccess)) continue;
        if ((access & kReadAccess) && !(file->share & FILE_SHARE_READ)) return true;
        if ((access & kWriteAccess) && !(file->share & FILE_SHARE_WRITE)) return true;
        if ((file->access & kReadAccess) && !(share & FILE_SHARE_READ)) return true;
        if ((file->access & kWriteAccess) && !(share & FILE_SHARE_WRITE)) return true;
        if ((access & kDeleteAccess) && !(file->share & FILE_SHARE_DELETE)) return true;
        if ((file->access & kDeleteAccess) && !(share & FILE_SHARE_DELETE)) return true;
    }
    return false;
}

bool DeletePending(const std::string& key) { return M().deletePending.count(key) != 0; }

bool OpenOn(const std::string& key)
{
    for (const auto& [value, object] : M().handles) {
        auto* file = dynamic_cast<FileObject*>(object.get());
        if (file != nullptr && file->hostPath == key) return true;
    }
    return false;
}

// Attributes a file is created with: archive, plus hidden/system/temporary as asked.
void SetCreatedAttributes(const Location& where, DWORD flags)
{
    // This assignment drops whatever was stored for the path, so a file replaced by CREATE_ALWAYS
    // does not keep its former hidden or system bit.
    M().attributes[Key(where.host)] = FILE_ATTRIBUTE_ARCHIVE | (flags & kKeptAttributes);
    SetHostReadOnly(where.host, (flags & FILE_ATTRIBUTE_READONLY) != 0);
}

// Looks up a handle for the file calls. On null the last error is already set, so callers return
// their failure value without calling Fail again.
FileObject* File(HANDLE handle)
{
    FileObject* file = Object<FileObject>(handle);
    if (file == nullptr) M().lastError = ERROR_INVALID_HANDLE;
    return file;
}

// A handle on a file's data; a folder's or a link's handle has none.
FileObject* DataFile(HANDLE handle)
{
    FileObject* file = File(handle);
    if (file != nullptr && file->fd < 0) return Fail(ERROR_INVALID_FUNCTION, static_cast<FileObject*>(nullptr));
    return file;
}

int64_t Position(const FileObject& file) { return file.fd < 0 ? 0 : lseek(file.fd, 0, SEEK_CUR); }
int64_t Size(const FileObject& file)
{
    struct stat info;
    return file.fd >= 0 && fstat(file.fd, &info) == 0 ? info.st_size : 0;
}

// Moves the file pointer; false (with the last error set) for a position before the start.
bool Seek(FileObject& file, int64_t distance, DWORD method, int64_t* position)
{
    // An unknown method falls into the Size branch here, but the next line refuses it before the
    // pointer moves.
    int64_t base = method == FILE_BEGIN ? 0 : method == FILE_CURRENT ? Position(file) : Size(file);
    if (method > FILE_END) return Fail(ERROR_INVALID_PARAMETER, false);
    // A target past the end is allowed and takes no space yet; WriteFile and SetEndOfFile reserve
    // the gap when the file really grows.
    int64_t target = base + distance;
    // From position 4, a distance of -10 gives -6 and is refused, with the pointer still at 4.
    if (target < 0) return Fail(ERROR_NEGATIVE_SEEK, false);
    *position = lseek(file.fd, target, SEEK_SET);
    return true;
}

// A FILETIME counts 100-ns units from 1601-01-01, a signed 64-bit number to the file system.
constexpr uint64_t kUnitsPerSecond = 10000000;
// 134774 days of 86400 seconds lie between the two dates.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600ll;

// One time given to SetFileTime, as the host takes it. None (NULL), 0 and all bits set (-1 as a
// signed count) leave that time as it is; any other value with the top bit set is a time before
// 1601, which Wine refuses (false: ERROR_INVALID_PARAMETER). The count is divided as an unsigned
// number, so no time overflows on the way to the host's seconds.
bool ToTimespec(const FILETIME* time, struct timespec* value)
{
    uint64_t units = time != nullptr ? FromFileTime(*time) : 0;
    // Must come before the test of the top bit, which would otherwise refuse the all-bits-set
    // value.
    if (units == 0 || units == ~uint64_t(0)) {
        value->tv_sec = 0;
        // futimens leaves a time marked UTIME_OMIT unchanged and does not look at its seconds.
        value->tv_nsec = UTIME_OMIT;
        return true;
    }
    if (units >> 63) return false;
    // The subtraction is signed because times before 1970 come out negative. 15000000 units are
    // 1.5 seconds after the start of 1601, giving tv_sec -11644473599 and tv_nsec 500000000.
    value->tv_sec = static_cast<time_t>(static_cast<int64_t>(units / kUnitsPerSecond) - kSecondsFrom1601To1970);
    value->tv_nsec = static_cast<long>(units % kUnitsPerSecond) * 100;
    return true;
}

// A host time as a FILETIME; times before 1601 become 1601-01-01, times beyond the signed range
// its highest value (the host may keep either: a file system with 64-bit seconds).
FILETIME FromTimespec(const struct timespec& value)
{
    // The last whole second of the signed range, counted from 1970: 922337203685 - 11644473600 =
    // 910692730085. That second itself is already clamped below, so adding the fraction to any
    // earlier one cannot pass INT64_MAX.
    const int64_t highest = static_cast<int64_t>(INT64_MAX / kUnitsPerSecond) - kSecondsFrom1601To1970;
    if (value.tv_sec < -kSecondsFrom1601To1970) return ToFileTime(0);
    if (value.tv_sec >= highest) return ToFileTime(INT64_MAX);
    // Not negative after the test above, so the cast is exact. Host time 0 becomes 11644473600
    // seconds, or 116444736000000000 units; nanoseconds below a full 100 are cut off.
    uint64_t seconds = static_cast<uint64_t>(int64_t(value.tv_sec) + kSecondsFrom1601To1970);
    return ToFileTime(seconds * kUnitsPerSecond + static_cast<uint64_t>(value.tv_nsec) / 100);
}

// Last-write and last-access times of a host entry (a link's own); creation is taken as last
// write (the host keeps no creation time we can set).
void HostTimes(const fs::path& host, FILETIME* creation, FILETIME* access, FILETIME* write)
{
    struct stat info;
    if (lstat(host.c_str(), &info) != 0) memset(&info, 0, sizeof info);
    if (access) *access = FromTimespec(info.st_atim);
    if (write) *write = FromTimespec(info.st_mtim);
    if (creation) *creation = FromTimespec(info.st_mtim);
}

// Lets the stored attributes follow a renamed entry. It changes the table only, so it belongs
// after the host rename has succeeded.
void MoveAttributes(const fs::path& from, const fs::path& to)
{
    auto& table = M().attributes;
    auto it = table.find(Key(from));
    if (it == table.end()) {
        // The source had nothing stored, so an entry left by a replaced target must go too, or the
        // moved file would take on its attributes.
        table.erase(Key(to));
        return;
    }
    // The value is taken out and the old entry erased before the new one is written. When only the
    // case of a name changes, both keys can be equal, and erasing last would lose the attributes.
    DWORD value = it->second;
    table.erase(it);
    table[Key(to)] = value;
}

// The host side of a copy, with content, attributes and write time. Callers have already checked
// access and sharing and reserved the space. Only a failed copy of the content returns false; a
// write time that cannot be set is ignored.
bool CopyHostFile(const Location& from, const Location& to)
{
    std::error_code error;
    // A read-only host file could refuse to be overwritten. The bit is set again below from the
    // source's attributes.
    if (to.exists) SetHostReadOnly(to.host, false);
    fs::copy_file(from.host, to.host, fs::copy_options::overwrite_existing, error);
    if (error) return false;
    auto stored = M().attributes.find(Key(from.host));
    M().attributes[Key(to.host)] = stored == M().attributes.end() ? FILE_ATTRIBUTE_ARCHIVE : stored->second;
    // A copy keeps the attributes, so a file copied off a CD-ROM is read-only too.
    SetHostReadOnly(to.host, (AttributesOf(from) & FILE_ATTRIBUTE_READONLY) != 0);
    // Without this the copy would bear the time of copying, whereas CopyFile keeps the source's
    // last write time.
    fs::last_write_time(to.host, fs::last_write_time(from.host, error), error);
    return true;
}

}  // namespace

// INVALID_FILE_ATTRIBUTES is the failure value, so a caller tells a missing file from a refused
// path by the last error.
DWORD WINAPI GetFileAttributesA(LPCSTR fileName)
{
    if (auto error = Faulted("GetFileAttributesA")) return Fail(*error, INVALID_FILE_ATTRIBUTES);
    Location where = Resolve(fileName);
    if (where.error) return Fail(where.error, INVALID_FILE_ATTRIBUTES);
    if (!where.exists) return Fail(ERROR_FILE_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
    return AttributesOf(where);
}

BOOL WINAPI SetFileAttributesA(LPCSTR fileName, DWORD attributes)
{
    if (auto error = Faulted("SetFileAttributesA")) return Fail(*error, FALSE);
    Location where = Resolve(fileName);
    if (DWORD error = WritableLocation(where)) return Fail(error, FALSE);
    if (!where.exists) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
    // A folder's read-only mark, and everything of a link's own, live beside the host entry.
    if (where.isDirectory || where.isLink) {
        M().attributes[Key(where.host)] = attributes & (kKeptAttributes | FILE_ATTRIBUTE_READONLY);
        return TRUE;
    }
    M().attributes[Key(where.host)] = attributes & kKeptAttributes;
    SetHostReadOnly(where.host, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
    return TRUE;
}

// The handle's object of an entry CreateFileA opens: its path, drive, access and sharing.
static std::unique_ptr<FileObject> NewFileObject(const Location& where, LPCSTR fileName, const std::string& key,
                                                 DWORD access, DWORD share, DWORD flagsAndAttributes)
{
    auto object = std::make_unique<FileObject>();
    object->windowsPath = fileName;
    object->hostPath = key;
    object->drive = static_cast<char>(where.drive);
    object->access = access;
    object->share = share;
    object->deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    return object;
}

// A folder's handle (only with FILE_FLAG_BACKUP_SEMANTICS), or a link's own (with
// FILE_FLAG_OPEN_REPARSE_POINT; a folder link is a folder too): attributes, times, its name and
// its deletion, no data.
static HANDLE OpenFolderOrLink(const Location& where, LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                               DWORD disposition, DWORD flagsAndAttributes)
{
    if (where.isDirectory && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    std::string key = Key(where.host);
    if (DeletePending(key)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (SharingClash(key, desiredAccess, shareMode)) return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
    auto object = NewFileObject(where, fileName, key, desiredAccess, shareMode, flagsAndAttributes);
    object->folder = where.isDirectory;
    object->link = where.isLink;
    HANDLE handle = AddHandle(std::move(object));
    M().lastError = disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : NO_ERROR;
    return handle;
}

static HANDLE OpenEntry(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                        DWORD flagsAndAttributes)
{
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    Location where = Resolve(fileName);
    if (where.error) return Fail(where.error, INVALID_HANDLE_VALUE);
    DWORD d = creationDisposition;
    // A link is opened itself only when asked to; otherwise the path goes on to what it points to.
    if (where.exists && where.isLink && !(flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT)) {
        std::error_code error;
        fs::path target = fs::canonical(where.host, error);
        if (error) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);  // it points to nothing
        where.host = target;
        where.isLink = false;
        where.isDirectory = fs::is_directory(target);
    }
    if (where.exists && (where.isDirectory || where.isLink))
        return OpenFolderOrLink(where, fileName, desiredAccess, shareMode, d, flagsAndAttributes);

    bool exists = where.exists;
    if (d == CREATE_NEW && exists) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if ((d == OPEN_EXISTING || d == TRUNCATE_EXISTING) && !exists) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (d == TRUNCATE_EXISTING && !(desiredAccess & kWriteAccess)) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    bool create = !exists;
    bool truncate = exists && (d == CREATE_ALWAYS || d == TRUNCATE_EXISTING);
    bool writing = (desiredAccess & kWriteAccess) || create || truncate;
    if (writing && where.driveInfo()->readOnly) return Fail(ERROR_WRITE_PROTECT, INVALID_HANDLE_VALUE);
    if (exists && writing && (AttributesOf(where) & FILE_ATTRIBUTE_READONLY))
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    std::string key = Key(where.host);
    if (exists && DeletePending(key)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (exists && SharingClash(key, desiredAccess, shareMode)) return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);

    int mode = (desiredAccess & kWriteAccess) ? O_RDWR : O_RDONLY;
    if (create) mode |= O_CREAT | O_EXCL;
    uint64_t oldSize = truncate ? HostSize(where.host) : 0;
    if (truncate) mode |= O_TRUNC;
    int fd = open(where.host.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(HostError(errno), INVALID_HANDLE_VALUE);
    if (truncate) Reserve(where.drive, -static_cast<int64_t>(oldSize));
    if (create || truncate) SetCreatedAttributes(where, flagsAndAttributes);

    auto file = NewFileObject(where, fileName, key, desiredAccess, shareMode, flagsAndAttributes);
    file->fd = fd;
    HANDLE handle = AddHandle(std::move(file));
    // Opening or replacing a file that was there says so, although the call succeeds.
    M().lastError = (exists && (d == OPEN_ALWAYS || d == CREATE_ALWAYS)) ? ERROR_ALREADY_EXISTS : NO_ERROR;
    return handle;
}

// Security attributes and the template handle are ignored. A planned fault is reported before the
// path is even looked at.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE)
{
    if (auto error = Faulted("CreateFileA")) return Fail(*error, INVALID_HANDLE_VALUE);
    return OpenEntry(fileName, desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
}

// The name is the folder, a backslash, at most three characters of the prefix, the number in
// hexadecimal and ".TMP". With unique 0 the numbers are tried from the tick on (never 0) until a
// file of that name can be created, which is left empty; with another unique the name is only
// made. A folder that leaves no room for the name (MAX_PATH - 14) fails, and one that is not
// there fails with ERROR_DIRECTORY, as Wine's does.
UINT WINAPI GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName)
{
    if (auto error = Faulted("GetTempFileNameA")) return Fail(*error, 0u);
    std::string base = pathName;
    // The longest folder is 260 - 14 = 246 characters. With a backslash, 3 of prefix, 4 hex digits
    // and ".TMP" that makes 258, or 259 with the terminator, which fits a buffer of MAX_PATH.
    if (base.size() > MAX_PATH - 14) return Fail(ERROR_BUFFER_OVERFLOW, 0u);
    Location folder = Resolve(pathName);
    // A path that does not resolve is let through: with unique 0 the first OpenEntry fails and
    // sets the error, otherwise the name is made without regard to it.
    if (!folder.error && (!folder.exists || !folder.isDirectory)) return Fail(ERROR_DIRECTORY, 0u);
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    base += std::string(prefixString).substr(0, 3);
    auto nameOf = [&](UINT number) {
        char hex[16];
        // Only the low 16 bits enter the name, without leading zeros: 0x12345 gives "2345" and 10
        // gives "A".
        snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return base + hex + ".TMP";
    };
    // Returns the number as given, not the masked one. The buffer's size is not passed in, so the
    // caller must provide MAX_PATH bytes.
    auto give = [&](UINT number) {
        std::string name = nameOf(number);
        memcpy(tempFileName, name.c_str(), name.size() + 1);
        return number;
    };
    if (unique != 0) return give(unique);
    // 0 is the result that means failure, so a tick whose low 16 bits are 0 starts from 1.
    UINT start = (M().tick & 0xFFFF) != 0 ? (M().tick & 0xFFFF) : 1;
    UINT number = start;
    do {
        // CREATE_NEW tests and claims the name in one step; a separate look for the file would
        // leave a gap between the two.
        HANDLE file = OpenEntry(nameOf(number).c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            M().lastError = NO_ERROR;
            return give(number);
        }
        // Only a taken name is worth another try. A write-protected disc, for one, would refuse
        // every number, so the loop ends with the last error OpenEntry set.
        if (M().lastError != ERROR_FILE_EXISTS) return 0;
        // Wraps from FFFF to 1, passing over 0. Back at the start, all 65535 numbers have been
        // tried.
        number = number == 0xFFFF ? 1 : number + 1;
    } while (number != start);
    return Fail(ERROR_FILE_EXISTS, 0u);
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED)
{
    if (bytesRead) *bytesRead = 0;
    if (auto error = Faulted("ReadFile")) return Fail(*error, FALSE);
    FileObject* file = DataFile(handle);
    if (file == nullptr) return FALSE;
    if (!(file->access & kReadAccess)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    DWORD total = 0;
    while (total < bytesToRead) {
        ssize_t got = read(file->fd, static_cast<char*>(buffer) + total, bytesToRead - total);
        if (got < 0) return Fail(ERROR_READ_FAULT, FALSE);
        if (got == 0) break;
        total += static_cast<DWORD>(got);
    }
    if (bytesRead) *bytesRead = total;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED)
{
    if (bytesWritten) *bytesWritten = 0;
    if (auto error = Faulted("WriteFile")) return Fail(*error, FALSE);
    FileObject* file = DataFile(handle);
    if (file == nullptr) return FALSE;
    if (!(file->access & kWriteAccess)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    int64_t growth = Position(*file) + bytesToWrite - Size(*file);
    if (growth > 0 && !Reserve(file->drive, growth)) return Fail(ERROR_DISK_FULL, FALSE);
    DWORD total = 0;
    while (total < bytesToWrite) {
        ssize_t put = write(file->fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
        if (put <= 0) return Fail(ERROR_WRITE_FAULT, FALSE);
        total += static_cast<DWORD>(put);
    }
    if (bytesWritten) *bytesWritten = total;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    if (auto error = Faulted("SetFilePointer")) return Fail(*error, INVALID_SET_FILE_POINTER);
    FileObject* file = DataFile(handle);
    if (file == nullptr) return INVALID_SET_FILE_POINTER;
    int64_t move = distanceHigh ? static_cast<int64_t>((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                                : int64_t(distance);
    int64_t position;
    if (!Seek(*file, move, moveMethod, &position)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
    M().lastError = NO_ERROR;  // a low part of 0xFFFFFFFF is then no failure
    return static_cast<DWORD>(position);
}

BOOL WINAPI SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD moveMethod)
{
    if (auto error = Faulted("SetFilePointerEx")) return Fail(*error, FALSE);
    FileObject* file = DataFile(handle);
    if (file == nullptr) return FALSE;
    int64_t position;
    if (!Seek(*file, distance.QuadPart, moveMethod, &position)) return FALSE;
    if (newPointer) newPointer->QuadPart = position;
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE handle)
{
    if (auto error = Faulted("SetEndOfFile")) return Fail(*error, FALSE);
    FileObject* file = DataFile(handle);
    if (file == nullptr) return FALSE;
    if (!(file->access & kWriteAccess)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    int64_t growth = Position(*file) - Size(*file);
    if (growth > 0 && !Reserve(file->drive, growth)) return Fail(ERROR_DISK_FULL, FALSE);
    if (growth < 0) Reserve(file->drive, growth);
    return ftruncate(file->fd, Position(*file)) == 0 ? TRUE : Fail(ERROR_WRITE_FAULT, FALSE);
}

// WriteFile hands its bytes straight to the host, so no buffer here needs emptying and checking
// the handle is all that remains.
BOOL WINAPI FlushFileBuffers(HANDLE handle)
{
    if (auto error = Faulted("FlushFileBuffers")) return Fail(*error, FALSE);
    return File(handle) ? TRUE : FALSE;
}

DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD fileSizeHigh)
{
    if (auto error = Faulted("GetFileSize")) return Fail(*error, INVALID_FILE_SIZE);
    FileObject* file = File(handle);
    if (file == nullptr) return INVALID_FILE_SIZE;
    // Unsigned, so the split into halves does not carry a sign. A file of 5 GB (5368709120 bytes)
    // gives high 1 and low 1073741824.
    uint64_t size = static_cast<uint64_t>(Size(*file));
    if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
    M().lastError = NO_ERROR;  // a size whose low part is 0xFFFFFFFF is then no failure
    return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileSizeEx(HANDLE handle, PLARGE_INTEGER fileSize)
{
    if (auto error = Faulted("GetFileSizeEx")) return Fail(*error, FALSE);
    FileObject* file = File(handle);
    if (file == nullptr) return FALSE;
    // Checked after the handle, so with both arguments bad the last error is ERROR_INVALID_HANDLE.
    if (fileSize == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    fileSize->QuadPart = Size(*file);
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    if (auto error = Faulted("GetFileTime")) return Fail(*error, FALSE);
    FileObject* file = File(handle);
    if (file == nullptr) return FALSE;
    // Read from the host by path; null pointers among the three are skipped by HostTimes.
    HostTimes(file->hostPath, creation, lastAccess, lastWrite);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    // The host keeps no creation time (GetFileTime reports the last write); it is checked all
    // the same.
    if (auto error = Faulted("SetFileTime")) return Fail(*error, FALSE);
    FileObject* file = File(handle);
    if (file == nullptr) return FALSE;
    if (!(file->access & kWriteAccess)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // futimens expects the access time first and the write time second.
    struct timespec times[2], creationTime;
    // All three are converted before the host is touched, so one refused time leaves the others
    // unchanged too.
    if (!ToTimespec(lastAccess, &times[0]) || !ToTimespec(lastWrite, &times[1]) || !ToTimespec(creation, &creationTime))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    return futimens(file->fd, times) == 0 ? TRUE : Fail(ERROR_ACCESS_DENIED, FALSE);
}

// ---- what a handle stands for: its information, its final name, its attributes and deletion

namespace {

bool OnReadOnlyMedium(const FileObject& file) { return M().drives[file.drive].readOnly; }

DWORD HandleAttributes(const FileObject& file)
{
    return AttributesAt(file.hostPath, file.folder, file.link, OnReadOnlyMedium(file));
}

FILETIME Time(const LARGE_INTEGER& value) { return ToFileTime(static_cast<uint64_t>(value.QuadPart)); }

BOOL SetBasicInformation(FileObject& file, const FILE_BASIC_INFO& basic)
{
    if (!(file.access & kAttributeWriteAccess)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (OnReadOnlyMedium(file)) return Fail(ERROR_WRITE_PROTECT, FALSE);
    FILETIME creation = Time(basic.CreationTime), access = Time(basic.LastAccessTime),
             write = Time(basic.LastWriteTime), change = Time(basic.ChangeTime);
    struct timespec times[2], unused;
    if (!ToTimespec(&access, &times[0]) || !ToTimespec(&write, &times[1]) || !ToTimespec(&creation, &unused) ||
        !ToTimespec(&change, &unused))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (utimensat(AT_FDCWD, file.hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
    DWORD attributes = basic.FileAttributes;
    if (attributes == 0) return TRUE;  // left as they are
    if (file.folder || file.link) {
        M().attributes[file.hostPath] = attributes & (kKeptAttributes | FILE_ATTRIBUTE_READONLY);
    } else {
        M().attributes[file.hostPath] = attributes & kKeptAttributes;
        SetHostReadOnly(file.hostPath, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
    }
    return TRUE;
}

// Marks the entry for deletion when its last handle closes (or takes the mark back). Refused for
// what could not be deleted: a read-only entry, a folder that is not empty, a drive's root.
BOOL SetDisposition(FileObject& file, bool deleteIt)
{
    if (!(file.access & kDeleteAccess)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (!deleteIt) {
        M().deletePending.erase(file.hostPath);
        return TRUE;
    }
    if (OnReadOnlyMedium(file)) return Fail(ERROR_WRITE_PROTECT, FALSE);
    auto place = DrivePathOf(file.hostPath);
    if (place && place->second == "\\") return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (HandleAttributes(file) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED, FALSE);
    std::error_code error;
    if (file.folder && !file.link && !fs::is_empty(file.hostPath, error)) return Fail(ERROR_DIR_NOT_EMPTY, FALSE);
    M().deletePending.insert(file.hostPath);
    return TRUE;
}

}  // namespace

BOOL WINAPI GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information)
{
    if (auto error = Faulted("GetFileInformationByHandle")) return Fail(*error, FALSE);
    FileObject* file = File(handle);
    if (file == nullptr) return FALSE;
    if (information == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    memset(information, 0, sizeof *information);
    information->dwFileAttributes = HandleAttributes(*file);
    HostTimes(file->hostPath, &information->ftCreationTime, &information->ftLastAccessTime,
              &information->ftLastWriteTime);
    auto place = DrivePathOf(file->hostPath);
    information->dwVolumeSerialNumber = M().drives[place ? place->first : file->drive].serial;
    uint64_t size = static_cast<uint64_t>(Size(*file));
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size);
    struct stat entry;
    if (lstat(file->hostPath.c_str(), &entry) != 0) memset(&entry, 0, sizeof entry);
    // A folder counts one name on Windows, whatever the host counts for its entries.
    information->nNumberOfLinks = file->fd >= 0 ? static_cast<DWORD>(entry.st_nlink) : 1;
    information->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(entry.st_ino) >> 32);
    information->nFileIndexLow = static_cast<DWORD>(entry.st_ino);
    return TRUE;
}

// The path of what the handle reached, links resolved on the way (the link's own path for a
// link opened itself), through the drive whose medium holds it, in the names' stored case:
// "\\?\C:\A\B" (VOLUME_NAME_DOS) or "\A\B" (VOLUME_NAME_NONE). The opened and normalized
// forms are the same here (no short names). The volume's GUID and NT device forms are not
// simulated (ERROR_NOT_SUPPORTED).
DWORD WINAPI GetFinalPathNameByHandleA(HANDLE handle, LPSTR filePath, DWORD filePathSize, DWORD flags)
{
    if (auto error = Faulted("GetFinalPathNameByHandleA")) return Fail(*error, 0u);
    FileObject* file = File(handle);
    if (file == nullptr) return 0;
    const DWORD known = FILE_NAME_OPENED | VOLUME_NAME_GUID | VOLUME_NAME_NT | VOLUME_NAME_NONE;
    DWORD volume = flags & (VOLUME_NAME_GUID | VOLUME_NAME_NT | VOLUME_NAME_NONE);
    if ((flags & ~known) || (volume != VOLUME_NAME_DOS && volume != VOLUME_NAME_GUID && volume != VOLUME_NAME_NT &&
                             volume != VOLUME_NAME_NONE))
        return Fail(ERROR_INVALID_PARAMETER, 0u);
    if (volume == VOLUME_NAME_GUID || volume == VOLUME_NAME_NT) return Fail(ERROR_NOT_SUPPORTED, 0u);
    auto place = DrivePathOf(file->hostPath);
    if (!place) return Fail(ERROR_PATH_NOT_FOUND, 0u);
    // The host's names, UTF-8, as the program reads them: code page 932.
    std::string path;
    std::istringstream names(place->second.substr(1));
    for (std::string name; std::getline(names, name, '\\');) path += "\\" + ProgramName(name);
    if (path.empty()) path = "\\";
    if (volume == VOLUME_NAME_DOS) path = std::string("\\\\?\\") + static_cast<char>('A' + place->first) + ":" + path;
    // Too small: the size needed, the terminator counted.
    if (filePath == nullptr || filePathSize <= path.size()) return static_cast<DWORD>(path.size() + 1);
    memcpy(filePath, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// FileBasicInfo: times (0 keeps one) and attributes (0 keeps them), with FILE_WRITE_ATTRIBUTES;
// FileDispositionInfo: deletion when the last handle closes, with DELETE. The other classes are
// not simulated (ERROR_INVALID_PARAMETER, as for a class that does not exist).
BOOL WINAPI SetFileInformationByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS informationClass, LPVOID information,
                                       DWORD bufferSize)
{
    if (auto error = Faulted("SetFileInformationByHandle")) return Fail(*error, FALSE);
    FileObject* file = File(handle);
    if (file == nullptr) return FALSE;
    if (information == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    switch (informationClass) {
    case FileBasicInfo:
        if (bufferSize < sizeof(FILE_BASIC_INFO)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        return SetBasicInformation(*file, *static_cast<const FILE_BASIC_INFO*>(information));
    case FileDispositionInfo:
        if (bufferSize < sizeof(FILE_DISPOSITION_INFO)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        return SetDisposition(*file, static_cast<const FILE_DISPOSITION_INFO*>(information)->DeleteFile != 0);
    default: return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
}

// Hooks are added in order and stay in place after running, so an action runs again at each later
// close of a handle with write access. The same path may have several.
void winsim::OnFileWritten(const std::string& windowsPath, std::function<void()> action)
{
    M().fileWrittenHooks.emplace_back(windowsPath, std::move(action));
}

// The actions of OnFileWritten for the file a handle open for writing had, once it is closed.
static void RunFileWrittenHooks(const std::string& key)
{
    // The matching actions are copied out before the first runs, because an action may itself call
    // OnFileWritten, and growing the list would break the loop over it.
    std::vector<std::function<void()>> actions;
    // Resolved now: the folders of the path may have come since the hook was set.
    for (const auto& [file, action] : M().fileWrittenHooks)
        if (Key(Resolve(file.c_str()).host) == key) actions.push_back(action);
    for (const auto& action : actions) action();
}

// An entry whose deletion was pending goes once its last handle is closed: a file, a folder
// (still empty, as it was when its deletion was asked for) or a link itself.
static void RemoveEntry(const std::string& key, int drive)
{
    M().deletePending.erase(key);
    std::error_code error;
    fs::file_status status = fs::symlink_status(key, error);
    uint64_t size = fs::is_regular_file(status) ? HostSize(key) : 0;
    if (!fs::remove(key, error)) return;  // a folder that was given entries meanwhile stays
    Reserve(drive, -static_cast<int64_t>(size));
    M().attributes.erase(key);
}

BOOL WINAPI CloseHandle(HANDLE handle)
{
    if (handle == GetCurrentProcess() || handle == GetCurrentThread()) return TRUE;
    if (auto error = Faulted("CloseHandle")) return Fail(*error, FALSE);
    Machine& m = M();
    auto it = m.handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m.handles.end() || dynamic_cast<FindObject*>(it->second.get()))
        return Fail(ERROR_INVALID_HANDLE, FALSE);
    auto* file = dynamic_cast<FileObject*>(it->second.get());
    if (file && file->fd >= 0 && m.fixedTime && (file->access & kWriteAccess)) {
        // With the system clock set by a test, written files carry that clock's time too.
        FILETIME now = ToFileTime(NowFileTime());
        struct timespec times[2];
        ToTimespec(nullptr, &times[0]);
        ToTimespec(&now, &times[1]);
        futimens(file->fd, times);
    }
    if (file && file->deleteOnClose) m.deletePending.insert(file->hostPath);
    std::string key = file ? file->hostPath : std::string();
    int drive = file ? file->drive : 0;
    std::string written = file && file->fd >= 0 && (file->access & kWriteAccess) ? key : std::string();
    m.handles.erase(it);
    if (!key.empty() && DeletePending(key) && !OpenOn(key)) {
        RemoveEntry(key, drive);
        return TRUE;
    }
    if (!written.empty()) RunFileWrittenHooks(written);
    return TRUE;
}

DWORD winsim::detail::DeleteFileEntry(LPCSTR fileName)
{
    Location where = Resolve(fileName);
    if (where.error) return where.error;
    if (!where.exists) return ERROR_FILE_NOT_FOUND;
    if (where.isDirectory) return ERROR_ACCESS_DENIED;
    if (where.driveInfo()->readOnly) return ERROR_WRITE_PROTECT;
    if (AttributesOf(where) & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    std::string key = Key(where.host);
    if (OpenWithout(key, FILE_SHARE_DELETE)) return ERROR_SHARING_VIOLATION;
    uint64_t size = where.isLink ? 0 : HostSize(where.host);
    std::error_code error;
    if (!fs::remove(where.host, error)) return HostError(error.value());  // a link goes itself
    Reserve(where.drive, -static_cast<int64_t>(size));
    M().attributes.erase(key);
    return 0;
}

BOOL WINAPI DeleteFileA(LPCSTR fileName)
{
    if (auto error = Faulted("DeleteFileA")) return Fail(*error, FALSE);
    if (DWORD error = DeleteFileEntry(fileName)) return Fail(error, FALSE);
    return TRUE;
}

// Makes only the last folder of the path; missing ones on the way are not created and lead to an
// error.
DWORD winsim::detail::MakeDirectory(LPCSTR pathName)
{
    Location where = Resolve(pathName);
    if (where.error) return where.error;
    if (where.exists) return ERROR_ALREADY_EXISTS;
    if (where.driveInfo()->readOnly) return ERROR_WRITE_PROTECT;
    std::error_code error;
    if (!fs::create_directory(where.host, error)) return HostError(error.value());
    return 0;
}

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES)
{
    if (auto error = Faulted("CreateDirectoryA")) return Fail(*error, FALSE);
    if (DWORD error = MakeDirectory(pathName)) return Fail(error, FALSE);
    return TRUE;
}

DWORD winsim::detail::RemoveDirectoryEntry(LPCSTR pathName)
{
    Location where = Resolve(pathName);
    if (where.error) return where.error;
    if (!where.exists) return ERROR_FILE_NOT_FOUND;
    if (!where.isDirectory) return ERROR_DIRECTORY;
    if (where.parts.empty()) return ERROR_ACCESS_DENIED;
    if (where.driveInfo()->readOnly) return ERROR_WRITE_PROTECT;
    // A folder link goes itself, whatever its folder holds.
    std::error_code error;
    if (!where.isLink && !fs::is_empty(where.host, error)) return ERROR_DIR_NOT_EMPTY;
    std::string key = Key(where.host);
    if (OpenWithout(key, FILE_SHARE_DELETE)) return ERROR_SHARING_VIOLATION;
    if (!fs::remove(where.host, error)) return HostError(error.value());
    M().attributes.erase(key);
    return 0;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR pathName)
{
    if (auto error = Faulted("RemoveDirectoryA")) return Fail(*error, FALSE);
    if (DWORD error = RemoveDirectoryEntry(pathName)) return Fail(error, FALSE);
    return TRUE;
}

// Renames within a drive, or copies and deletes across drives. Each refusal comes before any space
// is reserved or any entry changed.
static BOOL MoveEntry(LPCSTR existingName, LPCSTR newName, DWORD flags)
{
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED, FALSE);  // not simulated
    Location from = Resolve(existingName);
    if (from.error) return Fail(from.error, FALSE);
    if (!from.exists) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
    Location to = Resolve(newName);
    if (DWORD error = WritableLocation(to)) return Fail(error, FALSE);
    // A move also takes the entry away from its old place, so the source's medium must be writable
    // too.
    if (from.driveInfo()->readOnly) return Fail(ERROR_WRITE_PROTECT, FALSE);
    if (from.parts.empty()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    bool sameEntry = to.exists && Key(to.host) == Key(from.host);  // a change of case only
    // Renaming "a.txt" to "A.TXT" finds itself as the target, which must not count as a file in
    // the way.
    if (to.exists && !sameEntry) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS, FALSE);
        if (to.isDirectory || from.isDirectory) return Fail(ERROR_ACCESS_DENIED, FALSE);
        if (AttributesOf(to) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED, FALSE);
        if (OpenWithout(Key(to.host), FILE_SHARE_DELETE)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
    }
    if (OpenWithout(Key(from.host), FILE_SHARE_DELETE)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
    // The new spelling is put in place of the last part of the host path, as a path naming the
    // existing entry would rename it to itself.
    if (sameEntry) to.host = to.host.parent_path() / to.parts.back();

    std::error_code error;
    if (from.drive != to.drive) {
        // Folders do not cross drives, even with MOVEFILE_COPY_ALLOWED.
        if (from.isDirectory || !(flags & MOVEFILE_COPY_ALLOWED)) return Fail(ERROR_NOT_SAME_DEVICE, FALSE);
        int64_t size = static_cast<int64_t>(HostSize(from.host));
        int64_t replaced = to.exists ? static_cast<int64_t>(HostSize(to.host)) : 0;
        // Only the difference is needed on the target drive: a 100-byte file replacing one of 30
        // takes 70 more. The source drive gets its full 100 back after the copy.
        if (!Reserve(to.drive, size - replaced)) return Fail(ERROR_DISK_FULL, FALSE);
        if (!CopyHostFile(from, to)) return Fail(ERROR_ACCESS_DENIED, FALSE);
        fs::remove(from.host, error);
        Reserve(from.drive, -size);
        M().attributes.erase(Key(from.host));
        return TRUE;
    }
    // Within a drive the moved bytes are already counted, so only the replaced file's are given
    // back. Its size has to be read before the rename overwrites it.
    if (to.exists && !sameEntry) Reserve(to.drive, -static_cast<int64_t>(HostSize(to.host)));
    fs::rename(from.host, to.host, error);
    if (error) return Fail(ERROR_ACCESS_DENIED, FALSE);
    MoveAttributes(from.host, to.host);
    return TRUE;
}

// Allows the copy to another drive but not replacing, so an existing target gives
// ERROR_ALREADY_EXISTS.
BOOL WINAPI MoveFileA(LPCSTR existingName, LPCSTR newName)
{
    if (auto error = Faulted("MoveFileA")) return Fail(*error, FALSE);
    return MoveEntry(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags)
{
    if (auto error = Faulted("MoveFileExA")) return Fail(*error, FALSE);
    return MoveEntry(existingName, newName, flags);
}

DWORD winsim::detail::CopyFileEntry(LPCSTR existingName, LPCSTR newName, bool failIfExists)
{
    Location from = Resolve(existingName);
    if (from.error) return from.error;
    if (!from.exists) return ERROR_FILE_NOT_FOUND;
    if (from.isDirectory) return ERROR_ACCESS_DENIED;
    Location to = Resolve(newName);
    if (DWORD error = WritableLocation(to)) return error;
    if (to.exists) {
        if (failIfExists) return ERROR_FILE_EXISTS;
        if (to.isDirectory || (AttributesOf(to) & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
        // Refused before the host copy, which would otherwise have the same file as source and
        // target.
        if (Key(to.host) == Key(from.host)) return ERROR_SHARING_VIOLATION;
        // The copy counts as a writer that shares nothing, so a target open for reading or writing
        // anywhere is refused.
        if (SharingClash(Key(to.host), GENERIC_WRITE, 0)) return ERROR_SHARING_VIOLATION;
    }
    // The source is read while sharing reading only: other readers that share it do no harm, but a
    // handle open for writing clashes.
    if (SharingClash(Key(from.host), GENERIC_READ, FILE_SHARE_READ)) return ERROR_SHARING_VIOLATION;
    // Negative when a larger file is replaced by a smaller one; Reserve then gives space back.
    int64_t growth = static_cast<int64_t>(HostSize(from.host)) - (to.exists ? static_cast<int64_t>(HostSize(to.host)) : 0);
    if (!Reserve(to.drive, growth)) return ERROR_DISK_FULL;
    if (!CopyHostFile(from, to)) {
        // Undoes the reservation exactly, whether it took or gave space.
        Reserve(to.drive, -growth);
        return ERROR_ACCESS_DENIED;
    }
    return 0;
}

DWORD winsim::detail::ReadWholeFile(LPCSTR fileName, std::string* bytes)
{
    Location where = Resolve(fileName);
    if (where.error) return where.error;
    if (!where.exists) return ERROR_FILE_NOT_FOUND;
    if (where.isDirectory) return ERROR_ACCESS_DENIED;
    // The same sharing as a reader would ask for, tested without making a handle.
    if (SharingClash(Key(where.host), GENERIC_READ, FILE_SHARE_READ)) return ERROR_SHARING_VIOLATION;
    *bytes = winsim::ReadHostFile(where.host);
    return 0;
}

// Replaces or creates a file in one go, without a handle, and so without running the write hooks.
DWORD winsim::detail::WriteWholeFile(LPCSTR fileName, const std::string& bytes)
{
    Location where = Resolve(fileName);
    if (DWORD error = WritableLocation(where)) return error;
    if (where.exists && (where.isDirectory || (AttributesOf(where) & FILE_ATTRIBUTE_READONLY)))
        return ERROR_ACCESS_DENIED;
    if (where.exists && SharingClash(Key(where.host), GENERIC_WRITE, 0)) return ERROR_SHARING_VIOLATION;
    // A new file counts in full, an existing one by the difference to its old size.
    int64_t growth = static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(where.exists ? HostSize(where.host) : 0);
    if (!Reserve(where.drive, growth)) return ERROR_DISK_FULL;
    int fd = open(where.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        Reserve(where.drive, -growth);
        return HostError(errno);
    }
    size_t total = 0;
    while (total < bytes.size()) {
        ssize_t put = write(fd, bytes.data() + total, bytes.size() - total);
        if (put <= 0) break;
        total += static_cast<size_t>(put);
    }
    close(fd);
    // An existing file keeps its attributes; a new one gets the archive bit.
    if (!where.exists) SetCreatedAttributes(where, 0);
    return total == bytes.size() ? 0 : ERROR_WRITE_FAULT;
}

BOOL WINAPI CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists)
{
    if (auto error = Faulted("CopyFileA")) return Fail(*error, FALSE);
    if (DWORD error = CopyFileEntry(existingName, newName, failIfExists != FALSE)) return Fail(error, FALSE);
    return TRUE;
}

// ---- enumeration

// Windows' wildcard match: '*' any run, '?' one character (a double-byte character is one),
// case-insensitive; a pattern ending in ".*" also matches names without an extension.
bool winsim::detail::Matches(const char* pattern, const char* name)
{
    // Each call settles one pattern character and leaves the rest to a further call. A used-up
    // pattern matches only a used-up name.
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        if (pattern[1] == '\0') return true;
        // Tries the rest of the pattern at each character of the name, the empty end included. For
        // "*.TXT" and "A.TXT" the first try fails at 'A' and the second matches from the dot.
        for (const char* rest = name;; rest = CharNextA(rest)) {
            if (Matches(pattern + 1, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    // With the name used up, a remaining ".*" still matches: for "*.*" and "README" the star runs
    // to the end and ".*" is accepted here. A remaining '?' is not.
    if (*name == '\0') return strcmp(pattern, ".*") == 0 || strcmp(pattern, "*") == 0;
    // Steps are whole characters, so the second byte of a double-byte character is never compared
    // on its own or taken for a wildcard.
    size_t patternChar = CharNextA(pattern) - pattern, nameChar = CharNextA(name) - name;
    if (*pattern == '?') return Matches(pattern + 1, name + nameChar);
    if (patternChar != nameChar) return false;
    if (Fold(std::string(pattern, patternChar)) != Fold(std::string(name, nameChar))) return false;
    return Matches(pattern + patternChar, name + nameChar);
}

namespace {

WIN32_FIND_DATAA Entry(const Location& where, const std::string& name)
{
    WIN32_FIND_DATAA data;
    memset(&data, 0, sizeof data);
    data.dwFileAttributes = AttributesOf(where);
    HostTimes(where.host, &data.ftCreationTime, &data.ftLastAccessTime, &data.ftLastWriteTime);
    if (where.isLink) {
        data.dwReserved0 = IO_REPARSE_TAG_SYMLINK;  // a link's size is its own: none
    } else if (!where.isDirectory) {
        uint64_t size = HostSize(where.host);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
    }
    size_t length = std::min(name.size(), sizeof data.cFileName - 1);
    memcpy(data.cFileName, name.data(), length);
    return data;
}

}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData)
{
    if (auto error = Faulted("FindFirstFileA")) return Fail(*error, INVALID_HANDLE_VALUE);
    if (fileName == nullptr || findData == nullptr) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::vector<std::string> pieces = SplitComponents(fileName, true);
    std::string pattern = pieces.back();
    if (pattern.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);  // "C:\DIR\"
    // The folder: everything before the last component ("X:" alone is that drive's current folder).
    std::string folder(fileName, strlen(fileName) - pattern.size());
    if (folder.empty()) folder = ".";
    // A search below a file (or a file link) is refused as a bad name, as Wine refuses it.
    Location named = Resolve(std::string(folder, 0, folder.size() - 1).c_str());
    if (folder.size() > 1 && named.exists && !named.isDirectory) return Fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    Location dir = Resolve(folder.c_str());
    if (dir.error) return Fail(dir.error, INVALID_HANDLE_VALUE);
    if (!dir.exists || !dir.isDirectory) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (Resolve(fileName, true).error == ERROR_INVALID_NAME) return Fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);

    auto find = std::make_unique<FindObject>();
    find->pattern = fileName;
    if (!dir.parts.empty()) {
        Location inside = dir;
        inside.isLink = false;  // "." of a folder link is the folder it leads to
        for (const char* dots : {".", ".."})
            if (Matches(pattern.c_str(), dots)) find->entries.push_back(Entry(inside, dots));
    }
    std::vector<std::pair<std::string, std::string>> names;  // the program's name, the host's
    std::error_code error;
    for (fs::directory_iterator it(dir.host, error), end; !error && it != end; it.increment(error)) {
        std::string host = it->path().filename().string();
        names.emplace_back(ProgramName(host), host);
    }
    // NTFS lists a folder in the order of its upper-cased names.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return Fold(a.first) < Fold(b.first); });
    for (const auto& [name, host] : names) {
        if (!Matches(pattern.c_str(), name.c_str())) continue;
        Location entry = dir;
        entry.parts.push_back(name);
        entry.host = dir.host / host;
        entry.isDirectory = fs::is_directory(entry.host);
        entry.isLink = fs::is_symlink(entry.host);
        find->entries.push_back(Entry(entry, name));
    }
    if (find->entries.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *findData = find->entries[0];
    find->next = 1;
    M().lastError = NO_ERROR;
    return AddHandle(std::move(find));
}

BOOL WINAPI FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA findData)
{
    if (auto error = Faulted("FindNextFileA")) return Fail(*error, FALSE);
    FindObject* find = Object<FindObject>(handle);
    if (find == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // At the end the index stays put, so further calls keep giving ERROR_NO_MORE_FILES until the
    // handle is closed.
    if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES, FALSE);
    *findData = find->entries[find->next++];
    return TRUE;
}

// Erasing the table entry frees the FindObject and its gathered listing. The type is checked
// first, so a file handle is refused and stays open.
BOOL WINAPI FindClose(HANDLE handle)
{
    if (Object<FindObject>(handle) == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    M().handles.erase(reinterpret_cast<uintptr_t>(handle));
    return TRUE;
}
