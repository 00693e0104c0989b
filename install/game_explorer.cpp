#include "install/game_explorer.h"

#include <stdarg.h>
#include <string.h>

#include "common/errors.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/install_dir.h"
#include "config/setup_config.h"
#include "install/shortcuts.h"

enum {
    kGuidTextLength = 38,   // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    kDebugLineSize = 1024,  // wsprintfW never writes more
};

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

static int GuidIsNull(const GUID* guid)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(guid);
    for (int i = 0; i < 16; ++i)
        if (bytes[i] != 0) return 0;
    return 1;
}

// An ANSI text as a COM string; null when it cannot be converted or allocated.
static BSTR AllocWideString(const char* text)
{
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH) == 0) return NULL;
    return SysAllocString(wide);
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

// ---- the WMI lookup

static void DebugLine(const WCHAR* format, ...)
{
    WCHAR line[kDebugLineSize + 1];
    va_list args;
    va_start(args, format);
    wvsprintfW(line, format, args);
    va_end(args);
    line[kDebugLineSize] = 0;
    OutputDebugStringW(line);
}

static int WideEqual(const WCHAR* a, const WCHAR* b)
{
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

static int HexValue(WCHAR c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) return (c & 0xDF) - 0x37;
    return -1;
}

// The instance GUID from its braced text, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} in either
// case. The first three groups are stored lowest byte first, the last two in text order: the
// GUID's memory layout. A text not in that form gives nothing (0), so that a malformed entry
// cannot become a registration to remove later.
static int ParseGuidText(const WCHAR* text, GUID* guid)
{
    static const int kPositions[16] = {7, 5, 3, 1, 12, 10, 17, 15, 20, 22, 25, 27, 29, 31, 33, 35};
    static const char kForm[] = "{........-....-....-....-............}";  // '.': a digit
    for (int i = 0; i < kGuidTextLength; ++i) {
        if (text[i] == 0) return 0;
        if (kForm[i] == '.' ? HexValue(text[i]) < 0 : text[i] != static_cast<WCHAR>(kForm[i])) return 0;
    }
    if (text[kGuidTextLength] != 0) return 0;
    BYTE* bytes = reinterpret_cast<BYTE*>(guid);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<BYTE>(HexValue(text[kPositions[i]]) * 16 + HexValue(text[kPositions[i] + 1]));
    return 1;
}

// A text property; 0 when it cannot be read or holds no text.
static int GetTextProperty(IWbemClassObject* game, const WCHAR* name, VARIANT* value)
{
    VariantInit(value);
    if (FAILED(game->Get(name, 0, value, NULL, NULL))) return 0;
    if (value->vt == VT_BSTR && value->bstrVal != NULL) return 1;
    VariantClear(value);
    return 0;
}

// WMI hands out its unsigned 32-bit numbers as VT_I4.
static int GetScopeProperty(IWbemClassObject* game, ULONG* scope)
{
    VARIANT value;
    VariantInit(&value);
    if (FAILED(game->Get(L"InstallScope", 0, &value, NULL, NULL))) return 0;
    int read = value.vt == VT_I4 || value.vt == VT_UI4;
    if (read) *scope = value.ulVal;
    VariantClear(&value);
    return read;
}

// One enumerated game: its three properties, a match on the title, and its debugger line.
static void ReadGame(IWbemClassObject* game, const WCHAR* title, GUID* guid)
{
    VARIANT name, instance;
    ULONG scope = 0;
    if (!GetTextProperty(game, L"Name", &name)) {
        DebugLine(L"Failure getting game name for this game.\n");
        return;
    }
    if (!GetTextProperty(game, L"InstanceID", &instance)) {
        DebugLine(L"Failure getting game instance ID for this game.\n");
    } else if (!GetScopeProperty(game, &scope)) {
        DebugLine(L"Failure getting game install scope for this game.\n");
    } else {
        if (WideEqual(name.bstrVal, title)) ParseGuidText(instance.bstrVal, guid);
        DebugLine(L"Game: %s, %s, %u\n", name.bstrVal, instance.bstrVal, scope);
    }
    VariantClear(&instance);
    VariantClear(&name);
}

