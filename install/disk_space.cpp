#include "install/disk_space.h"

// GetDiskFreeSpaceExA is called directly: every Windows the program runs on has it (it came with
// Windows 95 OSR2 and NT 4), and unlike the cluster counts of GetDiskFreeSpaceA it is right past
// 2 GB.
int QueryDiskFreeSpace(const char* root, unsigned long long* freeToCaller,
                       unsigned long long* totalBytes, unsigned long long* totalFree)
{
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(root, &available, &total, &free)) return 0;
    *freeToCaller = available.QuadPart;
    *totalBytes = total.QuadPart;
    if (totalFree != NULL) *totalFree = free.QuadPart;
    return 1;
}
