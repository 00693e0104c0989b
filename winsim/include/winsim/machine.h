// winsim's test API: sets up the simulated machine that the Win32 calls of <winsim/win32.h> act
// on, scripts the user and the system, and shows what the program did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <winsim/win32.h>

namespace winsim {

namespace fs = std::filesystem;

// Thrown by ExitProcess so that a test survives the program ending its process.
struct ProcessExit {
    int code;
};

// Thrown by MessageBoxA for a box that the test gave no answer for: the test fails at once with
// the box's caption and text (UTF-8) instead of going on with an answer nobody chose.
struct UnscriptedMessageBox : std::logic_error {
    using std::logic_error::logic_error;
};

// ---- the machine as a whole
// A fresh machine: every drive, file handle, registry key, window, process, box, COM
// registration, fault and record cleared. Drive C: is FIXED, backed by a new empty temporary
// host folder, with C:\WINDOWS (the Windows folder), C:\WINDOWS\TEMP\ (the temporary folder),
// module file name C:\SETUP.EXE, tick 0, 10 GiB free of 100 GiB.
void Reset();
// Runs at every Reset, after the machine is fresh (the program's own state reset).
void OnReset(std::function<void()> hook);
// This machine's temporary host folder (below it: one folder per drive that Reset made).
fs::path HostRoot();
// A folder below HostRoot (made if need be), for a drive's medium or a test's own files.
fs::path HostFolder(const std::string& name);
// Host files as bytes, for laying out discs and reading back what the program wrote.
void WriteHostFile(const fs::path& path, const std::string& bytes);
std::string ReadHostFile(const fs::path& path);

// ---- drives and files
// Adds (or replaces) a drive. An empty host folder means a drive without media.
void AddDrive(char letter, UINT type, const fs::path& hostFolder);
// Inserts a medium (a host folder) or ejects it (an empty path).
void SetDriveMedia(char letter, const fs::path& hostFolder);
void SetFreeSpace(char letter, uint64_t freeBytes, uint64_t totalBytes);
// A read-only drive refuses every change (ERROR_WRITE_PROTECT), as a CD-ROM does.
void SetDriveReadOnly(char letter, bool readOnly);
void SetVolumeLabel(char letter, const std::string& label);
// Resolves a Windows path case-insensitively on the host; for a missing final component, the
// host path it would have. Empty when the drive is unknown or has no media.
fs::path HostPathOf(const std::string& windowsPath);

// Another program at work on a file the program writes: each time the program closes a handle
// it had open for writing on that file (a Windows path, matched case-insensitively), the action
// runs right after, for example to change what was written before the program reads it back.
void OnFileWritten(const std::string& windowsPath, std::function<void()> action);

void SetWindowsDirectory(const std::string& path);
void SetTempPath(const std::string& path);
void SetModuleFileName(const std::string& path);
void SetCurrentDirectory(const std::string& path);
// The folder SHGetSpecialFolderPathA gives for a CSIDL value. Defaults (the folders themselves
// are made only when the program asks for it): CSIDL_LOCAL_APPDATA
// C:\Users\User\AppData\Local, CSIDL_APPDATA ...\AppData\Roaming, CSIDL_PROGRAMS its
// Microsoft\Windows\Start Menu\Programs, CSIDL_COMMON_PROGRAMS
// C:\ProgramData\Microsoft\Windows\Start Menu\Programs, CSIDL_PROGRAM_FILES
// C:\Program Files, CSIDL_WINDOWS the Windows folder. An empty path: the call fails.
void SetSpecialFolder(int csidl, const std::string& path);

// ---- message boxes
struct MessageBoxRecord {
    HWND owner;
    std::string caption, text;
    UINT style;
    int answer;
};
// Every box is answered by an Answer step of the scripted user (ScriptUser, below), with the
// steps before it run while the box is open. A box that no step answers throws
// UnscriptedMessageBox (after it is recorded).
const std::vector<MessageBoxRecord>& MessageBoxes();

// ---- windows
HWND AddTopLevelWindow(const std::string& className, const std::string& title);
struct WindowState {
    std::string className, title;
    int lastShowCommand;  // -1 until ShowWindow was called
    bool visible;
};
WindowState WindowInfo(HWND window);
HWND ForegroundWindow();

// ---- shell file operations (SHFileOperationA)
struct ShellOperationRecord {
    HWND owner;
    UINT function;                  // FO_COPY, FO_DELETE ...
    std::vector<std::string> from;  // the source list
    std::vector<std::string> to;    // the destination list (empty for a delete)
    WORD flags;
    int result;
    bool aborted;     // fAnyOperationsAborted
    bool errorShown;  // the shell showed its error window (the failure without FOF_NOERRORUI)
};
const std::vector<ShellOperationRecord>& ShellOperations();
// Faults (FailCall) of "SHFileOperationA": a row fails the whole operation at its start, or,
// with Items(n), after n files and folders are done; a row AtFile(source) fails the copies that
// reach that file, on its own or inside a folder, as a disc that cannot be read there. What was
// done before stays, the operation stops and returns the error, and the shell shows its error
// window unless FOF_NOERRORUI was given. The error ERROR_CANCELLED is the user's Cancel in the
// progress window: fAnyOperationsAborted is set and no error window comes.
// Called as each shell operation from now begins, with its record (its result not yet known):
// the test looks at the machine while the shell works, as a user looks at the screen.
void OnShellOperation(std::function<void(const ShellOperationRecord&)> look);

// ---- processes
struct ProcessRecord {
    std::string applicationName, commandLine, currentDirectory;
    DWORD creationFlags;
    WORD showWindow;  // SW_SHOWDEFAULT unless STARTF_USESHOWWINDOW gave one
    bool startedSuspended;
    bool resumed;
    int priorityClass;   // from the creation flags, then SetPriorityClass
    int threadPriority;  // of the main thread, from SetThreadPriority
};
const std::vector<ProcessRecord>& Processes();
int CurrentThreadPriority();
DWORD CurrentPriorityClass();
// When the program starts this executable (matched case-insensitively against the application
// name, or the first token of the command line), the callback runs, for example to register
// the window the program opens.
void OnProgramStart(const std::string& windowsExePath, std::function<void(const ProcessRecord&)> program);
struct ExitWindowsRecord {
    UINT flags;
    DWORD reason;
    bool succeeded;  // a restart or shut-down needs the shutdown privilege enabled
};
const std::vector<ExitWindowsRecord>& ExitWindowsCalls();
// OutputDebugStringA texts as given, OutputDebugStringW texts as UTF-8.
const std::vector<std::string>& DebugOutput();

// ---- COM
void RegisterComClass(const CLSID& clsid, std::function<HRESULT(REFIID iid, void** object)> factory);
// Objects created through winsim's own COM helpers and not yet released.
int LiveComObjects();
// The apartment of the current thread: 0 none, COINIT_APARTMENTTHREADED+1 or COINIT_MULTITHREADED+1,
// and how many successful initialisations are not yet undone.
int ComInitCount();

// ---- COM objects: shell links, Internet shortcuts, Game Explorer, WMI
// CLSID_ShellLink and CLSID_InternetShortcut are always there (a class a test registers with
// RegisterComClass comes first). Their IPersistFile::Save writes a file on the simulated drives
// (failing as a file write fails: missing folder, read-only medium, full drive):
// - an Internet shortcut: the INI form "[InternetShortcut]\r\nURL=<url>\r\n", which the profile
//   calls read;
// - a shell link: winsim's own record form (the real binary form is the shell's; the Wine cases
//   check that one), read back by ReadShellLink and by IPersistFile::Load.
// Every object asked for an interface it lacks answers E_NOINTERFACE, also at creation.
struct ShellLinkRecord {
    std::string path, description, arguments, workingDirectory, iconPath;  // as set (Shift-JIS)
    int iconIndex = 0;
};
// The shell link saved at this Windows path; nullopt when there is none in winsim's form.
std::optional<ShellLinkRecord> ReadShellLink(const std::string& windowsPath);

// Game Explorer: absent until installed. Installed, CLSID_GameExplorer can be created and, with
// gamesNamespace, WMI has ROOT\CIMV2\Applications\Games listing the games of SetWmiGames
// (Wine's Game Explorer comes without that namespace).
void InstallGameExplorer(bool gamesNamespace = true);
// Unfaulted, AddGame answers as Wine's does: it writes a fresh GUID
// ({6A3E0001-0000-4000-8000-00000000AD00}, then ...0002 ...) and succeeds when the game
// definition file exists, else fails with E_FAIL. RemoveGame succeeds for a game that an AddGame
// registered or that WMI lists (which then is no longer registered), and fails with
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for any other GUID, the all-zero one too, as Wine's.
// A faulted AddGame leaves its GUID argument alone unless the row says what it writes
// (Fault::Writing, as Wine's failing AddGame writes one).
struct GameExplorerCall {
    std::string method;                  // "AddGame" or "RemoveGame"
    std::string definitionPath, installDirectory;  // AddGame's paths, UTF-8
    int scope = 0;
    GUID guid{};        // AddGame: the GUID passed in; RemoveGame: the GUID to remove
    HRESULT result = S_OK;
};
const std::vector<GameExplorerCall>& GameExplorerCalls();

// The games WMI lists for "SELECT * FROM GAME" in ROOT\CIMV2\Applications\Games, in this order.
// A property left empty cannot be read (Get fails with WBEM_E_NOT_FOUND).
struct WmiGame {
    std::optional<std::string> name, instanceId;  // UTF-8
    std::optional<uint32_t> installScope;
};
void SetWmiGames(std::vector<WmiGame> games);
// The WMI calls, one line each, for example
// "ConnectServer ROOT\CIMV2\Applications\Games" (with the arguments that were not null),
// "CoSetProxyBlanket 10 0 - 3 3 - 0", "ExecQuery WQL SELECT * FROM GAME 0x30",
// "Next 0xFFFFFFFF 1", "Get Name".
const std::vector<std::string>& WmiCalls();
// Faults (FailCall): "CoCreateInstance", "IPersistFile::Save", "IGameExplorer::AddGame" and
// "IGameExplorer::RemoveGame", "IWbemLocator::ConnectServer", "CoSetProxyBlanket",
// "IWbemServices::ExecQuery", "IEnumWbemClassObject::Next" (no object returned, unless the row
// says WithObject: the next game comes together with the error), "IWbemClassObject::Get",
// "SysAllocString" (null), "StringFromGUID2" (0).
// Strings from SysAllocString not yet freed (by SysFreeString or VariantClear).
int LiveComStrings();

// ---- faults: one countdown for every call that can fail
// A row of faults: of the calls to `call` that the row applies to, counted from when it is set,
// the next `after` succeed, then `count` fail (kFromThenOn: every one after them) with `error`,
// which the call sets as the last error or, for the Reg* and COM calls, returns. A row may
// apply to some calls only (Below, AtFile) and say what the failing call still does (Items,
// Writing, WithObject); calls it does not apply to neither fail nor count for it.
// Rows are independent: each counts the calls it applies to, and the first row that fails a
// call decides its error.
constexpr int kFromThenOn = -1;
struct Fault {
    Fault(std::string call, DWORD error) : call(std::move(call)), error(error) {}
    std::string call;  // "RegSetValueExA", "IGameExplorer::AddGame" ...
    DWORD error;
    int after = 0;
    int count = 1;
    // Registry calls on this key or one below it (a key given by its root and path, any case).
    HKEY root = nullptr;
    std::string key;
    // SHFileOperationA: the copies that reach this source file (a Windows path, any case).
    std::string file;
    // SHFileOperationA: so many files and folders are done before it fails; 0 fails it at once.
    int items = 0;
    // IGameExplorer::AddGame: the GUID it writes into its argument although it fails.
    std::optional<GUID> writes;
    // IEnumWbemClassObject::Next: the next game comes together with the error.
    bool withObject = false;

