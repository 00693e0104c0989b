// Where things stand in an INI file, for the report: the line of each section and entry, read
// by the profile API's rules (lines end at CR LF, CR or LF; blanks around names dropped; ';'
// lines and lines without '=' are no entries; sections and keys compared without regard to
// case; the first section of a name and the first entry of a key in it are the ones read). The
// values themselves are read by the program's own readers, never here.
#pragma once
#include <string>
#include <vector>

namespace setupcheck {

struct IniLine {
    enum Kind { kBlank, kComment, kSection, kEntry, kOther };
    int number = 0;       // from 1
    Kind kind = kBlank;
    std::string section;  // the section the line is in (a section line: its own), "" before any
    int sectionIndex = -1;  // which section line it belongs to, in file order
    std::string key;      // an entry's key, as written
    std::string text;     // the line without its line end
    std::string ending;   // "\r\n", "\n", "\r", or "" at the end of the file
};

class IniLines {
public:
    explicit IniLines(const std::string& bytes);

    const std::vector<IniLine>& Lines() const { return lines_; }
    // The line of the entry the profile API reads for section and key; 0 when there is none.
    int LineOf(const std::string& section, const std::string& key) const;
    // The section line that the profile API reads for a name (the first); -1 when there is none.
    int SectionIndexOf(const std::string& section) const;

private:
    std::vector<IniLine> lines_;
};

// Profile names compared as the profile API compares them: ASCII letters without regard to case.
bool SameProfileName(const std::string& a, const std::string& b);

}  // namespace setupcheck
