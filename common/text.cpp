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

int FormatText(char* dst, size_t capacity, const char* format, ...)
{
    // wvsprintfA writes at most 1024 characters; one byte more keeps even a full output and its
    // terminator inside the scratch, and the text is ended at 1023 characters whatever it wrote.
    char scratch[1025];
    va_list args;
    va_start(args, format);
    wvsprintfA(scratch, format, args);
    va_end(args);
    scratch[1023] = '\0';
    return CopyText(dst, capacity, scratch);
}
