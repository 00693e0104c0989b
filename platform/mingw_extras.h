// Declarations the program needs that MinGW-w64's headers do not provide.
#pragma once

// ---- Game Explorer (gameux.dll, Windows Vista and later): written from the documented
// interface. The method order is the interface's vtable order and must not change.
typedef enum GAME_INSTALL_SCOPE {
    GIS_NOT_INSTALLED = 1,
    GIS_CURRENT_USER = 2,
    GIS_ALL_USERS = 3,
} GAME_INSTALL_SCOPE;

// {9A5EA990-3034-4D6F-9128-01F3C61022BC}
static const CLSID CLSID_GameExplorer = {
    0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
// {E7B2FB72-D728-49B3-A5F2-18EBF5F1349E}
static const IID IID_IGameExplorer = {
    0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};

struct IGameExplorer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR definitionPath, BSTR installDirectory,
                                              GAME_INSTALL_SCOPE scope, GUID* instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateGame(GUID instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR definitionPath, BOOL* hasAccess) = 0;
};

// ---- the DirectX setup library (dsetup.dll), looked up at run time: its entry point
// DirectXSetupA takes a window, the ANSI root path of the redistributable and a flag word.
typedef INT(WINAPI* LPDIRECTXSETUP)(HWND window, LPSTR rootPath, DWORD flags);
