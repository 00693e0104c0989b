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
// The entries are those the uninstaller takes back, one kind of line for each row of the kinds
// table (install_log_entries.h) that has a tag: what it names, below which folder. The registry's
// entries are the rollback's alone: the uninstaller takes out the two records by their names.
//
// A file that does not parse, whole, is refused: an unknown tag, a header out of order, a path
// that leaves its folder, a count that does not match (a file cut short), anything after End.
#include <string.h>

#include "common/guid_text.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/setup_config.h"
#include "install/install_log_entries.h"
#include "install/play_task_folder.h"

enum {
    kLineSize = 1024,         // the longest line: a tag and a 260-byte text fit with room over
    kFileBufferSize = 4096,
    kMaxOuterLevel = 64,      // more folders than a path of MAX_PATH bytes can have
};

static const char kVersionLine[] = "UNINSTALL LOG\t1";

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

// ---- an entry's line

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

// The text of an entry's line, into text (MAX_PATH bytes).
static int EntryLineText(const LogEntry* entry, char* text)
{
    if (entry->kind == kLogOuterFolderMade)
        return FormatText(text, MAX_PATH, "%lu", static_cast<unsigned long>(entry->type));
    if (entry->kind == kLogGameRegistered) {
        GUID guid;
        memcpy(&guid, EntryData(entry), sizeof guid);
        return GuidText(text, MAX_PATH, &guid);
    }
    return CopyText(text, MAX_PATH, EntryText(entry));
}

// The play task's folders from the local application data down: Microsoft\Windows\GameExplorer
// and the folders on the way to it, or a folder below it; its link lies below it.
static int PlayTaskPath(BYTE kind, const char* path)
{
    if (kind == kLogPlayTaskFolderMade && (lstrcmpiA(path, "Microsoft") == 0 || lstrcmpiA(path, "Microsoft\\Windows") == 0))
        return 1;
    return AtOrBelow(path, GameExplorerFolder) &&
           (kind == kLogPlayTaskFolderMade || lstrcmpiA(path, GameExplorerFolder) != 0);
}

// Whether a line's text is of the form its kind takes: a path that stays below its folder, and
// names something unless the kind is a folder itself.
static int TextFits(const LogKindRow* row, const char* text)
{
    if (row->form == kFormLevel) {
        unsigned long level;
        return ReadCount(text, kMaxOuterLevel, &level) && level >= 1;
    }
    if (row->form == kFormGuid) {
        GUID guid;
        return ParseGuidText(text, &guid);
    }
    if (!PathStaysBelow(text) || strlen(text) >= MAX_PATH) return 0;
    switch (row->form) {
    case kFormFolder: return text[0] == '\0';
    case kFormPathOrFolder: return 1;
    case kFormPlayTask: return PlayTaskPath(row->kind, text);
    case kFormPath: return text[0] != '\0';
    default: return 0;
    }
}

// An entry line ("tag<TAB>text"): its row and text, or NULL when it is none that parses.
static const LogKindRow* ParseEntryLine(char* line, const char** text)
{
    char* tab = strchr(line, '\t');
    if (tab == NULL) return NULL;
    *tab = '\0';
    const LogKindRow* row = TagRow(line);
    *tab = '\t';
    *text = tab + 1;
    return row != NULL && TextFits(row, *text) ? row : NULL;
}

// The entry of a line that parses, added to the log.
static int AddParsedEntry(const LogKindRow* row, const char* text)
{
    if (row->form == kFormLevel) {
        unsigned long level = 0;
        ReadCount(text, kMaxOuterLevel, &level);
        return LogOuterFolderMade(static_cast<int>(level));
    }
    if (row->form == kFormGuid) {
        GUID guid;
        return ParseGuidText(text, &guid) && LogGameRegistered(&guid);
    }
    return AddEntry(row->kind, text, NULL, NULL, 0, 0) != NULL;
}

// ---- entries named twice

// The entries of the log by what they name, for a merge: an earlier log's entry that names what
// this run's log names already is left out. Open addressing over the entry indexes (+1; 0 free).
enum { kNamedSlots = 2 * kLogEntries };
static int NamedSlots[kNamedSlots];

