#include "install/game_explorer.h"

// {9A5EA990-3034-4D6F-9128-01F3C61022BC}
static const GUID kClsidGameExplorer = {
    0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
// {E7B2FB72-D728-49B3-A5F2-18EBF5F1349E}
static const GUID kIidGameExplorer = {
    0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};

// Each Game Explorer operation asks for the multithreaded apartment. On the main thread, which
// start-up made single-threaded, that is refused (RPC_E_CHANGED_MODE) and the operation runs
// in the existing apartment; only an initialisation that succeeded is undone.
int ProbeGameExplorer()
{
    HRESULT initialised = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    IUnknown* explorer = NULL;
    HRESULT created = CoCreateInstance(kClsidGameExplorer, NULL, CLSCTX_INPROC_SERVER,
                                       kIidGameExplorer, reinterpret_cast<void**>(&explorer));
    if (SUCCEEDED(created) && explorer != NULL) explorer->Release();
    if (SUCCEEDED(initialised)) CoUninitialize();
    return SUCCEEDED(created) ? 1 : 0;
}
