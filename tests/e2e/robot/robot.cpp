// The robot: plays the user of the setup program under Wine and writes what it saw.
//
//   robot.exe SCRIPT TRANSCRIPT
//
// SCRIPT is UTF-8, one command a line (see tests/e2e/README.md); %NAME% is replaced by
// the environment variable NAME. TRANSCRIPT is written in UTF-8, one observation a line, and
// flushed after every line so that a run that hangs still shows how far it got.
// Requests that only the harness on the Linux side can carry out (a screenshot, a change of
// disc) are files in the folder named by ROBOT_REQUESTS: the robot writes N.req and waits for
// the harness to answer with N.done.
//
// Everything is read through the wide calls: window texts then arrive as Unicode whatever the
// code page of the program that set them, and the transcript is plain UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "links.h"

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n);
    return out;
}

// CR, LF, tabs, backslashes and quotes are written escaped so that one observation stays on
// one line and reads back unambiguously.
std::string Quote(const std::wstring& text)
{
    std::string out = "\"";
    for (char c : Utf8(text)) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::wstring WindowText(HWND window)
{
    // WM_GETTEXT crosses processes (the system copies the text); GetWindowTextW would not ask
    // a control of another process for its text.
    LRESULT length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000,
                             reinterpret_cast<PDWORD_PTR>(&length)))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(copied);
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

const char* ButtonName(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "CANCEL";
    case IDABORT: return "ABORT";
    case IDRETRY: return "RETRY";
    case IDIGNORE: return "IGNORE";
    case IDYES: return "YES";
    case IDNO: return "NO";
    default: return nullptr;
    }
}

int ButtonId(const std::string& name)
{
    for (int id = 1; id <= 7; ++id)
        if (_stricmp(ButtonName(id), name.c_str()) == 0) return id;
    return std::atoi(name.c_str());
}

BOOL CALLBACK Collect(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> out;
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> out;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&out));
    return out;
}

bool OwnWindow(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// A message box is a top-level dialog holding the message text control, id 0xFFFF, and
// nothing but static controls and buttons. The second test keeps a dialog whose labels carry
// the id -1 (also 0xFFFF) from being taken for a box: such a dialog has other controls too.
const int kBoxTextId = 0xFFFF;
const int kInfoLineId = 1001;   // the setup dialog's Info line: its text tells the page

bool IsMessageBox(HWND window)
{
    if (ClassOf(window) != L"#32770" || GetDlgItem(window, kBoxTextId) == nullptr) return false;
    for (HWND child : Children(window)) {
        std::wstring cls = ClassOf(child);
        if (_wcsicmp(cls.c_str(), L"Static") != 0 && _wcsicmp(cls.c_str(), L"Button") != 0) return false;
    }
    return true;
}

struct BoxInfo {
    std::string line;            // the observation for the transcript
    std::vector<int> buttons;    // ids of the visible buttons, in window order
};

BoxInfo DescribeBox(HWND box)
{
    BoxInfo info;
    HWND owner = GetWindow(box, GW_OWNER);
    std::string buttons, icon = "none";
    for (HWND child : Children(box)) {
        if (!IsWindowVisible(child)) continue;
        std::wstring cls = ClassOf(child);
        LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(cls.c_str(), L"Button") == 0) {
            int id = GetDlgCtrlID(child);
            info.buttons.push_back(id);
            const char* name = ButtonName(id);
            if (!buttons.empty()) buttons += ",";
            buttons += name ? name : std::to_string(id);
        } else if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            // A box without an icon may still hold an empty icon control.
            DWORD_PTR shown = 0;
            SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &shown);
            if (shown) icon = "yes";
        }
    }
    info.line = "box caption=" + Quote(WindowText(box)) +
                " owner=" + (owner ? Quote(WindowText(owner)) : std::string("none")) +
                " icon=" + icon + " buttons=" + buttons +
                " text=" + Quote(WindowText(GetDlgItem(box, kBoxTextId)));
    return info;
}

// The user's profile folder (C:\users\NAME) depends on who runs the cases; the transcript names
// it %USERPROFILE%, as a script does, in plain and in quoted (doubled backslash) text.
std::string WithoutProfile(std::string line)
{
    wchar_t profile[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return line;
    std::string plain = Utf8(profile), quoted = Quote(profile);
    quoted = quoted.substr(1, quoted.size() - 2);
    for (const std::string* from : {&quoted, &plain})
        for (size_t at; (at = line.find(*from)) != std::string::npos;)
            line.replace(at, from->size(), "%USERPROFILE%");
    return line;
}

void Settle(HWND window);

class Robot {
public:
    explicit Robot(const wchar_t* transcriptPath) : transcript_(transcriptPath, std::ios::binary) {}
    ~Robot()
    {
        if (process_) {
            if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_, 255);
                Write("killed the program that was still running");
            }
            CloseHandle(process_);
        }
    }

    bool Ok() const { return transcript_.good(); }

    // Runs one script line; false ends the script (the failure has been written).
    bool Execute(const std::string& line);

