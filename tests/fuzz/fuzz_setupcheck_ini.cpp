// SETUP.INI as setupcheck reads it for its report: the line of each section and entry, by the
// profile API's rules, and the encoding checks of its text. Any bytes must give lines that put
// the file back together, in order, with every entry found where the lookup says; the encoding
// checks must agree with one another, and what they write for the terminal must be UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ini_lines.h"
#include "sjis.h"

namespace {

void Require(bool holds)
{
    if (!holds) std::abort();
}

void CheckLines(const std::string& bytes)
{
    setupcheck::IniLines ini(bytes);
    std::string whole;
    int number = 0;
    for (const setupcheck::IniLine& line : ini.Lines()) {
        Require(line.number == ++number);
        whole += line.text + line.ending;
        // An entry before any section, or in a later section of a name that came before, is none
        // the profile API reads.
        if (line.kind != setupcheck::IniLine::kEntry || line.sectionIndex < 0 ||
            ini.SectionIndexOf(line.section) != line.sectionIndex)
            continue;
        int found = ini.LineOf(line.section, line.key);
        Require(found >= 1 && found <= line.number);
        const setupcheck::IniLine& first = ini.Lines()[static_cast<size_t>(found - 1)];
        Require(first.kind == setupcheck::IniLine::kEntry && first.sectionIndex == line.sectionIndex &&
                setupcheck::SameProfileName(first.key, line.key));
    }
    Require(whole == bytes);
}

void CheckEncodings(const std::string& bytes)
{
    size_t fault = setupcheck::ShiftJisFault(bytes);
    Require(fault == std::string::npos || fault < bytes.size());
    if (setupcheck::LooksLikeUtf8(bytes)) Require(setupcheck::IsUtf8(bytes));
    Require(setupcheck::IsUtf8(setupcheck::Display(bytes)));
    Require(setupcheck::IsUtf8(setupcheck::HostShown(bytes)));
    if (!setupcheck::IsUtf8(bytes)) return;
    std::string converted = setupcheck::ToShiftJis(bytes);
    Require(converted.empty() || setupcheck::ShiftJisFault(converted) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckLines(bytes);
    CheckEncodings(bytes);
    return 0;
}
