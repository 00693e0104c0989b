#include "common/guid_text.h"

#include <string.h>

// Where the two digits of each of a GUID's 16 bytes stand in its braced text: the first three
// groups (Data1, Data2, Data3) are little-endian in memory, the last two in text order.
static const unsigned char kGuidDigits[16] = {7, 5, 3, 1, 12, 10, 17, 15, 20, 22, 25, 27, 29, 31, 33, 35};
static const char kGuidForm[] = "{00000000-0000-0000-0000-000000000000}";

// StringFromGUID2 writes the text (38 characters and the terminator), narrowed by keeping the low
// byte of each character: they are ASCII.
int GuidText(char* text, size_t size, const GUID* guid)
{
    WCHAR wide[kGuidTextLength + 1];
    if (size < sizeof kGuidForm || StringFromGUID2(*guid, wide, kGuidTextLength + 1) == 0) return 0;
    for (int i = 0; i <= kGuidTextLength; ++i) text[i] = static_cast<char>(wide[i] & 0xFF);
    return 1;
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int ParseGuidText(const char* text, GUID* guid)
{
    if (strlen(text) != kGuidTextLength) return 0;
    for (int i = 0; i < kGuidTextLength; ++i)
        if (kGuidForm[i] == '0' ? HexDigit(text[i]) < 0 : text[i] != kGuidForm[i]) return 0;
    BYTE* bytes = reinterpret_cast<BYTE*>(guid);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<BYTE>(HexDigit(text[kGuidDigits[i]]) * 16 + HexDigit(text[kGuidDigits[i] + 1]));
    return 1;
}
