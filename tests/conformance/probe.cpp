// The conformance probe: calls the Win32 functions the setup program relies on over a table of
// cases and prints every answer, one line a case, each line starting with the case's name.
// The same source runs under Wine (the reference) and on winsim; compare.sh requires the two
// outputs to agree, apart from the differences listed in known-differences.txt.
//
// Output buffers are filled with 0xCC before each call, so the printed bytes show exactly what
// the call wrote (bytes outside 0x20..0x7E print as \xNN). Paths are printed relative to the
// probe's own folder, which lies in the temporary folder and differs between the two systems.
#include "platform/win32.h"

#ifndef _WIN32
#include <winsim/machine.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "probe.h"

namespace {

// The wide buffers use the 16-bit form 0xCCCC of the same mark. The byte is compared as unsigned
// char in Received, because a plain char may be signed and would then hold a negative value that
// never equals 0xCC.
const unsigned char kPoison = 0xCC;

// Turns raw bytes into printable ASCII without losing any. The backslash is escaped as well, so a
// backslash in the result always begins an escape: the two bytes 0x95 0x5C come out as \x95\x5C,
// and a path separator as \x5C. The count is explicit, so NUL bytes inside the range are shown as
// \x00 rather than ending the text. Double quotes pass through unchanged.
std::string Escaped(const char* bytes, size_t count)
{
    std::string out;
    // One escape needs four characters and a NUL. The byte goes to snprintf as an unsigned char; a
    // negative plain char would be widened to an int and print as eight hex digits.
    char hex[8];
    for (size_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The form for NUL-ended texts. A null pointer prints as (null), which lets the case tables hold
// null sections, keys and defaults and still be printed by the same expression.
std::string Escaped(const char* text) { return text ? Escaped(text, std::strlen(text)) : "(null)"; }


// Upper-case hex without padding, so 0x10 prints as 0x10 and 0 as 0x0. The buffer is sized for
// 32-bit values (ten characters and a NUL), which is what the callers here pass even where
// unsigned long is wider; a 64-bit value has to be split first, as TimeText does.
std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// Set once in main before the first group runs, and read by At, Shown and
// ProbeLinksInTheProbeFolder. It is empty until then, so nothing may build a path from it during
// static initialisation.
std::string ProbeFolder;  // the probe's own folder, with a final backslash

// Plain concatenation with no tidying: forms such as a final backslash, a "." step or a forward
// slash reach the tested call exactly as the case spells them.
std::string At(const std::string& relative) { return ProbeFolder + relative; }

// Makes or replaces a file with exactly these bytes. A read-only file of that name makes the open
// fail, so callers set that attribute after writing and clear it before writing again. The groups
// here ignore the result; a failed write shows up in the lines of the cases that use the file.
bool WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    CloseHandle(file);
    // A short write counts as a failure too, even when WriteFile itself reports success.
    return ok && written == bytes.size();
}

// ---- profile files

const char kMainIni[] =
    "; a comment line\r\n"
    "[SETUP]\r\n"
    "CompanyName=Meadow\r\n"
    "  Spaced  =  value with blanks  \r\n"
    "Quoted=\"quoted value\"\r\n"
    "QuotedBlanks=  \" inner blanks \"  \r\n"
    "HalfQuote=\"open only\r\n"
    "EndQuote=close only\"\r\n"
    "InnerQuote=\"a\"b\"\r\n"
    "Single='single quoted'\r\n"
    "EmptyQuotes=\"\"\r\n"
    "OneQuote=\"\r\n"
    "SpaceKey  x=inner blank in the key\r\n"
    "Empty=\r\n"
    "Blank=   \r\n"
    "NoEquals\r\n"
    "Eq=a=b\r\n"
    "Tab=\tx\t\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "Title=ほしかげさんぽみち！\r\n"
    "Trail=表示\\\r\n"
    "Number=7 days\r\n"
    "Long=0123456789abcdefghij\r\n"
    "lower=MiXeD\r\n"
    ";Hidden=commented out\r\n"
    "[ Other ]\r\n"
    "k=v\r\n"
    "[setup]\r\n"
    "Later=in the second section of that name\r\n"
    "[Empty Section]\r\n"
    "[Last]\r\n"
    "z=1\r\n";

// Bare line feeds instead of CR LF, and a last line that ends with the file: the two cases on
// lf.ini read the key before the line end and the key at the very end.
const char kLfIni[] = "[S]\nkey=lf ends\nlast=no final newline";

// The arguments of one GetPrivateProfileStringA call. A null key asks for the list of keys in the
// section, and a null section for the list of sections. The size is what the call is told, not the
// real size of the buffer, so it must stay within the 1100 bytes that ProbeProfile provides.
struct IniCase {
    const char* file;
    const char* section;
    const char* key;
    const char* fallback;
    DWORD size;
};

// Several sizes sit on a boundary. "Meadow" has 6 characters, so size 7 just holds it with its
// terminator and size 6 has to cut it. In the double-byte title, size 3 leaves room for one whole
// character and the terminator, while at size 4 the limit falls inside the second character. Cases
// may be added anywhere, since their names come from their contents and not from their position.
const IniCase kIniCases[] = {
    {"main.ini", "SETUP", "CompanyName", "", 1024},
    {"main.ini", "SETUP", "CompanyName", "", 7},
    {"main.ini", "SETUP", "CompanyName", "", 6},
    {"main.ini", "SETUP", "CompanyName", "", 2},
    {"main.ini", "SETUP", "CompanyName", "", 1},
    {"main.ini", "SETUP", "CompanyName", "", 0},
    {"main.ini", "setup", "companyname", "", 1024},
    {"main.ini", "SETUP", "Spaced", "", 1024},
    {"main.ini", "SETUP", "Quoted", "", 1024},
    {"main.ini", "SETUP", "Quoted", "", 5},
    {"main.ini", "SETUP", "QuotedBlanks", "", 1024},
    {"main.ini", "SETUP", "HalfQuote", "", 1024},
    {"main.ini", "SETUP", "EndQuote", "", 1024},
    {"main.ini", "SETUP", "InnerQuote", "", 1024},
    {"main.ini", "SETUP", "Single", "", 1024},
    {"main.ini", "SETUP", "EmptyQuotes", "dflt", 1024},
    {"main.ini", "SETUP", "OneQuote", "dflt", 1024},
    {"main.ini", "SETUP", "SpaceKey  x", "dflt", 1024},
    {"main.ini", "SETUP", " CompanyName ", "dflt", 1024},
    {"main.ini", "SETUP", "Empty", "dflt", 1024},
    {"main.ini", "SETUP", "Blank", "dflt", 1024},
    {"main.ini", "SETUP", "NoEquals", "dflt", 1024},
    {"main.ini", "SETUP", "Eq", "", 1024},
    {"main.ini", "SETUP", "Tab", "", 1024},
    {"main.ini", "SETUP", "Dup", "", 1024},
    {"main.ini", "SETUP", "Title", "", 1024},
    {"main.ini", "SETUP", "Title", "", 4},
    {"main.ini", "SETUP", "Title", "", 3},
    {"main.ini", "SETUP", "Trail", "", 1024},
    {"main.ini", "SETUP", "Number", "", 20},
    {"main.ini", "SETUP", "Long", "", 10},
    {"main.ini", "SETUP", "LOWER", "", 1024},
    {"main.ini", "SETUP", "Hidden", "dflt", 1024},
    {"main.ini", "SETUP", "Missing", "dflt", 1024},
    {"main.ini", "SETUP", "Missing", "  dflt  ", 1024},
    {"main.ini", "SETUP", "Missing", "long default", 5},
    {"main.ini", "SETUP", "Missing", NULL, 1024},
    {"main.ini", "SETUP", "Later", "dflt", 1024},
    {"main.ini", "Other", "k", "dflt", 1024},
    {"main.ini", " Other ", "k", "dflt", 1024},
    {"main.ini", "Last", "z", "", 1024},
    {"main.ini", "NoSuchSection", "k", "dflt", 1024},
    {"main.ini", NULL, NULL, "", 1024},
    {"main.ini", NULL, NULL, "", 12},
    {"main.ini", NULL, NULL, "", 3},
    {"main.ini", NULL, NULL, "", 2},
    {"main.ini", "SETUP", NULL, "", 1024},
    {"main.ini", "SETUP", NULL, "", 16},
    {"main.ini", "SETUP", NULL, "", 3},
    {"main.ini", "Empty Section", NULL, "dflt", 1024},
    {"main.ini", "NoSuchSection", NULL, "dflt", 1024},
    {"main.ini", "Big", "Long", "", 1024},
    {"lf.ini", "S", "key", "", 1024},
    {"lf.ini", "S", "last", "", 1024},
    {"missing.ini", "S", "key", "dflt", 1024},
    {"missing.ini", NULL, NULL, "dflt", 1024},
};

// A name that stays the same when cases are added (known-differences.txt lists names):
// profile.FILE.SECTION.KEY.SIZE, with "*" for a null section or key and blanks as "_", and the
// default behind a "~" where two cases differ only in it.
std::string CaseName(const IniCase& c)
{
    // The case {main.ini, SETUP, Missing, "long default", 5} becomes
    // profile.main.ini.SETUP.Missing.5~long_default. Two nulls give profile.main.ini.*.*.1024.
    std::string name = std::string("profile.") + c.file + "." + (c.section ? c.section : "*") + "." +
                       (c.key ? c.key : "*") + "." + std::to_string(c.size);
    // Only a default with a blank in it, or a null one, goes into the name. Two cases that agree
    // in file, section, key and size and differ in two blank-free defaults would therefore get the
    // same name, so new cases must not do that.
    if (c.fallback && std::strchr(c.fallback, ' ')) name += std::string("~") + c.fallback;
    else if (!c.fallback) name += "~null";
    // Line puts one blank between the name and the text, so a name may hold none. This runs after
    // the default was appended and so covers its blanks as well.
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
}

// Writes the two profile files, runs every case of kIniCases against them and removes them again.
// missing.ini is deliberately not written: its cases ask what a file that does not exist gives.
void ProbeProfile()
{
    // A value longer than the 1024-byte texts the program reads lists into.
    WriteBytes(At("main.ini"), kMainIni + std::string("[Big]\r\nLong=") + std::string(1500, 'v') + "\r\n");
    WriteBytes(At("lf.ini"), kLfIni);
    for (const IniCase& c : kIniCases) {
        // A fresh buffer for each case, so nothing of an earlier answer can be taken for a part of
        // this one. It is longer than the largest size in the table, 1024.
        std::vector<char> buffer(1100, static_cast<char>(kPoison));
        DWORD result = GetPrivateProfileStringA(c.section, c.key, c.fallback, buffer.data(), c.size,
                                                At(c.file).c_str());
        // Show what was written: the text, its terminator, and one byte more for the second
        // terminator of a list.
        size_t shown = std::min<size_t>(c.size, static_cast<size_t>(result) + 2);
        std::string text = Escaped(buffer.data(), shown);
        // Long answers keep their first and last 20 escaped characters. The tail matters most,
        // because it holds the terminators: a cut value of 1023 letters ends in sixteen of them
        // and \x00.
        if (text.size() > 400) text = text.substr(0, 20) + "..." + text.substr(text.size() - 20);
        Line(CaseName(c), std::string(c.file) + " [" + Escaped(c.section) + "] " + Escaped(c.key) +
                              " default=" + Escaped(c.fallback) + " size=" + std::to_string(c.size) +
                              " -> " + std::to_string(result) + " \"" + text + "\"");
    }
    // Each group removes what it made, because main can remove the probe's folder at the end only
    // when it is empty.
    DeleteFileA(At("main.ini").c_str());
    DeleteFileA(At("lf.ini").c_str());
}

// ---- double-byte texts

const char* const kDbcsTexts[] = {
    "abc",
    "aＢc",
    "表示\\x",          // 表 is 0x95 0x5C: its trail byte is a backslash
    "ｱｲ",               // half-width katakana: single bytes above 0x80
    "ほしかげさんぽみち！",
    "a\x81",            // a lead byte with nothing behind it
    "",
};

// Three questions about code page 932 text: where CharNextA steps to, which bytes start a
// double-byte character, and which texts compare equal.
void ProbeTexts()
{
    int n = 0;
    for (const char* text : kDbcsTexts) {
        // The steps are printed as byte offsets from the start of the text. For "aＢc", where the
        // middle character has two bytes, correct steps read 1 3 4 4: the last one stands still on
        // the terminator, and that ends the walk.
        std::string steps;
        const char* p = text;
        // The bound keeps a wrong CharNextA that runs past the terminator from walking on without
        // end. The longest text has ten characters and needs eleven steps.
        for (int i = 0; i < 32; ++i) {
            const char* next = CharNextA(p);
            steps += " " + (next ? std::to_string(next - text) : std::string("null"));
            if (!next || next == p) break;
            p = next;
        }
        Line("charnext." + std::to_string(++n), "\"" + Escaped(text) + "\" ->" + steps);
    }
    std::string leads;
    int first = -1;
    // Runs one past the last byte value so that a range reaching 0xFF would still be closed. At
    // 256 the first test is false, and the cast to BYTE, which would wrap to 0, is not made.
    for (int b = 0; b <= 256; ++b) {
        bool lead = b < 256 && IsDBCSLeadByte(static_cast<BYTE>(b));
        if (lead && first < 0) first = b;
        // The first byte that is no lead byte after a range closes it at b - 1. On code page 932
        // the ranges are 0x81-0x9F and 0xE0-0xFC.
        if (!lead && first >= 0) {
            leads += " " + Hex(first) + "-" + Hex(b - 1);
            first = -1;
        }
    }
    Line("leadbytes", leads.empty() ? " none" : leads);

    // These cases are named by their position, like those of most groups below. As
    // known-differences.txt goes by name, a new pair belongs at the end, where it renames none of
    // the others.
    const char* const pairs[][2] = {
        {"abc", "ABC"}, {"abc", "abd"}, {"a", "B"}, {"B", "a"}, {"_", "a"}, {"a-b", "ab"},
        {"ab", "abc"}, {"", "a"}, {"", ""}, {"Z", "a"}, {"1", "a"},
        {"ほしかげさんぽみち！", "ほしかげさんぽみち！"}, {"ほしかげ", "ホシカゲ"},
        {"ＡＢＣ", "ａｂｃ"}, {"SETUP", "setup"}, {"a b", "ab"},
    };
    // The program asks these calls only whether two texts are equal (the disc's title, an
    // archive entry's name), so equality is what is compared. Their order follows the
    // locale's collation (a hyphen is passed over, hiragana sorts after katakana), which
    // winsim does not model.
    n = 0;
    for (const auto& pair : pairs)
        Line("compare." + std::to_string(++n),
             "\"" + Escaped(pair[0]) + "\" \"" + Escaped(pair[1]) + "\" lstrcmpA " +
                 (lstrcmpA(pair[0], pair[1]) == 0 ? "equal" : "different") + ", lstrcmpiA " +
                 (lstrcmpiA(pair[0], pair[1]) == 0 ? "equal" : "different"));
}

// ---- wsprintfA

struct FormatCase {
    // Printed as the label of the case and not passed to the call; the lambda beside it repeats
    // the format with its arguments. Where the two differ, as in the Software case, the lambda's
    // text is the one formatted.
    const char* format;
    // wsprintfA takes variable arguments of different types from case to case, so each case
    // carries its own call and gets only the buffer to write into.
    std::function<int(char*)> call;
};

void ProbeFormats()
{
    // Static, so that the lambda in the table can use it without a capture. At 1500 characters it
    // is longer than the 1024 bytes wsprintfA is documented to store.
    static const std::string kLong(1500, 'x');
    const FormatCase cases[] = {
        {"%i", [](char* b) { return wsprintfA(b, "%i", -42); }},
        {"%d", [](char* b) { return wsprintfA(b, "%d", 2147483647); }},
        {"%u", [](char* b) { return wsprintfA(b, "%u", 4294967295u); }},
        {"%x %X", [](char* b) { return wsprintfA(b, "%x %X", 0xBEEFu, 0xBEEFu); }},
        {"%08x", [](char* b) { return wsprintfA(b, "%08x", 0x1234u); }},
        {"%08lX", [](char* b) { return wsprintfA(b, "%08lX", 0xABCDEFul); }},
        {"%1i.%02i KB", [](char* b) { return wsprintfA(b, "%1i.%02i KB", 0, 97); }},
        {"%2i.%01i MB", [](char* b) { return wsprintfA(b, "%2i.%01i MB", 5, 3); }},
        {"%3i GB", [](char* b) { return wsprintfA(b, "%3i GB", 7); }},
        {"%5i|%-5i|", [](char* b) { return wsprintfA(b, "%5i|%-5i|", 12, 12); }},
        {"%s", [](char* b) { return wsprintfA(b, "%s", "ほしかげ"); }},
        {"%s null", [](char* b) { return wsprintfA(b, "%s", static_cast<const char*>(NULL)); }},
        {"%5s|%-5s|", [](char* b) { return wsprintfA(b, "%5s|%-5s|", "ab", "ab"); }},
        {"%.2s", [](char* b) { return wsprintfA(b, "%.2s", "abcdef"); }},
        {"%c%c", [](char* b) { return wsprintfA(b, "%c%c", 'o', 'k'); }},
        {"100%%", [](char* b) { return wsprintfA(b, "100%%"); }},
        {"%s\\%s", [](char* b) { return wsprintfA(b, "Software\\%s\\%s", "Meadow", "Hoshi"); }},
        {"%s 1500 chars", [](char* b) { return wsprintfA(b, "%s", kLong.c_str()); }},
    };
    int n = 0;
    for (const FormatCase& c : cases) {
        // Large enough for the whole 1500 characters, so that an implementation without the limit
        // still writes inside the buffer and is seen by its count.
        std::vector<char> buffer(2100, static_cast<char>(kPoison));
        int result = c.call(buffer.data());
        // One byte more than the returned count, to show the terminator. A negative result shows
        // nothing, since it gives no length to read.
        size_t shown = result >= 0 ? std::min<size_t>(buffer.size(), static_cast<size_t>(result) + 1) : 0;
        std::string text = Escaped(buffer.data(), shown);
        if (text.size() > 80) text = text.substr(0, 20) + "..." + text.substr(text.size() - 20);
        Line("format." + std::to_string(++n), "\"" + Escaped(c.format) + "\" -> " +
                                                  std::to_string(result) + " \"" + text + "\"");
    }
}

// ---- files

void ProbeFiles()
{
    // Builds a small tree for attribute queries and searches: names in mixed case, an empty file,
    // a name that starts with a dot, a file one level deeper and a read-only one. The different
    // lengths (3, 0, 5, 7 and 1 bytes) let the sizes in the search results be told apart.
    CreateDirectoryA(At("files").c_str(), NULL);
    CreateDirectoryA(At("files\\sub").c_str(), NULL);
    WriteBytes(At("files\\a.txt"), "abc");
    WriteBytes(At("files\\B.TXT"), "");
    WriteBytes(At("files\\.dot"), "12345");
    WriteBytes(At("files\\sub\\deep.dat"), "1234567");
    WriteBytes(At("files\\readonly.txt"), "r");
    // Only after the file is written, because a read-only file cannot be opened for writing.
    SetFileAttributesA(At("files\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    // Each path asks one question: other case, a final backslash on a folder and on a file, a
    // missing name in an existing folder against a missing folder (two different error codes on
    // Windows), "." and ".." steps, a forward slash, and a wildcard where none is allowed.
    const char* const paths[] = {
        "files\\a.txt", "FILES\\A.TXT", "files\\sub", "files\\sub\\", "files\\a.txt\\",
        "files\\missing", "files\\nodir\\x.txt", "files\\", "files\\.\\a.txt", "files\\sub\\..\\a.txt",
        "files/a.txt", "files\\readonly.txt", "files\\*.txt",
    };
    int n = 0;
    for (const char* path : paths) {
        // Cleared before each call, so that a failure which sets no error prints 0 and not the
        // code of an earlier case.
        SetLastError(0);
        DWORD attributes = GetFileAttributesA(At(path).c_str());
        std::string result = attributes == INVALID_FILE_ATTRIBUTES
                                 ? "invalid error=" + std::to_string(GetLastError())
                                 : Hex(attributes);
        Line("attributes." + std::to_string(++n), std::string(path) + " -> " + result);
    }

    // The patterns cover everything, an extension, a first letter in the other case, a folder
    // named without a wildcard, and the two ways to find nothing: no match in an existing folder,
    // and a folder that is missing.
    const char* const patterns[] = {
        "files\\*.*", "files\\*", "files\\*.txt", "files\\b*", "files\\sub", "files\\sub\\*.*",
        "files\\nosuch*", "files\\nodir\\*.*",
    };
    n = 0;
    for (const char* pattern : patterns) {
        WIN32_FIND_DATAA data;
        SetLastError(0);
        HANDLE find = FindFirstFileA(At(pattern).c_str(), &data);
        std::string result;
        if (find == INVALID_HANDLE_VALUE) {
            result = "invalid error=" + std::to_string(GetLastError());
        } else {
            // Enumeration order is the file system's own; the program does not depend on it.
            std::vector<std::string> entries;
            // FindFirstFileA has already delivered an entry, hence the loop that tests at its end.
            // "." and ".." are kept here, unlike in ListTree, so the output shows which patterns
            // return them. The limit of 50 stops a search that would not end.
            do {
                std::string entry = data.cFileName;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) entry += "/";
                else entry += "(" + std::to_string(data.nFileSizeLow) + ")";
                entries.push_back(entry);
            } while (FindNextFileA(find, &data) && entries.size() < 50);
            // Read before FindClose, which may change the last error. A search that ran to its end
            // leaves ERROR_NO_MORE_FILES, 18.
            std::string last = "end error=" + std::to_string(GetLastError());
            FindClose(find);
            std::sort(entries.begin(), entries.end());
            for (const std::string& e : entries) result += e + " ";
            result += last;
        }
        Line("find." + std::to_string(++n), std::string(pattern) + " -> " + result);
    }

    // DeleteFileA refuses a read-only file, and one file left behind would keep the folders from
    // being removed. The inner folder goes before the outer one for the same reason.
    SetFileAttributesA(At("files\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const char* file : {"files\\a.txt", "files\\B.TXT", "files\\.dot", "files\\sub\\deep.dat",
                             "files\\readonly.txt"})
        DeleteFileA(At(file).c_str());
    RemoveDirectoryA(At("files\\sub").c_str());
    RemoveDirectoryA(At("files").c_str());
}

// ---- folder and file calls of the installation run

void ProbeFolderCalls()
{
    // One running story rather than separate cases: each step works on the folder d as the steps
    // before it left it. Moving, adding or dropping a step changes the answers after it and the
    // numbers in their names.
    int n = 0;
    auto line = [&n](const std::string& text) { Line("folders." + std::to_string(++n), text); };
    // Takes the finished result of a call and reads the last error at once, before another Win32
    // call can replace it.
    auto result = [](BOOL ok) { return ok ? std::string("ok") : "error=" + std::to_string(GetLastError()); };
    SetLastError(0);
    line("create d -> " + result(CreateDirectoryA(At("d").c_str(), NULL)));
    line("create d again -> " + result(CreateDirectoryA(At("d").c_str(), NULL)));
    line("create d\\ with a final backslash -> " + result(CreateDirectoryA(At("d\\").c_str(), NULL)));
    line("create x\\y below a missing folder -> " + result(CreateDirectoryA(At("x\\y").c_str(), NULL)));
    WriteBytes(At("d\\f.txt"), "f");
    line("create d\\f.txt where a file is -> " + result(CreateDirectoryA(At("d\\f.txt").c_str(), NULL)));
    line("remove d with a file in it -> " + result(RemoveDirectoryA(At("d").c_str())));
    // The last argument TRUE means "fail if the target exists". The first copy finds no g.txt and
    // can succeed; the same call again meets the file it made.
    line("copy d\\f.txt to d\\g.txt -> " + result(CopyFileA(At("d\\f.txt").c_str(), At("d\\g.txt").c_str(), TRUE)));
    line("copy again, failing if it exists -> " + result(CopyFileA(At("d\\f.txt").c_str(), At("d\\g.txt").c_str(), TRUE)));
    line("copy a missing file -> " + result(CopyFileA(At("d\\none").c_str(), At("d\\h.txt").c_str(), FALSE)));
    SetFileAttributesA(At("d\\g.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    line("delete a read-only file -> " + result(DeleteFileA(At("d\\g.txt").c_str())));
    SetFileAttributesA(At("d\\g.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    line("delete it once writable -> " + result(DeleteFileA(At("d\\g.txt").c_str())));
    line("delete it again -> " + result(DeleteFileA(At("d\\g.txt").c_str())));
    line("delete a folder as a file -> " + result(DeleteFileA(At("d").c_str())));
    // A file of a temporary name, written and moved into place over the file it replaces, as
    // the update stage does. The number in the name comes from the clock: only its form is shown.
    char temporary[MAX_PATH + 16];
    memset(temporary, kPoison, sizeof temporary);
    // A number of 0 tells the function to choose one itself and to create the file. It uses at
    // most three characters of the prefix, so "UPDATE" appears in the name as "UPD".
    UINT number = GetTempFileNameA(At("d").c_str(), "UPDATE", 0, temporary);
    std::string name = number != 0 ? std::string(temporary).substr(At("d\\").size()) : std::string();
    std::string form = name;
    // A name has three prefix characters, the hex number and ".tmp", so more than 7 characters are
    // needed for there to be any digits. With UPD1A2B.tmp, of 11 characters, the four from
    // position 3 are the number, and the form becomes UPD<hex>.tmp, then upd<hex>.tmp once
    // lowered.
    if (name.size() > 7) {
        std::string digits = name.substr(3, name.size() - 7);
        bool hex = digits.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
        // Digits that are not all hex are printed as they are, so an unexpected form shows up as a
        // difference instead of hiding behind the placeholder.
        form = name.substr(0, 3) + (hex ? "<hex>" : digits) + name.substr(name.size() - 4);
    }
    // The letter case of the name is not compared; only its shape is.
    for (char& c : form) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    line("temporary name in d -> " + (number != 0 ? "ok " + form + (GetFileAttributesA(temporary) != INVALID_FILE_ATTRIBUTES ? " (exists)" : " (missing)")
                                                  : "error=" + std::to_string(GetLastError())));
    char missing[MAX_PATH + 16];
    line("temporary name below a missing folder -> " +
         (GetTempFileNameA(At("x").c_str(), "UPD", 0, missing) != 0 ? std::string("ok") : "error=" + std::to_string(GetLastError())));
    // Makes sure that there is an old file to replace, whatever the steps above did to it.
    WriteBytes(At("d\\f.txt"), "old");
    line("move the temporary file over d\\f.txt -> " + result(MoveFileExA(temporary, At("d\\f.txt").c_str(), MOVEFILE_REPLACE_EXISTING)));
    line("the temporary name after the move -> " + std::string(GetFileAttributesA(temporary) == INVALID_FILE_ATTRIBUTES ? "gone" : "there"));
    WriteBytes(At("d\\g.txt"), "new");
    SetFileAttributesA(At("d\\f.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    line("move over a read-only file -> " + result(MoveFileExA(At("d\\g.txt").c_str(), At("d\\f.txt").c_str(), MOVEFILE_REPLACE_EXISTING)));
    SetFileAttributesA(At("d\\f.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    CreateDirectoryA(At("d\\sub").c_str(), NULL);
    // Written anew, because the move over the read-only file may or may not have taken g.txt away;
    // this step needs it in both cases.
    WriteBytes(At("d\\g.txt"), "new");
    line("move over a folder -> " + result(MoveFileExA(At("d\\g.txt").c_str(), At("d\\sub").c_str(), MOVEFILE_REPLACE_EXISTING)));
    RemoveDirectoryA(At("d\\sub").c_str());
    // Depending on how the moves went, some of these no longer exist. The results are ignored;
    // what counts is that d is empty for the last step.
    DeleteFileA(At("d\\g.txt").c_str());
    DeleteFileA(At("d\\f.txt").c_str());
    line("remove d once empty -> " + result(RemoveDirectoryA(At("d").c_str())));
}

// ---- code page conversions (the program converts to wide text only at COM and WMI calls)

void ProbeConversions()
{
    // Beside ordinary double-byte and half-width text, the list has bytes written as escapes,
    // among them a lead byte at the end of the text and one followed by a byte that cannot be its
    // second half. These show what each side makes of input that is no character.
    const char* const texts[] = {
        "ほしかげさんぽみち！", "ｱｲｳ", "表\\", "①Ⅰ㈱", "\xFA\x40", "\xF0\x40", "a\x81", "\x81\x20", "\xA0\xFD",
    };
    int n = 0;
    for (const char* text : texts) {
        wchar_t wide[32];
        std::fill(std::begin(wide), std::end(wide), static_cast<wchar_t>(0xCCCC));
        // The length -1 makes the call convert up to and including the terminator, so the count
        // and the printed units include the final 0000. The longest text needs 11 units of the 32.
        int length = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 32);
        std::string units;
        char hex[8];
        for (int i = 0; i < length; ++i) {
            std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(wide[i]));
            units += hex;
        }
        Line("towide." + std::to_string(++n), "\"" + Escaped(text) + "\" -> " + std::to_string(length) + units);
    }
    // Characters with a code of their own, one that has only a best fit (the accented e becomes a
    // plain one), one with neither, and the wave dash beside the full-width tilde.
    const wchar_t* const wides[] = {L"\u307B\u3057", L"caf\u00E9", L"\u20AC", L"\uFF5E\u301C", L"\u00A5"};
    n = 0;
    for (const wchar_t* wide : wides) {
        char text[32];
        std::memset(text, kPoison, sizeof text);
        BOOL usedDefault = FALSE;
        // With the default character given as NULL the system's own is used, and usedDefault
        // reports whether that was necessary. It stays FALSE for a mere best fit, so the two kinds
        // of loss can be told apart in the output.
        int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, NULL, &usedDefault);
        Line("fromwide." + std::to_string(++n), "-> " + std::to_string(length) + " \"" +
                                                    Escaped(text, length > 0 ? length : 0) +
                                                    "\" default=" + std::to_string(usedDefault ? 1 : 0));
    }
}

// ---- the shell's copy and delete

// Every file and folder below a folder, sorted, with the size of each file and the read-only
// mark; the archive attribute is left out (see known-differences.txt, attributes.12).
void ListTree(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    // Walks one level and calls itself for each folder, passing the path so far as prefix: b.txt
    // in dir\sub is listed as dir/sub/b.txt(3). The folder is given without a final backslash. One
    // that cannot be searched adds nothing. The entries arrive in the file system's order; Tree
    // sorts them.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        // Without this the walk would enter the same folder and its parent again and again. In
        // this kind of loop, continue goes on to the FindNextFileA test, so the search still moves
        // forward.
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(prefix + name + "/");
            ListTree(folder + "\\" + name, prefix + name + "/", out);
        } else {
            out.push_back(prefix + name + "(" + std::to_string(data.nFileSizeLow) +
                          ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? ",ro)" : ")"));
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// The whole tree as one line, for example dir/ dir/a.txt(2) dir/sub/ dir/sub/b.txt(3). A folder
// that is missing and one that holds nothing both print as (empty).
std::string Tree(const std::string& relative)
{
    std::vector<std::string> entries;
    ListTree(At(relative), "", entries);
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& e : entries) out += (out.empty() ? "" : " ") + e;
    return out.empty() ? "(empty)" : out;
}

// One operation on one item, its paths relative to the probe's folder (a null "to": none).
// The flags are the program's for a directory item, plus FOF_SILENT: no progress window.
std::string Shell(UINT function, const char* from, const char* to)
{
    // The shell takes double-NUL-ended lists.
    std::string source = At(from) + '\0' + '\0';
    // Both texts are kept in named variables because the structure below holds pointers into them,
    // which must stay valid until SHFileOperationA returns.
    std::string destination = to ? At(to) + '\0' + '\0' : std::string();
    SHFILEOPSTRUCTA operation;
    std::memset(&operation, 0, sizeof operation);
    operation.wFunc = function;
    operation.pFrom = source.c_str();
    operation.pTo = to ? destination.c_str() : NULL;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    int result = SHFileOperationA(&operation);
    // The item paths are printed as the case gives them, without the probe's folder, so the line
    // is the same on both systems.
    return std::string(function == FO_COPY ? "copy " : "delete ") + from + (to ? std::string(" to ") + to : "") +
           " -> " + (result == 0 ? "0" : "failed") +
           " aborted=" + std::to_string(operation.fAnyOperationsAborted ? 1 : 0);
}

void ProbeShell()
{
    // Parents stand before their children in the list, as CreateDirectoryA makes one level at a
    // time.
    for (const char* folder : {"shell", "shell\\src", "shell\\src\\dir", "shell\\src\\dir\\sub",
                               "shell\\existing", "shell\\existing2"})
        CreateDirectoryA(At(folder).c_str(), NULL);
    WriteBytes(At("shell\\src\\file.txt"), "12345");
    WriteBytes(At("shell\\src\\ro.txt"), "r");
    SetFileAttributesA(At("shell\\src\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytes(At("shell\\src\\dir\\a.txt"), "aa");
    WriteBytes(At("shell\\src\\dir\\sub\\b.txt"), "bbb");
    // Three bytes against the five of src\file.txt: in the printed tree the size tells whether the
    // copy replaced this file.
    WriteBytes(At("shell\\existing2\\file.txt"), "old");

    // One call of Shell. The steps build on each other: the same folder is copied to out\Game
    // twice because the first copy makes the folder that the second one then finds.
    struct Step {
        UINT function;
        const char* from;
        const char* to;
    };
    // Result codes other than 0 are printed as "failed": the program only tells 0 from the rest,
    // and the shell's own codes differ between versions.
    const Step steps[] = {
        {FO_COPY, "shell\\src\\file.txt", "shell\\out\\new\\deeper\\file.txt"},  // folders on the way
        {FO_COPY, "shell\\src\\file.txt", "shell\\existing"},                // into a folder
        {FO_COPY, "shell\\src\\file.txt", "shell\\existing2\\file.txt"},     // over a file
        {FO_COPY, "shell\\src\\ro.txt", "shell\\out\\ro.txt"},
        {FO_COPY, "shell\\src\\dir", "shell\\out\\Game"},                    // becomes the destination
        {FO_COPY, "shell\\src\\dir", "shell\\existing"},                     // goes inside
        {FO_COPY, "shell\\src\\dir", "shell\\out\\Game"},                    // again: now inside
        {FO_COPY, "shell\\src\\missing.txt", "shell\\out\\missing.txt"},
        {FO_DELETE, "shell\\out\\Game", NULL},
        {FO_DELETE, "shell\\out\\Game", NULL},                                // already gone
    };
    int n = 0;
    for (const Step& step : steps) {
        // The operation runs in a statement of its own, so that the trees below are certainly read
        // after it; inside one expression the order of the calls would not be guaranteed. All
        // three target folders are listed after each step, which also shows a copy that landed in
        // the wrong one.
        std::string line = Shell(step.function, step.from, step.to);
        Line("shell." + std::to_string(++n), line + " | out: " + Tree("shell\\out") +
                                                 " | existing: " + Tree("shell\\existing") +
                                                 " | existing2: " + Tree("shell\\existing2"));
    }

    // Leave nothing behind: the shell deletes read-only files too.
    SetFileAttributesA(At("shell\\out\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(At("shell\\src\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    // A recursive delete of the group's whole tree. Its result is not printed, so it is no case of
    // its own.
    Shell(FO_DELETE, "shell", NULL);
}

// ---- registry

const char kKey[] = "Software\\ConformanceProbe";

// Asks for one value and prints everything the call reports. The size is the one the call is told
// and must not exceed the 64 bytes really there. Without data the call gets a null buffer, which
// is the usual way to ask how long a value is. Type starts as 0xFFFF, so an untouched one is
// recognisable.
std::string Query(HKEY key, const char* name, DWORD size, bool withData)
{
    std::vector<BYTE> data(64, kPoison);
    DWORD type = 0xFFFF, length = size;
    LONG result = RegQueryValueExA(key, name, NULL, &type, withData ? data.data() : NULL, &length);
    std::string out = "result=" + std::to_string(result) + " type=" + std::to_string(type) +
                      " size=" + std::to_string(length);
    // One byte beyond the reported length is shown if the given size allows it. For Bare, stored
    // as three bytes, size 64 shows a fourth byte and so whether a terminator was added behind the
    // data, while size 3 shows just the three.
    if (withData && result == ERROR_SUCCESS)
        out += " \"" + Escaped(reinterpret_cast<char*>(data.data()), std::min<DWORD>(size, length + 1)) + "\"";
    return out;
}

// A story in fixed order, like the folder calls: create, set, query, enumerate, open, delete. The
// deletions at the end are cases and clean-up in one, and the later ones depend on the earlier
// ones having worked.
void ProbeRegistry()
{
    int n = 0;
    auto line = [&n](const std::string& text) { Line("registry." + std::to_string(++n), text); };
    HKEY key = NULL, sub = NULL, deep = NULL;
    DWORD disposition = 0;
    LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, &disposition);
    // The disposition tells a new key (1) from one that was there already (2). The first case
    // therefore also depends on no earlier run having left the key behind.
    line("create key -> " + std::to_string(r) + " disposition=" + std::to_string(disposition));
    r = RegCreateKeyExA(HKEY_CURRENT_USER, "software\\conformanceprobe", 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                        &sub, &disposition);
    line("create it again in other case -> " + std::to_string(r) + " disposition=" + std::to_string(disposition));
    if (r == ERROR_SUCCESS) RegCloseKey(sub);
    // Sub does not exist yet, so this asks whether one call creates every missing level of the
    // path.
    r = RegCreateKeyExA(key, "Sub\\Deep", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &deep, &disposition);
    line("create Sub\\Deep in one call -> " + std::to_string(r) + " disposition=" + std::to_string(disposition));
    if (r == ERROR_SUCCESS) RegCloseKey(deep);

    const char text[] = "C:\\Program Files\\ほしかげ";
    // The size includes the terminator, as the registry expects for a text. The next value, Bare,
    // leaves it out on purpose.
    r = RegSetValueExA(key, "InstPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    line("set InstPath -> " + std::to_string(r));
    const char bare[] = {'a', 'b', 'c'};
    r = RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), sizeof bare);
    line("set Bare without terminator -> " + std::to_string(r));
    // Stored as its bytes in memory, lowest first: 78 56 34 12. The query below prints them as
    // xV4\x12, followed by one byte behind the value.
    DWORD number = 0x12345678;
    r = RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    line("set Number -> " + std::to_string(r));

    line("query InstPath 64 -> " + Query(key, "InstPath", 64, true));
    line("query instpath 64 -> " + Query(key, "instpath", 64, true));
    // Too small for the text: this shows the error code and which length is reported back. The
    // data is not printed then, since Query shows it only on success.
    line("query InstPath 5 -> " + Query(key, "InstPath", 5, true));
    line("query InstPath size only -> " + Query(key, "InstPath", 0, false));
    line("query Bare 64 -> " + Query(key, "Bare", 64, true));
    line("query Bare 3 -> " + Query(key, "Bare", 3, true));
    line("query Number 64 -> " + Query(key, "Number", 64, true));
    line("query Missing -> " + Query(key, "Missing", 64, true));

    char name[64];
    // The key has one subkey, Sub, so index 0 finds it and 1 and 2 ask beyond the end. Length is
    // set again for each call, because the call replaces the room given with the length of the
    // name.
    for (DWORD i = 0; i < 3; ++i) {
        DWORD length = sizeof name;
        std::memset(name, kPoison, sizeof name);
        r = RegEnumKeyExA(key, i, name, &length, NULL, NULL, NULL, NULL);
        line("enum key " + std::to_string(i) + " -> " + std::to_string(r) +
             (r == ERROR_SUCCESS ? " " + Escaped(name) + " length=" + std::to_string(length) : ""));
    }

    r = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ConformanceProbe\\SUB\\deep", 0, KEY_READ, &deep);
    line("open SUB\\deep -> " + std::to_string(r));
    if (r == ERROR_SUCCESS) RegCloseKey(deep);
    // RegDeleteKeyA does not remove a key that still has subkeys, so Deep has to go before Sub.
    // The refusal is asked for first, while Deep is still there.
    line("delete Sub with a subkey -> " + std::to_string(RegDeleteKeyA(key, "Sub")));
    line("delete Sub\\Deep -> " + std::to_string(RegDeleteKeyA(key, "Sub\\Deep")));
    line("delete Sub\\Deep again -> " + std::to_string(RegDeleteKeyA(key, "Sub\\Deep")));
    line("delete Sub -> " + std::to_string(RegDeleteKeyA(key, "Sub")));
    line("delete value Number -> " + std::to_string(RegDeleteValueA(key, "Number")));
    line("delete value Number again -> " + std::to_string(RegDeleteValueA(key, "Number")));
    // Done while the handle to the key is still open, and while InstPath and Bare are still stored
    // in it: values do not prevent a deletion as subkeys do. The handle itself still has to be
    // closed afterwards.
    line("delete the key with values -> " + std::to_string(RegDeleteKeyA(HKEY_CURRENT_USER, kKey)));
    if (key) RegCloseKey(key);
    r = RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key);
    line("open the deleted key -> " + std::to_string(r));
    if (r == ERROR_SUCCESS) RegCloseKey(key);
}

// ---- COM objects of the installation: shell links, Internet shortcuts, Game Explorer, WMI

std::string Hr(HRESULT result) { return Hex(static_cast<unsigned long>(static_cast<uint32_t>(result))); }

// COM calls take wide paths, while the probe builds its paths in the ANSI code page; this bridges
// the two. The whole path with its terminator must fit in MAX_PATH units. The text returned is a
// copy, independent of the local buffer.
std::wstring WideAt(const std::string& relative)
{
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, At(relative).c_str(), -1, wide, MAX_PATH);
    return wide;
}

// A path the probe printed: relative to its folder when below it.
std::string Shown(const char* path)
{
    // The comparison is exact, letter case included, so a path that comes back in another case is
    // printed in full. Because Escaped runs last, a path in the folder reads
    // <probe>\x5Clinks\x5CGAME.EXE in the output. The folder text ends in a backslash, which is
    // why one is put back here.
    std::string text = path;
    if (text.compare(0, ProbeFolder.size(), ProbeFolder) == 0) text = "<probe>\\" + text.substr(ProbeFolder.size());
    return Escaped(text.c_str());
}

// Saves an object to, or loads it from, a file below the probe's folder (IPersistFile).
HRESULT Persist(IUnknown* object, const std::string& relative, bool save)
{
    // QueryInterface hands out a reference of its own, released here; the caller's reference to
    // the object is left as it was. An object without the interface gives the failure code of that
    // query as the result.
    IPersistFile* file = NULL;
    HRESULT result = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(result)) return result;
    std::wstring path = WideAt(relative);
    result = save ? file->Save(path.c_str(), TRUE) : file->Load(path.c_str(), STGM_READ);
    file->Release();
    return result;
}

// What a shell link holds, as the program's stage and the Wine cases read it.
std::string LinkFields(IShellLinkA* link)
{
    // Reads the three fields through the link's own getters and prints the result code of each
    // with its text. The same function serves a new link, one just changed and one loaded from a
    // file, so those lines can be compared with each other.
    char path[MAX_PATH], description[MAX_PATH], icon[MAX_PATH];
    std::memset(path, kPoison, sizeof path);
    std::memset(description, kPoison, sizeof description);
    std::memset(icon, kPoison, sizeof icon);
    // A value other than the 0 that ProbeShellLinks sets, so that an index the call did not write
    // can be seen.
    int index = -1;
    HRESULT got = link->GetPath(path, MAX_PATH, NULL, SLGP_RAWPATH);
    std::string out = "path " + Hr(got) + " \"" + Shown(path) + "\"";
    got = link->GetDescription(description, MAX_PATH);
    out += " description " + Hr(got) + " \"" + Escaped(description) + "\"";
    got = link->GetIconLocation(icon, MAX_PATH, &index);
    return out + " icon " + Hr(got) + " \"" + Shown(icon) + "\"," + std::to_string(index);
}

void ProbeShellLinks()
{
    int n = 0;
    auto line = [&n](const std::string& text) { Line("shortcuts." + std::to_string(++n), text); };
    CreateDirectoryA(At("links").c_str(), NULL);
    // The link is pointed at a missing file first and at this one afterwards. Only its existence
    // matters here, not its two bytes of content.
    WriteBytes(At("links\\GAME.EXE"), "MZ");
    CoInitialize(NULL);

    // Starts as NULL because the case also prints whether an object came back together with the
    // result code. If one did, it is a reference that has to be released.
    IUnknown* wrong = NULL;
    line("shell link for the URL interface -> " +
         Hr(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorA,
                             reinterpret_cast<void**>(&wrong))) +
         (wrong ? " object" : " none"));
    if (wrong) wrong->Release();

    IShellLinkA* link = NULL;
    HRESULT created = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                       reinterpret_cast<void**>(&link));
    line("create a shell link -> " + Hr(created));
    if (SUCCEEDED(created)) {
        line("a new link: " + LinkFields(link));
        line("SetPath to a missing file -> " + Hr(link->SetPath(At("links\\NONE.EXE").c_str())));
        line("then: " + LinkFields(link));
        line("SetPath to a file -> " + Hr(link->SetPath(At("links\\GAME.EXE").c_str())));
        line("SetDescription -> " + Hr(link->SetDescription("ほしかげさんぽみち！")));
        line("SetIconLocation -> " + Hr(link->SetIconLocation(At("links\\GAME.ICO").c_str(), 0)));
        line("save -> " + Hr(Persist(link, "links\\Game.lnk", true)));
        // The folder links\none is not created, so this asks how Save reports a path that it
        // cannot write to.
        line("save into a missing folder -> " + Hr(Persist(link, "links\\none\\Game.lnk", true)));
        link->Release();
    }
    // A second, fresh object, so the fields printed after loading can come only from the file and
    // not from what was set on the first link. The missing file is tried first, on the same
    // object, which then has to load the good one.
    IShellLinkA* loaded = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&loaded)))) {
        line("load a missing file -> " + Hr(Persist(loaded, "links\\none.lnk", false)));
        line("load -> " + Hr(Persist(loaded, "links\\Game.lnk", false)));
        line("loaded: " + LinkFields(loaded));
        loaded->Release();
    }

