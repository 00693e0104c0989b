// The clock, system and local time, the global heap, GDI objects and the module's resources.
#include <cstring>
#include <stdexcept>

#include "machine_state.h"

using namespace winsim::detail;

// ---- the clock: a tick that tests set and Sleep advances; nothing waits for real.

DWORD WINAPI timeGetTime() { return M().tick; }
DWORD WINAPI GetTickCount() { return M().tick; }
// Returns at once, yet code that polls still sees time pass: at tick 1000, Sleep(250) makes the
// next GetTickCount return 1250.
void WINAPI Sleep(DWORD milliseconds) { M().tick += milliseconds; }

// ---- calendar

namespace {

// File times count units of 100 ns: 86,400 seconds times 10,000,000.
const uint64_t kUnitsPerDay = 864000000000ull;

// Days since 0000-03-01 of a proleptic Gregorian date (the usual era-based algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps it out of the month arithmetic.
    y -= m <= 2;
    // Division rounds toward zero, so this holds for years from 0 on; the callers here pass 1601
    // or later.
    int64_t era = y / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: 1 April gives (153 * 1 + 2) / 5 = 31.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146,097 days. For 1601-01-01 the year becomes 1600, so the result is 4 *
    // 146097 + 306 = 584694.
    return era * 146097 + static_cast<int64_t>(doe);
}

