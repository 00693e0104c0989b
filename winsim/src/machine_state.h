// The simulated machine behind winsim's Win32 calls: one object holding every drive, handle,
// registry key, window, process and record, replaced whole by Reset().
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <winsim/machine.h>

namespace fs = std::filesystem;

namespace winsim::detail {

struct Drive {
    UINT type = DRIVE_NO_ROOT_DIR;
    fs::path media;  // empty: no medium in the drive
    uint64_t freeBytes = 0, totalBytes = 0;
    bool readOnly = false;
    std::string label;
    DWORD serial = 0;
};

// Anything a kernel HANDLE can stand for.
struct KernelObject {
    virtual ~KernelObject() = default;
    // What it is, for the list of open objects: "file handle C:\\X.TXT".
    virtual std::string Describe() const = 0;
};

struct FileObject : KernelObject {
    int fd = -1;              // a file's data; -1 for a folder or a link opened itself
    std::string windowsPath;  // as the program named it
    std::string hostPath;     // the entry's key (Key): the link itself, or what it led to
    char drive = 0;
    DWORD access = 0, share = 0;
    bool deleteOnClose = false;
    bool folder = false;  // a folder (FILE_FLAG_BACKUP_SEMANTICS), or a link to one opened itself
    bool link = false;    // a link opened itself (FILE_FLAG_OPEN_REPARSE_POINT)
    ~FileObject() override;
    std::string Describe() const override { return "file handle " + windowsPath; }
};

struct FindObject : KernelObject {
    std::string pattern;
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
    std::string Describe() const override { return "search handle " + pattern; }
};

struct ProcessObject : KernelObject {
    size_t record = 0;
    std::string Describe() const override;
};

struct ThreadObject : KernelObject {
    size_t record = 0;
    std::string Describe() const override;
};

struct RegKey {
    struct Value {
        std::string name;
        DWORD type;
        std::vector<uint8_t> bytes;
    };
    std::string name;  // as created
    std::string path;  // folded, from the root: "SOFTWARE\\X"
    uintptr_t root = 0;
    bool deleted = false;
    std::map<std::string, std::shared_ptr<RegKey>> subkeys;  // by folded name: enumeration order
    std::vector<Value> values;                               // in creation order
    FILETIME lastWrite{};
};

// What a window drew the last time it painted, or what the screen shows of it.
struct Look {
    bool shown = false;
    std::string text;
    bool enabled = true;
};

struct Window {
    std::string className, title;
    int lastShow = -1;
    bool visible = false;
    bool alive = true;
    // Dialogs and their controls (dialogs.cpp).
    HWND parent = nullptr;     // a control's dialog
    int id = 0;                // a control's id
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    bool enabled = true;
    int check = BST_UNCHECKED;
    DWORD textLimit = 32767;   // an edit's limit before EM_LIMITTEXT
    DWORD selectionStart = 0, selectionEnd = 0;
    HANDLE image = nullptr;
    DLGPROC proc = nullptr;    // a dialog's procedure
    size_t dialogRecord = 0;   // a dialog's entry in UserInterface::dialogs
    LONG_PTR msgResult = 0;    // a dialog's DWLP_MSGRESULT
    int defaultId = 0;         // a dialog's default button (DM_GETDEFID); 0: none
    bool pushed = false;       // a button held down by Space
    // Painting (painting.cpp): waiting for a repaint, what it drew last, what the screen shows.
    bool invalid = false;
    Look drawn, onScreen;
};

// A fault row as FailCall set it, with the calls it has counted, its key folded from the root
// ("SOFTWARE\\X") and its file folded.
struct FaultRow {
    winsim::Fault fault;
    uintptr_t root = 0;
    std::string key, file;
    long seen = 0;
};
// What a call acts on, for the rows that apply to some calls only.
struct CallSite {
    uintptr_t root = 0;       // a registry call: its key's root, and the key's folded path
    const std::string* key = nullptr;
    const std::string* file = nullptr;  // a shell copy: the folded source file it has reached
};

struct Resource {
    std::string type;
    int id;
    WORD lang;
    std::vector<uint8_t> bytes;
};

struct Library {
    std::string name;  // folded file name, "DSETUP.DLL"
    std::vector<std::pair<std::string, void*>> exports;
    int references = 0;
    int mapped = 0;  // references the process holds from its start (kernel32.dll's)
};

// The dialog manager, the scripted user, GDI objects, the folder browser and the shutdown
// privilege (dialogs.cpp, gdi.cpp, folder_browser.cpp, security.cpp).
struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
struct DibSection {
    winsim::BitmapState state;
};
struct UserInterface {
    std::deque<PostedMessage> posted;
    std::vector<HWND> modal;  // dialogs whose modal loop runs, innermost last
    std::vector<winsim::DialogRecord> dialogs;
    HWND focus = nullptr;
    HCURSOR cursor = nullptr;
    std::deque<winsim::UserStep> script;
    std::function<int(const winsim::MessageBoxRecord&)> answerRule;  // the last AnswerEveryBox the script reached
    std::deque<DibSection> bitmaps;  // handle: kFirstBitmap + 4 * index
    int openDcs = 0;
    std::vector<winsim::FolderBrowserRecord> browsers;
    std::map<const void*, std::vector<uint8_t>> shellBlocks;  // the shell allocator's blocks
    int allocatorReferences = 0;
    bool shutdownHeld = true, shutdownEnabled = false;
};

struct Machine {
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    fs::path root;
    std::array<Drive, 26> drives;
    std::string windowsDir = "C:\\WINDOWS", tempPath = "C:\\WINDOWS\\TEMP\\";
    std::string moduleFileName = "C:\\SETUP.EXE", currentDir = "C:\\";
    DWORD lastError = 0;