    IUniformResourceLocatorA* url = NULL;
    created = CoCreateInstance(CLSID_InternetShortcut, NULL, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorA,
                               reinterpret_cast<void**>(&url));
    line("create an Internet shortcut -> " + Hr(created));
    if (SUCCEEDED(created)) {
        line("SetURL -> " + Hr(url->SetURL("http://www.sanposoft.example/", 0)));
        line("save -> " + Hr(Persist(url, "links\\Site.url", true)));
        url->Release();
    }
    // An Internet shortcut is a profile file, so the URL that was saved can be read without the
    // shortcut object. That separates a wrong Save from a wrong Load or GetURL, which are asked
    // next.
    char text[256];
    std::memset(text, kPoison, sizeof text);
    GetPrivateProfileStringA("InternetShortcut", "URL", "(none)", text, sizeof text, At("links\\Site.url").c_str());
    line("the saved file's [InternetShortcut] URL: \"" + Escaped(text) + "\"");
    if (SUCCEEDED(CoCreateInstance(CLSID_InternetShortcut, NULL, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorA,
                                   reinterpret_cast<void**>(&url)))) {
        line("load -> " + Hr(Persist(url, "links\\Site.url", false)));
        // GetURL allocates the text and the caller has to free it with CoTaskMemFree. If the call
        // fails and leaves NULL, Escaped prints (null), and CoTaskMemFree accepts a null pointer.
        char* address = NULL;
        HRESULT got = url->GetURL(&address);
        line("GetURL -> " + Hr(got) + " \"" + Escaped(address) + "\"");
        CoTaskMemFree(address);
        url->Release();
    }
    CoUninitialize();
    // The objects are released and COM is closed by now. The files go first, then the folder,
    // which must be empty.
    for (const char* file : {"links\\GAME.EXE", "links\\Game.lnk", "links\\Site.url"}) DeleteFileA(At(file).c_str());
    RemoveDirectoryA(At("links").c_str());
}

