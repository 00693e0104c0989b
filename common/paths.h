// Path buffers are 260 bytes (MAX_PATH) of code page 932 text. A path built with AppendPath ends
// with two NUL bytes, so it can go straight to SHFileOperationA as a one-element list.
#pragma once
#include <stddef.h>

// Appends a backslash unless dst already ends in one (a trail byte 0x5C of a double-byte
// character does not count, and an empty dst always gets one), then component and a second NUL.
// Returns 1, or 0 with dst unchanged when the result and both NULs would not fit in capacity.
int AppendPathIn(char* dst, size_t capacity, const char* component);

// AppendPathIn for the program's 260-byte path buffers.
int AppendPath(char* dst, const char* component);

// folder joined with name into path (MAX_PATH bytes), as AppendPath joins them; 0 when it does
// not fit whole.
int JoinPath(char* path, const char* folder, const char* name);

// 1 when text ends in a backslash that is a character of its own (a trail byte 0x5C of a
// double-byte character is none).
int EndsInBackslash(const char* text);

// 1 when path is folder or lies below it, in either letter case ("C:\A\B" is below "C:\A" and
// "C:\A\", not below "C:\AB").
int AtOrBelow(const char* path, const char* folder);

// 1 for the names FindFirstFileA lists for a folder itself and its parent ("." and "..").
int IsDotEntry(const char* name);

// 1 when relative, joined to a folder with AppendPath, names that folder or something below it:
// no component is "..", it names no drive ("C:...") and no share ("\\server..."). Both the
// backslash and the slash separate components, as Windows takes them; a trail byte 0x5C of a
// double-byte character separates nothing. A single leading separator stays below the folder
// (AppendPath's join gives a doubled backslash, which Windows reads as one).
int PathStaysBelow(const char* relative);

// Where the last component of path begins: after its last backslash that is a character of its
// own and not at the very end (so "C:\A\B\" gives "B\").
const char* LastPathComponent(const char* path);

// Cuts path to the folder that holds it, a drive's root too: "C:\A\B" becomes "C:\A", "C:\A"
// becomes "C:\". 1, or 0 with path unchanged when nothing holds it ("C:\", "A").
int CutToHoldingFolder(char* path);

// Cuts path to its folder: "C:\A\B" becomes "C:\A". 1, or 0 with path unchanged when that would
// leave no folder below a drive's root ("C:\A", "C:\").
int CutLastPathComponent(char* path);
