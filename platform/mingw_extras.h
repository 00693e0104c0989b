// Declarations the program needs that MinGW-w64's headers do not provide.
#pragma once

// ---- Game Explorer (gameux.dll, Windows Vista and later): written from the documented
// interface. The method order is the interface's vtable order and must not change.
typedef enum GAME_INSTALL_SCOPE {
    GIS_NOT_INSTALLED = 1,
    GIS_CURRENT_USER = 2,
    GIS_ALL_USERS = 3,
} GAME_INSTALL_SCOPE;

// Its ids are defined in platform/interface_ids.cpp with the program's other ids.
extern "C" const CLSID CLSID_GameExplorer;
extern "C" const IID IID_IGameExplorer;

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
