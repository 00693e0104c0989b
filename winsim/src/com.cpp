// COM: apartments as CoInitialize/CoInitializeEx answer them on one thread, and CoCreateInstance
// served by the class factories a test registered, then by winsim's own objects.
#include "com_objects.h"

using namespace winsim::detail;

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD coInit)
{
    if (auto error = Faulted("CoInitializeEx")) return static_cast<HRESULT>(*error);
    Machine& m = M();
    DWORD mode = coInit & COINIT_APARTMENTTHREADED;
    // The first call picks the thread's apartment; later calls in the same one count (S_FALSE,
    // to be undone like S_OK), a call asking for the other one changes nothing.
    if (m.comCount == 0) {
        m.comMode = mode;
        m.comCount = 1;
        return S_OK;
    }
    if (mode != m.comMode) return RPC_E_CHANGED_MODE;
    ++m.comCount;
    return S_FALSE;
}

void WINAPI CoUninitialize()
{
    Machine& m = M();
    if (m.comCount > 0) --m.comCount;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (auto error = Faulted("CoCreateInstance")) return static_cast<HRESULT>(*error);
    Machine& m = M();
    if (m.comCount == 0) return CO_E_NOTINITIALIZED;
    for (const auto& [registered, factory] : m.comClasses) {
        if (registered != clsid) continue;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        auto create = factory;
        HRESULT result = create(iid, object);
        if (FAILED(result)) *object = nullptr;
        return result;
    }
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    HRESULT result = CreateShellObject(clsid, iid, object);
    if (result == REGDB_E_CLASSNOTREG) result = CreateGamesObject(clsid, iid, object);
    if (FAILED(result)) *object = nullptr;
    return result;
}

namespace winsim {

void RegisterComClass(const CLSID& clsid, std::function<HRESULT(REFIID iid, void** object)> factory)
{
    M().comClasses.emplace_back(clsid, std::move(factory));
}

int LiveComObjects() { return static_cast<int>(M().liveComObjects.size()); }

int ComInitCount() { return M().comCount; }

}  // namespace winsim