// Its bytes differ from each other, so a field printed in the wrong byte order cannot look right.
const GUID kProbeGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

void ProbeGuidText()
{
    int n = 0;
    // The text of a GUID has 38 characters with its braces, so 39 units are just enough with the
    // terminator and 38 are one too few.
    for (int size : {39, 38}) {
        OLECHAR text[40];
        std::fill(std::begin(text), std::end(text), static_cast<OLECHAR>(0xCCCC));
        int written = StringFromGUID2(kProbeGuid, text, size);
        std::string shown;
        // Prints up to the first unit that was not written and shows a NUL as a bar. A full answer
        // reads {12345678-9ABC-DEF0-0123-456789ABCDEF}| and an untouched buffer prints as nothing.
        for (int i = 0; i < 40 && text[i] != 0xCCCC; ++i) shown += text[i] ? static_cast<char>(text[i]) : '|';
        Line("guidtext." + std::to_string(++n), "size " + std::to_string(size) + " -> " + std::to_string(written) +
                                                    " \"" + shown + "\"");
    }
}

// Game Explorer and WMI as the installation meets them. Wine has Game Explorer but not WMI's
// games namespace; the host side sets winsim up alike. AddGame's GUIDs are fresh each time, so
// only whether one was written is printed.
void ProbeGames()
{
    int n = 0;
    auto line = [&n](const std::string& text) { Line("games." + std::to_string(++n), text); };
    CoInitialize(NULL);
    // Here the class id stands in the place of the interface id, which no interface of the object
    // should answer to. The case records the error code for that.
    IUnknown* wrong = NULL;
    line("Game Explorer for its class id -> " +
         Hr(CoCreateInstance(CLSID_GameExplorer, NULL, CLSCTX_INPROC_SERVER, CLSID_GameExplorer,
                             reinterpret_cast<void**>(&wrong))));
    if (wrong) wrong->Release();
    IGameExplorer* explorer = NULL;
    HRESULT created = CoCreateInstance(CLSID_GameExplorer, NULL, CLSCTX_INPROC_SERVER, IID_IGameExplorer,
                                       reinterpret_cast<void**>(&explorer));
    line("create Game Explorer -> " + Hr(created));
    if (SUCCEEDED(created)) {
        // The nogame folder is not created by this group, so AddGame is given a path to a file
        // that does not exist. The arguments have to be BSTR texts, which the caller allocates and
        // frees.
        BSTR definition = SysAllocString(WideAt("nogame\\setup.dll").c_str());
        BSTR folder = SysAllocString(WideAt("nogame").c_str());
        // Zeroed first, so that any value other than zero afterwards was written by AddGame.
        // RemoveGame then gets whatever it holds, also after a failure.
        GUID guid = {};
        HRESULT added = explorer->AddGame(definition, folder, GIS_CURRENT_USER, &guid);
        line("AddGame without a definition file -> " + Hr(added) + (guid != GUID{} ? " a GUID written" : " no GUID"));
        line("RemoveGame of that GUID -> " + Hr(explorer->RemoveGame(guid)));
        line("RemoveGame of the all-zero GUID -> " + Hr(explorer->RemoveGame(GUID{})));
        SysFreeString(definition);
        SysFreeString(folder);
        explorer->Release();
    }
    IWbemLocator* locator = NULL;
    created = CoCreateInstance(CLSID_WbemLocator, NULL, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               reinterpret_cast<void**>(&locator));
    line("create the WMI locator -> " + Hr(created));
    if (SUCCEEDED(created)) {
        for (const wchar_t* space : {L"ROOT\\CIMV2\\Applications\\Games", L"ROOT\\CIMV2", L"ROOT\\NoSuchSpace"}) {
            BSTR name = SysAllocString(space);
            // Stays NULL when the connection fails. The proxy call and the release below depend on
            // this pointer and not on the result code.
            IWbemServices* services = NULL;
            HRESULT connected = locator->ConnectServer(name, NULL, NULL, NULL, 0, NULL, NULL, &services);
            // Narrows each wide unit to one char, which is right only for ASCII, as these
            // namespace names are.
            std::string text = "ConnectServer " + std::string(space, space + wcslen(space)) + " -> " + Hr(connected);
            if (services) {
                text += ", proxy blanket -> " +
                        Hr(CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, NULL, RPC_C_AUTHN_LEVEL_CALL,
                                             RPC_C_IMP_LEVEL_IMPERSONATE, NULL, EOAC_NONE));
                services->Release();
            }
            line(text);
            SysFreeString(name);
        }
        locator->Release();
    }
    CoUninitialize();
}

