// The uninstaller (UninstExe, UNINST.EXE on the sample disc): removes the installation it belongs
// to, which it finds from its own path. The installation log beside it says what the
// installation made; the per-user record and the uninstall entry go only when they name this
// installation.
#pragma once

// How a run ended: its exit code.
enum UninstallOutcome {
    kUninstalled = 0,     // everything the installation made is gone (what came after it stays)
    kNothingRemoved = 1,  // the user said No, the game is running, nothing found, a bad command line
    kPartlyRemoved = 2,   // something could not be removed; a second run finishes the job
    kFilesLeft = 3,       // no readable log: the records went, the files stay for the player
};

// The whole run from the argument text to the exit code. "/a": no question and no box at all.
int RunUninstaller(const char* arguments);

// The uninstaller's state, and that of the layers below it, as at start-up.
void ResetUninstallerState();
