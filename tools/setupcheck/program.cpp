/*
 * Reads a setup program's resources, title and update package out of its file, and later puts the
 * resources and title into the simulated machine. ReadSetupExe fills a SetupProgram or throws
 * std::runtime_error with the path in front; LoadProgram only copies from such a result, so one
 * reading can serve several runs.
 */
#include "program.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <winsim/machine.h>

#include "app/startup.h"
#include "common/state.h"
#include "pe_image.h"
#include "sjis.h"

namespace setupcheck {

SetupProgram ReadSetupExe(const std::string& file, const std::string& path)
{
    SetupProgram program;
    program.source = path;
    // The lambda, called on the spot, lets image be initialised inside a try block and still be
    // used after it.
    pe::Image image = [&] {
        try {
            return pe::Image::Load(file);
        } catch (const pe::PeError& e) {
            throw std::runtime_error(path + ": not a Windows program (" + e.what() + ")");
        }
    }();
    for (const pe::Resource& r : image.Resources()) {
        if (!r.name.id) continue;  // the program names its resources by number
        std::string type = r.type.id ? "#" + std::to_string(*r.type.id) : r.type.name;
        program.resources.push_back(ProgramResource{type, *r.name.id, r.language, r.data});
        // When no such resource exists, package stays empty and nothing is thrown; the caller has
        // to deal with that.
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
    // An empty program.title also covers a title that code page 932 cannot hold, as ToShiftJis
    // then returns "". The length is measured in converted bytes: 15 double-byte characters and
    // one ASCII letter make 31 and pass, 16 double-byte characters make 32 and do not.
    if (title.empty() || program.title.empty() || program.title.size() > 31)
        throw std::runtime_error(path + ": its version information names no title of 1 to 31 Shift-JIS bytes");
    return program;
}

void LoadProgram(const SetupProgram& program)
{
    for (const ProgramResource& r : program.resources) winsim::AddResource(r.type, r.id, r.bytes, r.language);
    // Clearing first and copying at most one byte less than the array leaves a terminating zero
    // and nothing of a longer earlier title.
    memset(BuiltinTitle, 0, sizeof BuiltinTitle);
    memcpy(BuiltinTitle, program.title.data(), std::min(program.title.size(), sizeof BuiltinTitle - 1));
}

}  // namespace setupcheck
