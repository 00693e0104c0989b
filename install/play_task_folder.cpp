/*
 * Turns a GUID into a folder path through chained steps that stop at the first failure.
 */
#include "install/play_task_folder.h"

#include "common/guid_text.h"
#include "common/paths.h"
#include "common/text.h"

const char GameExplorerFolder[] = "Microsoft\\Windows\\GameExplorer";
const char PlayTaskLink[] = "PlayTasks\\0\\Play.lnk";

int BuildPlayTaskFolder(char* folder, const char* base, const GUID* guid)
{
    char text[kGuidTextLength + 1];
    // The caller's folder needs MAX_PATH bytes; after a 0 it may hold only part of the path.
    return GuidText(text, sizeof text, guid) && CopyText(folder, MAX_PATH, base) && AppendPath(folder, GameExplorerFolder) &&
           AppendPath(folder, text);
}
