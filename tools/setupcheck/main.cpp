// setupcheck: the publisher's check of a disc set before it is pressed.
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "program.h"
#include "report.h"

namespace {

// Without a line end of its own, because Usage goes on in the same line and kUsage brings the line
// end for --help.
const char kSynopsis[] = "usage: setupcheck [--setup SETUP.EXE] [--dry-run] DISC [DISC...]";

// A raw string, so the backslashes of paths such as C:\Program Files (x86) stand as they are; a
// closing parenthesis directly followed by a double quote would end the text early. The line break
// right after the opening parenthesis ends the synopsis line printed before it. The limits named
// here are restated by hand: the 31 bytes of the title, for one, are also tested in ReadSetupExe,
// so a change there needs one here.
const char kUsage[] = R"(

Checks a game's disc set before it is pressed: SETUP.INI (Shift-JIS, on the first disc),
read by the setup program's own loader, and the discs' files, as setup.exe will meet them,
against the first disc's own SETUP.EXE (the title built into it, the update package it
carries). The first DISC is the folder that holds SETUP.INI and SETUP.EXE; for a set of
discs give every disc's folder (disc n is the folder that holds DiskCheckFile<n>). A
folder's names are read as a disc made from it holds them: UTF-8 on the host, code page 932
in the program. Every problem is one line:
  SETUP.INI:LINE: error: KEY: what is wrong
(no LINE for a key that is missing); where the player would see a message box, the line
quotes its text, and of the faults that stop the setup it says which box the player meets
first. Exit status: 0 no error (warnings allowed), 1 errors, 2 the check could not run.

  --setup SETUP.EXE  follow that setup.exe (which must then be the first disc's SETUP.EXE).
  --dry-run          also install each installation type with the setup program itself on a
                     fresh simulated machine (32-bit Windows with Game Explorer, the discs in
                     CD-ROM drive Q:, swapped when the program asks; the wizard played with
                     every default but the type), and list what each run shows and leaves.
  --help             this text.

Errors (the player's setup fails):
  - no SETUP.EXE on the first disc, one that is no Windows program, or (with --setup) one
    other than the setup.exe given
  - what the setup's loader refuses, each key on its own: a missing or empty key, SetupBmp
    without a bitmap, InstallSelects above 3, Shortcuts above 10, InstallFiles<n> without an
    item, Shortcut<n> without a target and a name, ExecApp without its two items
  - an item missing on its disc
  - a disc prefix whose disc has no DiskCheckFile<n>; a check file on none of the discs
    given, or on more than one
  - a type that does not install GameExe or UninstExe
  - a SetupBmp bitmap that is missing or that the dialog cannot show
  - bytes that are not Shift-JIS
  - a name below a folder item that is no UTF-8 or has no form in code page 932
  - a shortcut target or ExecApp's file that a type does not install
  - an InstallFiles list that ends at an empty item or a bare disc prefix, or holds more
    than 40 items (the rest is never copied)
  - a GameTitle longer than 31 bytes, or other than the one built into setup.exe
  - a CompanyName or GameDir holding a character no folder name may hold; a CompanyName,
    GameDir, item, shortcut name or update path that leads out of its folder ("..", a
    drive, a share)
  - an update package the program cannot load, without UPDATE.INI, lacking a listed
    entry, or listing a file in a folder that a type it is for does not install
  - an AdditionalUninstallFiles item with a wildcard (* or ?) in a folder's name, which the
    uninstaller passes by
  - with --dry-run, a type whose installation does not complete
Warnings (the setup accepts it, a player would not want it):
  - DefaultSelect out of range; a number key whose value is no plain number
  - an InstallSize below what the type copies (or missing for a type on two discs)
  - an item whose installed path passes the 258 bytes the setup's paths hold, below the
    default folder (C:\Program Files (x86)\<CompanyName>\<GameDir>\...)
  - a shortcut's icon file not installed; a shortcut name no file may have
  - a type without setup.dll (Game Explorer registration is skipped)
  - InstallDirectX set without a "directx" folder beside SETUP.EXE
  - line ends that are not CR LF; a line that is UTF-8 although its bytes are Shift-JIS too
  - an AdditionalUninstallFiles item naming or matching the uninstaller or its log
  - keys the program does not read: misspelt, beyond InstallSelects or Shortcuts, given
    twice, in other sections or outside any; lines that are no KEY=VALUE; values longer
    than the program reads; list items losing a drive letter as a disc prefix; other lists
    cut short
  - UPDATE.INI entries no type uses, or never written under OverwriteOnly
  - a disc folder given that is no disc of the set
)";

// Returns the exit status for a check that could not run, so that main can end with "return
// Usage(...)". It writes to std::cerr, which keeps the message out of a report redirected from
// standard output.
int Usage(const char* problem)
{
    std::cerr << "setupcheck: " << problem << "\n" << kSynopsis << " (setupcheck --help tells more)\n";
    return 2;
}

}  // namespace