// Inverse of DaysFromCivil: 584694 gives era 4, day 306 and shifted month 10, hence day 1, month 1
// and, with the year moved back up, 1601.
void CivilFromDays(int64_t z, int* year, unsigned* month, unsigned* day)
{
    int64_t era = z / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing, so the last day of an era, 146096,
    // falls in year 399 and not 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

// The month must be 1 to 12, as it indexes the table.
unsigned DaysInMonth(int year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Minutes to 100 ns units, added to UTC to get local time: 540 puts local time nine hours ahead.
// This is the opposite sign to the Windows time zone bias.
int64_t BiasUnits() { return int64_t(M().timeZoneBias) * 60 * 10000000; }

}  // namespace

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime)
{
    if (st == nullptr || fileTime == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // The month is tested before the day because DaysInMonth needs a valid one. The day of the
    // week is neither checked nor used.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // Subtracting the two counts cancels their common origin and leaves days since 1601-01-01,
    // where file times start.
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
    uint64_t units = uint64_t(days) * kUnitsPerDay +
                     ((uint64_t(st->wHour) * 60 + st->wMinute) * 60 + st->wSecond) * 10000000ull +
                     uint64_t(st->wMilliseconds) * 10000;
    *fileTime = ToFileTime(units);
    return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME st)
{
    if (fileTime == nullptr || st == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    uint64_t units = FromFileTime(*fileTime);
    // Values with the top bit set are refused, as Windows does.
    if (units >= 0x8000000000000000ull) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    int64_t days = static_cast<int64_t>(units / kUnitsPerDay);
    uint64_t rest = units % kUnitsPerDay;
    int year;
    unsigned month, day;
    CivilFromDays(days + DaysFromCivil(1601, 1, 1), &year, &month, &day);
    st->wYear = static_cast<WORD>(year);
    st->wMonth = static_cast<WORD>(month);
    st->wDay = static_cast<WORD>(day);
    // Day 0 gives (0 + 1) % 7 = 1, Monday, in a numbering where Sunday is 0.
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(rest / 36000000000ull);
    st->wMinute = static_cast<WORD>(rest / 600000000ull % 60);
    st->wSecond = static_cast<WORD>(rest / 10000000ull % 60);
    st->wMilliseconds = static_cast<WORD>(rest / 10000ull % 1000);
    return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time)
{
    if (time) *time = ToFileTime(NowFileTime());
}

void WINAPI GetSystemTime(LPSYSTEMTIME time)
{
    FILETIME now = ToFileTime(NowFileTime());
    // A null `time` is caught by this call, which sets the last error; there is no return value to
    // show it.
    FileTimeToSystemTime(&now, time);
}

void WINAPI GetLocalTime(LPSYSTEMTIME time)
{
    FILETIME now = ToFileTime(NowFileTime() + BiasUnits());
    FileTimeToSystemTime(&now, time);
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    if (fileTime == nullptr || localFileTime == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    *localFileTime = ToFileTime(FromFileTime(*fileTime) + BiasUnits());
    return TRUE;
}

// Undoes FileTimeToLocalFileTime by subtracting the same bias. One bias serves all dates, so no
// daylight saving is applied.
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    if (fileTime == nullptr || localFileTime == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    *fileTime = ToFileTime(FromFileTime(*localFileTime) - BiasUnits());
    return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Neither pointer is checked, so both must be valid.
    uint64_t x = FromFileTime(*a), y = FromFileTime(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---- global heap: every block is fixed; its handle is its address.

HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes)
{
    if (auto error = Faulted("GlobalAlloc")) return Fail(*error, static_cast<HGLOBAL>(nullptr));
    // A request for 0 bytes still gets one, so that the block has an address to serve as its
    // handle; GlobalSize then reports 1. Blocks are zeroed whatever the flags.
    std::vector<uint8_t> block(bytes == 0 ? 1 : bytes, 0);
    HGLOBAL handle = block.data();
    // Moving a vector hands over its buffer, so the address taken above stays valid inside the
    // map.
    M().globals[reinterpret_cast<uintptr_t>(handle)] = std::move(block);
    return handle;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory)
{
    if (memory == nullptr) return nullptr;
    // The return value runs opposite to most calls: null is success, and the handle comes back
    // when it is unknown, as on a second free.
    if (M().globals.erase(reinterpret_cast<uintptr_t>(memory)) == 0) return Fail(ERROR_INVALID_HANDLE, memory);
    return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory)
{
    if (M().globals.count(reinterpret_cast<uintptr_t>(memory))) return memory;
    // LoadResource returns the address of a resource's bytes, so such handles are accepted as well
    // as heap blocks.
    for (const winsim::detail::Resource& resource : M().resources)
        if (resource.bytes.data() == memory) return memory;
    return Fail(ERROR_INVALID_HANDLE, static_cast<LPVOID>(nullptr));
}

// Fixed blocks are never locked: unlocking reports "no longer locked" without an error.
BOOL WINAPI GlobalUnlock(HGLOBAL memory)
{
    if (!M().globals.count(reinterpret_cast<uintptr_t>(memory))) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // FALSE alone would look like a failure; callers tell the two apart by the last error, so it
    // must be cleared.
    M().lastError = NO_ERROR;
    return FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory)
{
    auto it = M().globals.find(reinterpret_cast<uintptr_t>(memory));
    return it == M().globals.end() ? 0 : it->second.size();
}

// ---- GDI

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    if (object == nullptr) return FALSE;
    // Every non-null object is recorded in call order, repeats included, for DeletedObjects to
    // show.
    M().deletedObjects.push_back(object);
    ForgetBitmap(object);
    return TRUE;
}

// ---- resources of the running module

namespace {

std::string ResourceKey(LPCSTR name)
{
    // A small integer passed as a pointer is an id: 10 becomes "#10", the form AddResourceFile
    // stores for numbered types.
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return Fold(name);
}

}  // namespace

HRSRC WINAPI FindResourceA(HMODULE, LPCSTR name, LPCSTR type)
{
    if (auto error = Faulted("FindResourceA")) return Fail(*error, static_cast<HRSRC>(nullptr));
    if (name == nullptr || type == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<HRSRC>(nullptr));
    std::string wantedType = ResourceKey(type), wantedName = ResourceKey(name);
    bool typeSeen = false;
    std::vector<winsim::detail::Resource>& resources = M().resources;
    for (size_t i = 0; i < resources.size(); ++i) {
        if (Fold(resources[i].type) != wantedType) continue;
        // Remembers that the type exists, which decides which of the two errors is reported below.
        typeSeen = true;
        // Names match by number only, and the first match wins whatever its language. The handle
        // is the address of the table entry.
        if ("#" + std::to_string(resources[i].id) == wantedName) return reinterpret_cast<HRSRC>(&resources[i]);
    }
    return Fail(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND, static_cast<HRSRC>(nullptr));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource)
{
    if (auto error = Faulted("LoadResource")) return Fail(*error, static_cast<HGLOBAL>(nullptr));
    if (resource == nullptr) return Fail(ERROR_INVALID_HANDLE, static_cast<HGLOBAL>(nullptr));
    // Points at the stored bytes, not a copy, so LockResource has nothing left to do.
    return reinterpret_cast<winsim::detail::Resource*>(resource)->bytes.data();
}

LPVOID WINAPI LockResource(HGLOBAL resourceData) { return resourceData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr) return Fail(ERROR_INVALID_HANDLE, 0u);
    return static_cast<DWORD>(reinterpret_cast<winsim::detail::Resource*>(resource)->bytes.size());
}

namespace winsim {

void AddResource(const std::string& type, int id, std::vector<uint8_t> bytes, WORD lang)
{
    // The table is reserved up front: HRSRC values point into it and must stay valid.
    std::vector<detail::Resource>& resources = M().resources;
    if (resources.capacity() < 256) resources.reserve(256);
    // Growing further would reallocate the table and leave earlier HRSRC values dangling, so a
    // full table throws instead.
    if (resources.size() == resources.capacity()) throw std::length_error("winsim: too many resources");
    resources.push_back(detail::Resource{type, id, lang, std::move(bytes)});
}

// A .res file: entries of a header (data size, header size, type, name, then version, flags and
// language) and the data, each on a DWORD boundary; the first entry is an empty one.
void AddResourceFile(const fs::path& resFile)
{
    std::string file = ReadHostFile(resFile);
    if (file.empty()) throw std::invalid_argument("winsim: no resource file " + resFile.string());
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    // Reads little-endian byte by byte, so alignment does not matter: 0x34, 0x12 gives 0x1234.
    // Reading past the end throws.
    auto word = [&](size_t at) {
        if (at + 2 > file.size()) throw std::invalid_argument("winsim: " + resFile.string() + " is cut short");
        return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8));
    };
    auto dword = [&](size_t at) { return word(at) | (word(at + 2) << 16); };
    // A type or name: 0xFFFF and an ordinal, or a UTF-16 text (ASCII here).
    auto nameOrOrdinal = [&](size_t& at, int* ordinal) {
        std::string text;
        *ordinal = -1;
        // An ordinal takes 4 bytes, a text its characters and a zero word. `at` is moved past
        // either, so the name can be read straight after the type.
        if (word(at) == 0xFFFF) {
            *ordinal = static_cast<int>(word(at + 2));
            at += 4;
            return text;
        }
        for (; word(at) != 0; at += 2) text += static_cast<char>(word(at));
        at += 2;
        return text;
    };
    for (size_t entry = 0; entry + 8 <= file.size();) {
        size_t dataSize = dword(entry), headerSize = dword(entry + 4);
        size_t at = entry + 8;
        int typeOrdinal, nameOrdinal;
        std::string type = nameOrOrdinal(at, &typeOrdinal);
        std::string name = nameOrOrdinal(at, &nameOrdinal);
        // Rounds up to the next multiple of 4, for example 30 to 32.
        at = (at + 3) & ~size_t(3);
        // The language follows a 4-byte data version and 2 bytes of memory flags, hence offset 6.
        WORD lang = static_cast<WORD>(word(at + 6));
        size_t data = entry + headerSize;
        if (data + dataSize > file.size()) throw std::invalid_argument("winsim: " + resFile.string() + " is cut short");
        // Type ordinal 0 marks the empty first entry; a type given as text has -1 and is kept.
        if (typeOrdinal != 0) {
            if (nameOrdinal < 0) throw std::invalid_argument("winsim: resources named by text are not simulated: " + name);
            AddResource(typeOrdinal >= 0 ? "#" + std::to_string(typeOrdinal) : type, nameOrdinal,
                        std::vector<uint8_t>(bytes + data, bytes + data + dataSize), lang);
        }
        // Skips the padding after the data: data at 64 with 5 bytes puts the next entry at 72.
        entry = (data + dataSize + 3) & ~size_t(3);
    }
}

// A reference to the live list, so later deletions show up in it.
const std::vector<HGDIOBJ>& DeletedObjects() { return M().deletedObjects; }

}  // namespace winsim