void ProbeRegistryFlush()
{
    int n = 0;
    auto line = [&n](const std::string& text) { Line("flush." + std::to_string(++n), text); };
    HKEY key = NULL;
    // Creates the ConformanceProbe key on the way, since ProbeRegistry has deleted it. That is why
    // two keys are deleted at the end, the inner one first.
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ConformanceProbe\\Flush", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
    line("an open key -> " + std::to_string(RegFlushKey(key)));
    line("HKEY_CURRENT_USER -> " + std::to_string(RegFlushKey(HKEY_CURRENT_USER)));
    line("HKEY_LOCAL_MACHINE -> " + std::to_string(RegFlushKey(HKEY_LOCAL_MACHINE)));
    RegCloseKey(key);
    // RegCloseKey gets the handle by value, so the variable still holds the old number. Passing it
    // on is intended: the case asks which error a closed handle gives.
    line("a closed key -> " + std::to_string(RegFlushKey(key)));
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ConformanceProbe\\Flush");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ConformanceProbe");
}

// ---- drives

// The drives of the end-to-end template prefix, where the probe runs under Wine: C: fixed, P:
// and Q: CD-ROM drives holding empty folders. The host side sets up the same.
void ProbeDrives()
{
    // Variants of a drive root: other case, no backslash, a folder with and without its final
    // backslash, folders that do not exist, a forward slash, an empty text, and M:, a letter that
    // is not set up. The answers are the numeric drive types, for instance 3 for fixed and 5 for
    // CD-ROM.
    const char* const roots[] = {"C:\\", "c:\\", "C:", "Q:\\", "P:\\", "M:\\", "C:\\WINDOWS\\", "",
                                 "C:\\WINDOWS", "C:\\nosuch\\", "Q:\\nosuch\\", "C:/"};
    int n = 0;
    for (const char* root : roots)
        Line("drivetype." + std::to_string(++n), "\"" + Escaped(root) + "\" -> " + std::to_string(GetDriveTypeA(root)));
}

