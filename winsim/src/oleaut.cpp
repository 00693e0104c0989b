// OLE automation strings (BSTR) and variants, GUID text and the COM task allocator: what the
// program hands to and gets from the COM objects.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "com_objects.h"

using namespace winsim::detail;

namespace winsim::detail {

// A BSTR is preceded by its length in bytes (without the terminator) and ends with a NUL.
BSTR AllocString(const std::wstring& text)
{
    size_t bytes = text.size() * sizeof(OLECHAR);
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    uint32_t length = static_cast<uint32_t>(bytes);
    memcpy(block, &length, sizeof length);
    auto* string = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
    memcpy(string, text.c_str(), bytes + sizeof(OLECHAR));
    M().liveStrings.insert(block);
    return string;
}

void FreeString(BSTR text)
{
    if (text == nullptr) return;
    void* block = reinterpret_cast<char*>(text) - sizeof(uint32_t);
    // Freeing a string twice, or one that no SysAllocString made, corrupts a real heap.
    if (M().liveStrings.erase(block) == 0)
        throw std::logic_error("winsim: SysFreeString of a string that is not allocated");
    std::free(block);
}

std::wstring WideOf(const std::string& ansi)
{
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

std::string AnsiOf(const wchar_t* wide)
{
    if (wide == nullptr) return {};
    int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi.data(), length, nullptr, nullptr);
    ansi.resize(strlen(ansi.c_str()));
    return ansi;
}

std::string Utf8Of(const wchar_t* wide) { return winsim::ToUtf8(AnsiOf(wide)); }

}  // namespace winsim::detail

BSTR WINAPI SysAllocString(const OLECHAR* text)
{
    if (Faulted("SysAllocString")) return nullptr;
    if (text == nullptr) return nullptr;
    return AllocString(text);
}

void WINAPI SysFreeString(BSTR text) { FreeString(text); }

UINT WINAPI SysStringLen(BSTR text)
{
    if (text == nullptr) return 0;
    uint32_t bytes;
    memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof bytes, sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

void WINAPI VariantInit(VARIANT* value)
{
    if (value == nullptr) return;
    memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANT* value)
{
    if (value == nullptr) return E_INVALIDARG;
    if (value->vt == VT_BSTR) FreeString(value->bstrVal);
    memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
    return S_OK;
}

int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int size)
{
    if (Faulted("StringFromGUID2")) return 0;
    const int kLength = 38;
    if (text == nullptr || size < kLength + 1) return 0;
    char narrow[kLength + 1];
    snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
             static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
             guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    for (int i = 0; i <= kLength; ++i) text[i] = static_cast<OLECHAR>(narrow[i]);
    return kLength + 1;
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes)
{
    void* block = std::malloc(bytes ? bytes : 1);
    if (block != nullptr) M().taskBlocks[block] = bytes;
    return block;
}

// A block of an earlier machine is freed all the same; only this machine's are listed as open.
void WINAPI CoTaskMemFree(LPVOID memory)
{
    M().taskBlocks.erase(memory);
    std::free(memory);
}

namespace winsim {

int LiveComStrings() { return static_cast<int>(detail::M().liveStrings.size()); }

}  // namespace winsim
