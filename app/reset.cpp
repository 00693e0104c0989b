#include "app/reset.h"

#include "archive/fa_archive.h"
#include "common/state.h"
#include "config/setup_config.h"
#include "install/install_state.h"

void ResetProgramState()
{
    InitProcessState();
    ResetConfigState();
    ResetArchiveState();
    ResetInstallState();
}
