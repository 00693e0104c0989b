#include "install/game_explorer.h"

#include <string.h>

#include "common/errors.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/game_lookup.h"
#include "install/install_log.h"
#include "install/play_task.h"

int GameExplorerAvailable;
GUID GameInstanceGuid;
int GameRegistrationMade;

void ResetGameExplorerState()
{
    GameExplorerAvailable = 0;
    GameRegistrationMade = 0;
    memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
}

int GuidIsNull(const GUID* guid)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(guid);
    for (int i = 0; i < 16; ++i)
        if (bytes[i] != 0) return 0;
    return 1;
}

// Each Game Explorer operation asks for the multithreaded apartment. On the main thread, which
// start-up made single-threaded, that is refused (RPC_E_CHANGED_MODE) and the operation runs
// in the existing apartment; only an initialisation that succeeded is undone.
static HRESULT CreateGameExplorer(IGameExplorer** explorer)
{
    *explorer = NULL;
    return CoCreateInstance(CLSID_GameExplorer, NULL, CLSCTX_INPROC_SERVER, IID_IGameExplorer,
                            reinterpret_cast<void**>(explorer));
}

int ProbeGameExplorer()
{
    HRESULT initialised = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    IGameExplorer* explorer;
    HRESULT created = CreateGameExplorer(&explorer);
    if (SUCCEEDED(created)) explorer->Release();
    if (SUCCEEDED(initialised)) CoUninitialize();
    return SUCCEEDED(created) ? 1 : 0;
}

static HRESULT AddInstalledGame(IGameExplorer* explorer, GUID* guid)
{
    char folder[MAX_PATH], definition[MAX_PATH];
    // Paths that do not fit whole are refused: a cut one would register some other folder.
    if (!BuildInstallDir(folder) || !BuildInstallPath(definition, "setup.dll"))
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    BSTR folderText = AllocWideString(folder);
    BSTR definitionText = AllocWideString(definition);
    HRESULT result = E_OUTOFMEMORY;
    if (folderText != NULL && definitionText != NULL)
        result = explorer->AddGame(definitionText, folderText, GIS_CURRENT_USER, guid);
    SysFreeString(definitionText);
    SysFreeString(folderText);
    return result;
}

HRESULT RegisterGame(GUID* guid)
{
    HRESULT initialised = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    IGameExplorer* explorer;
    HRESULT result = CreateGameExplorer(&explorer);
    if (SUCCEEDED(result)) {
        result = AddInstalledGame(explorer, guid);
        explorer->Release();
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

HRESULT UnregisterGame(GUID guid)
{
    HRESULT initialised = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    IGameExplorer* explorer;
    HRESULT result = CreateGameExplorer(&explorer);
    if (SUCCEEDED(result)) {
        result = GuidIsNull(&guid) ? E_INVALIDARG : explorer->RemoveGame(guid);
        explorer->Release();
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

// ---- the stage

const char GameExplorerSkipText[] = "ゲームエクスプローラへの登録に失敗したので処理をスキップします";

// A registration this run's AddGame made goes into the installation log: only such a one is the
// rollback's and the uninstaller's to remove (one the lookup found is an earlier installation's).
// One the log cannot take is taken back at once, as though AddGame had refused.
void RegisterWithGameExplorer(HWND dialog)
{
    memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
    GameRegistrationMade = 0;
    if (!GameExplorerAvailable) return;
    if (SUCCEEDED(RegisterGame(&GameInstanceGuid))) {
        GameRegistrationMade = LogGameRegistered(&GameInstanceGuid);
        if (!GameRegistrationMade) {
            UnregisterGame(GameInstanceGuid);
            memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
        }
    } else {
        // A failed AddGame may still have written a GUID (Wine's does): it names no registration.
        memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
        FindRegisteredGame(SetupConfig.GameTitle, &GameInstanceGuid);
        if (GuidIsNull(&GameInstanceGuid))
            ShowSetupError(GameExplorerSkipText);
    }
    if (!GuidIsNull(&GameInstanceGuid)) CreatePlayTask(dialog, &GameInstanceGuid);
}

