/*
 * Passes one reset call on to the installation modules' own reset functions.
 */
#include "install/install_state.h"

#include "install/game_explorer.h"
#include "install/install_log.h"
#include "install/installation.h"
#include "install/registry_records.h"
#include "install/shortcuts.h"

void ResetInstallState()
{
    ResetInstallationState();
    ResetShortcutState();
    ResetGameExplorerState();
    // RunInstallation also empties the log itself at the start of each run.
    ResetInstallLog();
}