private:
    std::ofstream transcript_;
    HANDLE process_ = nullptr;
    HWND current_ = nullptr;              // window that text/click/type act on
    HWND box_ = nullptr;                  // box left open by "box -", for "press"
    std::set<HWND> seen_;                  // boxes and windows already written down
    std::set<HWND> boxes_;                 // the boxes among them: a closing box has lost the
                                           // controls that tell it is one
    std::vector<HWND> made_;               // windows the robot opened itself
    int requests_ = 0;

    std::vector<std::pair<std::string, std::string>> learned_;   // a value read at run time, its %NAME%

    void Write(const std::string& line)
    {
        transcript_ << WithoutProfile(WithoutLearned(line)) << "\n";
        transcript_.flush();
    }
    // What a run assigns afresh each time (a GUID) reads as the variable that holds it, so that
    // the transcript is the same from run to run.
    std::string WithoutLearned(std::string line) const
    {
        for (const auto& [value, name] : learned_)
            for (size_t at; (at = line.find(value)) != std::string::npos;) line.replace(at, value.size(), name);
        return line;
    }
    void Learn(const std::string& name, const std::string& value)
    {
        SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
        learned_.emplace_back(value, "%" + name + "%");
    }
    bool Fail(const std::string& line)
    {
        Write("FAILED: " + line);
        return false;
    }

    // Waits while keeping the robot's own windows answering: the setup program shows them and
    // brings them to the front, and those calls wait for this thread.
    void Pump(DWORD milliseconds)
    {
        DWORD end = GetTickCount() + milliseconds;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            DWORD now = GetTickCount();
            if ((LONG)(end - now) <= 0) return;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        }
    }

    bool Exited() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

    // Forgets windows that have gone, so that a new one given a recycled handle is still news.
    void ForgetClosed()
    {
        for (auto it = seen_.begin(); it != seen_.end();)
            it = IsWindow(*it) ? std::next(it) : seen_.erase(it);
        for (auto it = boxes_.begin(); it != boxes_.end();)
            it = IsWindow(*it) ? std::next(it) : boxes_.erase(it);
    }

    HWND NewBox()
    {
        ForgetClosed();
        for (HWND window : TopLevelWindows())
            if (!seen_.count(window) && IsWindowVisible(window) && !OwnWindow(window) &&
                IsMessageBox(window))
                return window;
        return nullptr;
    }

    // Visible top-level windows that appeared since the program was started, boxes aside: only
    // the program's own, unless any program's will do. Other programs' windows (the Explorer
    // window the program opens, the game it starts) come when they are ready, not at a point of
    // the program's run; a case that expects one waits for it with "window".
    HWND NewWindow(bool anyProgram = false)
    {
        DWORD program = process_ ? GetProcessId(process_) : 0;
        for (HWND window : TopLevelWindows()) {
            if (seen_.count(window) || !IsWindowVisible(window) || OwnWindow(window) || IsMessageBox(window))
                continue;
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (anyProgram || owner == program) return window;
        }
        return nullptr;
    }

    // A window that has gone again before its class and caption could be read (shown for an
    // instant while the program takes its windows down) is passed over: nothing to write down.
    void NoteWindow(HWND window)
    {
        seen_.insert(window);
        std::wstring cls = ClassOf(window), caption = WindowText(window);
        if (!IsWindow(window)) return;
        Write("window class=" + Quote(cls) + " caption=" + Quote(caption));
    }

    void Press(HWND box, int id)
    {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    }

    // Presses a button of a box the script answers, and waits until the box has gone, so that
    // the next command finds the window under it rather than the box of the same caption.
    // What the answer leads to runs in the box's thread once the box has gone: until that thread
    // asks for messages again (Settle on a window of it that is left; none when it ends).
    bool Answer(HWND box, int id)
    {
        DWORD thread = GetWindowThreadProcessId(box, nullptr);
        Press(box, id);
        for (int waited = 0; waited < 100 && IsWindow(box) && IsWindowVisible(box); ++waited) Pump(100);
        if (IsWindow(box) && IsWindowVisible(box)) return Fail("the box is still open 10 s after the answer");
        for (HWND window : TopLevelWindows())
            if (window != box && IsWindowVisible(window) && GetWindowThreadProcessId(window, nullptr) == thread) {
                Settle(window);
                break;
            }
        if (current_ == box) current_ = nullptr;
        return true;
    }

    // A box nobody asked for is written down and closed the way that ends a run soonest, so
    // that an unexpected question costs a mismatch rather than a hung test.
    void CloseUnexpected(HWND box)
    {
        BoxInfo info = DescribeBox(box);
        seen_.insert(box);
        boxes_.insert(box);
        int choice = info.buttons.empty() ? IDCANCEL : info.buttons.front();
        for (int preferred : {IDCANCEL, IDNO, IDOK})
            for (int id : info.buttons)
                if (id == preferred) { choice = id; goto chosen; }
    chosen:
        const char* name = ButtonName(choice);
        Write("unexpected " + info.line + " -> " + (name ? name : std::to_string(choice)));
        Press(box, choice);
    }

    bool Request(const std::string& text, std::vector<std::string>* lines = nullptr);
    bool Run(const std::string& rest, bool tracked);
    bool Start(std::wstring commandLine, bool tracked);
    bool RunValue(const std::string& path, const std::string& name);
    bool RegNumber(const std::string& variable, const std::string& path, const std::string& name);
    bool WaitExit(DWORD seconds);
    bool Box(const std::string& answer, DWORD seconds);
    bool WaitWindow(const std::wstring& cls, const std::wstring& title, DWORD seconds);
    bool Watch(DWORD seconds, bool play);
    bool Close(DWORD seconds);
    bool Files(const std::string& folder, const std::string& against);
    HWND Control(const std::string& id);
    void RecordControl(HWND control, const std::string& id, bool withText = true);
    void RecordPage();
    void RecordOnScreen();
    bool PressKey(const std::string& name);
    bool LookCaption(const std::string& shot);
    void PostCommand(int id);
    HWND ProgramDialog();
    std::string OnTop();
    bool Screenshot(int number);
    bool OpenWindow(const std::wstring& cls, const std::wstring& title);
    bool RegSet(const std::string& path, const std::string& name, const std::string& value);
    bool RegGuid(const std::string& variable, const std::string& path, const std::string& name);
    bool RegSubkey(const std::string& variable, const std::string& path);
    void ShowFile(const std::string& path);
    bool Shortcut(const std::vector<std::string>& words);
};

// Splits a line into words; a word in double quotes may hold blanks, and \" stands for a quote.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') ++i;
                word += line[i];
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        out.push_back(word);
    }
    return out;
}

std::string Expand(const std::string& text)
{
    std::wstring wide = Wide(text);
    DWORD n = ExpandEnvironmentStringsW(wide.c_str(), nullptr, 0);
    std::wstring out(n, L'\0');
    ExpandEnvironmentStringsW(wide.c_str(), &out[0], n);
    out.resize(n ? n - 1 : 0);
    return Utf8(out);
}

DWORD Seconds(const std::vector<std::string>& words, size_t index, DWORD fallback)
{
    return index < words.size() ? (DWORD)std::atoi(words[index].c_str()) : fallback;
}

