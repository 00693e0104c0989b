// The setup program whose behaviour the check follows: a given setup.exe (--setup), or the one
// setupcheck was built with (the host build's title, dialog and update package).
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
    bool given = false;      // read from a setup.exe
    std::string source;      // for the report: that file, or what setupcheck carries
    std::string title;       // the built-in title, Shift-JIS, as the program compares it
    std::string package;     // resource UPDATE/102: the update package, an FA2 archive
    std::vector<ProgramResource> resources;  // what the program's module holds
    std::string resFile;     // or the bytes of a .res file holding them (the built-in dialog)
};

// Reads a setup.exe: its resources, its title (the product name of its version information)
// and its update package. Throws std::runtime_error saying why it cannot.
SetupProgram ReadSetupExe(const std::string& path);

// The program as setupcheck was built with it.
SetupProgram BuiltInProgram();

// After winsim::Reset and the program's reset: the program's resources in the running module
// and its title in BuiltinTitle, as setup.exe starts with them.
void LoadProgram(const SetupProgram& program);

}  // namespace setupcheck
