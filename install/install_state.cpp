#include "install/install_state.h"

#include "install/game_explorer.h"
#include "install/installation.h"
#include "install/registry_records.h"
#include "install/shortcuts.h"

void ResetInstallState()
{
    ResetInstallationState();
    ResetShortcutState();
    ResetGameExplorerState();
    ResetRegistryRecordState();
}