// Three steps: read the arguments, let DiscCheck fill the Report, then print the totals and turn
// them into the exit status. Status 1 is kept for errors found in the disc set; bad arguments, a
// failed Prepare and exceptions give 2, so a script can tell a faulty disc from a check that never
// ran.
int main(int argc, char** argv)
{
    std::vector<std::string> discs;
    std::string setupExe;
    bool dryRun = false;
    // Arguments are taken from left to right and options may stand between the folders. The first
    // one that ends the program wins: "--help --bad" prints the help, "--bad --help" reports the
    // unknown option.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kSynopsis << kUsage;
            return 0;
        } else if (arg == "--dry-run") {
            dryRun = true;
        } else if (arg == "--setup") {
            // The increment steps onto the option's value, so the loop does not take the path for
            // a disc folder as well. The value is taken whatever it looks like, even when it
            // begins with "--". Given twice, the last --setup counts.
            if (++i == argc) return Usage("--setup needs the path of a setup.exe");
            setupExe = argv[i];
        } else if (arg.rfind("--", 0) == 0) {
            // rfind with position 0 tests only the start of the argument. The string built here
            // lives until Usage has returned, so its c_str() stays valid for the call.
            return Usage(("unknown option " + arg).c_str());
        } else {
            // The order is kept, since the first folder is the one that must hold SETUP.INI and
            // SETUP.EXE. An argument with a single dash other than -h also lands here, as a
            // folder.
            discs.push_back(arg);
        }
    }
    if (discs.empty()) return Usage("no disc folder given");

    try {
        // Stays empty without --setup, which tells DiscCheck that no particular program was asked
        // for.
        std::optional<setupcheck::SetupProgram> given;
        // The same path serves as the file to open and as the name shown in messages. A file that
        // cannot be used throws here, before any disc is looked at, and ends in the handler below
        // with status 2.
        if (!setupExe.empty()) given = setupcheck::ReadSetupExe(setupExe, setupExe);
        setupcheck::Report report;
        setupcheck::DiscCheck check(discs, given, report);
        std::string why;
        // Prepare has to succeed before Run. When it fails, only its reason is shown and the
        // report is not written.
        if (!check.Prepare(&why)) {
            std::cerr << "setupcheck: " << why << "\n";
            return 2;
        }
        check.Run();
        // Written before the dry run, so the problems found by Run stand above what the dry run
        // prints.
        report.Flush(std::cout);
        if (dryRun) check.DryRun(std::cout);
        // The totals are taken after the dry run, so that problems it adds to the report count in
        // them and in the exit status. One error and no warnings reads "1 error, 0 warnings".
        std::cout << "setupcheck: " << report.Errors() << (report.Errors() == 1 ? " error, " : " errors, ")
                  << report.Warnings() << (report.Warnings() == 1 ? " warning" : " warnings") << "\n";
        // Warnings alone leave the status at 0.
        return report.Errors() > 0 ? 1 : 0;
    } catch (const std::exception& e) {
        // Catches what derives from std::exception, such as the std::runtime_error of ReadSetupExe
        // or of a missing iconv conversion. Lines already written to standard output stay there,
        // but no totals follow them.
        std::cerr << "setupcheck: " << e.what() << "\n";
        return 2;
    }
}