// The harness's lines for the request go to the transcript, or into lines when given.
bool Robot::Request(const std::string& text, std::vector<std::string>* lines)
{
    char folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("ROBOT_REQUESTS", folder, MAX_PATH))
        return Fail("no ROBOT_REQUESTS folder for: " + text);
    std::string base = std::string(folder) + "\\" + std::to_string(++requests_);
    {
        std::ofstream req(base + ".tmp", std::ios::binary);
        req << text << "\n";
    }
    // The harness looks for *.req only, so it never reads a half-written request.
    MoveFileA((base + ".tmp").c_str(), (base + ".req").c_str());
    for (int i = 0; i < 600; ++i) {
        std::ifstream done(base + ".done", std::ios::binary);
        if (done) {
            std::string answer;
            std::getline(done, answer);
            if (answer != "ok") return Fail(text + ": " + answer);
            // What the harness saw for the case (UTF-8 lines), such as a registry key's values.
            std::ifstream out(base + ".out", std::ios::binary);
            for (std::string line; std::getline(out, line);)
                if (!line.empty()) lines ? lines->push_back(line) : Write(line);
            return true;
        }
        Pump(100);
    }
    return Fail("the harness did not answer: " + text);
}

// Starts a program. Unless tracked, it is only started (another program that a case needs,
// such as a game already running); the tracked one is what wait-exit, watch and kill act on.
bool Robot::Run(const std::string& rest, bool tracked)
{
    // The program's name is quoted on its command line; the arguments go on unchanged.
    std::vector<std::string> words = Words(rest);
    if (words.empty()) return Fail("run: no program");
    std::string args;
    size_t start = rest.find_first_not_of(" \t");
    size_t end = rest[start] == '"' ? rest.find('"', start + 1) : rest.find_first_of(" \t", start);
    if (end != std::string::npos && rest[start] == '"') ++end;   // past the closing quote
    if (end != std::string::npos && end < rest.size()) args = rest.substr(end);
    return Start(L"\"" + Wide(words[0]) + L"\"" + Wide(args), tracked);
}

// Starts a command line as it stands.
bool Robot::Start(std::wstring commandLine, bool tracked)
{
    for (HWND window : TopLevelWindows()) seen_.insert(window);   // only new ones are news
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return Fail("cannot start " + Utf8(commandLine) + " (error " + std::to_string(GetLastError()) + ")");
    CloseHandle(info.hThread);
    if (!tracked) {
        CloseHandle(info.hProcess);
        Write("start " + Utf8(commandLine));
        return true;
    }
    if (process_) CloseHandle(process_);
    process_ = info.hProcess;
    Write("run " + Utf8(commandLine));
    return true;
}

bool Robot::WaitExit(DWORD seconds)
{
    if (!process_) return Fail("wait-exit: nothing was started");
    for (DWORD waited = 0; waited < seconds * 10; ++waited) {
        if (Exited()) {
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            Write("exit " + std::to_string(code));
            return true;
        }
        if (HWND box = NewBox()) CloseUnexpected(box);
        else if (HWND window = NewWindow()) NoteWindow(window);
        Pump(100);
    }
    return Fail("the program did not end within " + std::to_string(seconds) + " s");
}

bool Robot::Box(const std::string& answer, DWORD seconds)
{
    for (DWORD waited = 0; waited < seconds * 10; ++waited) {
        if (HWND box = NewBox()) {
            Pump(200);   // let the box finish laying itself out before it is read
            BoxInfo info = DescribeBox(box);
            seen_.insert(box);
            boxes_.insert(box);
            Write(info.line);
            current_ = box_ = box;
            if (answer == "-") return true;   // left open: a later command answers it
            int id = ButtonId(answer);
            bool present = false;
            for (int b : info.buttons) present = present || b == id;
            if (!present) return Fail("the box has no button " + answer);
            Write("answer " + answer);
            return Answer(box, id);
        }
        if (Exited()) return Fail("the program ended while a box was awaited");
        if (HWND window = NewWindow()) NoteWindow(window);
        Pump(100);
    }
    return Fail("no message box within " + std::to_string(seconds) + " s");
}

bool Robot::WaitWindow(const std::wstring& cls, const std::wstring& title, DWORD seconds)
{
    for (DWORD waited = 0; waited < seconds * 10; ++waited) {
        // A window rather than a box of the same class and caption (the program's boxes carry
        // its dialog's caption); a box only when no such window is there.
        ForgetClosed();
        HWND window = nullptr, box = nullptr;
        for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, cls == L"*" ? nullptr : cls.c_str(), title.c_str()));) {
            if (!IsWindowVisible(w)) continue;
            if (!IsMessageBox(w) && !boxes_.count(w)) {
                window = w;
                break;
            }
            if (!box) box = w;
        }
        if (!window) window = box;
        if (window) {
            current_ = window;
            if (!seen_.count(window)) NoteWindow(window);
            return true;
        }
        Pump(100);
    }
    return Fail("no window " + Quote(title) + " within " + std::to_string(seconds) + " s");
}

// The program's dialog (not a box) whose Info line, control 1001, tells its page.
HWND Robot::ProgramDialog()
{
    for (HWND window : TopLevelWindows())
        if (IsWindowVisible(window) && !OwnWindow(window) && !IsMessageBox(window) &&
            ClassOf(window) == L"#32770" && GetDlgItem(window, kInfoLineId))
            return window;
    return nullptr;
}

// The button a box takes Enter for: its default one, else its first.
int DefaultButton(HWND box, const std::vector<int>& buttons)
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(box, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer);
    if (HIWORD(answer) == DC_HASDEFID) return LOWORD(answer);
    return buttons.empty() ? IDOK : buttons.front();
}