    std::map<uintptr_t, std::unique_ptr<KernelObject>> handles;
    uintptr_t nextHandle = 0x1000;
    // Attributes other than read-only (which lives in the host file's write permission), by
    // host path, for files whose attributes the program set.
    std::map<std::string, DWORD> attributes;
    // Entries (by key) to delete when their last handle closes (FileDispositionInfo,
    // FILE_FLAG_DELETE_ON_CLOSE).
    std::set<std::string> deletePending;

    std::map<uintptr_t, std::shared_ptr<RegKey>> registryRoots;
    std::map<uintptr_t, std::shared_ptr<RegKey>> keyHandles;
    std::map<uintptr_t, REGSAM> keyRights;
    uintptr_t nextKey = 0x2000;

    std::deque<Window> windows;  // a deque: a Window stays where it is while others are added
    HWND foreground = nullptr;
    std::vector<MessageBoxRecord> boxes;

    std::vector<ProcessRecord> processes;
    std::vector<std::pair<std::string, std::function<void(const ProcessRecord&)>>> programs;
    int threadPriority = THREAD_PRIORITY_NORMAL;
    DWORD priorityClass = NORMAL_PRIORITY_CLASS;
    std::vector<ExitWindowsRecord> exitWindows;
    std::vector<std::string> debugOutput;

    int comCount = 0;
    DWORD comMode = 0;
    std::vector<std::pair<CLSID, std::function<HRESULT(REFIID, void**)>>> comClasses;
    std::map<const void*, std::string> liveComObjects;  // winsim's own, by address: their class

    std::map<std::string, long> calls;
    std::map<std::string, std::vector<FaultRow>> faults;

    DWORD tick = 0;
    std::vector<std::pair<std::string, std::function<void()>>> fileWrittenHooks;  // by Windows path
    std::optional<uint64_t> fixedTime;  // FILETIME units (UTC) at tick fixedTimeTick
    DWORD fixedTimeTick = 0;
    int timeZoneBias = 540;

    std::map<uintptr_t, std::vector<uint8_t>> globals;
    std::map<void*, size_t> taskBlocks;  // CoTaskMemAlloc's blocks and their sizes
    std::vector<Resource> resources;
    std::vector<HGDIOBJ> deletedObjects;
    std::vector<Library> libraries;
    std::vector<winsim::ShellOperationRecord> shellOperations;
    std::map<int, std::string> specialFolders;
    std::function<void(const winsim::ShellOperationRecord&)> shellOperationLook;

