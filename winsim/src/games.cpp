// Game Explorer (CLSID_GameExplorer) with AddGame and RemoveGame as Wine's, and the part of WMI
// the program reads: the locator, the games namespace, "SELECT * FROM GAME" and its objects.
#include <algorithm>
#include <cstring>

#include "com_objects.h"
#include "paths.h"

using namespace winsim::detail;

const CLSID CLSID_GameExplorer = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
const IID IID_IGameExplorer = {0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};
const CLSID CLSID_WbemLocator = {0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID IID_IWbemLocator = {0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID IID_IWbemServices = {0x9556DC99, 0x828C, 0x11CF, {0xA3, 0x7E, 0x00, 0xAA, 0x00, 0x32, 0x40, 0xC7}};
const IID IID_IEnumWbemClassObject = {0x027947E1, 0xD731, 0x11CE, {0xA3, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IWbemClassObject = {0xDC12A681, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

namespace {

// Written in upper case because ConnectServer folds the requested name before comparing.
const char kGamesNamespace[] = "ROOT\\CIMV2\\APPLICATIONS\\GAMES";

// Callers pass signed 32-bit values through DWORD first, so a timeout of -1 reads 0xFFFFFFFF
// whatever the width of long.
std::string Hex(unsigned long value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// The WMI methods and CoSetProxyBlanket log before they check arguments or faults, so refused
// calls appear in the list too, in the order they were made.
void Log(const std::string& line) { M().wmiCalls.push_back(line); }

// Upper-cased with runs of blanks made one, for comparing query texts.
std::string Normalised(const std::string& text)
{
    std::string out;
    for (char c : Fold(text)) {
        // A blank is dropped at the start or after another blank; one trailing blank can remain
        // and is removed after the loop. "  select *  from game " becomes "SELECT * FROM GAME".
        // Tabs and line breaks are kept, so a query using them does not match.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The counter goes into the first field, so successive games get different and predictable
// identifiers. With the counter at 1 the text is {6A3E0001-0000-4000-8000-00000000AD00}.
GUID FreshGuid()
{
    GUID guid = {0x6A3E0000 + M().nextGameGuid++, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD, 0x00}};
    return guid;
}

std::string GuidText(const GUID& guid)
{
    // A GUID in braces takes 38 characters, and the terminating NUL makes 39.
    OLECHAR wide[39];
    StringFromGUID2(guid, wide, 39);
    return AnsiOf(wide);
}

// A registered game leaves the registrations: one that an AddGame of this machine made, or one
// that WMI lists. False when there is none with that GUID.
bool Unregister(const GUID& guid)
{
    Machine& m = M();
    // Games made by AddGame are looked up first, by binary GUID. A GUID present in both lists
    // loses just this registration, and a second removal takes the WMI entry.
    auto made = std::find(m.registeredGames.begin(), m.registeredGames.end(), guid);
    if (made != m.registeredGames.end()) {
        m.registeredGames.erase(made);
        return true;
    }
    std::string text = GuidText(guid);
    for (auto game = m.wmiGames.begin(); game != m.wmiGames.end(); ++game) {
        // WMI games hold their identifier as optional text, so the GUID is compared in its braced
        // text form, and games without an identifier are passed over. Returning right after the
        // erase matters, since the iterator is no longer valid.
        if (game->instanceId && SameName(*game->instanceId, text)) {
            m.wmiGames.erase(game);
            return true;
        }
    }
    return false;
}

class GameExplorer : public ComObject<GameExplorer, IGameExplorer> {
public:
    void* Find(REFIID iid) { return iid == IID_IGameExplorer ? static_cast<IGameExplorer*>(this) : nullptr; }

    HRESULT STDMETHODCALLTYPE AddGame(BSTR definitionPath, BSTR installDirectory, GAME_INSTALL_SCOPE scope,
                                      GUID* instanceId) override
    {
        // The record takes the GUID as the caller passed it in, before anything is written back,
        // so a test can see what the program supplied.
        winsim::GameExplorerCall call{"AddGame", Utf8Of(definitionPath), Utf8Of(installDirectory), scope,
                                      instanceId ? *instanceId : GUID{}, S_OK};
        HRESULT result = S_OK;
        std::optional<GUID> written;
        // A fault takes precedence over the argument checks. It sets the result and may also
        // supply a GUID to write, which allows a failure that still changes the caller's GUID.
        if (const winsim::Fault* fault = FaultFor("IGameExplorer::AddGame")) {
            result = static_cast<HRESULT>(fault->error);
            written = fault->writes;
        } else if (instanceId == nullptr || definitionPath == nullptr || installDirectory == nullptr) {
            result = E_INVALIDARG;
        } else {
            // As Wine's: a fresh GUID written in any case, E_FAIL without a definition file.
            written = FreshGuid();
            Location definition = Resolve(AnsiOf(definitionPath).c_str());
            if (!definition.exists || definition.isDirectory) result = E_FAIL;
        }
        // Writing the GUID and registering the game are separate: a missing definition file gives
        // the caller a fresh GUID together with E_FAIL, and nothing is registered.
        if (written && instanceId) *instanceId = *written;
        // The registration is known to RemoveGame but is not added to the games that WMI lists;
        // those come from SetWmiGames.
        if (SUCCEEDED(result) && written) M().registeredGames.push_back(*written);
        call.result = result;
        M().gameExplorerCalls.push_back(call);
        return result;
    }
    HRESULT STDMETHODCALLTYPE RemoveGame(GUID instanceId) override
    {
        HRESULT result = S_OK;
        // A fault leaves the registration in place, because Unregister is not reached. The call is
        // recorded below whatever the result.
        if (auto error = Faulted("IGameExplorer::RemoveGame")) {
            result = static_cast<HRESULT>(*error);
        } else if (!Unregister(instanceId)) {
            result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);  // as Wine answers for a game it does not know
        }
        M().gameExplorerCalls.push_back(winsim::GameExplorerCall{"RemoveGame", "", "", 0, instanceId, result});
        return result;
    }
    HRESULT STDMETHODCALLTYPE UpdateGame(GUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR, BOOL* hasAccess) override
    {
        if (hasAccess == nullptr) return E_POINTER;
        *hasAccess = TRUE;
        return S_OK;
    }
};

// One row of the query's result. It holds its own copy of the game, so it outlives the enumerator
// and later changes to the machine's list.
class GameObject : public ComObject<GameObject, IWbemClassObject> {
public:
    explicit GameObject(winsim::WmiGame game) : game_(std::move(game)) {}
    void* Find(REFIID iid) { return iid == IID_IWbemClassObject ? static_cast<IWbemClassObject*>(this) : nullptr; }

    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE* type, LONG* flavor) override
    {
        std::string property = AnsiOf(name);
        Log("Get " + property);
        if (auto error = Faulted("IWbemClassObject::Get")) return static_cast<HRESULT>(*error);
        if (name == nullptr) return WBEM_E_INVALID_PARAMETER;
        // The flavor is cleared before the property is looked up, whereas type and value are left
        // untouched when the property is not found.
        if (flavor) *flavor = 0;
        if (SameName(property, "Name") || SameName(property, "InstanceID")) {
            const auto& text = SameName(property, "Name") ? game_.name : game_.instanceId;
            // An optional field without a value makes the property missing, which lets a test
            // describe a game that WMI lists incompletely.
            if (!text) return WBEM_E_NOT_FOUND;
            if (type) *type = CIM_STRING;
            if (value) {
                // VariantInit overwrites the variant without freeing what it held, so a caller
                // that reuses one must clear it between calls. The string placed in it is then the
                // caller's to free, usually through VariantClear.
                VariantInit(value);
                value->vt = VT_BSTR;
                value->bstrVal = AllocString(WideOf(winsim::ToShiftJis(*text)));
            }
            return WBEM_S_NO_ERROR;
        }
        if (SameName(property, "InstallScope")) {
            if (!game_.installScope) return WBEM_E_NOT_FOUND;
            if (type) *type = CIM_UINT32;
            if (value) {
                VariantInit(value);
                value->vt = VT_I4;  // WMI hands out its unsigned 32-bit numbers as VT_I4
                value->lVal = static_cast<LONG>(*game_.installScope);
            }
            return WBEM_S_NO_ERROR;
        }
        return WBEM_E_NOT_FOUND;
    }

private:
    winsim::WmiGame game_;
};

// Walks a private copy of the games. The position is kept between calls to Next, so a batch
// continues where the previous one ended.
class GameEnumerator : public ComObject<GameEnumerator, IEnumWbemClassObject> {
public:
    explicit GameEnumerator(std::vector<winsim::WmiGame> games) : games_(std::move(games)) {}
    void* Find(REFIID iid)
    {
        return iid == IID_IEnumWbemClassObject ? static_cast<IEnumWbemClassObject*>(this) : nullptr;
    }

    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override
    {
        Log("Next " + Hex(static_cast<DWORD>(timeout)) + " " + std::to_string(count));
        if (returned == nullptr || objects == nullptr) return WBEM_E_INVALID_PARAMETER;
        *returned = 0;
        // Two kinds of fault are told apart. Without an object the call fails at once and the
        // position does not move; with one, the objects are delivered and the position advances,
        // and the error is returned all the same.
        const winsim::Fault* fault = FaultFor("IEnumWbemClassObject::Next");
        if (fault != nullptr && !fault->withObject) return static_cast<HRESULT>(fault->error);
        while (*returned < count && next_ < games_.size()) objects[(*returned)++] = new GameObject(games_[next_++]);
        if (fault != nullptr) return static_cast<HRESULT>(fault->error);
        // A short batch is a success code, not an error. With three games and a count of 2, the
        // calls return 2 objects with WBEM_S_NO_ERROR, then 1 with WBEM_S_FALSE, then 0 with
        // WBEM_S_FALSE. The timeout is logged but nothing waits.
        return *returned < count ? WBEM_S_FALSE : WBEM_S_NO_ERROR;
    }

private:
    std::vector<winsim::WmiGame> games_;
    size_t next_ = 0;
};

class Services : public ComObject<Services, IWbemServices> {
public:
    explicit Services(bool games) : games_(games) {}
    void* Find(REFIID iid) { return iid == IID_IWbemServices ? static_cast<IWbemServices*>(this) : nullptr; }

    HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR language, const BSTR query, LONG flags, IWbemContext* context,
                                        IEnumWbemClassObject** result) override
    {
        Log("ExecQuery " + AnsiOf(language) + " " + AnsiOf(query) + " " + Hex(static_cast<DWORD>(flags)) +
            (context ? " context" : ""));
        if (result == nullptr) return WBEM_E_INVALID_PARAMETER;
        *result = nullptr;
        if (auto error = Faulted("IWbemServices::ExecQuery")) return static_cast<HRESULT>(*error);
        // The checks run from language to query text to namespace, so a wrong query is reported as
        // such even on a connection without games. Flags and context are logged and have no effect
        // on the result.
        if (language == nullptr || !SameName(AnsiOf(language), "WQL")) return WBEM_E_INVALID_QUERY_TYPE;
        if (query == nullptr || Normalised(AnsiOf(query)) != "SELECT * FROM GAME") return WBEM_E_INVALID_QUERY;
        // The plain CIMV2 namespace accepts the connection but has no GAME class, so the failure
        // appears here instead of in ConnectServer.
        if (!games_) return WBEM_E_INVALID_CLASS;
        *result = new GameEnumerator(M().wmiGames);
        return WBEM_S_NO_ERROR;
    }

private:
    // Settled when the connection is made; a later InstallGameExplorer does not change a services
    // object that already exists.
    bool games_;
};

class Locator : public ComObject<Locator, IWbemLocator> {
public:
    void* Find(REFIID iid) { return iid == IID_IWbemLocator ? static_cast<IWbemLocator*>(this) : nullptr; }

    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR networkResource, const BSTR user, const BSTR password,
                                            const BSTR locale, LONG securityFlags, const BSTR authority,
                                            IWbemContext* context, IWbemServices** services) override
    {
        std::string line = "ConnectServer " + AnsiOf(networkResource);
        // Optional arguments are logged just when given, so a call that passes none of them reads
        // "ConnectServer" and the namespace.
        if (user) line += " user=" + AnsiOf(user);
        if (password) line += " password=" + AnsiOf(password);
        if (locale) line += " locale=" + AnsiOf(locale);
        if (securityFlags) line += " flags=" + Hex(static_cast<DWORD>(securityFlags));
        if (authority) line += " authority=" + AnsiOf(authority);
        if (context) line += " context";
        Log(line);
        if (services == nullptr || networkResource == nullptr) return WBEM_E_INVALID_PARAMETER;
        *services = nullptr;
        if (auto error = Faulted("IWbemLocator::ConnectServer")) return static_cast<HRESULT>(*error);
        std::string name = Fold(AnsiOf(networkResource));
        // The name is already folded here, so "\\.\root\cimv2" becomes "ROOT\CIMV2". A name
        // without the prefix is accepted as well; another machine's name keeps its prefix and
        // matches neither namespace.
        if (name.compare(0, 4, "\\\\.\\") == 0) name = name.substr(4);  // the local machine named
        // The games namespace needs both switches of the machine. When either is off, asking for
        // it gives WBEM_E_INVALID_NAMESPACE.
        bool games = M().gameExplorer && M().gamesNamespace && name == kGamesNamespace;
        if (!games && name != "ROOT\\CIMV2") return WBEM_E_INVALID_NAMESPACE;
        *services = new Services(games);
        return WBEM_S_NO_ERROR;
    }
};

}  // namespace

// The security settings are logged for the test to check and are not applied to the proxy. A null
// proxy fails the cast below and gets E_NOINTERFACE like a foreign object.
HRESULT WINAPI CoSetProxyBlanket(IUnknown* proxy, DWORD authentication, DWORD authorisation, OLECHAR* principalName,
                                 DWORD authenticationLevel, DWORD impersonationLevel, RPC_AUTH_IDENTITY_HANDLE identity,
                                 DWORD capabilities)
{
    // Absent pointers are logged as "-" so the fields keep their positions. Values 10, 0, 3, 3 and
    // 0 without principal or identity read "CoSetProxyBlanket 10 0 - 3 3 - 0".
    Log("CoSetProxyBlanket " + std::to_string(authentication) + " " + std::to_string(authorisation) + " " +
        (principalName ? AnsiOf(principalName) : "-") + " " + std::to_string(authenticationLevel) + " " +
        std::to_string(impersonationLevel) + " " + (identity ? "identity" : "-") + " " + std::to_string(capabilities));
    if (auto error = Faulted("CoSetProxyBlanket")) return static_cast<HRESULT>(*error);
    // Only the services object of WMI stands for a proxy here.
    if (dynamic_cast<Services*>(proxy) == nullptr) return E_NOINTERFACE;
    return S_OK;
}

// The locator can be created on any simulated machine, while the Game Explorer class counts as
// unregistered until InstallGameExplorer has run.
HRESULT winsim::detail::CreateGamesObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (clsid == CLSID_GameExplorer && M().gameExplorer) return (new GameExplorer)->Give(iid, object);
    if (clsid == CLSID_WbemLocator) return (new Locator)->Give(iid, object);
    return REGDB_E_CLASSNOTREG;
}

namespace winsim {

// Passing false gives a machine whose Game Explorer can be created but whose games namespace
// cannot be connected to.
void InstallGameExplorer(bool gamesNamespace)
{
    detail::M().gameExplorer = true;
    detail::M().gamesNamespace = gamesNamespace;
}

const std::vector<GameExplorerCall>& GameExplorerCalls() { return detail::M().gameExplorerCalls; }

// Replaces the whole list. Enumerators already handed out keep the copy they were made with, so
// the new games show up from the next ExecQuery.
void SetWmiGames(std::vector<WmiGame> games) { detail::M().wmiGames = std::move(games); }

const std::vector<std::string>& WmiCalls() { return detail::M().wmiCalls; }

}  // namespace winsim
