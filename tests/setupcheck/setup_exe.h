// A SETUP.EXE for the discs the tests lay out, as setupcheck reads one: a Windows program image
// that carries what setup.exe carries, the dialog template the host build compiled from
// res/setup.rc, an update package (resource UPDATE/102) and the version information that names
// its title. It holds no code: the check reads a setup.exe's resources only, and its dry run
// runs the program's own layers with them.
#pragma once
#include <string>

// The update package the host build packed from res/update (it updates nothing).
std::string HostUpdatePackage();

std::string SetupExeImage(const std::string& titleUtf8, const std::string& package = HostUpdatePackage());