    // ---- COM objects of the shell, Game Explorer and WMI (games.cpp, shell_links.cpp, oleaut.cpp)
    uint64_t serial;  // tells this machine's COM objects from those of an earlier one
    bool gameExplorer = false, gamesNamespace = false;
    std::vector<GUID> registeredGames;  // by AddGame calls that succeeded
    DWORD nextGameGuid = 1;
    std::vector<winsim::GameExplorerCall> gameExplorerCalls;
    std::vector<winsim::WmiGame> wmiGames;
    std::vector<std::string> wmiCalls;
    std::set<void*> liveStrings;  // SysAllocString blocks (their start, before the length)
    UserInterface ui;
};

Machine& M();

// Windows (windows.cpp): a window's handle is kFirstWindow + 4 * its index in Machine::windows.
const uintptr_t kFirstWindow = 0x10000;
Window* WindowOf(HWND window);  // null for a handle that is no live window
HWND WindowHandle(size_t index);
HWND AddWindow(Window window);

// Dialogs (dialogs.cpp): the dialog manager's pieces that its keyboard and painting share.
bool IsClass(const Window& window, const char* name);
int ButtonType(const Window& window);
std::vector<HWND> ChildrenOf(HWND dialog);  // in template (tab) order
HWND ChildById(HWND dialog, int id);
// Whether the window is the dialog itself or one of its controls.
bool InDialog(HWND dialog, HWND window);
// Sends the message to the window: a dialog's procedure first, then the dialog manager's
// default handling; a control's own handling.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND with the control's id and the code, to its dialog.
void Notify(HWND control, WORD code);
// The keyboard focus moves, with what the windows are told of it (SetFocus).
void MoveFocus(HWND to);
// A button pressed (the mouse, Space, BM_CLICK): an auto check box or radio button changes its
// check first, then the dialog hears BN_CLICKED.
void PressButton(HWND button);
// BM_SETCHECK's work: the state, and for a radio button the tab stop with it.
void SetButtonCheck(Window& button, WPARAM state);
// The dialog manager's own focus move (Tab, WM_NEXTDLGCTL): an edit's text is selected, and a
// push button given the focus is drawn as the default one.
void DialogFocus(HWND dialog, HWND control);
// The next control with WS_TABSTOP that is shown and enabled, after `from` (from the start when
// `from` is none of the dialog's), round to the start; null when there is none.
HWND NextTabStop(HWND dialog, HWND from);
// The next control (the previous one with back) of from's group that is shown and enabled, round
// within the group; from itself when there is none. A group runs from a control with WS_GROUP
// (round the end to the start) to the control before the next one.
HWND NextGroupItem(HWND dialog, HWND from, bool back);

// Painting (painting.cpp). A window that is shown waits for a repaint after Invalidate; a
// static or a button changed while shown draws itself at once (ControlChanged), as under Wine.
void Invalidate(HWND window);
void ControlChanged(HWND window);
// WM_PAINT for every window that waits, and what they drew put on the screen: what a message
// loop does when no other message waits.
void PaintWaitingWindows();
// What every window drew reaches the screen: under Wine that happens only when the thread looks
// at its message queue.
void PutOnScreen();

// Dialogs (dialogs.cpp): the nested modal loop of a message box or of the folder browser. In any
// case the windows that wait paint, and the AnswerEveryBox steps at the script's front take
// effect. When the script then holds a step of the wanted kind after nothing but dialog steps,
// the posted messages are delivered, the dialog steps run on the open dialog while the box is up,
// and the wanted step is taken from the script and returned; otherwise nothing more happens.
std::optional<winsim::UserStep> RunNestedLoop(winsim::UserStep::Kind wanted);
// The open dialog and its visible controls, for the messages of a failed script.
std::string DescribeOpenDialog();
// GDI (gdi.cpp): DeleteObject of a DIB section.
void ForgetBitmap(HGDIOBJ object);

// Counts a call of `function` and says whether a fault row that applies to every call of it
// makes this one fail: with which error, or the row itself (for what the failing call still does).
std::optional<DWORD> Faulted(const char* function);
const winsim::Fault* FaultFor(const char* function);
// The rows limited to some calls (a registry key, a copy's source file), for a call of
// `function` at this site; the call itself is counted by Faulted or FaultFor.
const winsim::Fault* FaultedAt(const char* function, const CallSite& site);

// Fails a BOOL/handle-style call: sets the last error, returns `result`.
template <class T>
T Fail(DWORD error, T result)
{
    M().lastError = error;
    return result;
}

// For the list of open objects: a key as "HKEY_CURRENT_USER\\SOFTWARE\\X" (registry.cpp), the GDI
// objects not given back (gdi.cpp), a library's module handle (modules.cpp).
std::string KeyText(const RegKey& key);
void AddGdiObjects(const std::function<void(std::string, const void*)>& add);
void AddShellObjects(const std::function<void(std::string, const void*)>& add);  // folder_browser.cpp
HMODULE LibraryHandle(size_t index);

// Code page 932 text helpers.
inline bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Upper-cases a double-byte character (lead << 8 | trail) that is a full-width Latin, Greek or
// Cyrillic letter; any other is returned as it is.
unsigned FoldDoubleByte(unsigned c);
// Upper-cases the single-byte ASCII letters and the double-byte letters that have cases, leaving double-byte characters alone: Windows'
// case-insensitive comparison of names in the ANSI code page.
std::string Fold(const std::string& text);
inline bool SameName(const std::string& a, const std::string& b) { return Fold(a) == Fold(b); }

// Handle table.
HANDLE AddHandle(std::unique_ptr<KernelObject> object);
template <class T>
T* Object(HANDLE handle)
{
    auto it = M().handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == M().handles.end() ? nullptr : dynamic_cast<T*>(it->second.get());
}

// Current system time in FILETIME units (100 ns since 1601, UTC).
uint64_t NowFileTime();
FILETIME ToFileTime(uint64_t value);
uint64_t FromFileTime(const FILETIME& time);

}  // namespace winsim::detail
