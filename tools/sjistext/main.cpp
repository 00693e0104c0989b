// sjistext: a text file (SETUP.INI, UPDATE.INI, a read-me) as the setup program reads it: Shift-JIS
// (code page 932) with CR LF line ends. The build converts the disc's and the update package's
// texts with it, scripts/make-discs.sh a publisher's SETUP.INI, the Wine cases their discs'.
//
// One rule for every such file, whichever way it was saved: a file that is UTF-8 (with or without
// a byte order mark) is taken for UTF-8 and converted, since UTF-8 holding characters beyond ASCII
// is almost never meant for Shift-JIS, even where its bytes happen to be Shift-JIS too; any other
// file must be Shift-JIS already and is taken as it is. A file that is neither, or holds a
// character that code page 932 lacks, is refused with its line and column, and nothing is written:
// never a text cut short.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// Converts all of text; without a result, *at is the offset of the first byte that could not be.
std::optional<std::string> Convert(const std::string& text, const char* to, const char* from, size_t* at)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv has no ") + from + " to " + to);
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool whole = true;
    while (inLeft > 0 && whole) {
        char buffer[4096];
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, o - buffer);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) whole = false;
    }
    if (whole) {  // the last character of the text, left in the converter
        char buffer[64];
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        whole = iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<size_t>(-1);
        out.append(buffer, o - buffer);
    }
    iconv_close(cd);
    *at = text.size() - inLeft;
    if (!whole) return std::nullopt;
    return out;
}

// "LINE:COLUMN" of a byte offset, both from 1, the column in bytes.
std::string Place(const std::string& text, size_t at)
{
    size_t line = 1, start = 0;
    for (size_t i = 0; i < at && i < text.size(); ++i)
        if (text[i] == '\n') ++line, start = i + 1;
    return std::to_string(line) + ":" + std::to_string(at - start + 1);
}

// LF and CR LF line ends as CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

int Fail(const std::string& file, const std::string& message)
{
    std::cerr << file << ":" << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: sjistext IN OUT\n"
                     "writes IN as the setup program reads a text, Shift-JIS (code page 932) with CR LF line ends;\n"
                     "IN may be UTF-8 or Shift-JIS already, anything else is refused with its line and column\n";
        return 2;
    }
    std::string in = argv[1], out = argv[2];
    std::ifstream file(in, std::ios::binary);
    if (!file) return Fail(in, " error: cannot be read");
    std::string text(std::istreambuf_iterator<char>(file), {});
    try {
        size_t at = 0;
        std::string bytes;
        std::string utf8 = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
        if (Convert(utf8, "UTF-16LE", "UTF-8", &at)) {
            size_t utf8At = 0;
            std::optional<std::string> converted = Convert(utf8, "CP932", "UTF-8", &utf8At);
            if (!converted)
                return Fail(in, Place(utf8, utf8At) + ": error: a character that code page 932 (Shift-JIS), the setup "
                                                     "program's, has no code for; the file is UTF-8");
            bytes = *converted;
        } else {
            size_t sjisAt = 0;
            if (!Convert(text, "UTF-8", "CP932", &sjisAt))
                return Fail(in, Place(text, sjisAt) + ": error: neither UTF-8 nor Shift-JIS (code page 932): as "
                                                     "Shift-JIS it breaks here, as UTF-8 at " + Place(utf8, at) +
                                                     "; save it in one of them");
            bytes = text;
        }
        std::string tmp = out + ".tmp";
        {
            std::ofstream written(tmp, std::ios::binary | std::ios::trunc);
            written << WithCrLf(bytes);
            if (!written.flush()) return Fail(out, " error: cannot be written");
        }
        // The text keeps its source's time: the update package's entries carry their files' times.
        std::error_code ignored;
        std::filesystem::last_write_time(tmp, std::filesystem::last_write_time(in), ignored);
        if (std::rename(tmp.c_str(), out.c_str()) != 0) return Fail(out, " error: cannot be written");
    } catch (const std::exception& e) {
        return Fail(in, std::string(" error: ") + e.what());
    }
    return 0;
}