static unsigned long NameHash(const LogKindRow* row, const char* text)
{
    unsigned long hash = 2166136261u ^ row->folder ^ (static_cast<unsigned long>(row->names) << 8);
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

static int SameName(const LogKindRow* row, const char* text, const LogEntry* entry)
{
    const LogKindRow* other = KindRow(entry->kind);
    char otherText[MAX_PATH];
    return other != NULL && other->folder == row->folder && other->names == row->names &&
           EntryLineText(entry, otherText) && lstrcmpiA(otherText, text) == 0;
}

static void IndexNames()
{
    memset(NamedSlots, 0, sizeof NamedSlots);
    char text[MAX_PATH];
    for (int i = 0; i < LogEntryCount; ++i) {
        const LogKindRow* row = KindRow(LogEntries[i].kind);
        if (row == NULL || row->tag[0] == '\0' || !EntryLineText(&LogEntries[i], text)) continue;
        unsigned long slot = NameHash(row, text) % kNamedSlots;
        while (NamedSlots[slot] != 0) slot = (slot + 1) % kNamedSlots;
        NamedSlots[slot] = i + 1;
    }
}

static int NamedAlready(const LogKindRow* row, const char* text)
{
    for (unsigned long slot = NameHash(row, text) % kNamedSlots; NamedSlots[slot] != 0; slot = (slot + 1) % kNamedSlots)
        if (SameName(row, text, &LogEntries[NamedSlots[slot] - 1])) return 1;
    return 0;
}

// ---- writing

struct LogWriter {
    HANDLE file;
    char buffer[kFileBufferSize];
    DWORD used;
    int ok;
    int count;  // entry lines written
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

// An entry's line, for the kinds the file has.
static void PutEntry(LogWriter* writer, const LogEntry* entry)
{
    const LogKindRow* row = KindRow(entry->kind);
    char text[MAX_PATH];
    if (row == NULL || row->tag[0] == '\0') return;
    if (!EntryLineText(entry, text)) writer->ok = 0;
    PutLine(writer, row->tag, text);
    ++writer->count;
}

static void PutHeader(LogWriter* writer)
{
    Put(writer, kVersionLine);
    Put(writer, "\r\n");
    for (const HeaderField& field : kHeader) PutLine(writer, field.tag, field.field);
    for (int i = 0; i < SetupConfig.AdditionalUninstallFileCount && i < kUninstallFileSlots; ++i)
        PutLine(writer, "AdditionalUninstallFile", SetupConfig.AdditionalUninstallFiles[i]);
}

// ---- reading

struct LogReader {
    HANDLE file;
    char buffer[kFileBufferSize];
    DWORD used, at;
    int ended;
    int failed;  // ReadFile failed: the file may be whole, but could not be read
    // What becomes of each entry that parses: added to the log, counted, or written on.
    int (*take)(const LogKindRow* row, const char* text);
    unsigned long entries, textBytes;  // of the entries read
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
        const char* text = NULL;
        if (const char* extra = TextOf(line, "AdditionalUninstallFile")) {
            if (entries > 0 || header->extraCount >= kUninstallFileSlots ||
                !CopyText(header->extra[header->extraCount++], kSlotSize, extra))
                return 0;
        } else if (const char* end = TextOf(line, "End")) {
            return ReadCount(end, kLogEntries, &count) && count == entries && NextLine(reader, line) == 0;
        } else if (const LogKindRow* row = ParseEntryLine(line, &text)) {
            if (entries >= kLogEntries || !reader->take(row, text)) return 0;
            reader->textBytes += static_cast<unsigned long>(strlen(text) + 1);
            reader->entries = ++entries;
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

// Reads a log file whole, each entry going to take. kLogLoaded when it parses.
static LogLoad ReadLogFile(const char* path, LogReader* reader, LogHeader* header)
{
    reader->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (reader->file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kLogMissing : kLogUnreadable;
    }
    reader->used = reader->at = 0;
    reader->ended = 0;
    reader->failed = 0;
    reader->entries = reader->textBytes = 0;
    int read = ReadLog(reader, header);
    CloseHandle(reader->file);
    if (read) return kLogLoaded;
    return reader->failed ? kLogUnreadable : kLogRefused;
}

// One reader for the log's file and the header it reads, whichever log is read (one at a time).
static LogReader Reader;
static LogHeader Header;

static void TakeHeader(const LogHeader* header)
{
    static_assert(sizeof DestinationBase == kSlotSize, "every header field is a slot of SetupConfig's size");
    for (int i = 0; i < kHeaderFields; ++i) CopyText(kHeader[i].field, kSlotSize, header->fields[i]);
    for (int i = 0; i < kUninstallFileSlots; ++i)
        CopyText(SetupConfig.AdditionalUninstallFiles[i], kSlotSize, i < header->extraCount ? header->extra[i] : "");
    SetupConfig.AdditionalUninstallFileCount = header->extraCount;
}

static int AddToLog(const LogKindRow* row, const char* text) { return AddParsedEntry(row, text); }

LogLoad LoadInstallLog(const char* path)
{
    ResetInstallLog();
    Reader.take = AddToLog;
    LogLoad loaded = ReadLogFile(path, &Reader, &Header);
    if (loaded != kLogLoaded) {
        ResetInstallLog();
        return loaded;
    }
    TakeHeader(&Header);
    return kLogLoaded;
}

// ---- merging an earlier installation's log

static int CountOnly(const LogKindRow*, const char*) { return 1; }

static LogWriter* MergeWriter;

static int PutUnlessNamed(const LogKindRow* row, const char* text)
{
    if (!NamedAlready(row, text)) {
        PutLine(MergeWriter, row->tag, text);
        ++MergeWriter->count;
    }
    return 1;
}

// Whether the header names this run's installation: the same game, folder and uninstaller.
static int SameInstallation(const LogHeader* header)
{
    for (int i = 0; i < kHeaderFields; ++i)
        if (kHeader[i].field != SetupConfig.GameExe && kHeader[i].field != SetupConfig.GameClass &&
            lstrcmpiA(header->fields[i], kHeader[i].field) != 0)
            return 0;
    return 1;
}

// An earlier log at path whose entries join this run's: one of this installation that parses
// whole, and whose entries and texts the uninstaller can still read back beside this run's.
static int EarlierLogJoins(const char* path)
{
    Reader.take = CountOnly;
    if (ReadLogFile(path, &Reader, &Header) != kLogLoaded || !SameInstallation(&Header)) return 0;
    // Read back together, the two must fit the log: as many entries, and their texts with the
    // registrations' GUIDs.
    unsigned long entries = Reader.entries, text = Reader.textBytes + LogTextUsed;
    for (int i = 0; i < LogEntryCount; ++i) entries += KindRow(LogEntries[i].kind) != NULL;
    return entries <= kLogEntries && text + 16 * entries <= static_cast<unsigned long>(kLogTextSize);
}

// The earlier log's entries that this run's log does not name, oldest first.
static int PutEarlierEntries(LogWriter* writer, const char* path)
{
    IndexNames();
    MergeWriter = writer;
    Reader.take = PutUnlessNamed;
    return ReadLogFile(path, &Reader, &Header) == kLogLoaded;
}

// ---- saving

static void PutLog(LogWriter* writer, const char* earlier)
{
    PutHeader(writer);
    writer->count = 0;
    if (earlier != NULL && !PutEarlierEntries(writer, earlier)) writer->ok = 0;
    for (int i = 0; i < LogEntryCount; ++i) PutEntry(writer, &LogEntries[i]);
    if (writer->count > kLogEntries) writer->ok = 0;
    char number[16];
    FormatText(number, sizeof number, "%i", writer->count);
    PutLine(writer, "End", number);
    Flush(writer);
}

static int WriteLogFile(const char* path, const char* earlier)
{
    static LogWriter writer;
    writer.file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (writer.file == INVALID_HANDLE_VALUE) return 0;
    writer.used = 0;
    writer.ok = 1;
    PutLog(&writer, earlier);
    // On the disk before the run reports success: the uninstaller needs the log, and a power cut
    // right after the installation would otherwise lose what the system still held in memory.
    if (!FlushFileBuffers(writer.file)) writer.ok = 0;
    CloseHandle(writer.file);
    return writer.ok;
}

int SaveInstallLog(const char* path)
{
    char folder[MAX_PATH], temporary[MAX_PATH];
    if (!CopyText(folder, sizeof folder, path) || !CutToHoldingFolder(folder) ||
        lstrlenA(folder) > MAX_PATH - 14 || GetTempFileNameA(folder, "LOG", 0, temporary) == 0)
        return 0;
    const char* earlier = EarlierLogJoins(path) ? path : NULL;
    if (WriteLogFile(temporary, earlier) &&
        MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 1;
    DeleteFileA(temporary);
    return 0;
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
