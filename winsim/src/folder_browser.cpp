// The shell's folder browser, answered by the scripted user, the item id lists it hands out and
// the shell's allocator that frees them.
#include <cstring>
#include <stdexcept>

#include "machine_state.h"
#include "paths.h"

using namespace winsim::detail;

namespace {

// The shell's allocator: one object for the process, whose blocks and references are counted.
class ShellAllocator : public IMalloc {
public:
    // The object offers no other interface, not even IUnknown: the out pointer is cleared and the
    // count stays as it was.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++M().ui.allocatorReferences); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count lives in the machine state and stops at zero. Reaching zero destroys nothing,
        // because the allocator is a static object.
        int& references = M().ui.allocatorReferences;
        if (references > 0) --references;
        return static_cast<ULONG>(references);
    }
    void* STDMETHODCALLTYPE Alloc(SIZE_T size) override
    {
        // A request for zero bytes still gets one byte, so the block has an address of its own to
        // serve as its key.
        std::vector<uint8_t> block(size == 0 ? 1 : size, 0);
        void* data = block.data();
        // Moving the vector hands over its buffer, so data stays valid and equals the key under
        // which the block is found again. A copy here would leave the caller with a dangling
        // pointer.
        M().ui.shellBlocks[data] = std::move(block);
        return data;
    }
    void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T size) override
    {
        // A null block makes this a plain allocation. A block that is not in the table yields null
        // and nothing changes.
        if (block == nullptr) return Alloc(size);
        auto it = M().ui.shellBlocks.find(block);
        if (it == M().ui.shellBlocks.end()) return nullptr;
        void* moved = Alloc(size);
        // The smaller of the two sizes is copied. Growing from 4 to 10 bytes copies 4 and leaves 6
        // zeros from Alloc; shrinking from 10 to 4 copies 4.
        memcpy(moved, block, std::min<size_t>(size, it->second.size()));
        M().ui.shellBlocks.erase(block);
        return moved;
    }
    void STDMETHODCALLTYPE Free(void* block) override
    {
        if (block == nullptr) return;
        // Erasing the entry releases the memory with its vector. A second Free of the same block
        // finds no entry and throws.
        if (M().ui.shellBlocks.erase(block) == 0)
            throw std::logic_error("winsim: the shell allocator was asked to free a block it never gave");
    }
    SIZE_T STDMETHODCALLTYPE GetSize(void* block) override
    {
        auto it = M().ui.shellBlocks.find(block);
        return it == M().ui.shellBlocks.end() ? static_cast<SIZE_T>(-1) : it->second.size();
    }
    int STDMETHODCALLTYPE DidAlloc(void* block) override { return M().ui.shellBlocks.count(block) ? 1 : 0; }
    void STDMETHODCALLTYPE HeapMinimize() override {}
};

ShellAllocator theAllocator;

// An id list of one item holding the folder's path, then the terminating empty item.
PIDLIST_ABSOLUTE MakeIdList(const std::string& path)
{
    // The item's size counts its own two-byte size field, the text and the text's NUL. For
    // "C:\Games" that is 2 + 8 + 1 = 11, and 13 bytes are allocated; the last two stay zero from
    // Alloc and form the terminating item.
    size_t item = sizeof(USHORT) + path.size() + 1;
    BYTE* list = static_cast<BYTE*>(theAllocator.Alloc(item + sizeof(USHORT)));
    USHORT cb = static_cast<USHORT>(item);
    memcpy(list, &cb, sizeof cb);
    memcpy(list + sizeof cb, path.c_str(), path.size() + 1);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(list);
}

// The out buffer must hold MAX_PATH characters. Longer text is cut to 259 bytes so that the NUL
// still fits.
void CopyBounded(char* out, const std::string& text)
{
    size_t length = std::min<size_t>(text.size(), MAX_PATH - 1);
    memcpy(out, text.data(), length);
    out[length] = '\0';
}

}  // namespace

// The browser's own loop runs the script's steps for the dialog under it, then takes the pick
// or the cancel. A browser the script does not answer is a test that forgot a step.
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA info)
{
    if (auto error = Faulted("SHBrowseForFolderA")) return Fail(*error, static_cast<PIDLIST_ABSOLUTE>(nullptr));
    if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<PIDLIST_ABSOLUTE>(nullptr));
    // The request is captured before the nested loop runs, with an empty pick that a cancel leaves
    // as it is.
    winsim::FolderBrowserRecord record{info->hwndOwner, info->pidlRoot != nullptr,
                                       info->lpszTitle ? info->lpszTitle : "", info->ulFlags, info->lpfn != nullptr, ""};
    std::optional<winsim::UserStep> step = RunNestedLoop(winsim::UserStep::kPickFolder);
    if (!step)
        throw winsim::ScriptError("winsim: the folder browser is open and the script neither picks a folder nor "
                                  "cancels; " + DescribeOpenDialog());
    if (step->kind == winsim::UserStep::kCancelBrowser) {
        M().ui.browsers.push_back(record);
        return nullptr;
    }
    // The folder must exist in the simulated file system at the moment of the pick, so steps run
    // by the nested loop can still affect the outcome.
    Location where = Resolve(step->folder.c_str());
    if (!where.exists || !where.isDirectory)
        throw std::invalid_argument("winsim: the user cannot pick " + winsim::ToUtf8(step->folder) +
                                    " in the folder browser: no such folder");
    record.picked = where.windowsPath();
    M().ui.browsers.push_back(record);
    // The display name is the last component of the path. A drive root has no components, so its
    // whole path is used instead.
    if (info->pszDisplayName) CopyBounded(info->pszDisplayName, where.parts.empty() ? record.picked : where.parts.back());
    // The caller owns the list and gives it back through the allocator from SHGetMalloc; until
    // then it counts as live.
    return MakeIdList(record.picked);
}

BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE idList, LPSTR path)
{
    if (path == nullptr) return FALSE;
    path[0] = '\0';
    // An id list is recognised by its address in the block table, so one that was already freed is
    // refused, with the path left empty.
    if (idList == nullptr || !M().ui.shellBlocks.count(idList)) return FALSE;
    CopyBounded(path, reinterpret_cast<const char*>(idList) + sizeof(USHORT));
    return TRUE;
}

HRESULT WINAPI SHGetMalloc(LPMALLOC* allocator)
{
    if (allocator == nullptr) return E_INVALIDARG;
    *allocator = nullptr;
    if (auto error = Faulted("SHGetMalloc")) return static_cast<HRESULT>(*error);
    // The reference handed out is counted, and the caller balances it with Release. Otherwise
    // AddShellObjects lists it.
    theAllocator.AddRef();
    *allocator = &theAllocator;
    return S_OK;
}

void winsim::detail::AddShellObjects(const std::function<void(std::string, const void*)>& add)
{
    // One entry is added for each block still allocated, then one for each reference still held.
    for (const auto& [block, bytes] : M().ui.shellBlocks) add("shell id list of " + std::to_string(bytes.size()) + " bytes", block);
    for (int i = 0; i < M().ui.allocatorReferences; ++i) add("reference to the shell's allocator", &theAllocator);
}

namespace winsim {

const std::vector<FolderBrowserRecord>& FolderBrowsers() { return M().ui.browsers; }
int LiveShellIdLists() { return static_cast<int>(M().ui.shellBlocks.size()); }
int ShellAllocatorReferences() { return M().ui.allocatorReferences; }

}  // namespace winsim
