// winsim's COM objects: shell links and Internet shortcuts saved as files, Game Explorer with
// scripted answers, WMI's games, the automation strings, and RegFlushKey.
#include <cstring>

#include "fixture.h"

namespace {

// Declared ahead because the table of failing saves uses it before its definition.
std::string Utf8(const wchar_t* wide);

// Starts COM on a fresh simulated machine for each test. Create and Save keep the counting of
// references in one place: the caller owns what Create returns and must release it before it
// checks LiveComObjects.
class ComObjectsTest : public WinsimTest {
protected:
    void SetUp() override
    {
        // The base comes first, since it sets up the machine that CoInitialize then works on.
        WinsimTest::SetUp();
        ASSERT_EQ(CoInitialize(NULL), S_OK);
    }

    // Returns null when the creation fails, after noting the failure. EXPECT does not end the
    // test, so a caller should check the pointer before using it.
    template <class T>
    static T* Create(REFCLSID clsid, REFIID iid)
    {
        T* object = nullptr;
        HRESULT result = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object));
        EXPECT_EQ(result, S_OK) << "creating the object";
        return object;
    }

    // Saves through the object's IPersistFile, as a program does. The extra reference
    // QueryInterface gives is released again, so the caller's object keeps the count it had.
    static HRESULT Save(IUnknown* object, const wchar_t* path)
    {
        IPersistFile* file = nullptr;
        HRESULT result = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (FAILED(result)) return result;
        result = file->Save(path, TRUE);
        file->Release();
        return result;
    }
};

