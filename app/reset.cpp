#include "app/reset.h"

#include "archive/fa_archive.h"
#include "common/state.h"
#include "config/setup_config.h"

void ResetProgramState()
{
    InitProcessState();
    ResetConfigState();
    ResetArchiveState();
}
