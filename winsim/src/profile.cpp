// The profile (INI file) calls with Windows' reading rules: sections and keys compared without
// regard to case, blanks around keys and values dropped, one pair of enclosing quotes removed,
// ';' lines ignored, the first matching section and key winning. Bytes pass through unchanged,
// so Shift-JIS values come back as they are in the file.
#include <cstring>
#include <fstream>
#include <sstream>

#include "paths.h"

using namespace winsim::detail;

namespace {

struct Entry {
    std::string key, value;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string Unquote(const std::string& value)
{
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Where a profile name leads: a bare file name means a file in the Windows folder.
std::string ProfilePath(LPCSTR fileName)
{
    std::string name = fileName ? fileName : "win.ini";
    if (name.find_first_of("\\/:") == std::string::npos) return M().windowsDir + "\\" + name;
    return name;
}

bool ReadProfile(LPCSTR fileName, std::vector<Section>& sections)
{
    Location where = Resolve(ProfilePath(fileName).c_str());
    if (where.error || !where.exists || where.isDirectory) return false;
    std::ifstream in(where.host, std::ios::binary);
    if (!in) return false;
    std::stringstream content;
    content << in.rdbuf();
    Section* current = nullptr;
    for (const std::string& raw : Lines(content.str())) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            sections.push_back(Section{Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            current = &sections.back();
            continue;
        }
        if (current == nullptr) continue;  // lines before the first section belong to none
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;  // a line without '=' is no entry at all
        current->entries.push_back(Entry{Trim(line.substr(0, equals)), Unquote(Trim(line.substr(equals + 1)))});
    }
    return true;
}

const Section* FindSection(const std::vector<Section>& sections, const std::string& name)
{
    for (const Section& section : sections)
        if (SameName(section.name, name)) return &section;
    return nullptr;
}

// Copies one text cut to size - 1 bytes; returns that count. A cut that falls inside a
// double-byte character copies only the whole characters, leaves the lone lead byte's place as
// it was, and still ends the text at size - 1 and counts it there: Wine answers so (the
// conformance probe pins it), and a caller that zero-fills its buffer, as the program does,
// then sees whole characters only.
DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size)
{
    size_t length = value.size() < size - 1 ? value.size() : size - 1;
    size_t whole = 0;
    while (whole < length) {
        size_t step = IsLead(static_cast<unsigned char>(value[whole])) && whole + 1 < value.size() ? 2 : 1;
        if (whole + step > length) break;
        whole += step;
    }
    memcpy(buffer, value.data(), whole);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

// Copies a list of names, each ended by a NUL, the list ended by one more. When the list does
// not fit, it is cut and still ends in two NULs, and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (list.size() + 1 > size) {
        memcpy(buffer, list.data(), size - 2);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }
    memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty() && size > 1) buffer[1] = '\0';
    return static_cast<DWORD>(list.size());
}

// The default without its trailing blanks (its first character always stays).
std::string TrimmedDefault(LPCSTR value)
{
    std::string text = value ? value : "";
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                      DWORD size, LPCSTR fileName)
{
    if (buffer == nullptr || size == 0) return 0;
    std::vector<Section> sections;
    bool read = false;
    if (auto error = Faulted("GetPrivateProfileStringA")) {
        M().lastError = *error;
    } else {
        read = ReadProfile(fileName, sections);
        if (!read) M().lastError = ERROR_FILE_NOT_FOUND;
    }
    if (section == nullptr) {
        std::vector<std::string> names;
        for (const Section& s : sections) names.push_back(s.name);
        return CopyList(names, buffer, size);
    }
    // The names asked for are compared without their surrounding blanks, as the file's are.
    const Section* found = FindSection(sections, Trim(section));
    if (key == nullptr) {
        std::vector<std::string> names;
        if (found)
            for (const Entry& entry : found->entries) names.push_back(entry.key);
        // A section that is missing or holds no keys gives the default instead of a list.
        if (!names.empty()) return CopyList(names, buffer, size);
        return CopyValue(TrimmedDefault(defaultValue), buffer, size);
    }
    if (found) {
        for (const Entry& entry : found->entries)
            if (SameName(entry.key, Trim(key))) {
                M().lastError = NO_ERROR;
                return CopyValue(entry.value, buffer, size);
            }
    }
    if (read) M().lastError = ERROR_FILE_NOT_FOUND;  // the key is missing
    return CopyValue(TrimmedDefault(defaultValue), buffer, size);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    char text[64];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName) == 0) return defaultValue;
    // Decimal digits after an optional sign, up to the first other character.
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
    return negative ? 0u - value : value;
}

namespace {

// Writes the profile back: the lines kept as they were except the one changed, with CRLF.
bool WriteProfile(const Location& where, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    if (where.exists) SetHostReadOnly(where.host, false);
    std::ofstream out(where.host, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool IsSectionLine(const std::string& line, std::string* name)
{
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] != '[') return false;
    size_t close = trimmed.find(']');
    *name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

std::string KeyOf(const std::string& line)
{
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';') return std::string();
    return Trim(trimmed.substr(0, trimmed.find('=')));
}

}  // namespace

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (auto error = Faulted("WritePrivateProfileStringA")) return Fail(*error, FALSE);
    if (section == nullptr) return key == nullptr && value == nullptr ? TRUE : Fail(ERROR_INVALID_PARAMETER, FALSE);
    Location where = Resolve(ProfilePath(fileName).c_str());
    if (where.error) return Fail(where.error, FALSE);
    if (where.driveInfo()->readOnly) return Fail(ERROR_WRITE_PROTECT, FALSE);
    if (where.isDirectory) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (where.exists && (AttributesOf(where) & FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED, FALSE);

    std::vector<std::string> lines;
    if (where.exists) {
        std::ifstream in(where.host, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        lines = Lines(content.str());
    }
    // Find the section: its header line and the line after its last entry.
    size_t header = lines.size(), end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!IsSectionLine(lines[i], &name)) continue;
        if (header != lines.size()) {
            end = i;
            break;
        }
        if (SameName(name, section)) header = i;
    }
    if (header == lines.size()) {
        if (key == nullptr || value == nullptr) return TRUE;  // nothing to remove
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(std::string(key) + "=" + value);
        return WriteProfile(where, lines) ? TRUE : Fail(ERROR_ACCESS_DENIED, FALSE);
    }
    if (key == nullptr) {
        lines.erase(lines.begin() + header, lines.begin() + end);
        return WriteProfile(where, lines) ? TRUE : Fail(ERROR_ACCESS_DENIED, FALSE);
    }
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        std::string name = KeyOf(lines[i]);
        if (!Trim(lines[i]).empty()) insertAt = i + 1;
        if (name.empty() || !SameName(name, key)) continue;
        if (value == nullptr) lines.erase(lines.begin() + i);
        else lines[i] = std::string(key) + "=" + value;
        return WriteProfile(where, lines) ? TRUE : Fail(ERROR_ACCESS_DENIED, FALSE);
    }
    if (value != nullptr) lines.insert(lines.begin() + insertAt, std::string(key) + "=" + value);
    return WriteProfile(where, lines) ? TRUE : Fail(ERROR_ACCESS_DENIED, FALSE);
}
