// Reading a text value of the registry, the one way every part of the program reads one.
#pragma once
#include "platform/win32.h"

// Which values count as a text: any whose bytes end within the buffer, whatever its registry type
// says (the records the programs write, the shell's folders), or only those of a text type
// (REG_SZ, REG_EXPAND_SZ: the system's ProgramFilesDir).
enum RegistryTextRule { kAnyType, kTextTypeOnly };

// Reads the value name of the open key into text (size bytes). 1 when it is there and a text by
// the rule; else 0 with text empty. RegQueryValueExA adds no terminator to a value stored without
// one: the buffer is zeroed first, so a value shorter than the buffer ends, and one that fills it
// without a NUL is refused as a longer one is.
int ReadKeyText(HKEY key, const char* name, char* text, DWORD size, RegistryTextRule rule);

// ReadKeyText on the key of that name below root, opened for reading and closed again.
int ReadRegistryText(HKEY root, const char* keyName, const char* name, char* text, DWORD size,
                     RegistryTextRule rule);