// Writes down every box, window and page of the dialog as it comes, with a screenshot of each,
// until the program ends or the time is up. Watching, the robot leaves them all to the person at
// the screen. Playing, it is a user who takes every default: it presses a box's default button,
// Next on a page where Next can be pressed, and closes the windows of other programs (the
// Explorer window on the Start-menu folder) once they are on the screenshot.
bool Robot::Watch(DWORD seconds, bool play)
{
    int shots = 0;
    std::wstring page;
    for (DWORD waited = 0; waited < seconds * 10; ++waited) {
        if (Exited()) return WaitExit(1);
        HWND found = NewBox(), box = found, other = nullptr;
        if (found) {
            Pump(300);
            seen_.insert(found);
            boxes_.insert(found);
            Write(DescribeBox(found).line);
        } else if ((found = NewWindow(true)) != nullptr) {
            Pump(300);
            NoteWindow(found);
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner != GetProcessId(process_)) other = found;
            else if (found == ProgramDialog()) found = nullptr;   // its page's screenshot follows
        }
        // A new page of the dialog is its new Info line (the first one too, once the window
        // has been written down).
        HWND dialog = ProgramDialog();
        std::wstring info = dialog ? WindowText(GetDlgItem(dialog, kInfoLineId)) : page;
        bool newPage = false;
        if (!found && info != page && !info.empty()) {
            Pump(300);
            info = WindowText(GetDlgItem(dialog, kInfoLineId));
            Write("page " + Quote(info));
            found = dialog;
            newPage = true;
            page = info;
        }
        if (found && !Screenshot(++shots)) return false;
        if (play && box) {
            int id = DefaultButton(box, DescribeBox(box).buttons);
            const char* name = ButtonName(id);
            Write(std::string("answer ") + (name ? name : std::to_string(id).c_str()));
            if (!Answer(box, id)) return false;
        } else if (play && other) {
            current_ = other;
            if (!Close(10)) return false;
        } else if (play && newPage) {
            HWND next = GetDlgItem(dialog, IDOK);
            if (next && IsWindowVisible(next) && IsWindowEnabled(next)) {
                Write("click 1");
                PostMessageW(next, BM_CLICK, 0, 0);
            }
        }
        Pump(100);
    }
    std::string open;
    for (HWND window : TopLevelWindows())
        if (IsWindowVisible(window) && !OwnWindow(window))
            open += (open.empty() ? "" : ", ") + Quote(WindowText(window));
    Write("still running after " + std::to_string(seconds) + " s; open: " + open +
          (page.empty() ? "" : "; the dialog's page: " + Quote(page)));
    return Screenshot(++shots);
}

// A screenshot of watch and play, written down with what it shows on top: what came (a box, a
// window, a page) need not be what is in front of the others.
bool Robot::Screenshot(int number)
{
    Write("screenshot " + std::to_string(number) + ", on top: " + OnTop());
    return Request("screenshot " + std::to_string(number));
}

// The highest window on the screen, of the programs the robot plays with (the robot's own are
// hidden): a box by its text, the setup dialog by its page, another window by its class and
// caption; "(inactive)" when it is not the foreground window, which takes the keys.
std::string Robot::OnTop()
{
    for (HWND window : TopLevelWindows()) {   // in z-order, the top first
        RECT r = {};
        if (!IsWindowVisible(window) || OwnWindow(window) || !GetWindowRect(window, &r) || IsRectEmpty(&r)) continue;
        std::string what = IsMessageBox(window) ? "box " + Quote(WindowText(GetDlgItem(window, kBoxTextId)))
                           : GetDlgItem(window, kInfoLineId) && ClassOf(window) == L"#32770"
                               ? "page " + Quote(WindowText(GetDlgItem(window, kInfoLineId)))
                               : "window class=" + Quote(ClassOf(window)) + " caption=" + Quote(WindowText(window));
        return what + (GetForegroundWindow() == window ? "" : " (inactive)");
    }
    return "nothing";
}

HWND Robot::Control(const std::string& id)
{
    if (!current_) return nullptr;
    return GetDlgItem(current_, std::atoi(id.c_str()));
}

// Waits until the thread of window has handled the input just given to it (a key in its queue,
// a message posted to it) and asks for messages again, or has opened a box whose loop does.
// A sent message is no probe of that under Wine: the thread answers it whenever it waits in a
// call of its own (a message sent to another thread, a COM call), in the middle of handling the
// key; nor is WaitForInputIdle, which returns at once once the program has been idle a first
// time. But a thread paints only when nothing else waits for it, neither sent nor posted
// messages nor input: the window is invalidated (no background erased, so nothing changes on the
// screen) and the robot waits until it has been painted. A thread that takes no message for five
// seconds (a long action with no message loop: a copy) is busy with what it was given.
void Settle(HWND window)
{
    if (!IsWindow(window)) return;
    if (!IsWindowVisible(window)) {   // a hidden window is never painted: the thread's loop answers
        DWORD_PTR ignored;
        for (int i = 0; i < 2; ++i) SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        return;
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
        if (!IsWindow(window) || !GetUpdateRect(window, nullptr, FALSE) || IsHungAppWindow(window)) return;
        Sleep(10);
    }
}

// The window that has the keyboard focus in the thread that owns window: GetFocus answers only
// for the robot's own thread.
HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

void Robot::RecordControl(HWND control, const std::string& id, bool withText)
{
    LONG style = GetWindowLongW(control, GWL_STYLE);
    LRESULT checked = 0;
    std::wstring cls = ClassOf(control);
    if (_wcsicmp(cls.c_str(), L"Button") == 0)
        SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000,
                            reinterpret_cast<PDWORD_PTR>(&checked));
    std::string line = "control " + id;
    if (withText) line += " text=" + Quote(WindowText(control));
    line += " enabled=" + std::to_string(IsWindowEnabled(control) ? 1 : 0) +
            " visible=" + std::to_string((style & WS_VISIBLE) ? 1 : 0) +
            " checked=" + std::to_string((int)checked) +
            " focused=" + std::to_string(FocusOf(control) == control ? 1 : 0);
    // A bitmap static takes the size of its picture: its size in pixels tells which one it shows.
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_BITMAP) {
        RECT client = {};
        GetClientRect(control, &client);
        line += " size=" + std::to_string(client.right) + "x" + std::to_string(client.bottom);
    }
    Write(line);
}