TEST_F(ComObjectsTest, ShellLinkSavesARecordThatLoadsBack)
{
    auto* link = Create<IShellLinkA>(CLSID_ShellLink, IID_IShellLinkA);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(winsim::LiveComObjects(), 1);
    EXPECT_EQ(link->SetPath("C:\\Games\\HOSHI.EXE"), S_FALSE) << "a missing target is kept, with S_FALSE as Wine's";
    link->SetDescription("プレイ 100%\r\n");  // a line end and a percent sign survive the record
    link->SetIconLocation("C:\\Games\\HOSHI.ICO", 2);
    ASSERT_EQ(Save(link, L"C:\\Play.lnk"), S_OK);
    // Released before the reading below, so what is read can come from the file alone.
    link->Release();
    EXPECT_EQ(winsim::LiveComObjects(), 0);

    // Spelled in another case than in the save: file names on the simulated machine ignore case,
    // as on Windows.
    auto record = winsim::ReadShellLink("c:\\play.LNK");
    ASSERT_TRUE(record.has_value()) << "the saved link is a record winsim reads";
    EXPECT_EQ(record->path, "C:\\Games\\HOSHI.EXE");
    EXPECT_EQ(record->description, "プレイ 100%\r\n");
    EXPECT_EQ(record->iconPath, "C:\\Games\\HOSHI.ICO");
    EXPECT_EQ(record->iconIndex, 2);
    // Never set on this link, so both come back empty.
    EXPECT_EQ(record->arguments, "");
    EXPECT_EQ(record->workingDirectory, "");

    auto* loaded = Create<IShellLinkA>(CLSID_ShellLink, IID_IShellLinkA);
    IPersistFile* file = nullptr;
    ASSERT_EQ(loaded->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(file->Load(L"C:\\Play.lnk", STGM_READ), S_OK);
    // A load that fails must leave the object as it was: GetPath below still answers from the
    // first file.
    EXPECT_EQ(file->Load(L"C:\\None.lnk", STGM_READ), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    file->Release();
    // Eight bytes on purpose: "C:\Game" is seven characters and the terminator takes the last.
    char text[8];
    int index = -1;
    EXPECT_EQ(loaded->GetPath(text, sizeof text, NULL, 0), S_OK);
    EXPECT_STREQ(text, "C:\\Game") << "cut to the buffer, terminated";
    EXPECT_EQ(loaded->GetIconLocation(text, sizeof text, &index), S_OK);
    EXPECT_EQ(index, 2);
    loaded->Release();
    EXPECT_EQ(winsim::LiveComObjects(), 0);
}

TEST_F(ComObjectsTest, InternetShortcutSavesTheIniForm)
{
    auto* url = Create<IUniformResourceLocatorA>(CLSID_InternetShortcut, IID_IUniformResourceLocatorA);
    ASSERT_NE(url, nullptr);
    url->SetURL("http://example.jp/hoshi/", 0);
    ASSERT_EQ(Save(url, L"C:\\Site.url"), S_OK);
    url->Release();
    // Compared byte by byte, with CR LF line ends. The next check reads the same file as an INI
    // file, as a program might.
    EXPECT_EQ(ReadHostFile(winsim::HostPathOf("C:\\Site.url")), "[InternetShortcut]\r\nURL=http://example.jp/hoshi/\r\n");
    char text[64];
    GetPrivateProfileStringA("InternetShortcut", "URL", "", text, sizeof text, "C:\\Site.url");
    EXPECT_STREQ(text, "http://example.jp/hoshi/");

    auto* loaded = Create<IUniformResourceLocatorA>(CLSID_InternetShortcut, IID_IUniformResourceLocatorA);
    IPersistFile* file = nullptr;
    ASSERT_EQ(loaded->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(file->Load(L"C:\\Site.url", STGM_READ), S_OK);
    file->Release();
    // GetURL allocates the text and the caller has to free it with CoTaskMemFree.
    char* address = nullptr;
    EXPECT_EQ(loaded->GetURL(&address), S_OK);
    EXPECT_STREQ(address, "http://example.jp/hoshi/");
    CoTaskMemFree(address);
    loaded->Release();
}

// One link is saved to each place in turn, and the last row succeeds, which shows that the failed
// saves did not spoil the object.
TEST_F(ComObjectsTest, ShortcutSavesFailAsFileWritesFail)
{
    winsim::AddDrive('Q', DRIVE_CDROM, Folder("disc"));
    winsim::SetDriveReadOnly('Q', true);
    // The file must exist before it can be made read-only. Saving over it is then refused as
    // access denied, while the read-only drive answers write-protected.
    WriteHostFile(winsim::HostPathOf("C:\\Taken.lnk"), "x");
    SetFileAttributesA("C:\\Taken.lnk", FILE_ATTRIBUTE_READONLY);
    struct Case {
        const wchar_t* path;
        HRESULT expected;
    };
    const Case cases[] = {
        {L"C:\\No Folder\\Game.lnk", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {L"Q:\\Game.lnk", HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT)},
        {L"C:\\Taken.lnk", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {L"C:\\Game.lnk", S_OK},
    };
    auto* link = Create<IShellLinkA>(CLSID_ShellLink, IID_IShellLinkA);
    for (const Case& c : cases) EXPECT_EQ(Save(link, c.path), c.expected) << Utf8(c.path);
    // The 1 counts from here, not from the start of the test: four saves have gone before, and the
    // next one fails although the same path has just worked.
    winsim::FailCall("IPersistFile::Save", 1, static_cast<DWORD>(E_FAIL));
    EXPECT_EQ(Save(link, L"C:\\Game.lnk"), E_FAIL) << "an injected fault";
    link->Release();
}

TEST_F(ComObjectsTest, ObjectsRefuseInterfacesTheyLack)
{
    // Without this the Game Explorer rows would fail with REGDB_E_CLASSNOTREG before an interface
    // is asked for.
    winsim::InstallGameExplorer();
    struct Case {
        const char* what;
        const CLSID& clsid;
        const IID& iid;
        HRESULT expected;
    };
    // Asking for the class id as interface id is the classic slip: it must not pass.
    const Case cases[] = {
        {"Game Explorer for its class id", CLSID_GameExplorer, CLSID_GameExplorer, E_NOINTERFACE},
        {"Game Explorer", CLSID_GameExplorer, IID_IGameExplorer, S_OK},
        {"shell link for the URL interface", CLSID_ShellLink, IID_IUniformResourceLocatorA, E_NOINTERFACE},
        {"shell link for IPersistFile", CLSID_ShellLink, IID_IPersistFile, S_OK},
        {"Internet shortcut for the link interface", CLSID_InternetShortcut, IID_IShellLinkA, E_NOINTERFACE},
        {"locator for its class id", CLSID_WbemLocator, CLSID_WbemLocator, E_NOINTERFACE},
        {"locator for IUnknown", CLSID_WbemLocator, IID_IUnknown, S_OK},
    };
    for (const Case& c : cases) {
        // Starts as a pointer that is not null, so the test can see that a failed creation sets it
        // to null. Left as it was, it would be taken for an object two lines on.
        IUnknown* object = reinterpret_cast<IUnknown*>(0x1);
        EXPECT_EQ(CoCreateInstance(c.clsid, NULL, CLSCTX_INPROC_SERVER, c.iid, reinterpret_cast<void**>(&object)),
                  c.expected)
            << c.what;
        if (object) object->Release();
        EXPECT_EQ(FAILED(c.expected), object == nullptr) << c.what << ": no object on failure";
        EXPECT_EQ(winsim::LiveComObjects(), 0) << c.what;
    }
}

// Both as fields and as text this is {12345678-9ABC-DEF0-0123-456789ABCDEF}; the tests below use
// it in both forms.
const GUID kGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Four AddGame calls and six RemoveGame calls run against a fixed script of faults. The order of
// the steps is part of the test, because the faults count calls and the new GUIDs count up.
TEST_F(ComObjectsTest, GameExplorerAnswersAsWinesOrAsItsFaultsSayAndRecordsTheCalls)
{
    IGameExplorer* absent = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_GameExplorer, NULL, CLSCTX_INPROC_SERVER, IID_IGameExplorer,
                               reinterpret_cast<void**>(&absent)),
              REGDB_E_CLASSNOTREG)
        << "no Game Explorer until installed";

    winsim::InstallGameExplorer();
    // This one meets the first AddGame. The next waits until one call has passed, so it meets the
    // second, and it also writes kGuid into the caller's argument.
    winsim::FailCall(winsim::Fault("IGameExplorer::AddGame", static_cast<DWORD>(E_FAIL)));
    winsim::FailCall(winsim::Fault("IGameExplorer::AddGame", static_cast<DWORD>(E_ACCESSDENIED)).After(1).Writing(kGuid));
    winsim::FailCall("IGameExplorer::RemoveGame", 1, static_cast<DWORD>(E_INVALIDARG));
    // The folder is made but not setup.dll, which the third step needs to fail; the loop writes
    // the file just before the step that should succeed.
    CreateDirectoryA("C:\\Games", NULL);
    auto* explorer = Create<IGameExplorer>(CLSID_GameExplorer, IID_IGameExplorer);
    BSTR definition = SysAllocString(L"C:\\Games\\setup.dll");
    BSTR folder = SysAllocString(L"C:\\Games");

    struct Step {
        HRESULT expected;
        GUID after;
    };
    // The first GUID the simulated Game Explorer gives out. The two faulted calls before it use
    // none up, but the failed third step does, so the successful one gets 6A3E0002.
    const GUID fresh = {0x6A3E0001, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD, 0x00}};
    GUID second = fresh;
    second.Data1 = 0x6A3E0002;
    const Step steps[] = {
        {E_FAIL, GUID{}},          // faulted: fails, the argument as it was
        {E_ACCESSDENIED, kGuid},   // faulted: fails, but writes a GUID as Wine's does
        {E_FAIL, fresh},           // no definition file: fails as Wine's, with a GUID
        {S_OK, second},            // with the file: registered
    };
    for (const Step& s : steps) {
        if (s.expected == S_OK) Put("C:\\Games\\setup.dll", "definition");
        // Cleared for each step, so that the first row shows a failed call that leaves the
        // argument alone.
        GUID guid{};
        EXPECT_EQ(explorer->AddGame(definition, folder, GIS_CURRENT_USER, &guid), s.expected);
        EXPECT_EQ(guid, s.after);
    }
    // The id is in small letters here while kGuid is binary; the last removal finds the game all
    // the same.
    winsim::SetWmiGames({{"Listed", "{12345678-9abc-def0-0123-456789abcdef}", 2u}});
    struct Removal {
        GUID guid;
        HRESULT expected;
    };
    const HRESULT unknown = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const Removal removals[] = {
        {second, E_INVALIDARG},  // faulted
        {fresh, unknown},        // the failed AddGame registered nothing
        {second, S_OK},
        {second, unknown},       // removed already
        {GUID{}, unknown},
        {kGuid, S_OK},           // a game WMI lists
    };
    for (const Removal& r : removals) EXPECT_EQ(explorer->RemoveGame(r.guid), r.expected);
    explorer->Release();
    SysFreeString(definition);
    SysFreeString(folder);

    const auto& calls = winsim::GameExplorerCalls();
    // 4 additions and 6 removals: calls that failed are recorded too. So calls[4] is the first
    // removal and calls[9] the last.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0].method, "AddGame");
    EXPECT_EQ(calls[0].definitionPath, "C:\\Games\\setup.dll");
    EXPECT_EQ(calls[0].installDirectory, "C:\\Games");
    EXPECT_EQ(calls[0].scope, GIS_CURRENT_USER);
    EXPECT_EQ(calls[1].result, E_ACCESSDENIED);
    EXPECT_EQ(calls[4].method, "RemoveGame");
    EXPECT_EQ(calls[4].guid, second);
    EXPECT_EQ(calls[9].guid, kGuid);
    EXPECT_EQ(winsim::LiveComStrings(), 0);
    EXPECT_EQ(winsim::LiveComObjects(), 0);
}

// Goes through the machine's ANSI code page, so it suits texts that code page can hold and that
// fit into 256 bytes with their terminator.
std::string Utf8(const wchar_t* wide)
{
    char text[256];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, NULL, NULL);
    return winsim::ToUtf8(text);
}

