/*
 * Reads and writes .lnk and .url files through the shell's in-process COM objects. Each of the
 * four public functions enters a ComScope, creates its object into a Ref, and passes it to
 * Persist, which loads before the getters run or saves after the setters. The ComScope must be
 * declared before the Ref: locals are destroyed in reverse order, so the interface is released
 * while COM is still up.
 */
#include "links.h"

#include <intshcut.h>
#include <objbase.h>
#include <shlobj.h>

namespace {

// COM for the calling thread around one piece of work; undone only when this call did it.
class ComScope {
public:
    ComScope() : result_(CoInitialize(nullptr)) {}
    ~ComScope()
    {
        // S_FALSE, meaning COM was already up on this thread, also counts as success and needs its
        // own CoUninitialize; a failed call must not be balanced.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Owns one COM reference; object stays null until out() is filled, so a failed creation releases
// nothing.
template <class T>
class Ref {
public:
    ~Ref()
    {
        if (object) object->Release();
    }
    T* object = nullptr;
    void** out() { return reinterpret_cast<void**>(&object); }
};

// The captureless lambdas passed as get convert to this plain function pointer. Its result is
// dropped: text starts empty, so a getter that writes nothing yields an empty string.
std::wstring Field(HRESULT (*get)(IShellLinkW*, wchar_t*, int), IShellLinkW* link)
{
    wchar_t text[INFOTIPSIZE] = L"";
    get(link, text, INFOTIPSIZE);
    return text;
}

// Loads or saves through the object's own IPersistFile; file releases the extra reference
// QueryInterface adds.
HRESULT Persist(IUnknown* object, const std::wstring& path, bool save)
{
    Ref<IPersistFile> file;
    HRESULT result = object->QueryInterface(IID_IPersistFile, file.out());
    if (FAILED(result)) return result;
    return save ? file.object->Save(path.c_str(), TRUE) : file.object->Load(path.c_str(), STGM_READ);
}

}  // namespace

LinkFields ReadLink(const std::wstring& path)
{
    ComScope com;
    LinkFields fields;
    Ref<IShellLinkW> link;
    fields.result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out());
    if (SUCCEEDED(fields.result)) fields.result = Persist(link.object, path, false);
    // On failure the strings are still empty and result tells which step's error it was.
    if (FAILED(fields.result)) return fields;
    wchar_t text[MAX_PATH] = L"";
    link.object->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    fields.target = text;
    fields.description = Field([](IShellLinkW* l, wchar_t* t, int n) { return l->GetDescription(t, n); }, link.object);
    fields.arguments = Field([](IShellLinkW* l, wchar_t* t, int n) { return l->GetArguments(t, n); }, link.object);
    fields.folder = Field([](IShellLinkW* l, wchar_t* t, int n) { return l->GetWorkingDirectory(t, n); }, link.object);
    // Cleared because the buffer still holds the target, which would otherwise pass for the icon
    // if the next call wrote nothing.
    text[0] = L'\0';
    link.object->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
    fields.icon = text;
    return fields;
}

HRESULT ReadUrl(const std::wstring& path, std::wstring* url)
{
    ComScope com;
    Ref<IUniformResourceLocatorW> shortcut;
    HRESULT result = CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUniformResourceLocatorW, shortcut.out());
    if (SUCCEEDED(result)) result = Persist(shortcut.object, path, false);
    if (FAILED(result)) return result;
    wchar_t* address = nullptr;
    result = shortcut.object->GetURL(&address);
    // A null address becomes an empty string; after an earlier failure *url is left untouched.
    url->assign(address ? address : L"");
    CoTaskMemFree(address);
    return result;
}

HRESULT WriteLink(const std::wstring& path, const std::wstring& target, const std::wstring& description,
                  const std::wstring& icon)
{
    ComScope com;
    Ref<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out());
    if (FAILED(result)) return result;
    link.object->SetPath(target.c_str());
    link.object->SetDescription(description.c_str());
    if (!icon.empty()) link.object->SetIconLocation(icon.c_str(), 0);
    return Persist(link.object, path, true);
}

HRESULT WriteUrl(const std::wstring& path, const std::wstring& url)
{
    ComScope com;
    Ref<IUniformResourceLocatorW> shortcut;
    HRESULT result = CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUniformResourceLocatorW, shortcut.out());
    if (FAILED(result)) return result;
    // This changes only the object in memory; Persist writes the file.
    shortcut.object->SetURL(url.c_str(), 0);
    return Persist(shortcut.object, path, true);
}
