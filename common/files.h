// Folder and byte helpers of the installation: making a folder with every folder on the way to
// it, telling whether a folder is there, and comparing fixed-length fields.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

// Creates every folder along path (owner is not used). Returns ERROR_BAD_PATHNAME (161) for an
// empty path, ERROR_ALREADY_EXISTS (183) when path is a folder already, ERROR_FILE_EXISTS (80)
// when it is a file, ERROR_FILENAME_EXCED_RANGE (206) for a path of MAX_PATH bytes or more
// (which no folder call takes whole), and 0 after creating. Whether each folder could be
// created is not looked at: the caller's next use of the path tells.
int CreateDirectoryChain(HWND owner, const char* path);

// Clears the read-only attribute of the file at path, whose attributes are given (as
// GetFileAttributesA read them; INVALID_FILE_ATTRIBUTES or none read-only: nothing to do). A disc's
// files are read-only, and so are their copies, which DeleteFileA would refuse.
void ClearReadOnly(const char* path, DWORD attributes);

// 1 when path names a folder that is there.
int FolderExists(const char* path);

// 1 when the first count bytes of a and b are equal, byte for byte (case matters, a NUL does not
// end the comparison); a count of 0 gives 1.
int BytesEqual(const void* a, const void* b, size_t count);