// Every control of the window that is shown, in tab order, after its caption.
void Robot::RecordPage()
{
    Write("page caption=" + Quote(WindowText(current_)));
    for (HWND child : Children(current_))
        if (GetParent(child) == current_ && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            RecordControl(child, std::to_string(GetDlgCtrlID(child)));
}

// Whether a user sees the window and every control it shows, each whole within the screen: a
// dialog laid out in a font with other metrics than its own can reach past the screen, with
// its buttons out of reach, while every text still reads right.
void Robot::RecordOnScreen()
{
    RECT screen = {}, r = {};
    GetWindowRect(GetDesktopWindow(), &screen);
    auto inside = [&](HWND window) {
        GetWindowRect(window, &r);
        return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom;
    };
    std::vector<std::string> beyond;
    if (!inside(current_)) beyond.push_back("the window");
    for (HWND child : Children(current_))
        if (GetParent(child) == current_ && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) && !inside(child))
            beyond.push_back("control " + std::to_string(GetDlgCtrlID(child)) + " " + Quote(WindowText(child)));
    if (beyond.empty()) {
        Write("on-screen: yes");
        return;
    }
    GetWindowRect(current_, &r);
    std::string line = "on-screen: no, the window " + std::to_string(r.right - r.left) + "x" +
                       std::to_string(r.bottom - r.top) + " on a screen of " + std::to_string(screen.right - screen.left) +
                       "x" + std::to_string(screen.bottom - screen.top) + "; beyond it: ";
    for (size_t i = 0; i < beyond.size(); ++i) line += (i ? ", " : "") + beyond[i];
    Write(line);
}

// The keys a script may press, by name; 0 for another name.
WORD KeyCode(const std::string& name)
{
    static const std::pair<const char*, WORD> kKeys[] = {
        {"escape", VK_ESCAPE}, {"enter", VK_RETURN}, {"tab", VK_TAB}, {"space", VK_SPACE},
        {"up", VK_UP},         {"down", VK_DOWN},    {"left", VK_LEFT}, {"right", VK_RIGHT},
    };
    for (const auto& [text, code] : kKeys)
        if (name == text) return code;
    return 0;
}

// A key pressed and released as a user presses it: real keyboard input, with the window made
// the foreground one first, so that the system hands the key to whatever has the focus in it
// (and to no control when none has), and the dialog manager of the program's loop takes it.
bool Robot::PressKey(const std::string& name)
{
    WORD key = KeyCode(name);
    HWND window = current_;
    SetForegroundWindow(window);
    for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) Pump(100);
    if (GetForegroundWindow() != window) return Fail("key " + name + ": the window did not come to the front");
    INPUT input[2] = {};
    for (INPUT& i : input) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = key;
        i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        // The arrows of the keyboard's own block, not those of the number pad.
        if (key >= VK_LEFT && key <= VK_DOWN) i.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    }
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    Write("key " + name);
    if (SendInput(2, input, sizeof(INPUT)) != 2) return Fail("key " + name + ": SendInput failed");
    Settle(window);
    return true;
}

