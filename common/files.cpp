#include "common/files.h"


// Creates the folder named by the first length bytes of path.
static void CreateFolderPrefix(const char* path, size_t length)
{
    char folder[MAX_PATH];
    for (size_t i = 0; i < length; ++i) folder[i] = path[i];
    folder[length] = '\0';
    CreateDirectoryA(folder, NULL);
}

int CreateDirectoryChain(HWND, const char* path)
{
    if (path[0] == '\0') return ERROR_BAD_PATHNAME;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    size_t total = lstrlenA(path);
    if (total >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;

    // The root of "X:\" is there already. The walk goes by characters, so the trail byte 0x5C
    // of a double-byte character is not taken for a separator.
    const char* p = path;
    if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' && p[2] == '\\') p += 3;
    for (; *p != '\0'; p = CharNextA(p))
        if (*p == '\\') CreateFolderPrefix(path, static_cast<size_t>(p - path) + 1);
    CreateFolderPrefix(path, total);
    return 0;
}

int BytesEqual(const void* a, const void* b, size_t count)
{
    const unsigned char* left = static_cast<const unsigned char*>(a);
    const unsigned char* right = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
        if (left[i] != right[i]) return 0;
    return 1;
}

int FolderExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ClearReadOnly(const char* path, DWORD attributes)
{
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}
