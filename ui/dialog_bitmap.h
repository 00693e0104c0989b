// The splash bitmap of the setup dialog: a bitmap file from the disc, shown in a bitmap static.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

// The picture shown in the dialog, or null; the common exit deletes it.
extern HBITMAP SetupBitmap;

// Shows the bitmap file at path in the dialog's control (the control takes the picture's size)
// and keeps it as SetupBitmap. 1 when done, also when the dialog has no such control or the
// system could not make the picture; 0 after the "Can't load" box when the file cannot be read
// or is no uncompressed Windows bitmap that lies whole within the file.
int LoadDialogBitmap(HWND window, int controlId, const char* path);
// The text of that box, into text (size bytes).
void FormatBitmapFailure(char* text, size_t size, const char* path);

// 1 when the bytes of a bitmap file (size of them) are a picture LoadDialogBitmap shows: an
// uncompressed Windows bitmap whose parts lie whole within the file.
int CanShowDialogBitmap(const void* file, DWORD size);

// The whole file in one fixed block of the global heap, which the caller frees; outSize (when
// given) receives its size. Null when it cannot be opened or read whole.
void* ReadWholeFile(const char* path, DWORD* outSize);