// Goes on after a match, so that of several games of that name the last enumerated wins.
static HRESULT EnumerateGames(IEnumWbemClassObject* games, const WCHAR* title, GUID* guid)
{
    for (;;) {
        IWbemClassObject* game = NULL;
        ULONG returned = 0;
        HRESULT result = games->Next(static_cast<LONG>(WBEM_INFINITE), 1, &game, &returned);
        if (returned == 0) return result;
        if (FAILED(result)) DebugLine(L"Failure in Enumerator: Error 0x%x\n", result);
        else ReadGame(game, title, guid);
        game->Release();
    }
}

static HRESULT QueryGames(IWbemServices* services, const WCHAR* title, GUID* guid)
{
    BSTR language = SysAllocString(L"WQL");
    if (language == NULL) {
        DebugLine(L"Error: Could not allocate BSTR for QueryType.\n");
        return E_OUTOFMEMORY;
    }
    BSTR query = SysAllocString(L"SELECT * FROM GAME");
    HRESULT result = E_OUTOFMEMORY;
    IEnumWbemClassObject* games = NULL;
    if (query == NULL) DebugLine(L"Error: Could not allocate BSTR for Query.\n");
    else result = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, NULL, &games);
    if (SUCCEEDED(result)) {
        result = EnumerateGames(games, title, guid);
        games->Release();
    }
    SysFreeString(query);
    SysFreeString(language);
    return result;
}

static HRESULT ConnectToGames(IWbemLocator* locator, const WCHAR* title, GUID* guid)
{
    BSTR space = SysAllocString(L"ROOT\\CIMV2\\Applications\\Games");
    if (space == NULL) {
        DebugLine(L"Error allocating namespace BSTR.\n");
        return E_OUTOFMEMORY;
    }
    IWbemServices* services = NULL;
    HRESULT result = locator->ConnectServer(space, NULL, NULL, NULL, 0, NULL, NULL, &services);
    SysFreeString(space);
    if (FAILED(result)) {
        DebugLine(L"Could not connect to Game WMI namespace.  Error Code = 0x%x\n", result);
        return result;
    }
    result = CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, NULL, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, NULL, EOAC_NONE);
    if (FAILED(result)) DebugLine(L"Could not set proxy blanket.  Error Code 0x%x\n", result);
    else result = QueryGames(services, title, guid);
    services->Release();
    return result;
}

static HRESULT LookUpGame(const WCHAR* title, GUID* guid)
{
    IWbemLocator* locator = NULL;
    HRESULT result = CoCreateInstance(CLSID_WbemLocator, NULL, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      reinterpret_cast<void**>(&locator));
    if (FAILED(result)) {
        DebugLine(L"Error CoCreating IWbemLocator. 0x%x\n", result);
        return result;
    }
    result = ConnectToGames(locator, title, guid);
    locator->Release();
    return result;
}

