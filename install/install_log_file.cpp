// The installation log's file, which the uninstaller reads back. Shift-JIS text, one line each,
// CR LF line ends; a line is a tag, a TAB and the rest of the line (a text may hold TABs itself):
//
//   UNINSTALL LOG <TAB> 1                  the version line, always first
//   GameTitle, CompanyName, GameDir, GameExe, GameClass, UninstExe, Destination
//                                          the game's names and DestinationBase, in this order
//   AdditionalUninstallFile <TAB> path     SETUP.INI's list, relative to the installation folder
//   OuterFolder <TAB> level                the entries, oldest first (below)
//   ...
//   End <TAB> count                        the number of entry lines; nothing may follow
//
// The entries are those the uninstaller takes back: Folder, File and OverwrittenFile (relative to
// the installation folder; a Folder without a path is the installation folder itself),
// OuterFolder (a folder that many levels above it), StartMenuFolder (no path), Shortcut and
// OverwrittenShortcut (relative to the game's Start-menu folder), Game (the braced GUID of the
// registration), PlayTaskFolder, PlayTaskLink and OverwrittenPlayTaskLink (relative to the local
// application data, below Microsoft\Windows\GameExplorer). The registry's entries are the
// rollback's alone: the uninstaller takes out the two records by their names.
//
// A file that does not parse, whole, is refused: an unknown tag, a header out of order, a path
// that leaves its folder, a count that does not match (a file cut short), anything after End.
#include <string.h>

#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "install/install_log_entries.h"

enum {
    kLineSize = 1024,         // the longest line: a tag and a 260-byte text fit with room over
    kFileBufferSize = 4096,
    kMaxOuterLevel = 64,      // more folders than a path of MAX_PATH bytes can have
    kGuidTextLength = 38,     // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
};

static const char kVersionLine[] = "UNINSTALL LOG\t1";
static const char kPlayTaskFolders[] = "Microsoft\\Windows\\GameExplorer";

// The header's fields, in the order they are written, with the field each fills.
struct HeaderField {
    char tag[12];
    char* field;
    int isPath;  // a relative path that must stay below its folder
};

static const HeaderField kHeader[] = {
    {"GameTitle", SetupConfig.GameTitle, 0},   {"CompanyName", SetupConfig.CompanyName, 1},
    {"GameDir", SetupConfig.GameDir, 1},       {"GameExe", SetupConfig.GameExe, 1},
    {"GameClass", SetupConfig.GameClass, 0},   {"UninstExe", SetupConfig.UninstExe, 1},
    {"Destination", DestinationBase, 0},
};
enum { kHeaderFields = sizeof kHeader / sizeof kHeader[0] };

// The tags are arrays rather than pointers: a table of pointers is a relocation for each.
struct EntryTag {
    BYTE kind;
    char tag[24];
};

static const EntryTag kEntryTags[] = {
    {kLogFolderMade, "Folder"},
    {kLogFileMade, "File"},
    {kLogFileOverwritten, "OverwrittenFile"},
    {kLogOuterFolderMade, "OuterFolder"},
    {kLogStartMenuFolderMade, "StartMenuFolder"},
    {kLogShortcutMade, "Shortcut"},
    {kLogShortcutOverwritten, "OverwrittenShortcut"},
    {kLogGameRegistered, "Game"},
    {kLogPlayTaskFolderMade, "PlayTaskFolder"},
    {kLogPlayTaskLinkMade, "PlayTaskLink"},
    {kLogPlayTaskLinkOverwritten, "OverwrittenPlayTaskLink"},
};

static const char* TagOf(BYTE kind)
{
    for (const EntryTag& tag : kEntryTags)
        if (tag.kind == kind) return tag.tag;
    return NULL;
}

// ---- GUID text

// Where the two digits of each of a GUID's 16 bytes stand in its braced text: the first three
// groups (Data1, Data2, Data3) are little-endian in memory, the last two in text order.
static const unsigned char kGuidDigits[16] = {7, 5, 3, 1, 12, 10, 17, 15, 20, 22, 25, 27, 29, 31, 33, 35};
static const char kGuidForm[] = "{00000000-0000-0000-0000-000000000000}";

int GuidText(char* text, size_t size, const GUID* guid)
{
    static const char kHex[] = "0123456789ABCDEF";
    if (size < sizeof kGuidForm) return 0;
    memcpy(text, kGuidForm, sizeof kGuidForm);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(guid);
    for (int i = 0; i < 16; ++i) {
        text[kGuidDigits[i]] = kHex[bytes[i] >> 4];
        text[kGuidDigits[i] + 1] = kHex[bytes[i] & 15];
    }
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

// ---- writing

struct LogWriter {
    HANDLE file;
    char buffer[kFileBufferSize];
    DWORD used;
    int ok;
};

static void Flush(LogWriter* writer)
{
    DWORD written = 0;
    if (writer->ok && writer->used > 0 &&
        (!WriteFile(writer->file, writer->buffer, writer->used, &written, NULL) || written != writer->used))
        writer->ok = 0;
    writer->used = 0;
}

static void Put(LogWriter* writer, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        if (writer->used == sizeof writer->buffer) Flush(writer);
        writer->buffer[writer->used++] = *p;
    }
}

