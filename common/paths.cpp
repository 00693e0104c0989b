#include "common/paths.h"

#include <string.h>

#include "common/text.h"
#include "platform/win32.h"

int EndsInBackslash(const char* text)
{
    const char* last = NULL;
    for (const char* p = text; *p != '\0'; p = CharNextA(p)) last = p;
    return last != NULL && last[0] == '\\' && last[1] == '\0';
}

int AtOrBelow(const char* path, const char* folder)
{
    char start[MAX_PATH];
    size_t length = strlen(folder);
    if (length == 0 || length >= sizeof start || strlen(path) < length) return 0;
    memcpy(start, path, length);
    start[length] = '\0';
    if (lstrcmpiA(start, folder) != 0) return 0;
    // folder ends on a character (it is a whole path), so path's next byte starts one.
    return path[length] == '\0' || path[length] == '\\' || EndsInBackslash(folder);
}

int AppendPathIn(char* dst, size_t capacity, const char* component)
{
    size_t length = lstrlenA(dst);
    size_t separator = (length == 0 || !EndsInBackslash(dst)) ? 1 : 0;
    size_t componentLength = lstrlenA(component);
    // The 2 is for both NULs: "C:\A" with "B" needs 4 + 1 + 1 + 2 = 8 bytes.
    if (length + separator + componentLength + 2 > capacity) return 0;

    char* out = dst + length;
    if (separator) *out++ = '\\';
    for (size_t i = 0; i < componentLength; ++i) *out++ = component[i];
    out[0] = '\0';
    out[1] = '\0';
    return 1;
}

int AppendPath(char* dst, const char* component) { return AppendPathIn(dst, MAX_PATH, component); }

static bool IsSeparator(char ch) { return ch == '\\' || ch == '/'; }

int PathStaysBelow(const char* relative)
{
    const char* p = relative;
    char first = p[0];
    if (((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && p[1] == ':') return 0;
    if (IsSeparator(p[0]) && IsSeparator(p[1])) return 0;
    while (*p != '\0') {
        const char* start = p;
        while (*p != '\0' && !IsSeparator(*p)) p = CharNextA(p);
        // Other names with dots pass: "A/..B" is accepted, while "A/../B" is refused at its second
        // component.
        if (p - start == 2 && start[0] == '.' && start[1] == '.') return 0;
        if (*p != '\0') ++p;
    }
    return 1;
}

const char* LastPathComponent(const char* path)
{
    const char* start = path;
    for (const char* p = path; *p != '\0'; p = CharNextA(p))
        if (*p == '\\' && p[1] != '\0') start = p + 1;
    return start;
}

int CutLastPathComponent(char* path)
{
    // For "C:\A" this is path + 3, which is refused; for "C:\A\B" it is path + 5, and the NUL
    // lands on index 4.
    char* last = const_cast<char*>(LastPathComponent(path));
    // The separator before the component; the drive's "X:\" stays out of reach.
    if (last <= path + 3) return 0;
    last[-1] = '\0';
    return 1;
}

int JoinPath(char* path, const char* folder, const char* name)
{
    // On 0, path is left holding the folder, cut short if the folder itself did not fit.
    return CopyText(path, MAX_PATH, folder) && AppendPath(path, name);
}

int IsDotEntry(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

int CutToHoldingFolder(char* path)
{
    if (CutLastPathComponent(path)) return 1;
    // A component right below a drive's root: "X:\" holds it.
    if (path[0] == '\0' || path[1] != ':' || path[2] != '\\' || path[3] == '\0') return 0;
    path[3] = '\0';
    return 1;
}