// Whether the screenshot shows the caption of the window (or the box left open) drawn as the
// active window's: the mean colour of its left part, where the caption's colours run from one
// end of their gradient towards the other, nearer to the active ones than to the inactive ones.
bool Robot::LookCaption(const std::string& shot)
{
    if (!current_) return Fail("look-caption: no window");
    TITLEBARINFO bar = {};
    bar.cbSize = sizeof bar;
    if (!GetTitleBarInfo(current_, &bar)) return Fail("look-caption: no caption");
    RECT r = bar.rcTitleBar;
    std::vector<std::string> answer;
    if (!Request("mean " + shot + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                     std::to_string((r.right - r.left) * 3 / 5) + " " + std::to_string(r.bottom - r.top),
                 &answer))
        return false;
    int seen[3] = {};
    if (answer.empty() || sscanf(answer[0].c_str(), "%d %d %d", &seen[0], &seen[1], &seen[2]) != 3)
        return Fail("look-caption: the harness gave no colour");
    auto distance = [&](int from, int to) {
        COLORREF a = GetSysColor(from), b = GetSysColor(to);
        int mid[3] = {(GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
                      (GetBValue(a) + GetBValue(b)) / 2};
        int sum = 0;
        for (int i = 0; i < 3; ++i) sum += (seen[i] - mid[i]) * (seen[i] - mid[i]);
        return sum;
    };
    bool active = distance(COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION) <
                  distance(COLOR_INACTIVECAPTION, COLOR_GRADIENTINACTIVECAPTION);
    Write("look-caption " + shot + ": " + (active ? "active" : "inactive"));
    return true;
}

// A command the window gets without any button pressed (as from the keyboard): WM_COMMAND with
// the id. For a second, any window it opens is written down.
void Robot::PostCommand(int id)
{
    Write("post-command " + std::to_string(id));
    PostMessageW(current_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    Settle(current_);
    for (int i = 0; i < 10; ++i) {
        if (HWND box = NewBox()) CloseUnexpected(box);
        else if (HWND window = NewWindow()) NoteWindow(window);
        Pump(100);
    }
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcW(window, message, w, l);
}

// A hidden top-level window of the given class and title, as another program would leave it;
// the setup program is expected to find it and show it. "#32770" gives a window of the system
// dialog class.
bool Robot::OpenWindow(const std::wstring& cls, const std::wstring& title)
{
    if (cls != L"#32770") {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = _wcsdup(cls.c_str());
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&wc);
    }
    HWND window = CreateWindowExW(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW,
                                  40, 40, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return Fail("cannot open a window of class " + Quote(cls));
    made_.push_back(window);
    Write("opened window class=" + Quote(cls) + " caption=" + Quote(title) + " visible=0");
    return true;
}

// ROOT\KEY with ROOT HKCU or HKLM: the root, and the key below it in *sub; null for another root.
HKEY RootOf(const std::string& path, std::wstring* sub)
{
    size_t slash = path.find('\\');
    if (slash == std::string::npos) return nullptr;
    *sub = Wide(path.substr(slash + 1));
    std::string rootName = path.substr(0, slash);
    return rootName == "HKCU" ? HKEY_CURRENT_USER : rootName == "HKLM" ? HKEY_LOCAL_MACHINE : nullptr;
}

bool Robot::RegSet(const std::string& path, const std::string& name, const std::string& value)
{
    std::wstring sub;
    HKEY root = RootOf(path, &sub);
    if (!root) return Fail("reg-set: unknown key " + path);
    HKEY key;
    if (RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr))
        return Fail("reg-set: cannot create " + path);
    std::wstring data = Wide(value);
    LONG result = RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(data.c_str()),
                                 (DWORD)((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (result) return Fail("reg-set: cannot write " + name);
    Write("reg-set " + path + " " + name + "=" + Quote(data));
    return true;
}

// Starts the command line a REG_SZ value holds, as a program that reads it runs it (a package
// tool runs an uninstall entry's QuietUninstallString so).
bool Robot::RunValue(const std::string& path, const std::string& name)
{
    std::wstring sub;
    HKEY root = RootOf(path, &sub);
    if (!root) return Fail("run-value: unknown key " + path);
    wchar_t value[2048] = L"";
    DWORD size = sizeof value;
    if (RegGetValueW(root, sub.c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return Fail("run-value: no text value " + path + " " + name);
    Write("run-value " + path + " " + name);
    return Start(value, true);
}

// A REG_DWORD value that changes from build to build (the size of what was installed, the
// programs among it): the variable gets its text as reg shows it (0x97), and the transcript
// writes it %NAME% from then on.
bool Robot::RegNumber(const std::string& variable, const std::string& path, const std::string& name)
{
    std::wstring sub;
    HKEY root = RootOf(path, &sub);
    if (!root || variable.empty()) return Fail("reg-number: unknown key " + path);
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(root, sub.c_str(), Wide(name).c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return Fail("reg-number: no REG_DWORD value " + path + " " + name);
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    Learn(variable, text);
    Write("reg-number " + variable + " " + path + " " + name);
    return true;
}

// The name of the only subkey of a key (Wine lists a registered game below its GUID), learnt as
// the variable.
bool Robot::RegSubkey(const std::string& variable, const std::string& path)
{
    std::wstring sub;
    HKEY root = RootOf(path, &sub);
    HKEY key;
    if (!root || variable.empty() || RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return Fail("reg-subkey: no key " + path);
    wchar_t name[256];
    DWORD size = 256, count = 0;
    LONG result = RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || count != 1) return Fail("reg-subkey: " + path + " has no one subkey");
    Learn(variable, Utf8(name));
    Write("reg-subkey " + variable + " " + path);
    return true;
}

// A GUID kept as its 16 bytes (REG_BINARY), as the install record keeps the one Game Explorer
// gave the game: variable gets its braced text, as Game Explorer names its keys and folders,
// and variable_BYTES its bytes as `reg query` shows them. From then on the transcript writes
// either as the variable, since the GUID is a new one in every run.
bool Robot::RegGuid(const std::string& variable, const std::string& path, const std::string& name)
{
    std::wstring sub;
    HKEY root = RootOf(path, &sub);
    if (!root || variable.empty()) return Fail("reg-guid: unknown key " + path);
    GUID guid = {};
    DWORD type = 0, size = sizeof guid;
    LONG result = RegGetValueW(root, sub.c_str(), Wide(name).c_str(), RRF_RT_ANY, &type, &guid, &size);
    if (result != ERROR_SUCCESS) return Fail("reg-guid: no value " + path + " " + name);
    if (type != REG_BINARY || size != sizeof guid)
        return Fail("reg-guid: " + path + " " + name + " is no 16-byte binary value");
    wchar_t text[39] = L"";
    StringFromGUID2(guid, text, 39);
    std::string bytes;
    for (int i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", reinterpret_cast<const unsigned char*>(&guid)[i]);
        bytes += hex;
    }
    Learn(variable, Utf8(text));
    Learn(variable + "_BYTES", bytes);
    Write("reg-guid " + variable + " " + path + " " + name);
    return true;
}

void Robot::ShowFile(const std::string& path)
{
    std::ifstream file(Wide(path).c_str(), std::ios::binary);
    if (!file) {
        Write("file " + path + ": missing");
        return;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The file is in the system's code page; the transcript is UTF-8.
        int n = MultiByteToWideChar(CP_ACP, 0, line.data(), (int)line.size(), nullptr, 0);
        std::wstring wide(n, L'\0');
        MultiByteToWideChar(CP_ACP, 0, line.data(), (int)line.size(), &wide[0], n);
        Write("file " + path + ": " + Utf8(wide));
    }
}

std::string HresultText(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// Shortcut files through the system's own shell objects: a .lnk or .url that the setup program
// wrote is read back as Windows (here Wine) reads it, and the ones a case needs beforehand are
// written the same way.
bool Robot::Shortcut(const std::vector<std::string>& w)
{
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    const std::string& verb = w[0];
    std::wstring path = Wide(arg(1));
    if (verb == "show-link") {
        LinkFields link = ReadLink(path);
        if (FAILED(link.result)) Write("link " + arg(1) + ": cannot load (" + HresultText(link.result) + ")");
        else
            Write("link " + arg(1) + ": target=" + Quote(link.target) + " description=" + Quote(link.description) +
                  " icon=" + Quote(link.icon) + "," + std::to_string(link.iconIndex) + " arguments=" +
                  Quote(link.arguments) + " folder=" + Quote(link.folder));
        return true;
    }
    if (verb == "show-url") {
        std::wstring url;
        HRESULT result = ReadUrl(path, &url);
        Write("url " + arg(1) + ": " + (FAILED(result) ? "cannot load (" + HresultText(result) + ")" : Quote(url)));
        return true;
    }
    HRESULT result = verb == "make-link" ? WriteLink(path, Wide(arg(2)), Wide(arg(3)), Wide(arg(4)))
                                         : WriteUrl(path, Wide(arg(2)));
    if (FAILED(result)) return Fail(verb + ": cannot write " + arg(1) + " (" + HresultText(result) + ")");
    Write(verb + " " + arg(1));
    return true;
}

// Ends the window that "window" found as its close box would, and waits until it has gone.
bool Robot::Close(DWORD seconds)
{
    if (!current_ || !IsWindow(current_)) return Fail("close: no window");
    std::string line = "close " + Quote(WindowText(current_));
    PostMessageW(current_, WM_CLOSE, 0, 0);
    for (DWORD waited = 0; waited < seconds * 10; ++waited) {
        if (!IsWindow(current_) || !IsWindowVisible(current_)) {
            Write(line);
            current_ = nullptr;
            return true;
        }
        Pump(100);
    }
    return Fail(line + ": still open after " + std::to_string(seconds) + " s");
}

struct FileEntry {
    std::wstring path;   // below the listed folder
    DWORD attributes;
};

// Everything below folder, depth first, in name order whatever order the file system keeps.
void CollectFiles(const std::wstring& folder, const std::wstring& below, std::vector<FileEntry>* out)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\" + below + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<FileEntry> here;
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            here.push_back({below + found.cFileName, found.dwFileAttributes});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(here.begin(), here.end(),
              [](const FileEntry& a, const FileEntry& b) { return _wcsicmp(a.path.c_str(), b.path.c_str()) < 0; });
    for (const FileEntry& entry : here) {
        out->push_back(entry);
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) CollectFiles(folder, entry.path + L"\\", out);
    }
}

bool ReadBytes(const std::wstring& path, std::string* bytes)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file) return false;
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Lists the folders and files below folder with whether each file may be written; given a
// second folder (the disc), says of each file whether that folder holds the same bytes under
// the same relative path. Sizes and contents are not written: the programs on the disc change
// with every build.
bool Robot::Files(const std::string& folder, const std::string& against)
{
    std::wstring root = Wide(folder), other = Wide(against);
    while (!other.empty() && other.back() == L'\\') other.pop_back();
    DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Write("files " + folder + ": no such folder");
        return true;
    }
    Write("files " + folder + (against.empty() ? "" : " against " + against));
    std::vector<FileEntry> entries;
    CollectFiles(root, L"", &entries);
    for (const FileEntry& entry : entries) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            Write("  folder " + Utf8(entry.path));
            continue;
        }
        std::string line = "  file " + Utf8(entry.path) +
                           ((entry.attributes & FILE_ATTRIBUTE_READONLY) ? " read-only" : " writable");
        if (!other.empty()) {
            std::string mine, theirs;
            if (!ReadBytes(other + L"\\" + entry.path, &theirs)) line += ", not there";
            else if (!ReadBytes(root + L"\\" + entry.path, &mine)) line += ", unreadable";
            else line += mine == theirs ? ", same bytes" : ", other bytes";
        }
        Write(line);
    }
    return true;
}

// Deletes a file, or a folder with everything below it, as a player does in Explorer.
static bool DeleteTree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str()) != 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") DeleteTree(path + L"\\" + name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    return RemoveDirectoryW(path.c_str()) != 0;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Robot::Execute(const std::string& raw)
{
    std::string line = Expand(raw);
    std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& verb = w[0];
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };

    if (verb == "terminal") {   // terminal T PROGRAM ARGS: typed into a terminal of the harness's
        if (w.size() < 3) return Fail("terminal: no program");
        std::string request = "terminal " + std::to_string(Seconds(w, 1, 0)), written = "terminal " + arg(1);
        for (size_t i = 2; i < w.size(); ++i) {
            request += "\n" + w[i];
            written += i == 2 ? " \"" + w[i] + "\"" : " " + w[i];
        }
        Write(written);
        return Request(request);
    }
    if (verb == "run") return Run(line.substr(line.find("run") + 3), true);
    if (verb == "start") return Run(line.substr(line.find("start") + 5), false);
    if (verb == "wait-exit") return WaitExit(Seconds(w, 1, 30));
    if (verb == "box") return Box(arg(1).empty() ? "OK" : arg(1), Seconds(w, 2, 30));
    if (verb == "press") {   // answers the box left open by "box -", whatever was looked at since
        if (!box_) return Fail("press: no box");
        Write("answer " + arg(1));
        return Answer(box_, ButtonId(arg(1)));
    }
    if (verb == "window") return WaitWindow(Wide(arg(1)), Wide(arg(2)), Seconds(w, 3, 30));
    if (verb == "watch" || verb == "play") return Watch(Seconds(w, 1, 20), verb == "play");
    if (verb == "close") return Close(Seconds(w, 1, 30));
    if (verb == "page") {
        if (!current_) return Fail("page: no window");
        RecordPage();
        return true;
    }
    if (verb == "on-top") {   // what the screen shows in front of everything else
        Write("on top: " + OnTop());
        return true;
    }
    if (verb == "on-screen") {
        if (!current_) return Fail("on-screen: no window");
        RecordOnScreen();
        return true;
    }
    if (verb == "key") {
        if (!current_) return Fail("key: no window");
        if (KeyCode(arg(1)) == 0) return Fail("key: escape, enter, tab, space, up, down, left or right, not " + arg(1));
        return PressKey(arg(1));
    }
    if (verb == "post-command") {
        if (!current_) return Fail("post-command: no window");
        PostCommand(std::atoi(arg(1).c_str()));
        return true;
    }
    if (verb == "reg-delete") {   // a key with all below it, as if the program never wrote it
        std::string path = arg(1);
        std::wstring sub;
        HKEY root = RootOf(path, &sub);
        if (!root) return Fail("reg-delete: unknown key " + path);
        LONG result = RegDeleteTreeW(root, sub.c_str());
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return Fail("reg-delete: cannot delete " + path);
        Write("reg-delete " + path);
        return true;
    }
    if (verb == "write-file") {   // a text file for a program of the case to read
        std::ofstream file(Wide(arg(1)).c_str(), std::ios::binary);
        file << arg(2);
        if (!file) return Fail("cannot write " + arg(1));
        Write("write-file " + arg(1) + " " + Quote(Wide(arg(2))));
        return true;
    }
    if (verb == "text" || verb == "state") {   // state: all but the text, for a label the build sizes
        HWND control = Control(arg(1));
        if (!control) return Fail("no control " + arg(1));
        RecordControl(control, arg(1), verb == "text");
        return true;
    }
    if (verb == "look") {   // look SHOT ID: the screenshot's pixels where the control is (or was)
        HWND control = Control(arg(2));
        if (!control) return Fail("no control " + arg(2));
        RECT r = {};
        GetWindowRect(control, &r);
        return Request("look " + arg(1) + " " + arg(2) + " " + std::to_string(r.left) + " " + std::to_string(r.top) +
                       " " + std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    }
    if (verb == "look-caption") return LookCaption(arg(1));
    if (verb == "wait-busy") {   // until the window's thread stops answering: a long action runs
        if (!current_) return Fail("wait-busy: no window");
        for (DWORD i = 0; i < Seconds(w, 1, 30) * 10; ++i) {
            DWORD_PTR ignored;
            if (!SendMessageTimeoutW(current_, WM_NULL, 0, 0, SMTO_NORMAL, 500, &ignored)) {
                Write("busy: the window does not answer");
                return true;
            }
            Pump(100);
        }
        return Fail("the window kept answering for " + std::to_string(Seconds(w, 1, 30)) + " s");
    }
    if (verb == "wait-text") {
        HWND control = Control(arg(1));
        for (DWORD i = 0; control && i < Seconds(w, 3, 30) * 10; ++i) {
            if (WindowText(control) == Wide(arg(2))) {
                RecordControl(control, arg(1));
                return true;
            }
            Pump(100);
        }
        return Fail("control " + arg(1) + " never read " + Quote(Wide(arg(2))));
    }
    if (verb == "click") {
        HWND control = Control(arg(1));
        if (!control) return Fail("no control " + arg(1));
        // A user cannot click what is greyed out or hidden; the click is then written down as
        // having done nothing, which is what a case about a disabled button wants to see.
        if (!IsWindowVisible(control) || !IsWindowEnabled(control)) {
            Write("click " + arg(1) + " ignored: " + (IsWindowVisible(control) ? "disabled" : "hidden"));
            return true;
        }
        Write("click " + arg(1));
        // Posted, not sent: the click may open a modal box, and the robot must stay free to
        // answer it. BM_CLICK also toggles check boxes and radio buttons as a mouse click does.
        // A check box always changes its state: until it has, the click is not taken yet.
        LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
        bool toggles = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
        DWORD_PTR before = 0, now = 0;
        if (toggles) SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &before);
        PostMessageW(control, BM_CLICK, 0, 0);
        Settle(control);
        for (int i = 0; toggles && i < 50; ++i) {
            SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &now);
            if (now != before) break;
            Pump(100);
        }
        return true;
    }
    if (verb == "type") {
        HWND control = Control(arg(1));
        if (!control) return Fail("no control " + arg(1));
        Write("type " + arg(1) + " " + Quote(Wide(arg(2))));
        std::wstring text = Wide(arg(2));
        DWORD_PTR ignored;
        SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                            SMTO_ABORTIFHUNG, 2000, &ignored);
        return true;
    }
    if (verb == "insert" || verb == "eject" || verb == "screenshot" || verb == "reg-query" ||
        verb == "debug-output" || verb == "programs-list") {
        Write(line);
        return Request(line);
    }
    if (verb == "link") {
        Write("link " + arg(1) + " " + arg(2));
        return Request("link\n" + arg(1) + "\n" + arg(2));
    }
    if (verb == "open-window") return OpenWindow(Wide(arg(1)), Wide(arg(2)));
    if (verb == "window-state") {
        for (HWND window : made_)
            Write("window " + Quote(WindowText(window)) +
                  " visible=" + std::to_string(IsWindowVisible(window) ? 1 : 0));
        return true;
    }
    if (verb == "reg-set") return RegSet(arg(1), arg(2), arg(3));
    if (verb == "reg-guid") return RegGuid(arg(1), arg(2), arg(3));
    if (verb == "run-value") return RunValue(arg(1), arg(2));
    if (verb == "reg-number") return RegNumber(arg(1), arg(2), arg(3));
    if (verb == "reg-subkey") return RegSubkey(arg(1), arg(2));
    if (verb == "copy") {
        std::wstring to = Wide(arg(2));
        for (size_t i = 3; i < to.size(); ++i)   // folders on the way
            if (to[i] == L'\\') CreateDirectoryW(to.substr(0, i).c_str(), nullptr);
        if (!CopyFileW(Wide(arg(1)).c_str(), to.c_str(), FALSE)) return Fail("cannot copy " + arg(1));
        return true;
    }
    if (verb == "attrib") {   // readonly or normal
        DWORD attributes = arg(2) == "readonly" ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
        if (!SetFileAttributesW(Wide(arg(1)).c_str(), attributes))
            return Fail("cannot set the attributes of " + arg(1));
        Write("attrib " + arg(1) + " " + arg(2));
        return true;
    }
    if (verb == "delete") {   // a file, or a folder with all below it
        if (!DeleteTree(Wide(arg(1)))) return Fail("cannot delete " + arg(1));
        Write("delete " + arg(1));
        return true;
    }
    if (verb == "exists") {
        Write("exists " + arg(1) + ": " + (FileExists(arg(1)) ? "yes" : "no"));
        return true;
    }
    if (verb == "wait-file" || verb == "wait-gone") {
        bool wanted = verb == "wait-file";
        for (DWORD i = 0; i < Seconds(w, 2, 30) * 10; ++i) {
            if (FileExists(arg(1)) == wanted) {
                Write((wanted ? "appeared " : "gone ") + arg(1));
                return true;
            }
            Pump(100);
        }
        return Fail((wanted ? "never appeared: " : "still there: ") + arg(1));
    }
    if (verb == "files") return Files(arg(1), arg(2));
    if (verb == "show-file") {
        ShowFile(arg(1));
        return true;
    }
    if (verb == "show-link" || verb == "show-url" || verb == "make-link" || verb == "make-url") return Shortcut(w);
    if (verb == "kill") {
        if (process_ && !Exited()) TerminateProcess(process_, 255);
        Write("killed");
        return true;
    }
    if (verb == "note") {
        Write(line.substr(line.find("note") + 5 <= line.size() ? line.find("note") + 5 : line.size()));
        return true;
    }
    if (verb == "sleep") {
        Pump(Seconds(w, 1, 1) * 1000);
        return true;
    }
    return Fail("unknown command: " + verb);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: robot SCRIPT TRANSCRIPT\n");
        return 2;
    }
    std::ifstream script(argv[1], std::ios::binary);
    if (!script) {
        std::fprintf(stderr, "robot: cannot read the script\n");
        return 2;
    }
    Robot robot(argv[2]);
    if (!robot.Ok()) {
        std::fprintf(stderr, "robot: cannot write the transcript\n");
        return 2;
    }
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!robot.Execute(line)) return 1;
    }
    return 0;
}
