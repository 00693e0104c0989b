/*
 * Asks WMI for the registered games and copies out the instance GUID of one whose name equals a
 * given title. FindRegisteredGame sets up COM and the wide title; each step below it opens one
 * more resource (locator, namespace connection, query, enumerator) and releases it on the way
 * back, so the interfaces are gone before COM is closed. The title and the GUID pointer pass
 * through unchanged to ReadGame, which compares. The HRESULT tells how the enumeration ended, not
 * whether a title matched, so a caller has to clear the GUID first and look at it afterwards.
 */
#include "install/game_lookup.h"

#include <stdarg.h>

#include "common/guid_text.h"
#include "common/text.h"

enum { kDebugLineSize = 1024 };  // wsprintfW never writes more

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

// 1 when both texts are the same to the end, letter case included. The loop stops at the first
// difference or at the end of a: for "Go" and "Gone" it stops at index 2, where 0 and 'n' differ,
// so a mere prefix does not match.
static int WideEqual(const WCHAR* a, const WCHAR* b)
{
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// The instance GUID from its braced text, as the log's file reads one. A wide character that is
// no ASCII is no digit and no brace: such a text, like a longer one, gives nothing (0).
static int ParseWideGuidText(const WCHAR* text, GUID* guid)
{
    char narrow[kGuidTextLength + 1];
    for (int i = 0;; ++i) {
        // The length test comes first, so neither text nor narrow is reached past index
        // kGuidTextLength. That last index may hold just the terminator; another character there
        // sends the loop round once more and into this return.
        if (i > kGuidTextLength || static_cast<unsigned long>(text[i]) > 0x7F) return 0;
        narrow[i] = static_cast<char>(text[i]);
        if (text[i] == 0) return ParseGuidText(narrow, guid);
    }
}

// A text property; 0 when it cannot be read or holds no text.
static int GetTextProperty(IWbemClassObject* game, const WCHAR* name, VARIANT* value)
{
    // Initialised first, so that a failing Get leaves an empty variant with nothing to clear. On
    // success the variant owns the string, and the caller has to clear it.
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
        // A game is compared only when its name, ID and scope could all be read; one with an
        // unreadable scope is passed over even if its title fits.
        if (WideEqual(name.bstrVal, title)) ParseWideGuidText(instance.bstrVal, guid);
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
    // With WBEM_FLAG_RETURN_IMMEDIATELY a good result here does not mean that the query has
    // finished; its errors can still come out of Next.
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
    // WMI acts on behalf of the caller, so the proxy has to allow impersonation before the first
    // query goes through it.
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
    // S_FALSE, for a thread already initialised, counts as success and needs its CoUninitialize
    // too. A refusal because of another apartment kind does not, and the lookup then runs in the
    // existing apartment.
    HRESULT initialised = CoInitialize(NULL);
    BSTR wideTitle = AllocWideString(title);
    HRESULT result = E_OUTOFMEMORY;
    if (wideTitle != NULL) result = LookUpGame(wideTitle, guid);
    SysFreeString(wideTitle);
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