// Walks the games as the program does, returning each game's properties as "Name|ID|scope"
// ("?" for one that could not be read) and the result of the last Next.
struct Walk {
    HRESULT result = S_OK;  // the first failing step's, or the last Next's
    std::vector<std::string> games;
};

// Each step runs only if the one before succeeded, and the clean-up at the end releases what was
// reached, so a walk broken off at any step leaves nothing open.
Walk WalkGames(const wchar_t* space = L"ROOT\\CIMV2\\Applications\\Games")
{
    Walk walk;
    IWbemLocator* locator = nullptr;
    walk.result = CoCreateInstance(CLSID_WbemLocator, NULL, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                   reinterpret_cast<void**>(&locator));
    // Nothing has been allocated yet, so this may return without the clean-up.
    if (FAILED(walk.result)) return walk;
    BSTR name = SysAllocString(space), language = SysAllocString(L"WQL"), query = SysAllocString(L"SELECT * FROM GAME");
    IWbemServices* services = nullptr;
    IEnumWbemClassObject* games = nullptr;
    walk.result = locator->ConnectServer(name, NULL, NULL, NULL, 0, NULL, NULL, &services);
    if (SUCCEEDED(walk.result))
        walk.result = CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, NULL, RPC_C_AUTHN_LEVEL_CALL,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, NULL, EOAC_NONE);
    if (SUCCEEDED(walk.result))
        walk.result = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, NULL,
                                          &games);
    while (SUCCEEDED(walk.result) && games) {
        IWbemClassObject* game = nullptr;
        ULONG returned = 0;
        walk.result = games->Next(static_cast<LONG>(WBEM_INFINITE), 1, &game, &returned);
        // No object means the end or an error. The result is left as Next gave it, so the caller
        // can tell WBEM_S_FALSE from a failure.
        if (returned == 0) break;
        std::string text = FAILED(walk.result) ? "failed:" : "";
        for (const wchar_t* property : {L"Name", L"InstanceID", L"InstallScope"}) {
            VARIANT value;
            // Needed before Get: if that fails, VariantClear below still gets a valid, empty
            // value.
            VariantInit(&value);
            // Puts the separator between properties, but not before the first one, whether the
            // text is still empty or holds just "failed:".
            if (text.size() > 0 && text.back() != ':') text += "|";
            if (FAILED(game->Get(property, 0, &value, NULL, NULL))) text += "?";
            else if (value.vt == VT_BSTR) text += Utf8(value.bstrVal);
            else if (value.vt == VT_I4) text += std::to_string(static_cast<ULONG>(value.lVal));
            else text += "vt" + std::to_string(value.vt);
            VariantClear(&value);
        }
        walk.games.push_back(text);
        game->Release();
        // Without this a failure code that came with an object would end the loop and hide the
        // games after it.
        walk.result = S_OK;  // an object with a failure code: go on
    }
    if (games) games->Release();
    if (services) services->Release();
    locator->Release();
    SysFreeString(name);
    SysFreeString(language);
    SysFreeString(query);
    return walk;
}

