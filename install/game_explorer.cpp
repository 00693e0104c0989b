#include "install/game_explorer.h"

// Each Game Explorer operation asks for the multithreaded apartment. On the main thread, which
// start-up made single-threaded, that is refused (RPC_E_CHANGED_MODE) and the operation runs
// in the existing apartment; only an initialisation that succeeded is undone.
int ProbeGameExplorer()
{
    HRESULT initialised = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    IUnknown* explorer = NULL;
    HRESULT created = CoCreateInstance(CLSID_GameExplorer, NULL, CLSCTX_INPROC_SERVER,
                                       IID_IGameExplorer, reinterpret_cast<void**>(&explorer));
    if (SUCCEEDED(created) && explorer != NULL) explorer->Release();
    if (SUCCEEDED(initialised)) CoUninitialize();
    return SUCCEEDED(created) ? 1 : 0;
}
