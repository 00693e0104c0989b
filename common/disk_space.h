// Free space of a drive, for the destination checks of the installation and the update.
#pragma once
#include "platform/win32.h"

// Queries the drive or folder root (such as "C:"). On success stores the bytes available to the
// caller, the total bytes and, when totalFree is given, the total free bytes, and returns
// nonzero; on failure returns 0 and leaves the outputs untouched.
int QueryDiskFreeSpace(const char* root, unsigned long long* freeToCaller,
                       unsigned long long* totalBytes, unsigned long long* totalFree);

// Drops the looked-up GetDiskFreeSpaceExA, so the next query looks it up again.
void ForgetDiskFreeSpaceEntry();
