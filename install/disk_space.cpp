#include "install/disk_space.h"

typedef BOOL(WINAPI* GetDiskFreeSpaceExProc)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// GetDiskFreeSpaceExA is missing from the first releases of Windows 95, so it is looked up at run
// time; once found, the address is kept for the rest of the process (kernel32 is never unloaded).
static GetDiskFreeSpaceExProc DiskFreeSpaceEx;

static void LookUpDiskFreeSpaceEx()
{
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    if (kernel == NULL) return;
    DiskFreeSpaceEx = (GetDiskFreeSpaceExProc)(void*)GetProcAddress(kernel, "GetDiskFreeSpaceExA");
    FreeLibrary(kernel);
}

int QueryDiskFreeSpace(const char* root, unsigned long long* freeToCaller,
                       unsigned long long* totalBytes, unsigned long long* totalFree)
{
    if (DiskFreeSpaceEx == NULL) LookUpDiskFreeSpaceEx();
    if (DiskFreeSpaceEx != NULL) {
        ULARGE_INTEGER available, total, free;
        if (DiskFreeSpaceEx(root, &available, &total, &free)) {
            *freeToCaller = available.QuadPart;
            *totalBytes = total.QuadPart;
            if (totalFree != NULL) *totalFree = free.QuadPart;
            return 1;
        }
    }
    // The older call counts clusters; it cannot see past 2 GB on some systems, but it is all
    // there is without the extended one.
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    DWORD bytesPerCluster = sectorsPerCluster * bytesPerSector;
    *freeToCaller = (unsigned long long)freeClusters * bytesPerCluster;
    *totalBytes = (unsigned long long)totalClusters * bytesPerCluster;
    if (totalFree != NULL) *totalFree = *freeToCaller;
    return 1;
}
