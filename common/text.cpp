#include "common/text.h"

#include <stdarg.h>

#include "platform/win32.h"

size_t CharBoundary(const char* text, size_t limit)
{
    size_t end = 0;
    while (text[end] != '\0') {
        size_t next = end + (IsDBCSLeadByte(static_cast<BYTE>(text[end])) && text[end + 1] ? 2 : 1);
        if (next > limit) break;
        end = next;
    }
    return end;
}

int CopyText(char* dst, size_t capacity, const char* src)
{
    if (capacity == 0) return 0;
    size_t length = CharBoundary(src, capacity - 1);
    for (size_t i = 0; i < length; ++i) dst[i] = src[i];
    dst[length] = '\0';
    return src[length] == '\0';
}

int FormatTextList(char* dst, size_t capacity, const char* format, va_list args)
{
    // wvsprintfA writes at most 1024 characters; one byte more keeps even a full output and its
    // terminator inside the scratch. The text is ended at 1023 bytes whatever it wrote, before a
    // double-byte character that would be cut there. wvsprintfA itself stops at its limit
    // wherever that falls: a lead byte it left without its trail byte is dropped too.
    char scratch[1025];
    wvsprintfA(scratch, format, args);
    scratch[1024] = '\0';
    size_t length = CharBoundary(scratch, 1023);
    if (length > 0 && IsDBCSLeadByte(static_cast<BYTE>(scratch[length - 1])) &&
        CharBoundary(scratch, length - 1) == length - 1)
        --length;
    scratch[length] = '\0';
    return CopyText(dst, capacity, scratch);
}

int FormatText(char* dst, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int whole = FormatTextList(dst, capacity, format, args);
    va_end(args);
    return whole;
}

BSTR AllocWideString(const char* text)
{
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH) == 0) return NULL;
    return SysAllocString(wide);
}
