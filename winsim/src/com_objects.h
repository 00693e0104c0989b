// winsim's own COM objects: the reference counting and interface lookup they share, and the
// classes CoCreateInstance finds without a test registering them.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "machine_state.h"

namespace winsim::detail {

// A COM object implementing the given interfaces. Self answers Find(iid) with the interface
// pointer it has for that id, or null; IUnknown is the first interface's. While alive it is
// among the open objects of the machine that made it (LiveComObjects, OpenObjects).
template <class Self, class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    ComObject() : machine_(M().serial) { M().liveComObjects[this] = ClassName(); }
    virtual ~ComObject()
    {
        if (M().serial == machine_) M().liveComObjects.erase(this);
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
    // The class's own name, "ShellLink", without namespaces.
    static std::string ClassName()
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(Self).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : typeid(Self).name();
        std::free(demangled);
        size_t colon = name.rfind("::");
        return colon == std::string::npos ? name : name.substr(colon + 2);
    }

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