TEST_F(ComObjectsTest, WmiListsTheGamesATestGives)
{
    // This walk ends at the connection, yet leaves one entry in WmiCalls, which the comparison
    // below steps over.
    EXPECT_EQ(WalkGames().result, WBEM_E_INVALID_NAMESPACE) << "no games namespace without Game Explorer";
    winsim::InstallGameExplorer();
    // A property without a value is one whose Get fails, which the walk shows as "?".
    winsim::SetWmiGames({
        {u8"ほしかげ", "{12345678-9ABC-DEF0-0123-456789ABCDEF}", 2u},
        {"Other", std::nullopt, 3u},
        {"Late", "{X}", std::nullopt},
    });
    // The third game comes with a failure code.
    winsim::FailCall(winsim::Fault("IEnumWbemClassObject::Next", static_cast<DWORD>(WBEM_E_FAILED)).After(2).WithObject());
    Walk walk = WalkGames();
    // A success code, so it is the missing object and not the loop's condition that ends the walk.
    EXPECT_EQ(walk.result, WBEM_S_FALSE) << "the normal end of the enumeration";
    EXPECT_EQ(walk.games, (std::vector<std::string>{u8"ほしかげ|{12345678-9ABC-DEF0-0123-456789ABCDEF}|2",
                                                    "Other|?|3", "failed:Late|{X}|?"}));
    // The arguments as numbers, with "-" for null: 10 is RPC_C_AUTHN_WINNT, the two 3s are the
    // call and impersonate levels, and 0x30 is forward-only (0x20) with return-immediately (0x10).
    const std::vector<std::string> firstCalls = {
        "ConnectServer ROOT\\CIMV2\\Applications\\Games", "CoSetProxyBlanket 10 0 - 3 3 - 0",
        "ExecQuery WQL SELECT * FROM GAME 0x30", "Next 0xFFFFFFFF 1", "Get Name"};
    // Ends the test if there are fewer than six calls, since the copy below would read past the
    // end.
    ASSERT_GE(winsim::WmiCalls().size(), firstCalls.size() + 1);
    EXPECT_EQ(std::vector<std::string>(winsim::WmiCalls().begin() + 1, winsim::WmiCalls().begin() + 6), firstCalls)
        << "after the failed connection of the first walk";
    EXPECT_EQ(WalkGames(L"ROOT\\CIMV2").result, WBEM_E_INVALID_CLASS) << "another namespace has no games";
    EXPECT_EQ(winsim::LiveComStrings(), 0);
    EXPECT_EQ(winsim::LiveComObjects(), 0);
}

