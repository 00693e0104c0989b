// The machine object, its reset, the handle table, fault injection and the clock.
#include "machine_state.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace winsim::detail {

namespace {

std::unique_ptr<Machine>& Current()
{
    static std::unique_ptr<Machine> machine;
    return machine;
}

std::vector<std::function<void()>>& ResetHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

fs::path MakeTemporaryRoot()
{
    std::string pattern = (fs::temp_directory_path() / "winsim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("winsim: cannot make a temporary folder");
    return pattern;
}

}  // namespace

FileObject::~FileObject()
{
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
        return Library{"KERNEL32.DLL", exports, 1};  // mapped into every process
    };
    libraries.push_back(kernel32({{"GetDiskFreeSpaceExA", reinterpret_cast<void*>(&GetDiskFreeSpaceExA)},
                                  {"GetDiskFreeSpaceA", reinterpret_cast<void*>(&GetDiskFreeSpaceA)}}));
}

Machine::~Machine()
{
    for (void* block : liveStrings) std::free(block);
    handles.clear();  // closes the host files before their folder goes
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

Machine& M()
{
    std::unique_ptr<Machine>& machine = Current();
    if (!machine) machine = std::make_unique<Machine>();
    return *machine;
}

std::optional<DWORD> Faulted(const char* function)
{
    Machine& m = M();
    long call = ++m.calls[function];
    auto it = m.faults.find(function);
    if (it == m.faults.end()) return std::nullopt;
    for (const Fault& fault : it->second)
        if (call >= fault.first && (fault.last < 0 || call <= fault.last)) return fault.error;
    return std::nullopt;
}

unsigned FoldDoubleByte(unsigned c)
{
    unsigned lead = c >> 8, trail = c & 0xFF;
    if (lead == 0x82 && trail >= 0x81 && trail <= 0x9A) return c - 0x21;  // full-width a-z
    if (lead == 0x83 && trail >= 0xBF && trail <= 0xD6) return c - 0x20;  // Greek
    if (lead == 0x84 && trail >= 0x70 && trail <= 0x91 && trail != 0x7F)  // Cyrillic, 0x7F is no trail
        return (lead << 8) | (0x40 + trail - 0x70 - (trail > 0x7F ? 1 : 0));
    return c;
}

std::string Fold(const std::string& text)
{
    std::string folded = text;
    for (size_t i = 0; i < folded.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(folded[i]);
        if (IsLead(c) && i + 1 < folded.size()) {
            // The trail byte may look like a letter; it is part of another character.
            unsigned upper = FoldDoubleByte((unsigned(c) << 8) | static_cast<unsigned char>(folded[i + 1]));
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
    m.nextHandle += 4;
    m.handles[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

// FILETIME counts 100 ns intervals from 1601-01-01; the Unix epoch is 11644473600 s later.
static const uint64_t kUnixEpochFileTime = 116444736000000000ull;

uint64_t NowFileTime()
{
    Machine& m = M();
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
    machine.reset();  // the old machine's files and folders go first
    machine = std::make_unique<Machine>();
    for (const auto& hook : ResetHooks()) hook();
}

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

std::string ReadHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FailCall(const std::string& function, int nth, DWORD error, int count)
{
    Machine& m = M();
    if (nth < 1 || count == 0) return;
    long first = m.calls[function] + nth;
    long last = count < 0 ? -1 : first + count - 1;
    m.faults[function].push_back(Fault{first, last, error});
}

int CallCount(const std::string& function)
{
    auto it = M().calls.find(function);
    return it == M().calls.end() ? 0 : static_cast<int>(it->second);
}

void SetTick(DWORD ms)
{
    Machine& m = M();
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
    M().fixedTimeTick = M().tick;
}

void SetTimeZoneBias(int minutesEast) { M().timeZoneBias = minutesEast; }

int OpenHandles() { return static_cast<int>(M().handles.size()); }

}  // namespace winsim
