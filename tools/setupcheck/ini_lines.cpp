/*
 * Splits the bytes of an INI file into numbered lines and tells which line a section or an entry
 * stands on. The constructor does all the parsing and gives each line the index of the section it
 * falls under; the lookups then search that list from the top, so that the first match wins.
 * LineOf builds on SectionIndexOf, and both compare names with SameProfileName.
 */
#include "ini_lines.h"

#include "platform/win32.h"

namespace setupcheck {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    // Text made up of blanks alone gives an empty string, which the constructor takes as a blank
    // line.
    return text.substr(begin, end - begin);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameProfileName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // A double-byte character's trail byte may look like a letter: compare it as it is.
        if (IsDBCSLeadByte(static_cast<BYTE>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (Upper(a[i]) != Upper(b[i])) {
            return false;
        }
    }
    return true;
}

IniLines::IniLines(const std::string& bytes)
{
    std::string section;
    // Lines before the first section keep -1, an index that LineOf never searches.
    int sectionIndex = -1;
    size_t at = 0;
    int number = 0;
    while (at < bytes.size()) {
        IniLine line;
        line.number = ++number;
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        line.text = bytes.substr(at, end - at);
        at = end;
        if (at < bytes.size()) {
            // CR LF is taken as one line end, so that it does not count as two lines. A file that
            // ends with a line end gets no extra empty line.
            size_t length = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
            line.ending = bytes.substr(at, length);
            at += length;
        }
        std::string trimmed = Trim(line.text);
        if (trimmed.empty()) {
            line.kind = IniLine::kBlank;
        } else if (trimmed[0] == ';') {
            line.kind = IniLine::kComment;
        } else if (trimmed[0] == '[') {
            line.kind = IniLine::kSection;
            size_t close = trimmed.find(']');
            // For "[UPDATE]" the bracket is found at 7, so 6 characters are taken from position 1.
            // Without a closing bracket the rest of the line is the name.
            section = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            ++sectionIndex;
        } else if (trimmed.find('=') != std::string::npos) {
            line.kind = IniLine::kEntry;
            // The key ends at the first '=', so later ones belong to the value.
            line.key = Trim(trimmed.substr(0, trimmed.find('=')));
        } else {
            line.kind = IniLine::kOther;
        }
        line.section = section;
        line.sectionIndex = sectionIndex;
        lines_.push_back(line);
    }
}

int IniLines::SectionIndexOf(const std::string& name) const
{
    for (const IniLine& line : lines_)
        if (line.kind == IniLine::kSection && SameProfileName(line.section, name)) return line.sectionIndex;
    return -1;
}

int IniLines::LineOf(const std::string& section, const std::string& key) const
{
    // Only the first section of the name is searched. An entry in a later section of the same name
    // is not found, and the result is 0.
    int index = SectionIndexOf(section);
    if (index < 0) return 0;
    for (const IniLine& line : lines_)
        if (line.kind == IniLine::kEntry && line.sectionIndex == index && SameProfileName(line.key, key))
            return line.number;
    return 0;
}

}  // namespace setupcheck