// Free space differs between machines, so what is printed is how the figures relate: the cluster
// form against the Ex form, the caller's share against the whole.
void ProbeFreeSpace()
{
    // "@" marks a path in the probe's folder (printed without the folder).
    const char* const paths[] = {"C:\\", "c:\\", "C:", "C:\\WINDOWS\\", "C:\\WINDOWS", "C:\\nosuch\\",
                                 "C:\\nosuch\\deeper\\", "@free.txt", "M:\\", NULL};
    WriteBytes(At("free.txt"), "f");
    int n = 0;
    for (const char* name : paths) {
        // Null and an empty path are different questions to these calls, so the pointer below is
        // chosen by name and not by whether this text is empty. The text must outlive both calls,
        // because path points into it.
        std::string full = name && name[0] == '@' ? At(name + 1) : name ? name : "";
        const char* path = name ? full.c_str() : NULL;
        ULARGE_INTEGER available, total, free;
        available.QuadPart = total.QuadPart = free.QuadPart = 0xCCCCCCCCCCCCCCCCull;
        SetLastError(0);
        BOOL ok = GetDiskFreeSpaceExA(path, &available, &total, &free);
        std::string ex = ok ? std::string("ok") + (available.QuadPart == free.QuadPart ? " caller=free" : " caller!=free") +
                                  (free.QuadPart <= total.QuadPart ? " free<=total" : " free>total") +
                                  (total.QuadPart > 0 ? " total>0" : " total=0")
                            : "error=" + std::to_string(GetLastError());
        DWORD sectors = 0xCCCC, bytes = 0xCCCC, freeClusters = 0, totalClusters = 0;
        SetLastError(0);
        BOOL clusterOk = GetDiskFreeSpaceA(path, &sectors, &bytes, &freeClusters, &totalClusters);
        // Taken at once after the call, as its last error would be lost later. The text is
        // replaced when the call succeeded.
        std::string clusters = "error=" + std::to_string(GetLastError());
        if (clusterOk) {
            // Widened before multiplying, so the products with the cluster counts below are 64-bit
            // as well. Eight sectors of 512 bytes give a cluster of 4096; times a 32-bit count
            // that easily exceeds 32 bits.
            unsigned long long cluster = static_cast<unsigned long long>(sectors) * bytes;
            clusters = "ok cluster=" + std::to_string(cluster);
            // The two forms read the disk at different moments; the cluster count rounds down.
            if (ok) {
                unsigned long long a = freeClusters * cluster, b = free.QuadPart;
                // The values are unsigned, so the smaller is taken from the larger. Up to 64 MiB
                // of difference counts as the same free space, since other programs may write
                // between the two calls.
                unsigned long long gap = a > b ? a - b : b - a;
                clusters += gap <= (64ull << 20) ? " free=ex" : " free!=ex";
                // Compared in whole MiB because the cluster form loses the part of a cluster at
                // the end. With clusters of 4096 bytes, 10,000,000 bytes are 2441 clusters or
                // 9,998,336 bytes, and both come to 9 MiB.
                clusters += totalClusters * cluster / (1ull << 20) == total.QuadPart / (1ull << 20) ? " total=ex" : " total!=ex";
            }
        }
        Line("freespace." + std::to_string(++n), (name ? "\"" + Escaped(name) + "\"" : std::string("null")) + " ex: " + ex +
                                                     " | clusters: " + clusters);
    }
    DeleteFileA(At("free.txt").c_str());
}