// One line: the tag, a TAB, the text. A text holding a line end could not be read back as it was.
static void PutLine(LogWriter* writer, const char* tag, const char* text)
{
    if (strchr(text, '\r') != NULL || strchr(text, '\n') != NULL) writer->ok = 0;
    Put(writer, tag);
    Put(writer, "\t");
    Put(writer, text);
    Put(writer, "\r\n");
}

// An entry's line; 0 when it has none in the file (the registry's, those taken back).
static int PutEntry(LogWriter* writer, const LogEntry* entry)
{
    const char* tag = TagOf(entry->kind);
    if (tag == NULL) return 0;
    char text[kGuidTextLength + 1];
    if (entry->kind == kLogOuterFolderMade) {
        FormatText(text, sizeof text, "%lu", static_cast<unsigned long>(entry->type));
        PutLine(writer, tag, text);
    } else if (entry->kind == kLogGameRegistered) {
        GUID guid;
        memcpy(&guid, EntryData(entry), sizeof guid);
        GuidText(text, sizeof text, &guid);
        PutLine(writer, tag, text);
    } else {
        PutLine(writer, tag, EntryText(entry));
    }
    return 1;
}

static void PutLog(LogWriter* writer)
{
    Put(writer, kVersionLine);
    Put(writer, "\r\n");
    for (const HeaderField& field : kHeader) PutLine(writer, field.tag, field.field);
    for (int i = 0; i < SetupConfig.AdditionalUninstallFileCount && i < kUninstallFileSlots; ++i)
        PutLine(writer, "AdditionalUninstallFile", SetupConfig.AdditionalUninstallFiles[i]);
    int count = 0;
    for (int i = 0; i < LogEntryCount; ++i) count += PutEntry(writer, &LogEntries[i]);
    char number[16];
    FormatText(number, sizeof number, "%i", count);
    PutLine(writer, "End", number);
    Flush(writer);
}

int SaveInstallLog(const char* path)
{
    static LogWriter writer;
    writer.file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (writer.file == INVALID_HANDLE_VALUE) return 0;
    writer.used = 0;
    writer.ok = 1;
    PutLog(&writer);
    // On the disk before the run reports success: the uninstaller needs the log, and a power cut
    // right after the installation would otherwise lose what the system still held in memory.
    if (!FlushFileBuffers(writer.file)) writer.ok = 0;
    CloseHandle(writer.file);
    return writer.ok;
}

// ---- reading

struct LogReader {
    HANDLE file;
    char buffer[kFileBufferSize];
    DWORD used, at;
    int ended;
    int failed;  // ReadFile failed: the file may be whole, but could not be read
};

// The next line without its line end: 1 read, 0 at the end of the file, -1 when the file cannot
// be read, a line is too long or holds a NUL, or the file ends inside a line (cut short).
static int NextLine(LogReader* reader, char* line)
{
    size_t length = 0;
    for (;;) {
        if (reader->at == reader->used) {
            if (reader->ended) return length == 0 ? 0 : -1;
            DWORD read = 0;
            if (!ReadFile(reader->file, reader->buffer, sizeof reader->buffer, &read, NULL)) {
                reader->failed = 1;
                return -1;
            }
            reader->used = read;
            reader->at = 0;
            reader->ended = read == 0;
            continue;
        }
        char c = reader->buffer[reader->at++];
        if (c == '\n') break;
        if (c == '\0' || length + 1 >= kLineSize) return -1;
        line[length++] = c;
    }
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = '\0';
    return 1;
}

// Splits "tag<TAB>text": the text, or NULL when the line is not of that tag.
static const char* TextOf(const char* line, const char* tag)
{
    size_t length = strlen(tag);
    if (strncmp(line, tag, length) != 0 || line[length] != '\t') return NULL;
    return line + length + 1;
}

static int ReadCount(const char* text, unsigned long limit, unsigned long* value)
{
    if (text[0] == '\0' || strlen(text) > 9) return 0;
    *value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        *value = *value * 10 + static_cast<unsigned long>(*p - '0');
    }
    return *value <= limit;
}

// Whether path is folder (without a final backslash) or below it, in either letter case.
static int AtOrBelow(const char* path, const char* folder)
{
    char start[MAX_PATH];
    size_t length = strlen(folder);
    if (strlen(path) < length || length >= sizeof start) return 0;
    memcpy(start, path, length);
    start[length] = '\0';
    return lstrcmpiA(start, folder) == 0 && (path[length] == '\0' || path[length] == '\\');
}

// The play task's folders from the local application data down: Microsoft\Windows\GameExplorer
// and the folders on the way to it, or a folder below it; its link lies below it.
static int PlayTaskPath(BYTE kind, const char* path)
{
    if (kind == kLogPlayTaskFolderMade && (lstrcmpiA(path, "Microsoft") == 0 || lstrcmpiA(path, "Microsoft\\Windows") == 0))
        return 1;
    return AtOrBelow(path, kPlayTaskFolders) && (kind == kLogPlayTaskFolderMade || lstrcmpiA(path, kPlayTaskFolders) != 0);
}