struct WmiStepRow {
    const char* name;
    // The name FailCall knows the step by.
    const char* call;
};

void PrintTo(const WmiStepRow& row, std::ostream* out) { *out << row.name; }

// In the order WalkGames takes them, so each row has one more step succeed before the fault.
const WmiStepRow kWmiSteps[] = {
    {"Locator", "CoCreateInstance"},
    {"Connection", "IWbemLocator::ConnectServer"},
    {"ProxyBlanket", "CoSetProxyBlanket"},
    {"Query", "IWbemServices::ExecQuery"},
    {"FirstGame", "IEnumWbemClassObject::Next"},
};

class WmiStepTest : public ComObjectsTest, public ::testing::WithParamInterface<WmiStepRow> {};

TEST_P(WmiStepTest, CanFailTheWalk)
{
    winsim::InstallGameExplorer();
    winsim::SetWmiGames({{"A", "{1}", 1u}});
    // Differs from the codes the other walks expect, so seeing it again shows that the injected
    // error came through unchanged.
    const HRESULT kError = static_cast<HRESULT>(0x80041099);
    winsim::FailCall(GetParam().call, 1, static_cast<DWORD>(kError));
    Walk walk = WalkGames();
    EXPECT_EQ(walk.result, kError);
    EXPECT_TRUE(walk.games.empty());
    // What the earlier steps created must be released although the walk did not finish.
    EXPECT_EQ(winsim::LiveComObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, WmiStepTest, ::testing::ValuesIn(kWmiSteps), RowName());

TEST_F(ComObjectsTest, AGamePropertyOrAStringCanFail)
{
    winsim::InstallGameExplorer();
    winsim::SetWmiGames({{"A", "{1}", 1u}});
    // The walk reads Name, InstanceID and InstallScope, so the second Get is the InstanceID: it
    // becomes "?" and the other two are still read.
    winsim::FailCall("IWbemClassObject::Get", 2, static_cast<DWORD>(0x80041099));
    EXPECT_EQ(WalkGames().games, std::vector<std::string>{"A|?|1"});
    winsim::FailCall("SysAllocString", 1, 0);
    EXPECT_EQ(SysAllocString(L"x"), nullptr);
}

TEST_F(ComObjectsTest, StringsAndGuidText)
{
    BSTR text = SysAllocString(L"ほしかげ");
    // Counts wide characters, not bytes: four here, where the UTF-8 text has twelve.
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(winsim::LiveComStrings(), 1);
    SysFreeString(text);
    // Freeing null is allowed and does not touch the count.
    SysFreeString(NULL);
    EXPECT_EQ(winsim::LiveComStrings(), 0);
    EXPECT_THROW(SysFreeString(text), std::logic_error) << "a second free is a fault of the caller";

    OLECHAR guid[40];
    // A mark in each element, so that a write behind the text would show.
    std::fill(std::begin(guid), std::end(guid), static_cast<OLECHAR>(0xCCCC));
    // The text is 38 characters and the terminator makes 39, which is both the smallest buffer
    // that works and the value returned. With 38 below the call writes no usable text and returns
    // 0.
    EXPECT_EQ(StringFromGUID2(kGuid, guid, 39), 39);
    EXPECT_EQ(std::wstring(guid), L"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    EXPECT_EQ(guid[39], static_cast<OLECHAR>(0xCCCC)) << "nothing past the terminator";
    EXPECT_EQ(StringFromGUID2(kGuid, guid, 38), 0) << "a buffer without room for the terminator";
}

TEST_F(ComObjectsTest, RegFlushKeyNeedsAValidHandle)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    // The predefined keys are valid handles without having been opened.
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    winsim::FailCall("RegFlushKey", 1, ERROR_WRITE_FAULT);
    EXPECT_EQ(RegFlushKey(key), ERROR_WRITE_FAULT);
    RegCloseKey(key);
    // The same handle that worked above is refused once it is closed.
    EXPECT_EQ(RegFlushKey(key), ERROR_INVALID_HANDLE);
}

}  // namespace
