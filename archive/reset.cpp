// The archive layer's state as at start-up: no package loaded, the update stage's values.
#include "archive/fa_archive.h"
#include "archive/update_stage.h"

void ResetArchiveState()
{
    CurrentArchive = NULL;
    CurrentArchiveImage = NULL;
    ResetUpdateState();
}
