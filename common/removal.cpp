#include "common/removal.h"

#include <string.h>

#include "common/files.h"
#include "common/paths.h"
#include "common/text.h"

typedef DWORD(WINAPI* FinalPathProc)(HANDLE, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI* SetFileInformationProc)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// Looked up once: Windows before Vista has neither call, and the programs must still start there
// (they then decide by the paths' attributes alone).
static FinalPathProc FinalPathEntry;
static SetFileInformationProc SetFileInformationEntry;
static int EntriesLookedUp;

void ForgetRemovalEntries()
{
    FinalPathEntry = NULL;
    SetFileInformationEntry = NULL;
    EntriesLookedUp = 0;
}

static void LookUpEntries()
{
    if (EntriesLookedUp) return;
    EntriesLookedUp = 1;
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    if (kernel == NULL) return;
    FinalPathEntry =
        reinterpret_cast<FinalPathProc>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetFinalPathNameByHandleA")));
    SetFileInformationEntry = reinterpret_cast<SetFileInformationProc>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetFileInformationByHandle")));
    if (FinalPathEntry == NULL || SetFileInformationEntry == NULL) {
        FinalPathEntry = NULL;
        SetFileInformationEntry = NULL;
    }
    FreeLibrary(kernel);
}

static int Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The part of path after root and its separator; NULL when path does not lie below root.
static const char* BelowRoot(const char* root, const char* path)
{
    size_t length = strlen(root);
    if (strlen(path) >= MAX_PATH || !AtOrBelow(path, root)) return NULL;
    const char* rest = path + length;
    if (!EndsInBackslash(root)) {
        if (*rest != '\\') return NULL;
        ++rest;
    }
    return *rest != '\0' ? rest : NULL;
}

int LinkOnTheWay(const char* root, const char* path)
{
    const char* rest = BelowRoot(root, path);
    if (rest == NULL) return 0;
    char prefix[MAX_PATH];
    for (const char* p = rest;; p = CharNextA(p)) {
        if (*p != '\\' && *p != '\0') continue;
        size_t length = static_cast<size_t>(p - path);
        memcpy(prefix, path, length);
        prefix[length] = '\0';
        DWORD attributes = GetFileAttributesA(prefix);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 1;
        if (*p == '\0') return 0;
    }
}

// Not what the caller removes: a link, or a folder where a file was asked for (or the other way).
static int OtherThanAsked(DWORD attributes, int folder)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 1;
    return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != (folder != 0);
}

static HANDLE OpenShared(const char* path, DWORD access, DWORD flags)
{
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                       flags, NULL);
}

// The path a handle has reached, links resolved, without the "\\?\" of a long path.
static int FinalPathOf(HANDLE handle, char* path)
{
    char text[MAX_PATH + 8];
    DWORD length = FinalPathEntry(handle, text, sizeof text, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof text) return 0;
    return CopyText(path, MAX_PATH, strncmp(text, "\\\\?\\", 4) == 0 ? text + 4 : text);
}

// Whether the handle has reached path itself: its final path is root's, joined with the rest. A
// link on the way resolves elsewhere, and so does a link to a file that Wine shows as a plain
// file (and whose target its DeleteFileA would delete).
static int ReachedItself(HANDLE handle, const char* root, const char* rest)
{
    char expected[MAX_PATH], reached[MAX_PATH];
    HANDLE rootHandle = OpenShared(root, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (rootHandle == INVALID_HANDLE_VALUE) return 0;
    int known = FinalPathOf(rootHandle, expected);
    CloseHandle(rootHandle);
    return known && AppendPath(expected, rest) && FinalPathOf(handle, reached) && lstrcmpiA(reached, expected) == 0;
}

// Marks what the handle holds for deletion as it closes: a file loses read-only first (which
// would refuse it); a folder that holds something stays.
static int DeleteOpened(HANDLE handle, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        FILE_BASIC_INFO basic;
        memset(&basic, 0, sizeof basic);  // times of 0 stay as they are
        DWORD rest = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        basic.FileAttributes = rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationEntry(handle, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    if (SetFileInformationEntry(handle, FileDispositionInfo, &disposition, sizeof disposition)) return 1;
    return GetLastError() == ERROR_DIR_NOT_EMPTY;
}

// Decides from the handle it opened, not from the path looked up again: the object itself (a
// link is opened as a link), and where it lies.
static int RemoveThroughHandle(const char* root, const char* path, const char* rest, int folder)
{
    HANDLE handle = OpenShared(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return Gone(GetLastError());
    BY_HANDLE_FILE_INFORMATION information;
    int removed = 0;
    if (GetFileInformationByHandle(handle, &information))
        removed = OtherThanAsked(information.dwFileAttributes, folder) || !ReachedItself(handle, root, rest) ||
                  DeleteOpened(handle, information.dwFileAttributes);
    CloseHandle(handle);
    return removed;
}

// Without the handle calls: by the path's attributes, just looked at.
static int RemoveByPath(const char* path, int folder)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Gone(GetLastError());
    if (OtherThanAsked(attributes, folder)) return 1;
    if (folder) {
        if (RemoveDirectoryA(path)) return 1;
        DWORD error = GetLastError();
        return Gone(error) || error == ERROR_DIR_NOT_EMPTY;
    }
    ClearReadOnly(path, attributes);
    return DeleteFileA(path) || Gone(GetLastError());
}

static int RemoveBelow(const char* root, const char* path, int folder)
{
    const char* rest = BelowRoot(root, path);
    if (rest == NULL) return 0;
    if (LinkOnTheWay(root, path)) return 1;
    LookUpEntries();
    if (FinalPathEntry != NULL) return RemoveThroughHandle(root, path, rest, folder);
    return RemoveByPath(path, folder);
}

int RemoveFileBelow(const char* root, const char* path) { return RemoveBelow(root, path, 0); }

int RemoveFolderBelow(const char* root, const char* path) { return RemoveBelow(root, path, 1); }