HRESULT FindRegisteredGame(const char* title, GUID* guid)
{
    HRESULT initialised = CoInitialize(NULL);
    BSTR wideTitle = AllocWideString(title);
    HRESULT result = E_OUTOFMEMORY;
    if (wideTitle != NULL) result = LookUpGame(wideTitle, guid);
    SysFreeString(wideTitle);
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

// ---- the stage

// What this run's play task added, so that a rollback can take exactly that away: the link,
// when none stood there before, and the folders made on the way to it, outermost first.
enum { kPlayTaskFolders = 6 };  // Microsoft\Windows\GameExplorer\{GUID}\PlayTasks\0
static char CreatedPlayTaskLink[MAX_PATH];
static char CreatedPlayTaskFolders[kPlayTaskFolders][MAX_PATH];
static int CreatedPlayTaskFolderCount;

void ResetGameExplorerState()
{
    CreatedPlayTaskLink[0] = '\0';
    CreatedPlayTaskFolderCount = 0;
}

static int FolderExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folders of folder (a path ending in a backslash) below its first base bytes that are not
// there yet: the ones CreateDirectoryChain is about to make. What lies past base is ASCII, so
// every backslash there is a separator.
static int MissingFolders(const char* folder, size_t base, char missing[kPlayTaskFolders][MAX_PATH])
{
    int count = 0;
    for (size_t i = base + 1; folder[i] != '\0'; ++i) {
        if (folder[i] != '\\') continue;
        char path[MAX_PATH];
        memcpy(path, folder, i);
        path[i] = '\0';
        if (FolderExists(path) || count >= kPlayTaskFolders) continue;
        CopyText(missing[count++], MAX_PATH, path);
    }
    return count;
}

// Makes the play task's folder with all its parents, noting those this run made.
static void CreatePlayTaskFolder(HWND dialog, const char* folder, size_t base)
{
    char missing[kPlayTaskFolders][MAX_PATH];
    int count = MissingFolders(folder, base, missing);
    CreateDirectoryChain(dialog, folder);
    CreatedPlayTaskFolderCount = 0;
    for (int i = 0; i < count; ++i)
        if (FolderExists(missing[i])) CopyText(CreatedPlayTaskFolders[CreatedPlayTaskFolderCount++], MAX_PATH, missing[i]);
}

// The play task: the link "Play.lnk" to the game, described "プレイ", in the folder
// Microsoft\Windows\GameExplorer\{GUID}\PlayTasks\0 of the local application data. Without
// the folder (or with paths that do not fit whole) there is no play task; the registration stays.
static void CreatePlayTask(HWND dialog)
{
    char link[MAX_PATH], target[MAX_PATH], guidText[kGuidTextLength + 1];
    WCHAR wideGuid[kGuidTextLength + 1];
    if (!SHGetSpecialFolderPathA(dialog, link, CSIDL_LOCAL_APPDATA, TRUE)) return;
    size_t base = strlen(link);
    if (StringFromGUID2(GameInstanceGuid, wideGuid, kGuidTextLength + 1) == 0) return;
    for (int i = 0; i <= kGuidTextLength; ++i) guidText[i] = static_cast<char>(wideGuid[i] & 0xFF);
    if (!AppendPath(link, "Microsoft\\Windows\\GameExplorer") || !AppendPath(link, guidText) ||
        !AppendPath(link, "PlayTasks\\0\\"))
        return;
    CreatePlayTaskFolder(dialog, link, base);
    if (!AppendPath(link, "Play.lnk") || !BuildInstallPath(target, SetupConfig.GameExe)) return;
    int existed = GetFileAttributesA(link) != INVALID_FILE_ATTRIBUTES;
    if (SUCCEEDED(CreateShellLink(link, "プレイ", target, NULL)) && !existed)
        CopyText(CreatedPlayTaskLink, sizeof CreatedPlayTaskLink, link);
}

const char GameExplorerSkipText[] = "ゲームエクスプローラへの登録に失敗したので処理をスキップします";

void RegisterWithGameExplorer(HWND dialog)
{
    memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
    if (!GameExplorerAvailable) return;
    if (FAILED(RegisterGame(&GameInstanceGuid))) {
        // A failed AddGame may still have written a GUID (Wine's does): it names no registration.
        memset(&GameInstanceGuid, 0, sizeof GameInstanceGuid);
        FindRegisteredGame(SetupConfig.GameTitle, &GameInstanceGuid);
        if (GuidIsNull(&GameInstanceGuid))
            ShowSetupError(GameExplorerSkipText);
    }
    if (!GuidIsNull(&GameInstanceGuid)) CreatePlayTask(dialog);
}

void RemovePlayTask()
{
    if (CreatedPlayTaskLink[0] != '\0') DeleteFileA(CreatedPlayTaskLink);
    // Innermost first. RemoveDirectoryA takes no folder that holds anything, so a folder into
    // which someone else put a file meanwhile stays, and so do the ones above it.
    for (int i = CreatedPlayTaskFolderCount - 1; i >= 0; --i) RemoveDirectoryA(CreatedPlayTaskFolders[i]);
    ResetGameExplorerState();
}
