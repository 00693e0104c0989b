/*
 * Hands the reset on to the layers' own functions.
 */
#include "app/reset.h"

#include "app/finish.h"
#include "app/startup.h"
#include "archive/fa_archive.h"
#include "common/state.h"
#include "config/setup_config.h"
#include "install/install_state.h"
#include "ui/setup_dialog.h"

void ResetProgramState()
{
    InitProcessState();
    ResetConfigState();
    ResetArchiveState();
    ResetInstallState();
    ResetDialogState();
    ResetStartupState();
    // A leftover DirectXResult of 1 could make CommonExit(1) offer a restart.
    ResetFinishState();
}
