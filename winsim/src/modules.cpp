// Libraries the program loads at run time: the ones a test provides (a scripted "dsetup.dll")
// and kernel32.dll with the entry points the program looks up by name.
#include <algorithm>
#include <cstring>

#include "machine_state.h"

using namespace winsim::detail;

namespace {

// "C:\WINDOWS\system32\DSETUP" -> "DSETUP.DLL": the name without folder, ".dll" implied.
std::string LibraryName(const std::string& fileName)
{
    size_t slash = fileName.find_last_of("\\/");
    std::string name = Fold(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
    // The dot is looked for only after the folder is cut off, so one in a folder name doesn't stop
    // ".DLL" from being added. A name that already has an extension keeps it.
    if (name.find('.') == std::string::npos) name += ".DLL";
    return name;
}

// A module handle is the library's index plus one, shifted clear of the handle and window values.
HMODULE HandleOf(size_t index) { return reinterpret_cast<HMODULE>((index + 1) << 20); }

// Undoes HandleOf: index 1 gives handle 0x200000, which shifts back to 2, less one is 1. The
// pointer goes into a vector, so it must not be kept across an AddLibrary call, which may move the
// entries.
Library* LibraryOf(HMODULE module)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(module);
    size_t index = (value >> 20) - 1;
    // For a null handle the subtraction above wraps round to a huge index. The low 20 bits must be
    // clear, which turns away values such as the first window handle, 0x10000.
    if (value == 0 || (value & 0xFFFFF) != 0 || index >= M().libraries.size()) return nullptr;
    return &M().libraries[index];
}

}  // namespace

HMODULE winsim::detail::LibraryHandle(size_t index) { return HandleOf(index); }

HMODULE WINAPI LoadLibraryA(LPCSTR fileName)
{
    if (auto error = Faulted("LoadLibraryA")) return Fail(*error, static_cast<HMODULE>(nullptr));
    if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<HMODULE>(nullptr));
    std::string name = LibraryName(fileName);
    std::vector<Library>& libraries = M().libraries;
    for (size_t i = 0; i < libraries.size(); ++i)
        if (libraries[i].name == name) {
            // Each load of the same library returns the same handle and needs its own FreeLibrary.
            ++libraries[i].references;
            return HandleOf(i);
        }
    return Fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (auto error = Faulted("GetProcAddress")) return Fail(*error, static_cast<FARPROC>(nullptr));
    Library* library = LibraryOf(module);
    // An entry stays in the table at zero references, so its handle still decodes; the count is
    // what tells that it is not loaded.
    if (library == nullptr || library->references == 0) return Fail(ERROR_MOD_NOT_FOUND, static_cast<FARPROC>(nullptr));
    // An ordinal arrives as a small integer in the pointer, so it must be turned away before the
    // loop compares it as text.
    if (procName == nullptr || IS_INTRESOURCE(procName)) return Fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
    for (const auto& [name, address] : library->exports)
        if (name == procName) return reinterpret_cast<FARPROC>(address);  // export names are case-sensitive
    return Fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
}

BOOL WINAPI FreeLibrary(HMODULE module)
{
    Library* library = LibraryOf(module);
    if (library == nullptr || library->references == 0) return Fail(ERROR_MOD_NOT_FOUND, FALSE);
    // The entry and its exports remain, so a later LoadLibraryA finds the library again under the
    // same handle.
    --library->references;
    return TRUE;
}

namespace winsim {

void AddLibrary(const std::string& name, std::vector<std::pair<std::string, void*>> exports)
{
    std::string folded = LibraryName(name);
    for (Library& library : M().libraries)
        if (library.name == folded) {
            // Only the exports are replaced: the reference count and the handles already given out
            // stay good.
            library.exports = std::move(exports);
            return;
        }
    // Starts with no references, so GetProcAddress fails on it until LoadLibraryA has been called.
    M().libraries.push_back(Library{folded, std::move(exports), 0, 0});
}

void RemoveExports(const std::string& library, const std::vector<std::string>& names)
{
    std::string folded = LibraryName(library);
    for (Library& each : M().libraries) {
        if (each.name != folded) continue;
        auto named = [&](const std::pair<std::string, void*>& entry) {
            return std::find(names.begin(), names.end(), entry.first) != names.end();
        };
        each.exports.erase(std::remove_if(each.exports.begin(), each.exports.end(), named), each.exports.end());
    }
}

int LibraryReferences(const std::string& name)
{
    std::string folded = LibraryName(name);
    for (const Library& library : M().libraries)
        if (library.name == folded) return library.references - library.mapped;
    return 0;
}

}  // namespace winsim
