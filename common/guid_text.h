// The braced upper-case text of a GUID, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, as Game Explorer
// names a registration's folders and the installation log names a registration.
#pragma once
#include <stddef.h>

#include "platform/win32.h"

enum { kGuidTextLength = 38 };

// The text of guid into text, as StringFromGUID2 writes it. 1, or 0 when size is less than 39
// bytes (or the call fails).
int GuidText(char* text, size_t size, const GUID* guid);
// The GUID of such a text, in either letter case. A text not in that form gives 0 and leaves
// guid as it was, so that a malformed one cannot become a registration to remove later.
int ParseGuidText(const char* text, GUID* guid);