// What the uninstaller may take a path of the file for: one that stays below its folder, and
// names something unless the kind is a folder itself.
static int PathFits(BYTE kind, const char* path)
{
    if (!PathStaysBelow(path) || strlen(path) >= MAX_PATH) return 0;
    if (kind == kLogStartMenuFolderMade) return path[0] == '\0';
    if (path[0] == '\0') return kind == kLogFolderMade;
    if (kind == kLogPlayTaskFolderMade || kind == kLogPlayTaskLinkMade || kind == kLogPlayTaskLinkOverwritten)
        return PlayTaskPath(kind, path);
    return 1;
}

// One entry line into the log; 0 when it does not parse.
static int AddEntryLine(const char* line)
{
    for (const EntryTag& tag : kEntryTags) {
        const char* text = TextOf(line, tag.tag);
        if (text == NULL) continue;
        if (tag.kind == kLogOuterFolderMade) {
            unsigned long level;
            return ReadCount(text, kMaxOuterLevel, &level) && level >= 1 && LogOuterFolderMade(static_cast<int>(level));
        }
        if (tag.kind == kLogGameRegistered) {
            GUID guid;
            return ParseGuidText(text, &guid) && LogGameRegistered(&guid);
        }
        return PathFits(tag.kind, text) && AddEntry(tag.kind, text, NULL, NULL, 0, 0) != NULL;
    }
    return 0;
}

// The header read into its own storage first: a file refused halfway changes no field.
struct LogHeader {
    char fields[kHeaderFields][kSlotSize];
    char extra[kUninstallFileSlots][kSlotSize];
    int extraCount;
};

static int ReadHeaderField(const HeaderField& field, const char* line, char* value)
{
    const char* text = TextOf(line, field.tag);
    if (text == NULL || text[0] == '\0' || !CopyText(value, kSlotSize, text)) return 0;
    if (field.isPath) return PathStaysBelow(text);
    // The destination base is a folder of a drive, as the destination page takes it.
    if (field.field == DestinationBase) return text[1] == ':' && text[2] == '\\';
    return 1;
}

// The lines after the header: additional files, the entries, End with their count. 1 at End
// with nothing after it.
static int ReadBody(LogReader* reader, char* line, LogHeader* header)
{
    unsigned long entries = 0, count;
    int result;
    while ((result = NextLine(reader, line)) == 1) {
        if (const char* extra = TextOf(line, "AdditionalUninstallFile")) {
            if (entries > 0 || header->extraCount >= kUninstallFileSlots ||
                !CopyText(header->extra[header->extraCount++], kSlotSize, extra))
                return 0;
        } else if (const char* end = TextOf(line, "End")) {
            return ReadCount(end, kLogEntries, &count) && count == entries && NextLine(reader, line) == 0;
        } else if (AddEntryLine(line)) {
            ++entries;
        } else {
            return 0;
        }
    }
    return 0;
}

static int ReadLog(LogReader* reader, LogHeader* header)
{
    static char line[kLineSize];
    if (NextLine(reader, line) != 1 || strcmp(line, kVersionLine) != 0) return 0;
    for (int i = 0; i < kHeaderFields; ++i)
        if (NextLine(reader, line) != 1 || !ReadHeaderField(kHeader[i], line, header->fields[i])) return 0;
    header->extraCount = 0;
    return ReadBody(reader, line, header);
}

static void TakeHeader(const LogHeader* header)
{
    static_assert(sizeof DestinationBase == kSlotSize, "every header field is a slot of SetupConfig's size");
    for (int i = 0; i < kHeaderFields; ++i) CopyText(kHeader[i].field, kSlotSize, header->fields[i]);
    for (int i = 0; i < kUninstallFileSlots; ++i)
        CopyText(SetupConfig.AdditionalUninstallFiles[i], kSlotSize, i < header->extraCount ? header->extra[i] : "");
    SetupConfig.AdditionalUninstallFileCount = header->extraCount;
}

LogLoad LoadInstallLog(const char* path)
{
    static LogReader reader;
    static LogHeader header;
    ResetInstallLog();
    reader.file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (reader.file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kLogMissing : kLogUnreadable;
    }
    reader.used = reader.at = 0;
    reader.ended = 0;
    reader.failed = 0;
    int read = ReadLog(&reader, &header);
    CloseHandle(reader.file);
    if (!read) {
        ResetInstallLog();
        return reader.failed ? kLogUnreadable : kLogRefused;
    }
    TakeHeader(&header);
    return kLogLoaded;
}

int InstallLogPathFor(char* path, const char* uninstaller)
{
    char copy[MAX_PATH];
    if (!CopyText(copy, sizeof copy, uninstaller)) return 0;
    // The extension's dot: the last in the file name (a dot is never a trail byte).
    char* name = const_cast<char*>(LastPathComponent(copy));
    char* dot = strrchr(name, '.');
    if (dot != NULL) *dot = '\0';
    return FormatText(path, MAX_PATH, "%s.LOG", copy);
}
