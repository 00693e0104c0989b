#include "ui/install_sizes.h"

#include <string.h>

#include "common/errors.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "platform/win32.h"

static unsigned long long CombineSize(DWORD high, DWORD low)
{
    return (static_cast<unsigned long long>(high) << 32) | low;
}

unsigned long long GetDirectorySize(const char* directoryPath)
{
    char pattern[MAX_PATH];
    if (!CopyText(pattern, sizeof pattern, directoryPath) || !AppendPath(pattern, "*.*")) return 0;

    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return 0;
    unsigned long long total = 0;
    do {
        if (entry.cFileName[0] == '.') continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            char child[MAX_PATH];
            // A folder whose path would not fit a path buffer cannot be copied either.
            if (CopyText(child, sizeof child, directoryPath) && AppendPath(child, entry.cFileName))
                total += GetDirectorySize(child);
        } else {
            total += CombineSize(entry.nFileSizeHigh, entry.nFileSizeLow);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return total;
}

// Size of one file. A file that exists but cannot be opened counts as 0 bytes; the copy of the
// installation run reports it if it cannot be read then either.
static unsigned long long GetSingleFileSize(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
    return CombineSize(high, low);
}

static unsigned long long SizeOf(const char* path, DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? GetDirectorySize(path) : GetSingleFileSize(path);
}

unsigned long long GetItemSize(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes == INVALID_FILE_ATTRIBUTES ? 0 : SizeOf(path, attributes);
}

// The box naming the missing item, and 0; under the publisher's disc check 1, and the
// measuring goes on with the next item.
static int ReportMissingItem(int type, const char* item, int* allThere)
{
    char key[32], text[kTextSize];
    FormatText(key, sizeof key, "InstallFiles%i", type);
    FormatText(text, sizeof text, "SETUP.INI : InstallFiles%i : \"%s\" ファイルが見つかりません",
               type, item);
    *allThere = 0;
    return ReportSetupFault(key, kFaultMissingItem, text);
}

static int MeasureInstallType(int t, int* allThere)
{
    bool measure = SetupConfig.InstallSize[t] == 0;
    for (int j = 0; j < kInstallFileSlots && SetupConfig.InstallFiles[t][j][0] != '\0'; ++j) {
        const char* item = SetupConfig.InstallFiles[t][j];
        char path[MAX_PATH];
        // An item whose path does not fit a path buffer is as good as missing.
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        if (CopyText(path, sizeof path, SourceRoot) && AppendPath(path, item)) attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!ReportMissingItem(t, item, allThere)) return 0;
            continue;
        }
        if (measure) SetupConfig.InstallSize[t] += SizeOf(path, attributes);
    }
    return 1;
}

int MeasureInstallSizes()
{
    int allThere = 1;
    for (int t = 0; t < SetupConfig.InstallSelects && t < kInstallTypes; ++t) {
        if (SetupConfig.InstallMultiDisc[t]) continue;
        if (!MeasureInstallType(t, &allThere)) return 0;
    }
    return allThere;
}

// Units are powers of 1024, so the whole part and the fraction come from shifts and a mask:
// the same figures as division for the sizes that reach them (1000 bytes and more), without
// pulling the compiler's 64-bit division routines into the program.
struct SizeStep {
    long long below;   // first size that no longer uses this row
    int unitShift;     // the unit is 1 << unitShift bytes
    int decimals;      // 0, 1 or 2
    const char* format;
};

static const int KB = 10, MB = 20, GB = 30, TB = 40;  // as shifts: a KB is 1 << KB bytes

static const SizeStep kSizeSteps[] = {
    {10240, KB, 2, "%1i.%02i KB"},          {102400, KB, 1, "%2i.%01i KB"},
    {1048576, KB, 0, "%3i KB"},             {10LL << MB, MB, 2, "%1i.%02i MB"},
    {100LL << MB, MB, 1, "%2i.%01i MB"},    {1LL << GB, MB, 0, "%3i MB"},
    {10LL << GB, GB, 2, "%1i.%02i GB"},     {100LL << GB, GB, 1, "%2i.%01i GB"},
    {1LL << TB, GB, 0, "%3i GB"},           {10LL << TB, TB, 2, "%1i.%02i TB"},
    {100LL << TB, TB, 1, "%2i.%01i TB"},
};

char* FormatSize(long long size, char* buffer, size_t capacity)
{
    char text[256];
    if (size < 1000) {
        wsprintfA(text, "%i bytes", static_cast<int>(static_cast<unsigned>(size)));
    } else {
        const SizeStep* step = NULL;
        for (const SizeStep& candidate : kSizeSteps)
            if (size < candidate.below) {
                step = &candidate;
                break;
            }
        if (step == NULL) {
            wsprintfA(text, "%i TB", static_cast<int>(size >> TB));
        } else {
            long long scale = step->decimals == 2 ? 100 : 10;
            long long rest = size & ((1LL << step->unitShift) - 1);
            int whole = static_cast<int>(size >> step->unitShift);
            int fraction = static_cast<int>((rest * scale) >> step->unitShift);
            if (step->decimals == 0) wsprintfA(text, step->format, whole);
            else wsprintfA(text, step->format, whole, fraction);
        }
    }
    size_t length = strlen(text);
    if (length >= capacity) return NULL;
    memcpy(buffer, text, length + 1);
    return buffer;
}
