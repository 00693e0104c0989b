// Install sizes: checking the listed items on the disc, measuring what SETUP.INI leaves open,
// and the text of a size.
#pragma once
#include <stddef.h>

// Checks every item of every single-disc type on the disc and adds the measured size of types
// whose size is not configured. 1 when all is there; 0 after the box naming the missing item
// (under the publisher's disc check, FaultWatch, 0 after every missing item was reported).
int MeasureInstallSizes();

// Total size of all files below directoryPath; names beginning with '.' are passed over.
unsigned long long GetDirectorySize(const char* directoryPath);

// What an item of a type adds to its size: a file's size, a folder's GetDirectorySize; 0 when
// there is nothing at path (a file that cannot be opened counts as 0 bytes too).
unsigned long long GetItemSize(const char* path);

// The size as "999 bytes", "1.50 KB", "117 MB" and so on. Returns buffer, or NULL with buffer
// untouched when the text does not fit capacity.
char* FormatSize(long long size, char* buffer, size_t capacity);
