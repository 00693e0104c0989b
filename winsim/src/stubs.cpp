// Placeholder bodies so that everything links while the real ones are written.
#include <winsim/win32.h>
#include <winsim/machine.h>
#include <stdexcept>

// Gives the linker a body for Win32 functions and for winsim's control and query functions,
// without simulating anything. The bodies return fixed values, except the two text conversions,
// which hand back their argument; wsprintfA alone writes through a pointer it is given. An
// empty-brace return yields the zero of the return type, which means failure for a BOOL or a
// pointer but success for an HRESULT or a registry status. Each call therefore has to be read by
// its own function's convention. Nothing is remembered from one call to the next.
DWORD WINAPI GetLastError() { return {}; }
// The code is dropped, so a SetLastError followed by GetLastError yields 0, not the value that was
// set.
void WINAPI SetLastError(DWORD error) { }
// A length of 0 is returned and the default value is not copied; the buffer keeps whatever the
// caller had in it.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName) { return {}; }
// The caller's default is ignored too: asking with a default of 5 gives 0.
UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) { return {}; }
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) { return {}; }
// Zero is not INVALID_FILE_ATTRIBUTES, so a caller testing for that value takes every path as
// existing, with no attribute bits set.
DWORD WINAPI GetFileAttributesA(LPCSTR fileName) { return {}; }
BOOL WINAPI SetFileAttributesA(LPCSTR fileName, DWORD attributes) { return {}; }
// Spelled out because file opening reports failure as INVALID_HANDLE_VALUE, which is all ones; the
// zero of an empty-brace return would pass that test as a good handle.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) { return INVALID_HANDLE_VALUE; }
// FALSE reports a failed read, and the count behind `bytesRead` is not written, so callers must
// not use it.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) { return {}; }
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) { return {}; }
// Zero reads as a valid position at the start of the file, not as INVALID_SET_FILE_POINTER.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) { return {}; }
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD moveMethod) { return {}; }
BOOL WINAPI SetEndOfFile(HANDLE file) { return {}; }
BOOL WINAPI FlushFileBuffers(HANDLE file) { return {}; }
// Zero reads as the size of an empty file, while GetFileSizeEx below reports failure for the same
// question.
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh) { return {}; }
BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize) { return {}; }
BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) { return {}; }
BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) { return {}; }
BOOL WINAPI CloseHandle(HANDLE object) { return {}; }
BOOL WINAPI DeleteFileA(LPCSTR fileName) { return {}; }
BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security) { return {}; }
BOOL WINAPI RemoveDirectoryA(LPCSTR pathName) { return {}; }
BOOL WINAPI MoveFileA(LPCSTR existingName, LPCSTR newName) { return {}; }
BOOL WINAPI MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) { return {}; }
BOOL WINAPI CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) { return {}; }
// Same failure value as CreateFileA, so a search loop ends before its first FindNextFileA.
HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) { return INVALID_HANDLE_VALUE; }
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) { return {}; }
BOOL WINAPI FindClose(HANDLE find) { return {}; }
// Zero is DRIVE_UNKNOWN, and the empty mask of GetLogicalDrives agrees with it: no drive is
// present.
UINT WINAPI GetDriveTypeA(LPCSTR rootPathName) { return {}; }
DWORD WINAPI GetLogicalDrives() { return {}; }
BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller, PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) { return {}; }
BOOL WINAPI GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize, LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize) { return {}; }
// For this and the other directory queries a length of 0 means failure, and the buffer is left
// without even a terminator.
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) { return {}; }
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) { return {}; }
DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer) { return {}; }
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) { return {}; }
DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) { return {}; }
BOOL WINAPI SetCurrentDirectoryA(LPCSTR pathName) { return {}; }
// Zero is ERROR_SUCCESS in the registry functions, so the open appears to work although `result`
// is not written. Callers need to have initialised their key variable.
LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) { return {}; }
LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) { return {}; }
// Also ERROR_SUCCESS, with type, data and size untouched: the caller sees its own starting values
// as if they had been read.
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) { return {}; }
LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) { return {}; }
LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) { return {}; }
LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) { return {}; }
// Reports success for every index and never ERROR_NO_MORE_ITEMS, so a loop that waits for that
// code does not end on this body. The same holds for RegEnumValueA.
LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR className, LPDWORD classSize, PFILETIME lastWriteTime) { return {}; }
LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) { return {}; }
LONG WINAPI RegCloseKey(HKEY key) { return {}; }
// Returns null instead of a moved pointer, so a loop that walks a text with it must not read
// through the result.
LPSTR WINAPI CharNextA(LPCSTR current) { return {}; }
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current) { return {}; }
BOOL WINAPI IsDBCSLeadByte(BYTE testChar) { return {}; }
int WINAPI lstrlenA(LPCSTR text) { return {}; }
// Zero means equal, so any two texts compare as the same here and in lstrcmpiA.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return {}; }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return {}; }
// Nothing is copied and the result is null; the null return is how the real function reports
// failure.
LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) { return {}; }
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxLength) { return {}; }
LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) { return {}; }
// Variable arguments need the C calling convention, hence no WINAPI. The terminator makes the
// buffer a valid empty string that agrees with the returned length of 0.
int wsprintfA(LPSTR b, LPCSTR, ...) { if (b) *b = 0; return 0; }
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) { return {}; }
// Zero is no button's id; the real function returns it when the box could not be shown.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) { return {}; }
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) { return {}; }
BOOL WINAPI ShowWindow(HWND window, int command) { return {}; }
BOOL WINAPI SetForegroundWindow(HWND window) { return {}; }
HWND WINAPI GetForegroundWindow() { return {}; }
BOOL WINAPI IsWindow(HWND window) { return {}; }
BOOL WINAPI DestroyWindow(HWND window) { return {}; }
BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason) { return {}; }
BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation) { return {}; }
DWORD WINAPI ResumeThread(HANDLE thread) { return {}; }
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) { return {}; }
// Zero is THREAD_PRIORITY_NORMAL, so the answer is a plausible one, whereas the 0 from
// GetPriorityClass means failure.
int WINAPI GetThreadPriority(HANDLE thread) { return {}; }
BOOL WINAPI SetPriorityClass(HANDLE process, DWORD priorityClass) { return {}; }
DWORD WINAPI GetPriorityClass(HANDLE process) { return {}; }
HANDLE WINAPI GetCurrentThread() { return {}; }
HANDLE WINAPI GetCurrentProcess() { return {}; }
// Zero is WAIT_OBJECT_0: the wait appears to be satisfied at once, whatever the handle.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) { return {}; }
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) { return {}; }
DWORD WINAPI timeGetTime() { return {}; }
// The time stands still at 0 and Sleep does not move it, so a loop waiting for ticks to pass makes
// no progress.
DWORD WINAPI GetTickCount() { return {}; }
void WINAPI Sleep(DWORD milliseconds) { }
// The structure is not filled in, and with no return value the caller has no sign of that.
void WINAPI GetLocalTime(LPSYSTEMTIME time) { }
void WINAPI GetSystemTime(LPSYSTEMTIME time) { }
void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) { }
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) { return {}; }
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) { return {}; }
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) { return {}; }
BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) { return {}; }
// Zero means the two times are equal.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) { return {}; }
HRESULT WINAPI CoInitialize(LPVOID reserved) { return {}; }
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) { return {}; }
void WINAPI CoUninitialize() { }
// Returns S_OK without writing `object`, so a caller that initialised its pointer to null must
// still test it after a success code.
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) { return {}; }
BOOL WINAPI DeleteObject(HGDIOBJ object) { return {}; }
void WINAPI OutputDebugStringA(LPCSTR text) { }
void WINAPI OutputDebugStringW(LPCWSTR text) { }
// Null means the allocation failed; in GlobalFree the same null means the block was released.
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return {}; }
HGLOBAL WINAPI GlobalFree(HGLOBAL memory) { return {}; }
LPVOID WINAPI GlobalLock(HGLOBAL memory) { return {}; }
BOOL WINAPI GlobalUnlock(HGLOBAL memory) { return {}; }
SIZE_T WINAPI GlobalSize(HGLOBAL memory) { return {}; }
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return {}; }
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) { return {}; }
LPVOID WINAPI LockResource(HGLOBAL resourceData) { return {}; }
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) { return {}; }
namespace winsim {
// These four lists exist because the query functions below return references, which need an object
// that outlives the call. Nothing adds to them, so they stay empty.
static std::vector<MessageBoxRecord> boxes;
static std::vector<ProcessRecord> processes;
static std::vector<ExitWindowsRecord> exits;
static std::vector<std::string> debug;
void Reset() {}
void OnReset(std::function<void()>) {}
fs::path HostRoot() { return {}; }
void AddDrive(char, UINT, const fs::path&) {}
void SetDriveMedia(char, const fs::path&) {}
void SetFreeSpace(char, uint64_t, uint64_t) {}
void SetDriveReadOnly(char, bool) {}
void SetVolumeLabel(char, const std::string&) {}
fs::path HostPathOf(const std::string&) { return {}; }
void SetWindowsDirectory(const std::string&) {}
void SetTempPath(const std::string&) {}
void SetModuleFileName(const std::string&) {}
void SetCurrentDirectory(const std::string&) {}
void OnMessageBox(std::function<int(const MessageBoxRecord&)>) {}
void AnswerMessageBoxes(std::vector<int>) {}
const std::vector<MessageBoxRecord>& MessageBoxes() { return boxes; }
HWND AddTopLevelWindow(const std::string&, const std::string&) { return nullptr; }
// A value-initialised record is returned for any window, known or not.
WindowState WindowInfo(HWND) { return {}; }
HWND ForegroundWindow() { return nullptr; }
const std::vector<ProcessRecord>& Processes() { return processes; }
int CurrentThreadPriority() { return 0; }
// Names the normal class explicitly, since 0 is not a priority class.
DWORD CurrentPriorityClass() { return NORMAL_PRIORITY_CLASS; }
void OnProgramStart(const std::string&, std::function<void(const ProcessRecord&)>) {}
const std::vector<ExitWindowsRecord>& ExitWindowsCalls() { return exits; }
const std::vector<std::string>& DebugOutput() { return debug; }
void RegisterComClass(const CLSID&, std::function<HRESULT(REFIID, void**)>) {}
int LiveComObjects() { return 0; }
int ComInitCount() { return 0; }
void FailCall(const std::string&, int, DWORD, int) {}
int CallCount(const std::string&) { return 0; }
void SetTick(DWORD) {}
void SetSystemTime(const SYSTEMTIME&) {}
void SetTimeZoneBias(int) {}
void SetRegistryString(HKEY, const std::string&, const std::string&, const std::string&) {}
void SetRegistryValue(HKEY, const std::string&, const std::string&, DWORD, const std::vector<uint8_t>&) {}
// The empty braces make an empty optional, meaning no such value, and the type behind the pointer
// is not written.
std::optional<std::vector<uint8_t>> RegistryValue(HKEY, const std::string&, const std::string&, DWORD*) { return {}; }
bool RegistryKeyExists(HKEY, const std::string&) { return false; }
int OpenRegistryKeys() { return 0; }
void AddResource(const std::string&, int, std::vector<uint8_t>, WORD) {}
// The bytes come back unchanged, which is a correct conversion only for plain ASCII text.
std::string ToUtf8(const std::string& s) { return s; }
std::string ToShiftJis(const std::string& s) { return s; }
int OpenHandles() { return 0; }
}
