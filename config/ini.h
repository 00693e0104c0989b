// Reading the INI files of a run (SETUP.INI on the disc, UPDATE.INI from the update archive),
// and the list tokenizer.
#pragma once
#include "platform/win32.h"

// The disc's SETUP.INI (SourceRoot joined with "SETUP.INI"): every [SETUP] read uses it.
extern char SetupIniPath[MAX_PATH];

// 0: a missing key is reported in a box. Set to 1 once SETUP.INI's mandatory keys are read.
extern int SilentMissingKeys;
// Disc number of the last list item that carried a prefix.
extern int ListDiscNumber;

// The publisher's disc check sees every key of [SETUP] that the program asks for, with the size
// of the buffer it is read into, to tell the keys that the program never reads and the values it
// cuts. Null in setup.exe.
extern void (*KeyReadWatch)(const char* key, int size);

// Read a value of [SETUP] in SETUP.INI, or of any section of any file. 1 when the value is
// present and not empty; 0 otherwise (the buffer then reads as an empty text). A missing value
// is a fault of the file (ReportConfigFault) until SilentMissingKeys is set.
int ReadSetupString(const char* key, char* buffer, int size);
int ReadIniString(const char* section, const char* key, char* buffer, int size, const char* file);

// Decimal values of [SETUP]: 1 with out set, 0 with out untouched when the key is missing.
int ReadSetupInt(const char* key, int* out);
int ReadSetupUInt64(const char* key, unsigned long long* out);

// The number a decimal value reads as: leading white space, an optional sign, then digits up to
// the first other character; no digits read as 0.
unsigned long long ParseDecimal(const char* text);

bool IsListSeparator(char ch);

// Copies the next item of a comma-separated list into dest (destSize bytes) and advances the
// cursor behind it. An item may start with a disc prefix ("2:"), which sets ListDiscNumber and is
// removed. Returns 0 when the list has ended (an empty item ends it too). An item longer than
// dest holds is cut at a character boundary; the cursor still moves behind the whole item.
int NextListItem(char* dest, int destSize, const char** cursor);
