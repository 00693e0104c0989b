#include "common/registry.h"

#include <string.h>

int ReadKeyText(HKEY key, const char* name, char* text, DWORD size, RegistryTextRule rule)
{
    memset(text, 0, size);
    DWORD length = size, type = REG_NONE;
    if (RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(text), &length) != ERROR_SUCCESS) {
        text[0] = '\0';
        return 0;
    }
    int typed = rule == kAnyType || type == REG_SZ || type == REG_EXPAND_SZ;
    if (typed && memchr(text, '\0', size) != NULL) return 1;
    text[0] = '\0';
    return 0;
}

int ReadRegistryText(HKEY root, const char* keyName, const char* name, char* text, DWORD size,
                     RegistryTextRule rule)
{
    HKEY key;
    if (RegOpenKeyExA(root, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        text[0] = '\0';
        return 0;
    }
    int read = ReadKeyText(key, name, text, size, rule);
    RegCloseKey(key);
    return read;
}
