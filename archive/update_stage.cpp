#include "archive/update_stage.h"

#include "archive/fa_archive.h"
#include "common/errors.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/install_dir.h"
#include "config/setup_config.h"

enum { kUpdateResourceId = 102 };

char UpdateIniPath[MAX_PATH];
const char UpdateWriteFailureText[] = "ファイルの書き込みに失敗しました";
const char UpdateMissingText[] = "UPDATE.FA2 not found";
const char UpdateUnreadableText[] = "RESOURCE READ ERROR";
const char UpdateNoIniText[] = "UPDATE.INI not found at UPDATE.FA2";

char UpdateList[kUpdateFileSlots][MAX_PATH];
int UpdateEntryName[kUpdateFileSlots];
int UpdateListCount;

void ResetUpdateState()
{
    UpdateIniPath[0] = '\0';
    UpdateListCount = 0;
}

static int UpdateFailure(const char* text)
{
    ShowSetupError(text);
    return 0;
}

// The package from the program's own resource, kept as CurrentArchive over its image.
static int LoadUpdateArchive()
{
    DWORD size = 0;
    const void* image = GetResourceBytes(ModuleInstance, MAKEINTRESOURCEA(kUpdateResourceId), "UPDATE", &size);
    CurrentArchiveImage = static_cast<const BYTE*>(image);
    if (image == NULL) return UpdateFailure(UpdateMissingText);
    // A stage run once more in the same process loads the package afresh; the old block goes.
    if (CurrentArchive != NULL) GlobalFree(CurrentArchive);
    CurrentArchive = FaLoadArchive(image, size);
    if (CurrentArchive == NULL) return UpdateFailure(UpdateUnreadableText);
    return 1;
}

// The temporary folder's UPDATE.INI written from the package. A temporary folder that cannot
// be had whole fails like a package without UPDATE.INI, rather than writing to a cut path.
static int ExtractUpdateIni()
{
    DWORD length = GetTempPathA(MAX_PATH, UpdateIniPath);
    int ok = length != 0 && length < MAX_PATH && AppendPath(UpdateIniPath, "UPDATE.INI") &&
             FaExtractEntry("UPDATE.INI", UpdateIniPath);
    if (!ok) return UpdateFailure(UpdateNoIniText);
    return 1;
}

// A new file of a temporary name in folder (a path without its final backslash), into path; 0
// when none can be made there.
static int CreateTemporaryFile(const char* folder, char* path)
{
    if (lstrlenA(folder) > MAX_PATH - 14) return 0;  // room for "\UPDxxxx.TMP"
    return GetTempFileNameA(folder, "UPD", 0, path) != 0;
}

// The list is read from a second copy of UPDATE.INI in InstallDir, under a temporary name: any
// program of the user can change the one in the temporary folder between its writing and its
// reading, while whoever can change InstallDir can change the game's files anyway.
static int ExtractListCopy(char* copy)
{
    char installDir[MAX_PATH];
    if (BuildInstallDir(installDir) && CreateTemporaryFile(installDir, copy)) {
        if (FaExtractEntry("UPDATE.INI", copy)) return 1;
        DeleteFileA(copy);
    }
    return UpdateFailure(UpdateNoIniText);
}

int ReadOverwriteOnly(const char* list)
{
    char value[MAX_PATH];
    return ReadIniString("UPDATE", "OverwriteOnly", value, sizeof value, list) && ParseDecimal(value) != 0;
}

// Where the entry name of path begins: after its last backslash that is a character of its
// own (the trail byte 0x5C of a double-byte character is none).
static int EntryNameStart(const char* path)
{
    int start = 0;
    for (const char* p = path; *p != '\0'; p = CharNextA(p))
        if (*p == '\\') start = static_cast<int>(p - path) + 1;
    return start;
}

// UpdateFile00, 01 ... up to the first missing or empty key; a value "N,path" names a file of
// installation type N only.
void ReadUpdateList(const char* list)
{
    UpdateListCount = 0;
    for (int i = 0; i < kUpdateFileSlots; ++i) {
        char key[16], value[MAX_PATH];
        FormatText(key, sizeof key, "UpdateFile%02i", i);
        if (!ReadIniString("UPDATE", key, value, sizeof value, list)) return;
        const char* path = value;
        if (value[1] == ',') {
            if (static_cast<unsigned char>(value[0]) - '0' != InstallType) continue;
            path = value + 2;
        }
        CopyText(UpdateList[UpdateListCount], MAX_PATH, path);
        UpdateEntryName[UpdateListCount] = EntryNameStart(UpdateList[UpdateListCount]);
        ++UpdateListCount;
    }
}

// Writes the entry into a temporary file beside destination and moves it into place, so that a
// run that ends halfway leaves the file as it was or whole, never half written. 1 when in place.
static int WriteInPlace(const char* entryName, const char* destination)
{
    char folder[MAX_PATH], temporary[MAX_PATH];
    CopyText(folder, sizeof folder, destination);
    folder[EntryNameStart(folder) > 0 ? EntryNameStart(folder) - 1 : 0] = '\0';
    if (!CreateTemporaryFile(folder, temporary)) return 0;
    if (FaExtractEntry(entryName, temporary)) {
        // MoveFileExA replaces no read-only file; the update replaces it all the same.
        DWORD attributes = GetFileAttributesA(destination);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
        if (MoveFileExA(temporary, destination, MOVEFILE_REPLACE_EXISTING)) return 1;
    }
    DeleteFileA(temporary);
    return 0;
}

// Under OverwriteOnly a file goes only where one exists already. A path that would lead out of
// InstallDir ("..", a drive, a share) is refused as a write that failed; a leading backslash
// stays inside.
static int ApplyUpdateFile(int item, int overwriteOnly, UpdateFileHook beforeWrite)
{
    char destination[MAX_PATH];
    if (!PathStaysBelow(UpdateList[item]) || !BuildInstallPath(destination, UpdateList[item]))
        return UpdateFailure(UpdateWriteFailureText);
    if (overwriteOnly) {
        DWORD attributes = GetFileAttributesA(destination);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 1;
    }
    if ((beforeWrite != NULL && !beforeWrite(destination)) ||
        !WriteInPlace(UpdateList[item] + UpdateEntryName[item], destination))
        return UpdateFailure(UpdateWriteFailureText);
    return 1;
}

int ApplyUpdatePackage(UpdateFileHook beforeWrite)
{
    char list[MAX_PATH];
    if (!LoadUpdateArchive() || !ExtractUpdateIni() || !ExtractListCopy(list)) return 0;
    int overwriteOnly = ReadOverwriteOnly(list);
    ReadUpdateList(list);
    DeleteFileA(list);
    for (int item = 0; item < UpdateListCount; ++item)
        if (!ApplyUpdateFile(item, overwriteOnly, beforeWrite)) return 0;
    return 1;
}
