// The setup program whose behaviour the check follows: the first disc's own SETUP.EXE, or the
// setup.exe given with --setup.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace setupcheck {

struct ProgramResource {
    std::string type;  // a name ("UPDATE"), or "#n" for a numbered type ("#5": a dialog)
    int id;
    uint16_t language;
    std::vector<uint8_t> bytes;
};

struct SetupProgram {
    std::string source;      // for the report: the file it was read from
    std::string title;       // the built-in title, Shift-JIS, as the program compares it
    std::string package;     // resource UPDATE/102: the update package, an FA2 archive
    std::vector<ProgramResource> resources;  // what the program's module holds
};

// Reads a setup.exe: its resources, its title (the product name of its version information)
// and its update package. Throws std::runtime_error saying why it cannot; path is the host
// file, source the name the report gives it.
SetupProgram ReadSetupExe(const std::string& file, const std::string& source);

// After winsim::Reset and the program's reset: the program's resources in the running module
// and its title in BuiltinTitle, as setup.exe starts with them.
void LoadProgram(const SetupProgram& program);

}  // namespace setupcheck