// ---- COM apartments (the Game Explorer calls ask for the multithreaded one on a thread that
// the program made single-threaded, and rely on RPC_E_CHANGED_MODE)

void ProbeApartments()
{
    // The order of these calls is the test: each answer depends on the apartment the thread is in
    // by then. The group has to leave the thread without COM, as later groups open and close it
    // themselves.
    int n = 0;
    auto line = [&n](const std::string& call, HRESULT result) {
        Line("apartment." + std::to_string(++n), call + " -> " + Hex(static_cast<DWORD>(result)));
    };
    // Made up, so that no class is registered for it; it stands in for the interface id as well.
    // The only difference between the two CoCreateInstance cases is whether COM was initialised.
    const CLSID none = {0x0badc0de, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    void* object = NULL;
    line("CoCreateInstance before any CoInitialize",
         CoCreateInstance(none, NULL, CLSCTX_INPROC_SERVER, none, &object));
    line("CoInitialize", CoInitialize(NULL));
    line("CoInitializeEx apartment-threaded again", CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
    line("CoInitializeEx multithreaded", CoInitializeEx(NULL, COINIT_MULTITHREADED));
    line("CoCreateInstance of no registered class", CoCreateInstance(none, NULL, CLSCTX_INPROC_SERVER, none, &object));
    // Two calls to balance two: the first CoInitialize and the repeated one for the same kind of
    // apartment both count, the second with S_FALSE. The multithreaded request between was refused
    // and must not be balanced.
    CoUninitialize();
    CoUninitialize();
    line("CoInitializeEx multithreaded once uninitialised", CoInitializeEx(NULL, COINIT_MULTITHREADED));
    line("CoInitialize on the multithreaded thread", CoInitialize(NULL));
    line("CoInitializeEx multithreaded again", CoInitializeEx(NULL, COINIT_MULTITHREADED));
    // The same count with the kinds exchanged: the two multithreaded calls are balanced, the
    // refused CoInitialize between them is not.
    CoUninitialize();
    CoUninitialize();
}

// ---- CreateFileA over missing, existing and read-only files

void ProbeCreateFile()
{
    struct Disposition {
        const char* name;
        DWORD value;
    };
    const Disposition dispositions[] = {{"CREATE_NEW", CREATE_NEW},       {"CREATE_ALWAYS", CREATE_ALWAYS},
                                        {"OPEN_EXISTING", OPEN_EXISTING}, {"OPEN_ALWAYS", OPEN_ALWAYS},
                                        {"TRUNCATE_EXISTING", TRUNCATE_EXISTING}};
    const char* const targets[] = {"missing", "existing", "readonly"};
    CreateDirectoryA(At("create").c_str(), NULL);
    int n = 0;
    // Two kinds of access, five dispositions and three targets make 30 numbered cases, with the
    // target changing fastest. The casts give both values one type, which the list in braces
    // requires.
    for (DWORD access : {static_cast<DWORD>(GENERIC_WRITE), static_cast<DWORD>(GENERIC_READ)}) {
        for (const Disposition& d : dispositions) {
            for (const char* target : targets) {
                std::string path = At(std::string("create\\") + target + ".txt");
                // The files are made anew for each case, since the call under test may have
                // emptied them. "missing" needs nothing here because each case deletes its file at
                // the end.
                if (std::strcmp(target, "missing") != 0) {
                    WriteBytes(path, "12345");
                    if (std::strcmp(target, "readonly") == 0) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
                }
                // Not 0 this time, because CreateFileA may itself set the error to 0, or to
                // ERROR_ALREADY_EXISTS, when it succeeds. An untouched error prints as 52428.
                SetLastError(0xCCCC);
                HANDLE file = CreateFileA(path.c_str(), access, 0, NULL, d.value, FILE_ATTRIBUTE_NORMAL, NULL);
                std::string result = file == INVALID_HANDLE_VALUE ? "invalid" : "handle";
                result += " error=" + std::to_string(GetLastError());
                // Closed before the file is looked at. The handle was opened without sharing, and
                // the result above has already taken the error that closing might change.
                if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
                DWORD attributes = GetFileAttributesA(path.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES) {
                    result += " | no file";
                } else {
                    WIN32_FIND_DATAA data;
                    HANDLE find = FindFirstFileA(path.c_str(), &data);
                    if (find != INVALID_HANDLE_VALUE) FindClose(find);
                    // The size shows what the disposition did with the five bytes written before:
                    // 5 when they were kept, 0 when the file was emptied or newly made.
                    result += " | size=" + (find != INVALID_HANDLE_VALUE ? std::to_string(data.nFileSizeLow) : "?") +
                              ((attributes & FILE_ATTRIBUTE_READONLY) ? " readonly" : "");
                }
                Line("createfile." + std::to_string(++n), std::string(access == GENERIC_WRITE ? "write " : "read ") +
                                                              d.name + " " + target + " -> " + result);
                // The read-only mark has to go, or the delete fails and the next case named
                // "missing" would find the file. On a file that is not there both calls fail
                // without effect.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        }
    }
    RemoveDirectoryA(At("create").c_str());
}

// ---- file times (the archive's entries carry one time, written as all three)

std::string TimeText(const FILETIME& time)
{
    // Prints the high and the low half apart, each in hex without leading zeros, so that each fits
    // what Hex can hold. The colon keeps them distinct: high 1 and low 2 read 0x1:0x2.
    return Hex((static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime) >> 32) + ":" +
           Hex(time.dwLowDateTime);
}

void ProbeFileTimes()
{
    int n = 0;
    std::string path = At("times.txt");
    WriteBytes(path, "t");
    // 2001-02-03 04:05:06.7890123 UTC, down to the 100-ns unit; and a DOS-era time, even seconds.
    // Then the extremes an archive entry may carry, each set over the first time: the first unit
    // after 1601-01-01, 0, the highest time with the top bit clear, the top bit alone and just
    // above it, and the two highest values (-2 and -1 as signed numbers).
    const unsigned long long first = 0x01C08D9B6C3E6E73ull;
    const unsigned long long stamps[] = {first, 0x01A2B4C000000000ull, 1ull, 0ull, 0x7FFFFFFFFFFFFFFFull,
                                         0x8000000000000000ull, 0x8000000000000001ull,
                                         0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull};
    for (unsigned long long stamp : stamps) {
        // Each case begins from this known time. If the tested value is refused or taken as "leave
        // unchanged", the times read back are these and not those of the case before.
        FILETIME before = {static_cast<DWORD>(first), static_cast<DWORD>(first >> 32)};
        FILETIME time = {static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        SetFileTime(file, &before, &before, &before);
        // Comes after the preparing call, so the error printed can only belong to the one being
        // tested.
        SetLastError(0);
        BOOL set = SetFileTime(file, &time, &time, &time);
        DWORD error = GetLastError();
        CloseHandle(file);
        FILETIME created = {}, accessed = {}, written = {};
        // Opened again, so the times are read back through a new handle after the writing one was
        // closed. The search below reads the last-write time by a second route, which should
        // agree.
        file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        BOOL got = GetFileTime(file, &created, &accessed, &written);
        CloseHandle(file);
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(path.c_str(), &data);
        std::string found = find == INVALID_HANDLE_VALUE ? "none" : TimeText(data.ftLastWriteTime);
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        Line("filetime." + std::to_string(++n),
             "set all to " + TimeText(time) + " -> " + (set ? "ok" : "failed error=" + std::to_string(error)) +
                 " read " + (got ? "ok" : "failed") + " written=" + TimeText(written) +
                 " accessed=" + TimeText(accessed) + " found=" + found);
    }
    // Only the last-write time: the other two stay as they were.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    // The low half stands first in the structure, so this prints as 0x1C08D9C:0x11111111. It
    // differs from each of the stamps above, so the change can be seen.
    FILETIME later = {0x11111111, 0x01C08D9C};
    // A null pointer means that this time is not to be changed. The access time printed with it is
    // thus the one that the last case of the loop left.
    BOOL set = SetFileTime(file, NULL, NULL, &later);
    FILETIME accessed = {}, written = {};
    GetFileTime(file, NULL, &accessed, &written);
    CloseHandle(file);
    Line("filetime." + std::to_string(++n), "set last write alone -> " + std::string(set ? "ok" : "failed") +
                                                 " written=" + TimeText(written) + " accessed=" + TimeText(accessed));
    DeleteFileA(path.c_str());
}

// ---- folders and names the system gives

// The module's name and the temporary folder differ between the systems (and machines), so what
// is printed is how each answer relates to the full text: the count returned, the last error,
// and how much of the full text the buffer received before a NUL or an unwritten byte.
std::string Received(const std::vector<char>& buffer, DWORD size, const std::string& full)
{
    // Counts the leading bytes that agree with the full text. Take a full text of 10 and a size of
    // 10: a call that writes nine characters and a NUL gives "size-1 then NUL", one that writes
    // ten characters gives "all". With size 11 a complete answer gives "all then NUL".
    size_t same = 0;
    while (same < size && same < full.size() && buffer[same] == full[same]) ++same;
    std::string out = "got " + (same == full.size() ? std::string("all")
                                : same == size      ? "size"
                                : same + 1 == size  ? "size-1"
                                                    : std::to_string(same));
    // The byte after the matching part is looked at only when it lies within the size the call was
    // given.
    if (same < size) out += buffer[same] == '\0' ? " then NUL" : static_cast<unsigned char>(buffer[same]) == kPoison ? " then unwritten" : " then other";
    return out;
}

// Replaces a count that depends on the machine by its meaning. The full length is tested first, so
// when the size equals the length, a result of that value prints as "length". With size 4, a
// result of 4 prints as "size". Anything else is printed as the plain number.
std::string Count(DWORD result, DWORD size, size_t full)
{
    if (result == full) return "length";
    if (result == full + 1) return "length+1";
    if (result == size) return "size";
    return std::to_string(result);
}

void ProbeNames()
{
    std::vector<char> buffer(MAX_PATH + 8, static_cast<char>(kPoison));
    GetModuleFileNameA(NULL, buffer.data(), MAX_PATH);
    // Copied out at once, because the same buffer then receives the temporary folder. These two
    // texts are the full answers that all cases below are measured against.
    const std::string module = buffer.data();
    GetTempPathA(MAX_PATH, buffer.data());
    const std::string temp = buffer.data();
    Line("names.temp", std::string("ends with a backslash: ") + (!temp.empty() && temp.back() == '\\' ? "yes" : "no") +
                           ", exists: " + (GetFileAttributesA(temp.c_str()) != INVALID_FILE_ATTRIBUTES ? "yes" : "no"));
    struct Size {
        const char* name;
        bool fromLength;  // value is added to the full text's length; otherwise it is the size
        int value;
    };
    // Around the length the cases ask for just enough room, no room for the terminator, and one
    // character too few. The fixed sizes 4, 1 and 0 are far too small for either text.
    const Size sizes[] = {{"length+1", true, 1}, {"length", true, 0}, {"length-1", true, -1},
                          {"4", false, 4},       {"1", false, 1},     {"0", false, 0}};
    int n = 0;
    for (const Size& s : sizes) {
        for (int which = 0; which < 2; ++which) {
            const std::string& full = which == 0 ? module : temp;
            // Added as signed numbers, so that the -1 works, and converted to the unsigned size
            // afterwards.
            DWORD size = static_cast<DWORD>(s.fromLength ? static_cast<int>(full.size()) + s.value : s.value);
            std::fill(buffer.begin(), buffer.end(), static_cast<char>(kPoison));
            SetLastError(0);
            DWORD result = which == 0 ? GetModuleFileNameA(NULL, buffer.data(), size) : GetTempPathA(size, buffer.data());
            DWORD error = GetLastError();
            // The counter n goes up for each call, while the two calls of one size share a number:
            // n = 0 and 1 give modulename.1 and temppath.1, n = 10 and 11 give number 6.
            Line(std::string(which == 0 ? "modulename." : "temppath.") + std::to_string(n / 2 + 1),
                 std::string("size=") + s.name + " -> " + Count(result, size, full.size()) + " error=" +
                     std::to_string(error) + " " + (size == 0 ? std::string("nothing to write") : Received(buffer, size, full)));
            ++n;
        }
    }
}

// The user's folders: paths below the user's profile folder are printed from the profile folder
// on (its name and place differ between systems), and all of them without regard to case, as
// the file system takes them.
std::string ProfileRelative(const std::string& path)
{
    std::string folded = path;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string users = "C:\\USERS\\";
    if (folded.compare(0, users.size(), users) == 0) {
        size_t end = folded.find('\\', users.size());
        folded = "<profile>" + (end == std::string::npos ? std::string() : folded.substr(end));
    }
    return Escaped(folded.c_str());
}

// Each folder is asked for twice, first with leave to create it and then without. The second
// answer thus depends on the first call, and swapping the two would change what is printed.
void ProbeSpecialFolders()
{
    struct Folder {
        const char* name;
        int csidl;
    };
    const Folder folders[] = {{"CSIDL_LOCAL_APPDATA", CSIDL_LOCAL_APPDATA}, {"CSIDL_APPDATA", CSIDL_APPDATA},
                              {"CSIDL_PROGRAMS", CSIDL_PROGRAMS},           {"CSIDL_PROGRAM_FILES", CSIDL_PROGRAM_FILES},
                              {"CSIDL_WINDOWS", CSIDL_WINDOWS},             {"0x00FF", 0x00FF}};
    int n = 0;
    for (const Folder& f : folders) {
        // Made first if need be: a fresh winsim machine has none of them, a Wine prefix has all.
        for (BOOL create : {TRUE, FALSE}) {
            std::vector<char> path(MAX_PATH + 8, static_cast<char>(kPoison));
            SetLastError(0);
            BOOL ok = SHGetSpecialFolderPathA(NULL, path.data(), f.csidl, create);
            std::string result = ok ? ProfileRelative(path.data()) + (GetFileAttributesA(path.data()) !=
                                                                              INVALID_FILE_ATTRIBUTES ? " (exists)" : " (missing)")
                                    : std::string("failed");
            Line("specialfolder." + std::to_string(++n),
                 std::string(f.name) + (create ? " create" : "") + " -> " + result);
        }
    }
}

// The table in main takes functions without parameters. This one passes the folder on, and reads
// it when it is called, after main has set it.
void ProbeLinksInTheProbeFolder() { ProbeLinks(ProbeFolder); }

}  // namespace

// Every case of this file is printed through here. It lies outside the unnamed namespace, so other
// sources can use it too. The first blank ends the name, so a name must hold none, and the text
// should stay on one line: the Escaped function sees to that for texts with line ends.
void Line(const std::string& name, const std::string& text) { std::printf("%s %s\n", name.c_str(), text.c_str()); }

int main()
{
#ifndef _WIN32
    // The machine of the end-to-end template prefix that the probe runs in under Wine.
    winsim::Reset();
    winsim::InstallGameExplorer(false);  // as Wine's: the object, no games namespace in WMI
    winsim::AddDrive('P', DRIVE_CDROM, winsim::HostFolder("cdrom-p"));
    winsim::AddDrive('Q', DRIVE_CDROM, winsim::HostFolder("cdrom-q"));
#endif
    char temp[MAX_PATH] = {};
    DWORD length = GetTempPathA(MAX_PATH, temp);
    // A result of 0 is a failure. If the buffer is too small, the function returns the size it
    // needs instead of a length, which is what the second test catches.
    if (length == 0 || length >= MAX_PATH) {
        std::printf("probe: no temporary folder\n");
        return 1;
    }
    // The temporary folder comes with its final backslash, so the name can follow directly. The
    // folder is created without a backslash at its end, and the one that At relies on is added
    // afterwards.
    ProbeFolder = std::string(temp) + "conformance-probe";
    CreateDirectoryA(ProbeFolder.c_str(), NULL);
    ProbeFolder += "\\";
    PlantLinks(ProbeFolder);  // on winsim; under Wine compare.sh made them

    // One group of cases a family of calls; a new group is a function added here. The apartment
    // cases come before the COM objects': they begin on a thread that COM has not seen.
    void (*const probes[])() = {
        ProbeProfile,    ProbeTexts,     ProbeFormats,       ProbeFiles,        ProbeFolderCalls,
        ProbeShell,      ProbeConversions, ProbeRegistry,    ProbeRegistryFlush, ProbeGuidText,
        ProbeDrives,     ProbeFreeSpace, ProbeApartments,    ProbeCreateFile,   ProbeFileTimes,
        ProbeNames,      ProbeSpecialFolders, ProbeShellLinks, ProbeGames, ProbeLinksInTheProbeFolder,
        ProbeDialogs,
    };
    // Run in the order of the table, one after the other on this thread, so what one group leaves
    // behind is there for the next.
    for (auto probe : probes) probe();

    // Without the final backslash, as when it was created. This succeeds only if every group
    // removed its files; nothing is reported if it does not.
    RemoveDirectoryA(ProbeFolder.substr(0, ProbeFolder.size() - 1).c_str());
    // The exit code says only that the probe ran through. Whether the answers are right is decided
    // by comparing the two outputs.
    return 0;
}
