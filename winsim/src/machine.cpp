// The machine object, its reset, the handle table, fault injection, the list of what the
// program holds, and the clock.
#include "com_objects.h"
#include "paths.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace winsim::detail {

namespace {

// Holds the one Machine that the simulated calls act on, together with the services they share:
// fault rows, handles, name folding and the clock. M() builds the machine on first use and Reset()
// replaces it, so references taken from it do not outlive a Reset(). A simulated call normally
// enters through Faulted or FaultFor, which count it and then look for a fault row that FailCall
// stored. The clock functions derive system time from the machine's tick once SetSystemTime has
// fixed it, and from the host's clock until then.
std::unique_ptr<Machine>& Current()
{
    static std::unique_ptr<Machine> machine;
    return machine;
}

// The hooks live outside the Machine, so they survive the Reset() calls that run them.
std::vector<std::function<void()>>& ResetHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

fs::path MakeTemporaryRoot()
{
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // writable buffer.
    std::string pattern = (fs::temp_directory_path() / "winsim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("winsim: cannot make a temporary folder");
    return pattern;
}

}  // namespace

FileObject::~FileObject()
{
    // Descriptor 0 is valid; -1 marks an object that holds no host file.
    if (fd >= 0) close(fd);
}

Machine::Machine() : root(MakeTemporaryRoot())
{
    static uint64_t machines = 0;
    serial = ++machines;
    Drive& c = drives['C' - 'A'];
    c.type = DRIVE_FIXED;
    c.media = root / "C";
    c.freeBytes = 10ull << 30;
    c.totalBytes = 100ull << 30;
    c.serial = 0x1234ABCD;
    fs::create_directories(c.media / "WINDOWS" / "TEMP");
    registryRoots[reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT)] = std::make_shared<RegKey>();
    registryRoots[reinterpret_cast<uintptr_t>(HKEY_CURRENT_USER)] = std::make_shared<RegKey>();
    registryRoots[reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE)] = std::make_shared<RegKey>();
    registryRoots[reinterpret_cast<uintptr_t>(HKEY_USERS)] = std::make_shared<RegKey>();
    for (auto& [value, key] : registryRoots) key->root = value;
    const std::string profile = "C:\\Users\\User\\AppData\\";
    specialFolders = {{CSIDL_LOCAL_APPDATA, profile + "Local"},
                      {CSIDL_APPDATA, profile + "Roaming"},
                      {CSIDL_PROGRAMS, profile + "Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
                      {CSIDL_COMMON_PROGRAMS, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
                      {CSIDL_PROGRAM_FILES, "C:\\Program Files"}};
    auto kernel32 = [](std::initializer_list<std::pair<std::string, void*>> exports) {
        return Library{"KERNEL32.DLL", exports, 1, 1};  // mapped into every process
    };
    libraries.push_back(kernel32({{"GetDiskFreeSpaceExA", reinterpret_cast<void*>(&GetDiskFreeSpaceExA)},
                                  {"GetDiskFreeSpaceA", reinterpret_cast<void*>(&GetDiskFreeSpaceA)},
                                  {"GetFinalPathNameByHandleA", reinterpret_cast<void*>(&GetFinalPathNameByHandleA)},
                                  {"SetFileInformationByHandle", reinterpret_cast<void*>(&SetFileInformationByHandle)}}));
}

// Reset() has already emptied Current() when this runs, so code reached from here must not call
// M(), which would create a new machine.
Machine::~Machine()
{
    for (void* block : liveStrings) std::free(block);
    handles.clear();  // closes the host files before their folder goes
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

Machine& M()
{
    std::unique_ptr<Machine>& machine = Current();
    if (!machine) machine = std::make_unique<Machine>();
    return *machine;
}

namespace {

// Whether a row applies to a call at this site: rows without a site apply to every call, the
// others only to calls on their key (or one below it) or at their file.
bool Applies(const FaultRow& row, const CallSite* site)
{
    bool limited = row.fault.root != nullptr || !row.fault.file.empty();
    if (site == nullptr) return !limited;
    // A row with a root is judged by its key alone, even if it also names a file.
    if (row.fault.root != nullptr) {
        if (site->key == nullptr || site->root != row.root) return false;
        const std::string& key = *site->key;
        // The added backslash stops a match in mid-name: the row "SOFTWARE" covers "SOFTWARE\X"
        // but not "SOFTWAREX". An empty row key covers the whole root.
        return row.key.empty() || key == row.key || key.compare(0, row.key.size() + 1, row.key + "\\") == 0;
    }
    return !row.fault.file.empty() && site->file != nullptr && *site->file == row.file;
}

// Every row that applies counts the call; the first whose window holds it fails it.
const winsim::Fault* Count(const char* function, const CallSite* site)
{
    auto it = M().faults.find(function);
    if (it == M().faults.end()) return nullptr;
    const winsim::Fault* failing = nullptr;
    for (FaultRow& row : it->second) {
        if (!Applies(row, site)) continue;
        long call = ++row.seen;
        // With after = 2 and count = 1 only the third call fails; a negative count leaves the
        // window open from the third call on.
        bool inWindow = call > row.fault.after && (row.fault.count < 0 || call <= row.fault.after + row.fault.count);
        if (inWindow && failing == nullptr) failing = &row.fault;
    }
    return failing;
}

}  // namespace

const winsim::Fault* FaultFor(const char* function)
{
    ++M().calls[function];
    return Count(function, nullptr);
}

// The optional keeps "no fault" apart from a fault whose error code is 0.
std::optional<DWORD> Faulted(const char* function)
{
    if (const winsim::Fault* row = FaultFor(function)) return row->error;
    return std::nullopt;
}

// Leaves Machine::calls alone, so one call that checks several sites still counts once in
// CallCount.
const winsim::Fault* FaultedAt(const char* function, const CallSite& site) { return Count(function, &site); }

unsigned FoldDoubleByte(unsigned c)
{
    unsigned lead = c >> 8, trail = c & 0xFF;
    if (lead == 0x82 && trail >= 0x81 && trail <= 0x9A) return c - 0x21;  // full-width a-z
    if (lead == 0x83 && trail >= 0xBF && trail <= 0xD6) return c - 0x20;  // Greek
    // The capitals have the same gap at 0x7F to avoid, but reach it at another letter: 0x8470
    // becomes 0x8440, while 0x8480 becomes 0x40 + 0x10 - 1, that is 0x844F.
    if (lead == 0x84 && trail >= 0x70 && trail <= 0x91 && trail != 0x7F)  // Cyrillic, 0x7F is no trail
        return (lead << 8) | (0x40 + trail - 0x70 - (trail > 0x7F ? 1 : 0));
    return c;
}

std::string Fold(const std::string& text)
{
    std::string folded = text;
    for (size_t i = 0; i < folded.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(folded[i]);
        // A lead byte at the very end has no trail; it falls through to the ASCII test, fails it
        // and stays as it is.
        if (IsLead(c) && i + 1 < folded.size()) {
            // The trail byte may look like a letter; it is part of another character.
            unsigned upper = FoldDoubleByte((unsigned(c) << 8) | static_cast<unsigned char>(folded[i + 1]));
            // Writing the trail alone is enough, because FoldDoubleByte never changes the lead
            // byte.
            folded[++i] = static_cast<char>(upper & 0xFF);
        } else if (c >= 'a' && c <= 'z') {
            folded[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

HANDLE AddHandle(std::unique_ptr<KernelObject> object)
{
    Machine& m = M();
    uintptr_t value = m.nextHandle;
    // Values only go up, so a closed handle does not come to name a newer object.
    m.nextHandle += 4;
    m.handles[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

// FILETIME counts 100 ns intervals from 1601-01-01; the Unix epoch is 11644473600 s later.
static const uint64_t kUnixEpochFileTime = 116444736000000000ull;

uint64_t NowFileTime()
{
    Machine& m = M();
    // The DWORD cast keeps the difference right when the tick wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms, or 320000 units of 100 ns.
    if (m.fixedTime) return *m.fixedTime + uint64_t(DWORD(m.tick - m.fixedTimeTick)) * 10000;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochFileTime + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

FILETIME ToFileTime(uint64_t value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

uint64_t FromFileTime(const FILETIME& time)
{
    // The high half must be widened first, since shifting a 32-bit value by 32 is undefined.
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace winsim::detail

using namespace winsim::detail;

DWORD WINAPI GetLastError() { return M().lastError; }
void WINAPI SetLastError(DWORD error) { M().lastError = error; }

namespace winsim {

void Reset()
{
    std::unique_ptr<Machine>& machine = Current();
    // Assigning the new machine directly would construct it while the old one still existed.
    machine.reset();  // the old machine's files and folders go first
    machine = std::make_unique<Machine>();
    // Hooks run with the new machine in place and may set it up through M(). They must not call
    // OnReset, which would change the vector during this loop.
    for (const auto& hook : ResetHooks()) hook();
}

// An empty function removes every hook registered so far.
void OnReset(std::function<void()> hook)
{
    if (hook) ResetHooks().push_back(std::move(hook));
    else ResetHooks().clear();
}

fs::path HostRoot() { return M().root; }

fs::path HostFolder(const std::string& name)
{
    fs::path folder = HostRoot() / ("host-" + name);
    fs::create_directories(folder);
    return folder;
}

void WriteHostFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FailCall(const Fault& fault)
{
    FaultRow row{fault, 0, "", "", 0};
    if (fault.root != nullptr) {
        // The key as the registry calls see it: from a predefined root, folded, without empty parts.
        if (!M().registryRoots.count(reinterpret_cast<uintptr_t>(fault.root)))
            throw std::invalid_argument("winsim::FailCall: a fault's key must be below a predefined root");
        row.root = reinterpret_cast<uintptr_t>(fault.root);
        // Fold makes the stored key comparable with a CallSite's key: parts "software", "" and "x"
        // give "SOFTWARE\X". No parts leave it empty, which Applies reads as the whole root.
        for (const std::string& part : SplitComponents(fault.key, false))
            if (!part.empty()) row.key += (row.key.empty() ? "" : "\\") + Fold(part);
    }
    if (!fault.file.empty()) row.file = Fold(Resolve(fault.file.c_str()).windowsPath());
    // Rows that could never fail a call are dropped only here, so a key outside the predefined
    // roots throws even with a count of 0.
    if (fault.count == 0 || fault.after < 0) return;
    M().faults[fault.call].push_back(std::move(row));
}

void FailCall(const std::string& function, int nth, DWORD error, int count)
{
    if (nth < 1) return;
    // nth counts from 1 and After from 0: nth = 3 with count = 2 fails calls 3 and 4.
    FailCall(Fault(function, error).After(nth - 1).Times(count < 0 ? kFromThenOn : count));
}

int CallCount(const std::string& function)
{
    auto it = M().calls.find(function);
    return it == M().calls.end() ? 0 : static_cast<int>(it->second);
}

void SetTick(DWORD ms)
{
    Machine& m = M();
    // The time reached so far must be saved before either tick changes. With the clock fixed at
    // tick 1000 and now at 1500, SetTick(0) adds 500 ms to fixedTime and restarts from tick 0, so
    // system time does not jump.
    if (m.fixedTime) {
        *m.fixedTime = NowFileTime();
        m.fixedTimeTick = ms;
    }
    m.tick = ms;
}

void SetSystemTime(const SYSTEMTIME& utc)
{
    FILETIME time;
    if (!SystemTimeToFileTime(&utc, &time)) throw std::invalid_argument("winsim::SetSystemTime: bad time");
    M().fixedTime = FromFileTime(time);
    // From here the clock moves only as far as the tick moves past this value.
    M().fixedTimeTick = M().tick;
}

void SetTimeZoneBias(int minutesEast) { M().timeZoneBias = minutesEast; }

// Counts the kernel handle table alone; registry keys and other objects appear only in
// OpenObjects().
int OpenHandles() { return static_cast<int>(M().handles.size()); }

std::vector<OpenObject> OpenObjects()
{
    Machine& m = M();
    std::vector<OpenObject> open;
    auto add = [&open](std::string text, const void* handle) { open.push_back(OpenObject{std::move(text), handle}); };
    for (const auto& [value, object] : m.handles) add(object->Describe(), reinterpret_cast<const void*>(value));
    for (const auto& [value, key] : m.keyHandles) add("registry key " + detail::KeyText(*key), reinterpret_cast<const void*>(value));
    for (const auto& [object, type] : m.liveComObjects) add("COM object " + type, object);
    for (void* block : m.liveStrings) {
        // The program holds the address after the 4-byte length, so that one is reported rather
        // than the block's start.
        const auto* text = reinterpret_cast<const wchar_t*>(static_cast<const char*>(block) + sizeof(uint32_t));
        add("COM string \"" + detail::Utf8Of(text) + "\"", text);
    }
    detail::AddGdiObjects(add);
    detail::AddShellObjects(add);
    for (const auto& [value, block] : m.globals)
        add("global block of " + std::to_string(block.size()) + " bytes", reinterpret_cast<const void*>(value));
    for (const auto& [block, bytes] : m.taskBlocks) add("task allocator block of " + std::to_string(bytes) + " bytes", block);
    for (size_t i = 0; i < m.libraries.size(); ++i)
        for (int r = m.libraries[i].mapped; r < m.libraries[i].references; ++r)
            add("reference to library " + m.libraries[i].name, detail::LibraryHandle(i));
    return open;
}

}  // namespace winsim
