#include "config/ini.h"

#include <string.h>

#include "common/errors.h"
#include "common/state.h"
#include "common/text.h"

char SetupIniPath[MAX_PATH];
int SilentMissingKeys;
int ListDiscNumber;
void (*KeyReadWatch)(const char* key, int size);

static const char kSetupSection[] = "SETUP";

// Reads one value; reports a missing one while reports are on. message is the format of the
// report, applied to first and second.
static int ReadValue(const char* section, const char* key, char* buffer, int size,
                     const char* file, const char* message, const char* first, const char* second)
{
    if (size <= 0) return 0;
    memset(buffer, 0, size);
    DWORD length = GetPrivateProfileStringA(section, key, "", buffer, size, file);
    if (length > 0) return 1;
    if (!SilentMissingKeys) {
        char text[kTextSize];
        FormatText(text, sizeof text, message, first, second);
        ReportConfigFault(key, kFaultMissingKey, text);
    }
    return 0;
}

int ReadSetupString(const char* key, char* buffer, int size)
{
    // Called before the read, so a key that the file lacks is seen too.
    if (KeyReadWatch != NULL) KeyReadWatch(key, size);
    return ReadValue(kSetupSection, key, buffer, size, SetupIniPath,
                     "SETUP.INI : %s キーが存在しません", key, NULL);
}

int ReadIniString(const char* section, const char* key, char* buffer, int size, const char* file)
{
    return ReadValue(section, key, buffer, size, file, "%s : %s キーが存在しません", section, key);
}

static bool IsBlank(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// Arithmetic is unsigned, so an overlong number wraps instead of overflowing.
unsigned long long ParseDecimal(const char* text)
{
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    unsigned long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    // "-5" gives 2^64 - 5, which ReadSetupInt narrows to -5.
    return negative ? 0 - value : value;
}

int ReadSetupInt(const char* key, int* out)
{
    char text[20];
    if (!ReadSetupString(key, text, sizeof text)) return 0;
    *out = static_cast<int>(static_cast<unsigned>(ParseDecimal(text)));
    return 1;
}

int ReadSetupUInt64(const char* key, unsigned long long* out)
{
    char text[20];
    if (!ReadSetupString(key, text, sizeof text)) return 0;
    *out = ParseDecimal(text);
    return 1;
}

bool IsListSeparator(char ch) { return ch == '\0' || ch == '\n' || ch == '\r' || ch == ','; }

int NextListItem(char* dest, int destSize, const char** cursor)
{
    const char* p = *cursor;
    while (*p == ' ') ++p;
    // In "a,,b" the second call stops on the second comma and leaves the cursor there, so b is
    // never reached and further calls return 0 too.
    if (IsListSeparator(*p)) {
        *cursor = p;
        return 0;
    }
    // "2:a,b" gives disc 2 for both items, since an item without a prefix leaves the number alone.
    // A non-digit before the colon sets 0.
    if (p[1] == ':') {
        ListDiscNumber = (*p >= '0' && *p <= '9') ? *p - '0' : 0;
        p += 2;
    }
    const char* start = p;
    while (!IsListSeparator(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);

    // The slot may be smaller than the item: keep what fits, whole characters only.
    char item[kTextSize];
    size_t kept = length < sizeof item ? length : sizeof item - 1;
    memcpy(item, start, kept);
    item[kept] = '\0';
    CopyText(dest, destSize, item);

    *cursor = (*p == '\0') ? p : p + 1;
    return 1;
}
