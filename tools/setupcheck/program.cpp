/*
 * Gathers a setup program's title, update package and resources, and puts them into the simulated
 * machine. ReadSetupExe and BuiltInProgram each fill a SetupProgram, which LoadProgram then
 * installs the same way. An executable's dialog arrives among its resources, the built-in one as a
 * whole .res file. The title passes through the global BuiltinTitle, which BuiltInProgram reads
 * and LoadProgram overwrites.
 */
#include "program.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <winsim/machine.h>

#include "app/reset.h"
#include "app/startup.h"
#include "common/state.h"
#include "pe_image.h"
#include "sjis.h"

extern const unsigned char kBuiltInDialog[];
extern const std::size_t kBuiltInDialog_size;
extern const unsigned char kBuiltInPackage[];
extern const std::size_t kBuiltInPackage_size;

namespace setupcheck {

SetupProgram ReadSetupExe(const std::string& path)
{
    SetupProgram program;
    program.given = true;
    program.source = path;
    // The lambda lets image be initialised directly while a failure of Load is reworded to name
    // the path.
    pe::Image image = [&] {
        try {
            return pe::Image::Load(path);
        } catch (const pe::PeError& e) {
            throw std::runtime_error(path + ": not a Windows program (" + e.what() + ")");
        }
    }();
    for (const pe::Resource& r : image.Resources()) {
        if (!r.name.id) continue;  // the program names its resources by number
        std::string type = r.type.id ? "#" + std::to_string(*r.type.id) : r.type.name;
        program.resources.push_back(ProgramResource{type, *r.name.id, r.language, r.data});
        if (type == "UPDATE" && *r.name.id == 102) program.package.assign(r.data.begin(), r.data.end());
    }
    auto versions = image.Find(pe::ResourceId::Of(pe::kRtVersion), pe::ResourceId::Of(1));
    if (versions.empty())
        throw std::runtime_error(path + ": no version information, so no title to read (a setup.exe built before "
                                        "setup.exe carried its title there?)");
    std::string title;
    try {
        title = pe::VersionStrings(versions[0]->data)["ProductName"];
    } catch (const pe::PeError& e) {
        throw std::runtime_error(path + ": its version information cannot be read (" + e.what() + ")");
    }
    program.title = ToShiftJis(title);
    // ToShiftJis returns an empty string for a title it cannot convert, so that case fails here
    // too. The limit counts bytes: 15 double-byte characters and one ASCII letter make 31 and
    // pass, 16 double-byte characters make 32 and fail.
    if (title.empty() || program.title.empty() || program.title.size() > 31)
        throw std::runtime_error(path + ": its version information names no title of 1 to 31 Shift-JIS bytes");
    return program;
}

SetupProgram BuiltInProgram()
{
    SetupProgram program;
    program.source = "the setup program setupcheck was built with";
    // An earlier LoadProgram may have left another title in BuiltinTitle, so the reset comes
    // before the title is read.
    ResetProgramState();
    program.title = BuiltinTitle;
    program.package.assign(reinterpret_cast<const char*>(kBuiltInPackage), kBuiltInPackage_size);
    std::vector<uint8_t> package(program.package.begin(), program.package.end());
    program.resources.push_back(ProgramResource{"UPDATE", 102, 1041, package});
    // The dialog comes as the .res file the host build compiled from res/setup.rc.
    program.resFile.assign(reinterpret_cast<const char*>(kBuiltInDialog), kBuiltInDialog_size);
    return program;
}

void LoadProgram(const SetupProgram& program)
{
    for (const ProgramResource& r : program.resources) winsim::AddResource(r.type, r.id, r.bytes, r.language);
    if (!program.resFile.empty()) {
        // AddResourceFile takes a path, so the bytes must first be written to a host file.
        winsim::fs::path file = winsim::HostFolder("setupcheck") / "setup.res";
        winsim::WriteHostFile(file, program.resFile);
        winsim::AddResourceFile(file);
    }
    // Clearing the whole buffer removes the rest of a longer earlier title; copying at most size -
    // 1 bytes keeps the final zero.
    memset(BuiltinTitle, 0, sizeof BuiltinTitle);
    memcpy(BuiltinTitle, program.title.data(), std::min(program.title.size(), sizeof BuiltinTitle - 1));
}

}  // namespace setupcheck
