// The dialog manager: modal dialogs built from the dialog templates among the module's
// resources (or given in memory), their controls (buttons, edits, statics), the posted-message
// queue, the modal loop, the keyboard focus and the cursor, and the scripted user who drives the
// loop when nothing is posted. The keyboard is dialog_keys.cpp's, painting painting.cpp's.
#include <cstring>
#include <stdexcept>

#include "machine_state.h"

using namespace winsim::detail;
using winsim::UserStep;

namespace {

// ---- reading a dialog template (the plain DLGTEMPLATE form)

class TemplateReader {
public:
    TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    WORD Word()
    {
        Need(2);
        WORD value = static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return value;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        return low | (DWORD(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    void AlignToDword() { at_ = (at_ + 3) & ~size_t(3); }
    void Skip(size_t bytes)
    {
        Need(bytes);
        at_ += bytes;
    }

    // A UTF-16 text up to its terminator, in the ANSI code page.
    std::string Text()
    {
        std::wstring wide;
        for (WORD unit = Word(); unit != 0; unit = Word()) {
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                WORD low = Word();
                wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            } else {
                wide.push_back(static_cast<wchar_t>(unit));
            }
        }
        return ToAnsi(wide);
    }

    // A name or an ordinal: 0 for none, 0xFFFF followed by the ordinal, or a text.
    std::string NameOrOrdinal(int* ordinal)
    {
        *ordinal = -1;
        if (Peek() == 0) {
            Word();
            return {};
        }
        if (Peek() == 0xFFFF) {
            Word();
            *ordinal = Word();
            return {};
        }
        return Text();
    }

private:
    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;

    void Need(size_t bytes) const
    {
        if (at_ + bytes > size_) throw std::runtime_error("winsim: the dialog template ends too early");
    }
    WORD Peek()
    {
        WORD value = Word();
        at_ -= 2;
        return value;
    }
    static std::string ToAnsi(const std::wstring& wide)
    {
        if (wide.empty()) return {};
        int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string text(length, '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
        text.resize(length - 1);
        return text;
    }
};

// The predefined control classes that a template names by ordinal.
std::string ClassOfOrdinal(int ordinal)
{
    static const char* const kNames[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
    if (ordinal >= 0x80 && ordinal <= 0x85) return kNames[ordinal - 0x80];
    return "#" + std::to_string(ordinal);
}

// Builds the dialog window and its controls, hidden until the modal loop shows them.
HWND BuildDialog(const BYTE* data, size_t size, HWND owner, DLGPROC proc, LPARAM initParam)
{
    TemplateReader reader(data, size);
    Window dialog;
    dialog.style = reader.Dword();
    if ((dialog.style & 0xFFFF0000u) == 0xFFFF0000u)
        throw std::runtime_error("winsim: extended dialog templates are not simulated");
    reader.Dword();  // extended style
    WORD count = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.cx = reader.Short();
    dialog.cy = reader.Short();
    int ordinal;
    reader.NameOrOrdinal(&ordinal);  // menu
    std::string className = reader.NameOrOrdinal(&ordinal);
    dialog.className = className.empty() && ordinal < 0 ? "#32770" : className;
    dialog.title = reader.Text();
    winsim::DialogRecord record{nullptr, owner, initParam, dialog.title, "", 0, false, 0};
    if (dialog.style & DS_SETFONT) {
        record.pointSize = reader.Word();
        record.typeface = reader.Text();
    }
    dialog.proc = proc;
    dialog.parent = nullptr;
    dialog.enabled = (dialog.style & WS_DISABLED) == 0;
    UserInterface& ui = M().ui;
    dialog.dialogRecord = ui.dialogs.size();
    HWND window = AddWindow(dialog);
    record.window = window;
    ui.dialogs.push_back(record);

    for (WORD i = 0; i < count; ++i) {
        reader.AlignToDword();
        Window control;
        control.parent = window;
        control.style = reader.Dword();
        reader.Dword();  // extended style
        control.x = reader.Short();
        control.y = reader.Short();
        control.cx = reader.Short();
        control.cy = reader.Short();
        control.id = reader.Word();
        control.className = reader.NameOrOrdinal(&ordinal);
        if (ordinal >= 0) control.className = ClassOfOrdinal(ordinal);
        control.title = reader.NameOrOrdinal(&ordinal);
        reader.Skip(reader.Word());  // creation data
        control.visible = (control.style & WS_VISIBLE) != 0;
        control.enabled = (control.style & WS_DISABLED) == 0;
        // The first button drawn as the default one is the dialog's default button (DM_GETDEFID).
        bool defaultButton = SameName(control.className, "Button") && (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        int id = control.id;
        AddWindow(control);
        if (defaultButton && WindowOf(window)->defaultId == 0) WindowOf(window)->defaultId = id;
    }
    return window;
}

}  // namespace

// ---- controls

namespace winsim::detail {

bool IsClass(const Window& window, const char* name) { return SameName(window.className, name); }
int ButtonType(const Window& window) { return static_cast<int>(window.style & BS_TYPEMASK); }

std::vector<HWND> ChildrenOf(HWND dialog)
{
    std::vector<HWND> children;
    std::deque<Window>& windows = M().windows;
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].parent == dialog && windows[i].alive) children.push_back(WindowHandle(i));
    return children;
}

HWND ChildById(HWND dialog, int id)
{
    for (HWND child : ChildrenOf(dialog))
        if (WindowOf(child)->id == id) return child;
    return nullptr;
}

bool InDialog(HWND dialog, HWND window)
{
    const Window* found = WindowOf(window);
    return found != nullptr && (window == dialog || found->parent == dialog);
}

void Notify(HWND control, WORD code)
{
    const Window* window = WindowOf(control);
    if (window == nullptr || window->parent == nullptr) return;
    Deliver(window->parent, WM_COMMAND, MAKEWPARAM(window->id, code), reinterpret_cast<LPARAM>(control));
}

void MoveFocus(HWND to)
{
    HWND from = M().ui.focus;
    if (from == to) return;
    M().ui.focus = to;
    // An edit tells its dialog when it loses and when it gains the focus; a dialog that gets it
    // hands it on (its default handling of WM_SETFOCUS).
    if (const Window* old = WindowOf(from); old != nullptr && IsClass(*old, "Edit")) Notify(from, EN_KILLFOCUS);
    const Window* now = WindowOf(to);
    if (now == nullptr) return;
    if (IsClass(*now, "Edit")) Notify(to, EN_SETFOCUS);
    else if (now->proc != nullptr) Deliver(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

void SetButtonCheck(Window& button, WPARAM state)
{
    // BM_SETCHECK takes any number: more than a box can show is its highest state.
    int type = ButtonType(button);
    WPARAM highest = (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
    button.check = static_cast<int>(state > highest ? highest : state);
    // A radio button has the tab stop while it is checked, and only then: Tab reaches a group of
    // them at its checked one.
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
        button.style = button.check ? button.style | WS_TABSTOP : button.style & ~DWORD(WS_TABSTOP);
}

void PressButton(HWND button)
{
    Window* window = WindowOf(button);
    switch (ButtonType(*window)) {
    case BS_AUTOCHECKBOX: window->check = window->check ? BST_UNCHECKED : BST_CHECKED; break;
    case BS_AUTO3STATE: window->check = (window->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON: {
        // Checked, and the other auto radio buttons of its group not. A group runs from a
        // control with WS_GROUP to the control before the next one.
        std::vector<HWND> children = ChildrenOf(window->parent);
        size_t at = 0;
        while (children[at] != button) ++at;
        size_t first = at, last = at;
        while (first > 0 && !(WindowOf(children[first])->style & WS_GROUP)) --first;
        while (last + 1 < children.size() && !(WindowOf(children[last + 1])->style & WS_GROUP)) ++last;
        for (size_t i = first; i <= last; ++i) {
            Window* other = WindowOf(children[i]);
            if (IsClass(*other, "Button") && ButtonType(*other) == BS_AUTORADIOBUTTON)
                SetButtonCheck(*other, children[i] == button ? BST_CHECKED : BST_UNCHECKED);
        }
        break;
    }
    default: break;
    }
    Notify(button, BN_CLICKED);
}

}  // namespace winsim::detail

namespace {

// A control for the test's hands; a wrong id is a mistake in the test.
HWND ControlOrThrow(HWND dialog, int id)
{
    if (WindowOf(dialog) == nullptr) throw std::invalid_argument("winsim: no open dialog to act on");
    HWND control = ChildById(dialog, id);
    if (control == nullptr) throw std::invalid_argument("winsim: the dialog has no control " + std::to_string(id));
    return control;
}

// The largest prefix of text, at most limit bytes, that does not split a double-byte character.
size_t CharacterBoundary(const std::string& text, size_t limit)
{
    size_t end = 0;
    while (end < text.size()) {
        size_t next = end + (IsLead(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1);
        if (next > limit) break;
        end = next;
    }
    return end;
}

// WM_GETTEXT: as much as fits with its terminator, never half a character.
LRESULT CopyWindowText(const std::string& text, WPARAM size, LPARAM buffer)
{
    char* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size == 0) return 0;
    size_t length = CharacterBoundary(text, size - 1);
    memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<LRESULT>(length);
}

HCURSOR SystemCursor(int id) { return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x50000000u + id)); }

// The default handling of a message by the standard controls.
LRESULT ControlMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* control = WindowOf(handle);
    bool edit = IsClass(*control, "Edit"), button = IsClass(*control, "Button");
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        control->title = text ? text : "";
        ControlChanged(handle);
        if (!edit) return TRUE;
        // The limit holds only for what the user types, not for the text the program sets;
        // a single-line edit tells its dialog of the change.
        control->selectionStart = control->selectionEnd = 0;
        Notify(handle, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT: return CopyWindowText(control->title, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(control->title.size());
    case EM_LIMITTEXT:
        if (!edit) return 0;
        control->textLimit = wParam == 0 ? 0x7FFFFFFE : static_cast<DWORD>(wParam);
        return 0;
    case EM_GETLIMITTEXT: return edit ? static_cast<LRESULT>(control->textLimit) : 0;
    case EM_SETSEL: {
        if (!edit) return 0;
        // A start of -1 removes the selection; an end of -1 or beyond the text means its end.
        long length = static_cast<long>(control->title.size());
        long start = static_cast<long>(static_cast<int>(wParam)), end = static_cast<long>(static_cast<int>(lParam));
        if (start < 0) {
            control->selectionStart = control->selectionEnd;
            return 0;
        }
        if (end < 0 || end > length) end = length;
        if (start > length) start = length;
        if (start > end) std::swap(start, end);
        control->selectionStart = static_cast<DWORD>(start);
        control->selectionEnd = static_cast<DWORD>(end);
        return 0;
    }
    case EM_GETSEL:
        if (!edit) return 0;
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = control->selectionStart;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = control->selectionEnd;
        return MAKELONG(control->selectionStart, control->selectionEnd);
    case BM_GETCHECK: return IsClass(*control, "Button") ? control->check : 0;
    case BM_SETCHECK:
        if (IsClass(*control, "Button")) SetButtonCheck(*control, wParam);
        return 0;
    case STM_SETIMAGE: {
        if (!IsClass(*control, "Static") || wParam != IMAGE_BITMAP) return 0;
        HANDLE previous = control->image;
        control->image = reinterpret_cast<HANDLE>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
        return IsClass(*control, "Static") && wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(control->image) : 0;
    case WM_SETCURSOR: {
        // The control asks its dialog first and stops when the dialog answers TRUE; otherwise it
        // shows its class's cursor (an edit's is the I-beam) and answers FALSE, as Wine's do.
        HWND dialog = control->parent;
        if (dialog != nullptr && Deliver(dialog, WM_SETCURSOR, wParam, lParam)) return TRUE;
        M().ui.cursor = SystemCursor(edit ? 32513 : 32512);
        return FALSE;
    }
    case WM_KEYDOWN:
        // Space holds a button down, and its release presses it.
        if (button && wParam == VK_SPACE) control->pushed = true;
        return 0;
    case WM_KEYUP:
        if (button && wParam == VK_SPACE && control->pushed) {
            control->pushed = false;
            PressButton(handle);
        }
        return 0;
    case BM_CLICK:
        // As the mouse's press: the button takes the focus, then is pressed.
        if (!button) return 0;
        MoveFocus(handle);
        PressButton(handle);
        return 0;
    default: return 0;
    }
}

// Messages whose answer to the sender is the dialog procedure's own result; for every other
// message a procedure that handled it answers through DWLP_MSGRESULT.
bool AnswersWithTheProcedureResult(UINT message)
{
    switch (message) {
    case WM_INITDIALOG:
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
    case 0x0039:  // WM_COMPAREITEM
        return true;
    default: return message >= 0x0132 && message <= 0x0138;  // the WM_CTLCOLOR messages
    }
}

// The control the dialog gives the focus to first: its first tab stop that is shown and enabled.
HWND FirstTabStop(HWND dialog) { return NextTabStop(dialog, nullptr); }

// What the dialog manager does with a message the dialog procedure left alone (returned 0).
LRESULT DefaultDialogMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* dialog = WindowOf(handle);
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        dialog->title = text ? text : "";
        M().ui.dialogs[dialog->dialogRecord].caption = dialog->title;
        return TRUE;
    }
    case WM_GETTEXT: return CopyWindowText(dialog->title, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(dialog->title.size());
    case WM_SETCURSOR:
        // Over the dialog itself its class's cursor, the arrow; over a control nothing, the
        // control shows its own. FALSE either way, as Wine answers.
        if (reinterpret_cast<HWND>(wParam) == handle) M().ui.cursor = SystemCursor(32512);
        return FALSE;
    case WM_SETFOCUS:
        // The dialog hands the focus to its first control that takes it.
        if (HWND first = FirstTabStop(handle)) MoveFocus(first);
        return 0;
    case WM_NEXTDLGCTL: {
        // lParam nonzero: wParam is the control; otherwise the next tab stop (the previous one
        // is not simulated).
        HWND to = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : NextTabStop(handle, M().ui.focus);
        const Window* control = WindowOf(to);
        if (control != nullptr && control->parent == handle) DialogFocus(handle, to);
        return 0;
    }
    case DM_GETDEFID: return dialog->defaultId ? MAKELONG(dialog->defaultId, DC_HASDEFID) : 0;
    default: return 0;
    }
}

}  // namespace

namespace winsim::detail {

LRESULT Deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = WindowOf(handle);
    if (window == nullptr) return 0;
    if (window->proc != nullptr) {
        DLGPROC proc = window->proc;  // the procedure may add windows: no reference is kept
        // The dialog manager clears DWLP_MSGRESULT before each call, so that a procedure's
        // answer is only what it set for this message.
        window->msgResult = 0;
        INT_PTR handled = proc(handle, message, wParam, lParam);
        Window* after = WindowOf(handle);
        if (after == nullptr) return handled;
        if (handled == 0) return DefaultDialogMessage(handle, message, wParam, lParam);
        return AnswersWithTheProcedureResult(message) ? handled : after->msgResult;
    }
    if (window->parent != nullptr) return ControlMessage(handle, message, wParam, lParam);
    // A plain top-level window: its text, nothing else.
    if (message == WM_SETTEXT) window->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
    if (message == WM_GETTEXT) return CopyWindowText(window->title, wParam, lParam);
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(window->title.size());
    return message == WM_SETTEXT ? TRUE : 0;
}

}  // namespace winsim::detail

namespace {

// Delivers the oldest posted message; false when none is waiting. Messages for windows that
// have gone are dropped, as the system drops them.
bool DeliverPosted()
{
    std::deque<PostedMessage>& posted = M().ui.posted;
    if (posted.empty()) return false;
    PostedMessage message = posted.front();
    posted.pop_front();
    Deliver(message.window, message.message, message.wParam, message.lParam);
    return true;
}

bool Ended(HWND dialog)
{
    Window* window = WindowOf(dialog);
    return window == nullptr || M().ui.dialogs[window->dialogRecord].ended;
}

bool FocusInside(HWND dialog) { return InDialog(dialog, M().ui.focus); }

std::string Describe(HWND dialog)
{
    const Window* window = WindowOf(dialog);
    if (window == nullptr) return "no dialog is open";
    std::string text = "the dialog \"" + winsim::ToUtf8(window->title) + "\" shows:";
    for (HWND child : ChildrenOf(dialog)) {
        const Window* control = WindowOf(child);
        if (!control->visible) continue;
        text += "\n  " + std::to_string(control->id) + " " + control->className + " \"" +
                winsim::ToUtf8(control->title) + "\"" + (control->enabled ? "" : " (disabled)") +
                (control->check ? " (checked)" : "");
    }
    return text;
}

const char* KindName(UserStep::Kind kind)
{
    switch (kind) {
    case UserStep::kAnswer: return "a message box";
    case UserStep::kPickFolder:
    case UserStep::kCancelBrowser: return "the folder browser";
    default: return "the dialog";
    }
}

// The script's AnswerEveryBox steps at its front take effect.
void TakeAnswerRules()
{
    std::deque<UserStep>& script = M().ui.script;
    while (!script.empty() && script.front().kind == UserStep::kAnswerRule) {
        M().ui.answerRule = std::move(script.front().rule);
        script.pop_front();
    }
}

UserStep TakeStep()
{
    UserStep step = std::move(M().ui.script.front());
    M().ui.script.pop_front();
    return step;
}

// The modal loop: posted messages first; when none is left, the windows that wait for a repaint
// paint, and then the user, who sees the screen, takes the next step.
void RunModalLoop(HWND dialog)
{
    while (!Ended(dialog)) {
        if (DeliverPosted()) continue;
        PaintWaitingWindows();
        TakeAnswerRules();
        if (M().ui.script.empty())
            throw winsim::ScriptError("winsim: the user script has ended while the dialog is open; " + Describe(dialog));
        UserStep step = TakeStep();
        if (step.kind != UserStep::kDialog)
            throw winsim::ScriptError("winsim: the script's next step, \"" + step.description + "\", is for " +
                                      KindName(step.kind) + ", but none is open; " + Describe(dialog));
        step.act(dialog);
    }
}

void DestroyDialog(HWND dialog)
{
    for (HWND child : ChildrenOf(dialog)) DestroyWindow(child);
    DestroyWindow(dialog);
    std::deque<PostedMessage>& posted = M().ui.posted;
    for (auto it = posted.begin(); it != posted.end();)
        it = WindowOf(it->window) == nullptr ? posted.erase(it) : std::next(it);
}

// The mouse over a control of the dialog (or the dialog itself): the system sends WM_SETCURSOR
// to the window under the mouse, naming it. A hidden or disabled control is not found under the
// mouse (WindowFromPoint passes over them), nor a static without SS_NOTIFY, which lets the
// mouse through (HTTRANSPARENT): the dialog is found there instead.
void MouseOverWindow(HWND dialog, HWND window)
{
    const Window* control = WindowOf(window);
    bool transparent = IsClass(*control, "Static") && !(control->style & SS_NOTIFY);
    if (window != dialog && (!IsWindowVisible(window) || !control->enabled || transparent)) window = dialog;
    Deliver(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

std::string ButtonName(int button)
{
    switch (button) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    default: return std::to_string(button);
    }
}

// The dialog built from its template, run in its modal loop until it ends, and destroyed.
INT_PTR RunDialog(const BYTE* data, size_t size, HWND owner, DLGPROC dialogProc, LPARAM initParam)
{
    HWND dialog = BuildDialog(data, size, owner, dialogProc, initParam);
    UserInterface& ui = M().ui;
    HWND previousFocus = ui.focus;
    ui.modal.push_back(dialog);
    struct LoopEnd {
        HWND dialog;
        ~LoopEnd()
        {
            std::vector<HWND>& modal = M().ui.modal;
            if (!modal.empty() && modal.back() == dialog) modal.pop_back();
        }
    } loopEnd{dialog};

    // WM_INITDIALOG names the control that gets the focus when the procedure returns nonzero;
    // with 0 the focus stays where the procedure put it, or goes to that control when the
    // dialog is shown and nothing has it.
    HWND first = FirstTabStop(dialog);
    if (Deliver(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && first) SetFocus(first);
    if (!Ended(dialog)) {
        WindowOf(dialog)->visible = true;
        // The program's window comes up in front of the others, as the first window of a program
        // the user started does.
        M().foreground = dialog;
        Invalidate(dialog);
        for (HWND child : ChildrenOf(dialog)) Invalidate(child);
        if (!FocusInside(dialog)) MoveFocus(first);
        RunModalLoop(dialog);
    }
    INT_PTR result = M().ui.dialogs[WindowOf(dialog)->dialogRecord].result;
    DestroyDialog(dialog);
    M().ui.focus = WindowOf(previousFocus) ? previousFocus : nullptr;
    return result;
}

}  // namespace

// ---- the calls

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam)
{
    if (auto error = Faulted("DialogBoxParamA")) return Fail(*error, static_cast<INT_PTR>(-1));
    if (dialogProc == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<INT_PTR>(-1));
    HRSRC resource = FindResourceA(instance, templateName, RT_DIALOG);
    if (resource == nullptr) return -1;  // FindResourceA has set the last error
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    return RunDialog(data, SizeofResource(instance, resource), owner, dialogProc, initParam);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC dialogProc,
                                       LPARAM initParam)
{
    if (auto error = Faulted("DialogBoxIndirectParamA")) return Fail(*error, static_cast<INT_PTR>(-1));
    if (dialogTemplate == nullptr || dialogProc == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<INT_PTR>(-1));
    // A template in memory comes without its size: the reader trusts its counts and texts.
    return RunDialog(reinterpret_cast<const BYTE*>(dialogTemplate), SIZE_MAX, owner, dialogProc, initParam);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    Window* window = WindowOf(dialog);
    if (window == nullptr || window->proc == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    winsim::DialogRecord& record = M().ui.dialogs[window->dialogRecord];
    record.ended = true;
    record.result = result;
    window->visible = false;  // the dialog goes from the screen at once; it is destroyed when its loop ends
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int controlId)
{
    if (WindowOf(dialog) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<HWND>(nullptr));
    HWND control = ChildById(dialog, controlId);
    if (control == nullptr) return Fail(ERROR_CONTROL_ID_NOT_FOUND, static_cast<HWND>(nullptr));
    return control;
}

int WINAPI GetDlgCtrlID(HWND control)
{
    const Window* window = WindowOf(control);
    if (window == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    return window->id;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int controlId, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, controlId);
    if (control == nullptr) return FALSE;
    return static_cast<BOOL>(SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int controlId, LPSTR text, int size)
{
    HWND control = GetDlgItem(dialog, controlId);
    if (control == nullptr) {
        if (text && size > 0) text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, text, size));
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text)
{
    if (WindowOf(window) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return static_cast<BOOL>(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextA(HWND window, LPSTR text, int size)
{
    if (WindowOf(window) == nullptr) {
        if (text && size > 0) text[0] = '\0';
        return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    }
    if (size <= 0) return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable)
{
    Window* window = WindowOf(handle);
    if (window == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    BOOL wasDisabled = window->enabled ? FALSE : TRUE;
    window->enabled = enable != FALSE;
    if (window->parent != nullptr && (wasDisabled != FALSE) == window->enabled) ControlChanged(handle);
    // A disabled window cannot keep the keyboard focus, and nothing else is given it.
    if (!window->enabled && M().ui.focus == handle) MoveFocus(nullptr);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND handle)
{
    const Window* window = WindowOf(handle);
    return window != nullptr && window->enabled ? TRUE : FALSE;
}

// Visible when the window and every window it sits in are.
BOOL WINAPI IsWindowVisible(HWND handle)
{
    for (const Window* window = WindowOf(handle); window != nullptr; window = WindowOf(window->parent)) {
        if (!window->visible) return FALSE;
        if (window->parent == nullptr) return TRUE;
    }
    return FALSE;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (WindowOf(dialog) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    for (HWND child : ChildrenOf(dialog)) {
        int id = WindowOf(child)->id;
        if (id >= firstId && id <= lastId)
            SendMessageA(child, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int controlId, UINT check)
{
    HWND control = GetDlgItem(dialog, controlId);
    if (control == nullptr) return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int controlId)
{
    HWND control = GetDlgItem(dialog, controlId);
    return control == nullptr ? 0 : static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0));
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (WindowOf(window) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<LRESULT>(0));
    return Deliver(window, message, wParam, lParam);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, controlId);
    return control == nullptr ? 0 : SendMessageA(control, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto error = Faulted("PostMessageA")) return Fail(*error, FALSE);
    if (WindowOf(window) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    M().ui.posted.push_back(PostedMessage{window, message, wParam, lParam});
    return TRUE;
}

HWND WINAPI SetFocus(HWND window)
{
    if (window != nullptr && WindowOf(window) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<HWND>(nullptr));
    HWND previous = M().ui.focus;
    MoveFocus(window);
    return WindowOf(previous) ? previous : nullptr;
}

HWND WINAPI GetFocus() { return WindowOf(M().ui.focus) ? M().ui.focus : nullptr; }

LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index)
{
    const Window* window = WindowOf(handle);
    if (window == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<LONG_PTR>(0));
    switch (index) {
    case GWL_STYLE: {
        DWORD style = window->style & ~(WS_VISIBLE | WS_DISABLED);
        return static_cast<LONG_PTR>(style | (window->visible ? WS_VISIBLE : 0) | (window->enabled ? 0 : WS_DISABLED));
    }
    case GWL_ID: return window->id;
    case DWLP_MSGRESULT:
        if (window->proc != nullptr) return window->msgResult;
        break;
    default: break;
    }
    return Fail(ERROR_INVALID_INDEX, static_cast<LONG_PTR>(0));
}

// Only a dialog's DWLP_MSGRESULT can be set: the other values are not simulated.
LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value)
{
    Window* window = WindowOf(handle);
    if (window == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<LONG_PTR>(0));
    if (index != DWLP_MSGRESULT || window->proc == nullptr) return Fail(ERROR_INVALID_INDEX, static_cast<LONG_PTR>(0));
    LONG_PTR previous = window->msgResult;
    window->msgResult = value;
    return previous;
}

// Looking at the queue puts on the screen what the windows drew, as under Wine (see PutOnScreen);
// a posted message is reported (and taken with PM_REMOVE) unless the PM_QS flags leave posted
// messages out. WM_PAINT is not reported; there are no other threads to send messages.
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    PutOnScreen();
    UINT kinds = removeMessage >> 16;
    if (kinds != 0 && !(kinds & (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER))) return FALSE;
    std::deque<PostedMessage>& posted = M().ui.posted;
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (window != nullptr && it->window != window) continue;
        if ((filterMin != 0 || filterMax != 0) && (it->message < filterMin || it->message > filterMax)) continue;
        if (message != nullptr) *message = MSG{it->window, it->message, it->wParam, it->lParam, 0, POINT{0, 0}};
        if (removeMessage & PM_REMOVE) posted.erase(it);
        return TRUE;
    }
    return FALSE;
}

// Only the system's cursors: no cursor resources are simulated.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName)
{
    uintptr_t id = reinterpret_cast<uintptr_t>(cursorName);
    if (instance != nullptr || !IS_INTRESOURCE(cursorName) || id < 32512 || id > 32651)
        return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, static_cast<HCURSOR>(nullptr));
    return SystemCursor(static_cast<int>(id));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    HCURSOR previous = M().ui.cursor;
    M().ui.cursor = cursor;
    return previous;
}

HCURSOR WINAPI GetCursor() { return M().ui.cursor; }

// ---- the nested loops of message boxes and of the folder browser

namespace winsim::detail {

std::optional<UserStep> RunNestedLoop(UserStep::Kind wanted)
{
    // A browser step is either a pick or a cancel.
    auto fits = [wanted](UserStep::Kind kind) {
        if (wanted == UserStep::kAnswer) return kind == UserStep::kAnswer;
        return kind == UserStep::kPickFolder || kind == UserStep::kCancelBrowser;
    };
    // The box's own loop paints the windows under it first, whether or not the script answers it.
    PaintWaitingWindows();
    TakeAnswerRules();
    std::deque<UserStep>& script = M().ui.script;
    auto passed = [](UserStep::Kind kind) { return kind == UserStep::kDialog || kind == UserStep::kAnswerRule; };
    size_t ahead = 0;
    while (ahead < script.size() && passed(script[ahead].kind)) ++ahead;
    if (ahead == script.size() || !fits(script[ahead].kind)) return std::nullopt;
    // Without an open dialog the steps before the answer still run (a Look that puts a disc in
    // while the prompt is up); one that needs the dialog says so.
    HWND dialog = winsim::OpenDialog();
    while (DeliverPosted()) {
    }
    while (!M().ui.script.empty() && passed(M().ui.script.front().kind)) {
        TakeAnswerRules();
        if (M().ui.script.empty() || M().ui.script.front().kind != UserStep::kDialog) continue;
        TakeStep().act(dialog);
        while (DeliverPosted()) {
        }
        PaintWaitingWindows();
    }
    // A step of the dialog may have opened a box of its own that took the wanted step.
    if (M().ui.script.empty() || !fits(M().ui.script.front().kind)) return std::nullopt;
    return TakeStep();
}

std::string DescribeOpenDialog() { return Describe(winsim::OpenDialog()); }

}  // namespace winsim::detail

// ---- the test API

namespace winsim {

const std::vector<DialogRecord>& Dialogs() { return M().ui.dialogs; }

HWND OpenDialog()
{
    const std::vector<HWND>& modal = M().ui.modal;
    return modal.empty() ? nullptr : modal.back();
}

namespace {

ControlState StateOf(HWND handle)
{
    const Window& control = M().windows[(reinterpret_cast<uintptr_t>(handle) - kFirstWindow) / 4];
    DWORD style = control.style & ~(WS_VISIBLE | WS_DISABLED);
    if (control.visible) style |= WS_VISIBLE;
    if (!control.enabled) style |= WS_DISABLED;
    return ControlState{control.id, control.className, control.title, style, control.visible, control.enabled,
                        M().ui.focus == handle && control.alive, control.check, control.textLimit,
                        control.selectionStart, control.selectionEnd, control.image,
                        control.x, control.y, control.cx, control.cy};
}

// The controls of a dialog, also once it has ended: its windows stay in the table.
std::vector<HWND> AllChildren(HWND dialog)
{
    std::vector<HWND> children;
    const std::deque<detail::Window>& windows = M().windows;
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].parent == dialog) children.push_back(WindowHandle(i));
    return children;
}

}  // namespace

std::vector<ControlState> Controls(HWND dialog)
{
    std::vector<ControlState> states;
    for (HWND child : AllChildren(dialog)) states.push_back(StateOf(child));
    return states;
}

ControlState Control(HWND dialog, int id)
{
    for (HWND child : AllChildren(dialog))
        if (M().windows[(reinterpret_cast<uintptr_t>(child) - kFirstWindow) / 4].id == id) return StateOf(child);
    throw std::invalid_argument("winsim: the dialog has no control " + std::to_string(id));
}

HCURSOR CurrentCursor() { return M().ui.cursor; }

bool Click(HWND dialog, int controlId)
{
    HWND control = ControlOrThrow(dialog, controlId);
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    MouseOverWindow(dialog, control);
    Window* window = WindowOf(control);
    if (IsClass(*window, "Edit")) {
        MoveFocus(control);
        return true;
    }
    if (!IsClass(*window, "Button")) return true;  // a static without SS_NOTIFY tells nobody
    MoveFocus(control);  // a button takes the focus when it is pressed
    PressButton(control);
    return true;
}

bool Type(HWND dialog, int controlId, const std::string& text)
{
    HWND control = ControlOrThrow(dialog, controlId);
    Window* window = WindowOf(control);
    if (!IsClass(*window, "Edit")) throw std::invalid_argument("winsim: control " + std::to_string(controlId) + " is no edit");
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    MouseOverWindow(dialog, control);
    MoveFocus(control);
    window = WindowOf(control);
    window->title = text.substr(0, CharacterBoundary(text, window->textLimit));
    window->selectionStart = window->selectionEnd = static_cast<DWORD>(window->title.size());
    Invalidate(control);
    Notify(control, EN_CHANGE);
    return true;
}

HCURSOR MouseOver(HWND dialog)
{
    if (WindowOf(dialog) == nullptr) throw std::invalid_argument("winsim: no open dialog to move the mouse over");
    MouseOverWindow(dialog, dialog);
    return M().ui.cursor;
}

HCURSOR MouseOver(HWND dialog, int controlId)
{
    MouseOverWindow(dialog, ControlOrThrow(dialog, controlId));
    return M().ui.cursor;
}

namespace {

UserStep Step(UserStep::Kind kind, std::string description, std::function<void(HWND)> act = nullptr)
{
    UserStep step;
    step.kind = kind;
    step.description = std::move(description);
    step.act = std::move(act);
    return step;
}

}  // namespace

// A step of the user's hands on a dialog that is not open is a mistake in the script.
static void NeedDialog(HWND dialog, const std::string& step)
{
    if (dialog == nullptr) throw ScriptError("winsim: the script's step \"" + step + "\" comes while no dialog is open");
}

UserStep Click(int controlId)
{
    std::string description = "click " + std::to_string(controlId);
    return Step(UserStep::kDialog, description, [controlId, description](HWND dialog) {
        NeedDialog(dialog, description);
        Click(dialog, controlId);
    });
}

UserStep Type(int controlId, const std::string& text)
{
    std::string description = "type " + std::to_string(controlId) + " \"" + ToUtf8(text) + "\"";
    return Step(UserStep::kDialog, description, [controlId, text, description](HWND dialog) {
        NeedDialog(dialog, description);
        Type(dialog, controlId, text);
    });
}

UserStep Look(std::function<void(HWND dialog)> look) { return Step(UserStep::kDialog, "look", std::move(look)); }

UserStep Answer(int button)
{
    UserStep step = Step(UserStep::kAnswer, "answer " + ButtonName(button));
    step.answer = button;
    return step;
}

UserStep AnswerEveryBox(std::function<int(const MessageBoxRecord&)> rule)
{
    UserStep step = Step(UserStep::kAnswerRule, rule ? "answer every box by a rule" : "answer no box by a rule");
    step.rule = std::move(rule);
    return step;
}

UserStep PickFolder(const std::string& windowsPath)
{
    UserStep step = Step(UserStep::kPickFolder, "pick folder " + ToUtf8(windowsPath));
    step.folder = windowsPath;
    return step;
}

UserStep CancelBrowser() { return Step(UserStep::kCancelBrowser, "cancel the folder browser"); }

void ScriptUser(std::vector<UserStep> steps)
{
    for (UserStep& step : steps) M().ui.script.push_back(std::move(step));
}

size_t UserStepsLeft() { return M().ui.script.size(); }

void DropUserScript()
{
    M().ui.script.clear();
    M().ui.answerRule = nullptr;
}

}  // namespace winsim