    Fault& After(int calls) { after = calls; return *this; }
    Fault& Times(int calls) { count = calls; return *this; }
    Fault& FromThenOn() { count = kFromThenOn; return *this; }
    Fault& Below(HKEY rootKey, std::string subKey) { root = rootKey; key = std::move(subKey); return *this; }
    Fault& AtFile(std::string windowsPath) { file = std::move(windowsPath); return *this; }
    Fault& Items(int done) { items = done; return *this; }
    Fault& Writing(const GUID& guid) { writes = guid; return *this; }
    Fault& WithObject() { withObject = true; return *this; }
};
void FailCall(const Fault& row);
// The short form: the nth (1-based) call from now, and the count-1 after it (count < 0: from
// then on), fail with `error`.
void FailCall(const std::string& call, int nth, DWORD error, int count = 1);
// How many times `function` was called since Reset (for the calls that check faults).
int CallCount(const std::string& function);

// ---- time
void SetTick(DWORD ms);
// The system time (UTC) that GetSystemTime* and new file times report. Default: the host clock.
void SetSystemTime(const SYSTEMTIME& utc);
// Minutes added to UTC for local time (default 540, Japan).
void SetTimeZoneBias(int minutesEast);

// ---- registry
void SetRegistryString(HKEY root, const std::string& subKey, const std::string& name,
                       const std::string& value);  // REG_SZ with terminator
void SetRegistryValue(HKEY root, const std::string& subKey, const std::string& name, DWORD type,
                      const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> RegistryValue(HKEY root, const std::string& subKey,
                                                  const std::string& name, DWORD* type = nullptr);
bool RegistryKeyExists(HKEY root, const std::string& subKey);
// A key as the registry's enumeration finds it: its path below the root in the names its keys
// were created with ("" for the root itself), and its values in their order.
struct RegistryKeyContents {
    struct Value {
        std::string name;
        DWORD type;
        std::vector<uint8_t> bytes;
    };
    std::string path;
    std::vector<Value> values;
};
// Every key of a root, the root first and each key before those below it, in the order
// RegEnumKeyExA and RegEnumValueA list them; read without a call, so no fault counts it.
std::vector<RegistryKeyContents> RegistryTree(HKEY root);
// Faults (FailCall) of the Reg* calls may be limited to a key and those below it
// (Fault::Below): RegOpenKeyExA and RegCreateKeyExA count for the key they open or create,
// RegDeleteKeyA for the key it deletes, the calls on a handle for the handle's key.
// Open registry handles not yet closed (roots excluded).
int OpenRegistryKeys();

// ---- libraries (LoadLibraryA / GetProcAddress / FreeLibrary)
// Makes a library loadable by name (matched without regard to case or folder, ".dll" implied)
// with these exports, for example {{"DirectXSetupA", reinterpret_cast<void*>(&FakeSetup)}}.
// "kernel32.dll" is always there with GetDiskFreeSpaceExA, GetDiskFreeSpaceA and the Windows Vista
// calls GetFinalPathNameByHandleA and SetFileInformationByHandle.
void AddLibrary(const std::string& name, std::vector<std::pair<std::string, void*>> exports);
// Takes exports away from a library, for an older Windows whose kernel32.dll lacks the newer
// calls: RemoveExports("kernel32.dll", {"GetFinalPathNameByHandleA", "SetFileInformationByHandle"}).
void RemoveExports(const std::string& library, const std::vector<std::string>& names);
// References the program holds on a library (LoadLibraryA minus FreeLibrary).
int LibraryReferences(const std::string& name);

// ---- resources of the running module (FindResourceA / LoadResource / LockResource)
// type: a name, or "#n" for an integer type such as RT_RCDATA ("#10").
void AddResource(const std::string& type, int id, std::vector<uint8_t> bytes, WORD lang = 1041);

// GDI objects the program deleted (DeleteObject), in order.
const std::vector<HGDIOBJ>& DeletedObjects();

// ---- dialogs, controls and the scripted user
// Adds every resource of a .res file (as a resource compiler writes it, for example the
// setup.res the host build compiles from res/setup.rc) to the running module.
void AddResourceFile(const fs::path& resFile);

// A control of a dialog as the user (and the program) sees it.
struct ControlState {
    int id;
    std::string className;  // as the template names it ("BUTTON", "EDIT", "STATIC")
    std::string text;       // Shift-JIS
    DWORD style;            // the template's style; WS_VISIBLE and WS_DISABLED as they are now
    bool visible, enabled, focused;
    int check;              // BST_UNCHECKED or BST_CHECKED
    DWORD textLimit;        // an edit's limit for what the user types (EM_LIMITTEXT)
    DWORD selectionStart, selectionEnd;  // an edit's selection (EM_SETSEL), in bytes
    HANDLE image;           // a static's image (STM_SETIMAGE)
    short x, y, cx, cy;     // dialog units, from the template
};
struct DialogRecord {
    HWND window;
    HWND owner;
    LPARAM initParam;
    std::string caption;  // the dialog's caption, kept current
    std::string typeface;
    int pointSize;
    bool ended;
    INT_PTR result;
};
// Every dialog DialogBoxParamA made, in order; the controls of an ended one stay readable.
const std::vector<DialogRecord>& Dialogs();
// The dialog of the innermost modal loop that is running, or null.
HWND OpenDialog();
// The controls of a dialog in template (tab) order, or the one with this id (throws if none).
std::vector<ControlState> Controls(HWND dialog);
ControlState Control(HWND dialog, int id);
HCURSOR CurrentCursor();

// The user's hands, acting at once on an open dialog (for example from a Look step, while a box
// is open). A click on a hidden or disabled control does nothing and gives false.
// Clicking a button sends BN_CLICKED; an auto check box toggles first, an auto radio button is
// checked and the others of its group unchecked. Typing replaces an edit's text with as much of
// text as its limit lets through, and the edit sends EN_CHANGE.
bool Click(HWND dialog, int controlId);
bool Type(HWND dialog, int controlId, const std::string& text);
// The mouse moves over the dialog, or over one of its controls (WM_SETCURSOR to the window under
// the mouse: a hidden or disabled control or a plain static lets the dialog be found there):
// the cursor then shown.
HCURSOR MouseOver(HWND dialog);
HCURSOR MouseOver(HWND dialog, int controlId);
// A key pressed and released (VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE), as the dialog's loop hands
// it to IsDialogMessageA: to the control with the focus; false when nothing of the dialog has
// the focus, and the key does nothing. Shift is not simulated; Space into an edit throws (type
// with Type).
bool Key(HWND dialog, int virtualKey);

// What the screen shows of a control: what it drew the last time it painted, as of the last
// time the program's thread looked at its message queue (a modal loop, a message box,
// PeekMessageA). Under Wine, what a busy thread draws meanwhile does not reach the screen.
struct ScreenState {
    bool shown;
    std::string text;
    bool enabled;
};
ScreenState OnScreen(HWND dialog, int controlId);

// The scripted user. When a dialog's modal loop has no posted message left, it runs the next
// step; when none is left while a dialog is open, ScriptError is thrown (the test fails with
// what the dialog showed). A message box opened while the script holds an Answer step runs the
// dialog steps before that answer with the box open (a nested loop), then takes the answer; the
// folder browser likewise runs dialog steps up to its PickFolder or CancelBrowser. A box that
// comes while no dialog is open runs the steps before its answer too: a Look then sees a null
// dialog (it may still act on the machine, put a disc in, say), a Click or Type throws
// ScriptError.
struct UserStep {
    enum Kind { kDialog, kAnswer, kPickFolder, kCancelBrowser, kAnswerRule };
    Kind kind = kDialog;
    std::string description;                 // "click 1", for messages
    std::function<void(HWND dialog)> act;    // kDialog
    int answer = 0;                          // kAnswer: the button pressed
    std::string folder;                      // kPickFolder: an existing folder
    std::function<int(const MessageBoxRecord&)> rule;  // kAnswerRule
};
UserStep Click(int controlId);
UserStep Type(int controlId, const std::string& text);
UserStep Key(int virtualKey);
// The test looks at the dialog at this point of the script, or acts on the machine as the user
// would meanwhile (changes the disc).
UserStep Look(std::function<void(HWND dialog)> look);
UserStep Answer(int button);
// From this point of the script on, a box that the script holds no Answer step for is answered
// by the rule, which picks the button from the box; a later AnswerEveryBox replaces it, nullptr
// ends it. For a program that plays a player and cannot know its boxes beforehand (the disc
// check's dry run); a test answers each box it expects with Answer.
UserStep AnswerEveryBox(std::function<int(const MessageBoxRecord&)> rule);
UserStep PickFolder(const std::string& windowsPath);
UserStep CancelBrowser();
// Appends steps to the script.
void ScriptUser(std::vector<UserStep> steps);
size_t UserStepsLeft();
// The user is done: the steps left and the rule of AnswerEveryBox are dropped, so that a box
// from now on is unscripted again (a program that played the user and goes on reading the
// machine; a test checks UserStepsLeft instead).
void DropUserScript();
struct ScriptError : std::logic_error {
    using std::logic_error::logic_error;
};

// ---- GDI: device contexts and DIB sections
struct BitmapState {
    BITMAPINFOHEADER header;      // as CreateDIBSection was given it
    std::vector<uint8_t> colors;  // the colour table that followed the header
    std::vector<uint8_t> pixels;  // the section's pixel bytes, as the program left them
    bool deleted;
};
// A DIB section the program made (throws for another handle).
const BitmapState& Bitmap(HBITMAP bitmap);
int LiveBitmaps();
// Device contexts from GetDC not yet given back with ReleaseDC.
int OpenDeviceContexts();

// ---- the folder browser (SHBrowseForFolderA) and the shell's allocator
struct FolderBrowserRecord {
    HWND owner;
    bool rootGiven;
    std::string title;
    UINT flags;
    bool callbackGiven;
    std::string picked;  // empty: cancelled
};
const std::vector<FolderBrowserRecord>& FolderBrowsers();
// Id lists the shell handed out and not yet freed through its allocator; allocator references
// (SHGetMalloc) not yet released.
int LiveShellIdLists();
int ShellAllocatorReferences();

// ---- the shutdown privilege
// Whether the process token holds SE_SHUTDOWN_NAME (default: held, as an administrator's token
// does, but not enabled). ExitWindowsEx refuses to restart or shut down until it is enabled.
void SetShutdownPrivilegeHeld(bool held);
bool ShutdownPrivilegeEnabled();

// ---- texts: the program's texts are Shift-JIS; tests compare in UTF-8
std::string ToUtf8(const std::string& shiftJis);
std::string ToShiftJis(const std::string& utf8);

// ---- what the program holds: everything taken from the machine and not given back
// Kernel handles (files, searches, processes, threads, the process token), registry keys,
// winsim's own COM objects, COM strings, DIB sections, device contexts, the shell's id lists and
// references to its allocator, blocks of the global heap and of the task allocator, references
// to libraries. One entry for each, in that order; tests check it when they end.
struct OpenObject {
    std::string text;    // what it is, for messages: "file handle Q:\SETUP1.BMP"
    const void* handle;  // the handle, key, block, string or object the program holds
};
std::vector<OpenObject> OpenObjects();
// Counts of some of them: file, find, process, thread and token handles not yet closed.
int OpenHandles();

}  // namespace winsim
