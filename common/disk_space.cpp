#include "common/disk_space.h"

typedef BOOL(WINAPI* DiskFreeSpaceExProc)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Looked up once: the first Windows 95 has no GetDiskFreeSpaceExA, and the program must still
// start there, so it is not imported by name.
static DiskFreeSpaceExProc DiskFreeSpaceExEntry;

void ForgetDiskFreeSpaceEntry() { DiskFreeSpaceExEntry = NULL; }

static void LookUpDiskFreeSpaceEx()
{
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    if (kernel == NULL) return;
    FARPROC entry = GetProcAddress(kernel, "GetDiskFreeSpaceExA");
    DiskFreeSpaceExEntry = reinterpret_cast<DiskFreeSpaceExProc>(reinterpret_cast<void*>(entry));
    FreeLibrary(kernel);
}

// The cluster counts of GetDiskFreeSpaceA, for a system without the Ex form or when it fails.
static int QueryClusters(const char* root, unsigned long long* freeToCaller,
                         unsigned long long* totalBytes, unsigned long long* totalFree)
{
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    DWORD bytesPerCluster = sectorsPerCluster * bytesPerSector;
    *freeToCaller = static_cast<unsigned long long>(freeClusters) * bytesPerCluster;
    *totalBytes = static_cast<unsigned long long>(totalClusters) * bytesPerCluster;
    if (totalFree != NULL) *totalFree = *freeToCaller;
    return 1;
}

int QueryDiskFreeSpace(const char* root, unsigned long long* freeToCaller,
                       unsigned long long* totalBytes, unsigned long long* totalFree)
{
    if (DiskFreeSpaceExEntry == NULL) LookUpDiskFreeSpaceEx();
    if (DiskFreeSpaceExEntry != NULL) {
        ULARGE_INTEGER available, total, free;
        if (DiskFreeSpaceExEntry(root, &available, &total, &free)) {
            *freeToCaller = available.QuadPart;
            *totalBytes = total.QuadPart;
            if (totalFree != NULL) *totalFree = free.QuadPart;
            return 1;
        }
    }
    return QueryClusters(root, freeToCaller, totalBytes, totalFree);
}
