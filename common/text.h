// Bounded text helpers. Every write into a fixed buffer of the program goes through these (or
// checks its length itself), so no configuration value, registry value or command line can write
// past a buffer.
#pragma once
#include <stdarg.h>
#include <stddef.h>

#include "platform/win32.h"

// Copies src into dst (capacity bytes). Returns 1 when the whole text fit; otherwise writes as
// much as fits without splitting a double-byte character, and returns 0.
int CopyText(char* dst, size_t capacity, const char* src);

// Formats like wsprintfA into dst (capacity bytes), with the same cut rule and result as
// CopyText. Like wsprintfA it makes at most 1023 bytes of text, cut on a character boundary.
int FormatText(char* dst, size_t capacity, const char* format, ...);
// FormatText with the arguments of a variadic caller.
int FormatTextList(char* dst, size_t capacity, const char* format, va_list args);

// Length of the longest prefix of text, at most limit bytes, that ends on a character boundary
// of code page 932.
size_t CharBoundary(const char* text, size_t limit);

// An ANSI text as a COM string (converted with the ANSI code page), for the COM calls that take
// one; null when it cannot be converted or allocated. The caller frees it with SysFreeString.
BSTR AllocWideString(const char* text);
