// winsim's own COM objects: the reference counting and interface lookup they share, and the
// classes CoCreateInstance finds without a test registering them.
#pragma once

#include "machine_state.h"

namespace winsim::detail {

// A COM object implementing the given interfaces. Self answers Find(iid) with the interface
// pointer it has for that id, or null; IUnknown is the first interface's. While alive it counts
// in LiveComObjects of the machine that made it.
template <class Self, class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    ComObject() : machine_(M().serial) { ++M().liveComObjects; }
    virtual ~ComObject()
    {
        if (M().serial == machine_) --M().liveComObjects;
    }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        *object = iid == IID_IUnknown ? static_cast<First*>(this) : static_cast<Self*>(this)->Find(iid);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // Hands out the interface asked for, the object's only reference then being the caller's.
    HRESULT Give(REFIID iid, void** object)
    {
        HRESULT result = QueryInterface(iid, object);
        Release();
        return result;
    }

private:
    uint64_t machine_;
    ULONG references_ = 1;
};

// The classes that are there without a test registering them: REGDB_E_CLASSNOTREG for others.
HRESULT CreateShellObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT CreateGamesObject(REFCLSID clsid, REFIID iid, void** object);

// A BSTR of winsim's own making (not counted as a SysAllocString call), and its release.
BSTR AllocString(const std::wstring& text);
void FreeString(BSTR text);

// Text at the COM calls: wide strings to and from the ANSI code page, and to UTF-8 for records.
std::wstring WideOf(const std::string& ansi);
std::string AnsiOf(const wchar_t* wide);
std::string Utf8Of(const wchar_t* wide);

}  // namespace winsim::detail
